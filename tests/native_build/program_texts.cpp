/*
 * Holds the source texts of a small generated program and assembles them into the input of the
 * native build. The units call each other through the functions that the header declares, and
 * broken_program() is the same program with its last unit exchanged.
 */
#include "program_texts.h"

namespace ZOQ::Compiler {

// Joins what the main unit says in order: the text of greeting(), then that of digest_text("abc").
// A change to either unit has to be repeated here.
const char* const expected_program_output = "hello from unit 1\nblake2b: ba80a53f981c4d0d\n";

namespace {

const char* const header = R"(#pragma once
#include "zoq.hpp"
#include "monocypher.h"
#include <cstddef>
#include <string>
extern "C" {
void zoq_runtime_write(const char* text, size_t size);
int zoq_runtime_run(int argc, char** argv, int (*entry)(int, char**));
}
std::string greeting();
std::string digest_text(const std::string& text);
inline void say(const std::string& text) { zoq_runtime_write(text.data(), text.size()); }
)";

const char* const main_unit = R"(#include "zoq_program.hpp"
static int zoq_program_entry(int, char**) {
    say(greeting());
    say(digest_text("abc"));
    return 3;
}
int main(int argc, char** argv) { return zoq_runtime_run(argc, argv, &zoq_program_entry); }
)";

const char* const greeting_unit = R"(#include "zoq_program.hpp"
__attribute__((used, retain, annotate("zoq.source_function"))) std::string greeting() { return "hello from unit 1\n"; }
)";

// Prints the first 8 of the 64 hash bytes as 16 hex digits, high half first: 0xba gives "b", then
// "a".
const char* const digest_unit = R"(#include "zoq_program.hpp"
#line 40 "game.vsk"
std::string digest_text(const std::string& text) {
    uint8_t hash[64];
    crypto_blake2b(hash, sizeof hash, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    static const char digits[] = "0123456789abcdef";
    std::string out = "blake2b: ";
    for (int i = 0; i < 8; i++) {
        out += digits[hash[i] >> 4];
        out += digits[hash[i] & 15];
    }
    return out + "\n";
}
)";

// Keeps the signature of the working unit, so the undeclared name is the one error in it.
const char* const broken_unit = R"(#include "zoq_program.hpp"
#line 40 "game.vsk"
std::string digest_text(const std::string& text) {
    return undeclared_name + text;
}
)";

} // namespace

Linker::GeneratedProgram three_unit_program() {
    Linker::GeneratedProgram program;
    program.name = "game";
    program.header_text = header;
    program.units = {main_unit, greeting_unit, digest_unit};
    return program;
}

Linker::GeneratedProgram broken_program() {
    Linker::GeneratedProgram program = three_unit_program();
    // Replaces digest_unit, which therefore has to stay last in three_unit_program().
    program.units.back() = broken_unit;
    return program;
}

} // namespace ZOQ::Compiler
