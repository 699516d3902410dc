/*
 * Embeds the native UI script in the executable's read-only data at build time and hands it out as
 * one shared string.
 */
#include "driver/phases/native_ui_script.h"

#include <string_view>

// native_form.zoq with CR LF line ends (ZOQ_NATIVE_FORM_TEXT, made by the build).
asm(".section .rodata.zoq_native_form,\"a\"\n"
    ".global zoq_native_form_begin\n"
    ".hidden zoq_native_form_begin\n"
    "zoq_native_form_begin:\n"
    ".incbin \"" ZOQ_NATIVE_FORM_TEXT "\"\n"
    ".global zoq_native_form_end\n"
    ".hidden zoq_native_form_end\n"
    "zoq_native_form_end:\n"
    ".previous\n");

// The included bytes carry no terminating zero, so the length comes from the distance between the
// two labels.
extern "C" const char zoq_native_form_begin[], zoq_native_form_end[];

namespace ZOQ::Compiler {

const std::string& native_ui_script() {
    static const std::string script(zoq_native_form_begin, zoq_native_form_end);
    return script;
}

} // namespace ZOQ::Compiler
