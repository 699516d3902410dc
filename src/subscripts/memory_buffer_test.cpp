// memory_buffer<T> over memory that scripts own, through the C interface.
#include "script_test_host.h"

namespace {

// The text changes show that the views share the string's memory. Writing 66 at index 1 turns abcd
// into aBcd, and assigning six bytes to a four-byte view lets just 120 to 123 land, giving xyz{.
// The twelve letters read as three equal ints, so index 3, a length of 0 and a null address each
// end in an exception.
TEST(MemoryBuffer, ViewsAndCopiesRawMemory) {
    EXPECT_EQ(run(R"(
        string element(const memory_buffer<int> &in b, uint64 i) {
            string r;
            try { r = b[i]; } catch { r = get_exception_info(); }
            return r;
        }
        string run() {
            string text = 'abcd';
            memory_buffer<uint8> bytes(text.address, 4);
            bytes[1] = 66;
            array<uint8> copied = bytes;
            string r = text + ' ' + copied.length() + ' ' + copied[3] + ' ' + bytes.element_size + '|';
            bytes = array<uint8> = {120, 121, 122, 123, 124, 125};
            r += text + ' ';
            memory_buffer<uint8> head(text.address, 2);
            head = null;
            r += (bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 122) + ' ' + (''.address == 0) + '|';
            string words = 'wxyzwxyzwxyz';
            memory_buffer<int> ints(words.address, 3);
            r += (ints[2] == ints[0]) + ' ' + element(ints, 3) + ' ' + element(memory_buffer<int>(words.address, 0), 0) +
                 ' ' + element(memory_buffer<int>(0, 5), 0);
            return r;
        })"),
              "aBcd 4 100 1|xyz{ true true|true Caught an exception from the application "
              "Caught an exception from the application Caught an exception from the application");
}

// An object element type must stop the script before it returns its text, and a module with the
// default access mask must fail to compile the type name at all.
TEST(MemoryBuffer, RefusesObjectElementsAndStaysOutOfDefaultMasks) {
    EXPECT_NE(run("string run() { memory_buffer<string> b(0, 0); return 'built'; }"), "built");
    script_module_handle* module = zoq_scripting_module_get("plain", 2);
    const char* source = "void f() { memory_buffer<int> b(0, 0); }";
    zoq_scripting_module_add_section(module, "plain", source, 0);
    EXPECT_LT(zoq_scripting_module_build(module), 0);
    // Discard needs the handle that release deletes, so it comes first.
    zoq_scripting_module_discard(module);
    zoq_scripting_module_release(module);
}

} // namespace
