// Engine API functions in the shape of generated calls: files, folders and environment variables
// through the runtime's entry points, outside input that the runtime refuses, and a function this
// runtime lacks, which raises a catchable script exception.
#include "api/zoq.hpp"
#include "sdk_test_checks.h"

#include <cstdio>

int main() {
    // The space in the folder name and the UTF-8 bytes of the file name take both through every
    // call below that uses the path.
    const string folder = "engine files";
    const string path = folder + "/n\xC3\xA4me.txt";
    // Clears a file left by a run that stopped early. The result is ignored because on a first run
    // there is nothing to delete.
    file_delete(path);
    // The folder is not removed at the end, so a later run finds it there; either outcome passes.
    check(directory_create(folder) || directory_exists(folder), "directory_create");
    check(directory_exists(folder) && !file_exists(folder), "a folder is not a file");
    // The explicit length 9 counts the null byte and the line break: 4 + 1 + 3 + 1.
    check(file_put_contents(path, string("line\0one\n", 9)), "file_put_contents");
    check(file_put_contents(path, "two", true), "file_put_contents appends");
    check(file_exists(path) && !directory_exists(path), "file_exists");
    // 9 bytes from the first write and 3 appended ones; an append that overwrote the file would
    // leave 3.
    check(file_get_size(path) == 12, "file_get_size");
    check(file_get_contents(path) == string("line\0one\ntwo", 12), "file_get_contents keeps every byte");
    check(file_delete(path) && !file_exists(path), "file_delete");
    // The contents alone cannot tell a missing file from an empty one, but the size of -1 can.
    check(file_get_size(path) == -1 && file_get_contents(path) == "", "a missing file");
    check(!file_put_contents(folder + "/missing/x", "x"), "a file in a missing folder");

    write_environment_variable("ZOQ_ENGINE_TEST", "v\xC3\xA4lue");
    check(environment_variable_exists("ZOQ_ENGINE_TEST"), "environment_variable_exists");
    check(read_environment_variable("ZOQ_ENGINE_TEST") == "v\xC3\xA4lue", "read_environment_variable");
    check(read_environment_variable("ZOQ_ENGINE_UNSET", "fallback") == "fallback", "the default of a missing variable");
    check(raised([] { write_environment_variable("A=B", "x"); }).find("environment variable") != std::string::npos,
          "a name with \"=\" is refused");
    // Length 3 carries the null into the path, where C file functions would see just "a".
    check(raised([] { file_exists(string("a\0b", 3)); }) == "a path or name holds a null character",
          "a path with a null character is refused");

    check(raised([] { screen_reader_speak("hello"); }) == "screen_reader_speak is not available in this runtime",
          "a missing service raises its script exception");
    check(raised([] { screen_reader_speak("hello"); }) == "screen_reader_speak is not available in this runtime",
          "and again on the next call");

    // The success text has no conversion, so printf ignores the surplus argument.
    std::printf(failures ? "%d failures\n" : "engine files passed\n", failures);
    return failures ? 1 : 0;
}
