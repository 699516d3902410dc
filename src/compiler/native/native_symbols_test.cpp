/*
 * Checks the symbol inspection on objects that the embedded compiler builds from C text during the
 * test, for ELF, COFF and Mach-O targets. The helpers compile a text to an object, frame objects
 * into an archive by hand, and gather the outcome of one inspection in a struct. One test runs a
 * table of formats and section options over a shared sample; the other covers archives, an
 * unsupported format and inputs that must be refused.
 */
#include "native/native_symbols.h"

#include "native/embedded_compiler.h"
#include "support/scratch_directory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ZOQ::Compiler {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using Names = std::vector<std::string>;

// Has one symbol of each kind that matters. The caller of local_fn keeps that static function from
// being dropped as unused, and the call to undefined_fn puts an undefined symbol in the table.
const char* const sample = "int global_fn(void) { return 1; }\n"
                           "__attribute__((weak)) int weak_fn(void) { return 2; }\n"
                           "static int local_fn(void) { return 3; }\n"
                           "int use_local(void) { return local_fn(); }\n"
                           "extern int undefined_fn(void);\n"
                           "int calls(void) { return undefined_fn(); }\n"
                           "int data_object = 5;\n";

// The last three must not be found: they are static, undefined and data. The functions use_local
// and calls are not asked for, so their place in the orderable lists shows that those do not
// depend on the wanted names.
const Names wanted = {"global_fn", "weak_fn", "local_fn", "undefined_fn", "data_object"};

// Compiles C text in process into an object of the driver's target.
std::filesystem::path compile_object(const ScratchDirectory& scratch, const std::string& name, const char* text,
                                     std::vector<std::string> arguments,
                                     const std::string& triple = "x86_64-linux-gnu") {
    const std::string source = (scratch / (name + ".c")).string(), object = (scratch / name).string();
    arguments.insert(arguments.end(), {"-x", "c", "-c", source, "-o", object});
    std::string output;
    // The driver takes its target from the prefix of the program name, which is why the triple is
    // put there. The check is an EXPECT because gtest's ASSERT macros need a function returning
    // void.
    EXPECT_EQ(
        run_embedded_compiler("/nonexistent/bin/" + triple + "-clang++", arguments, output, {{source, text, false}}), 0)
        << output;
    return object;
}

// A GNU archive of the given members.
std::filesystem::path write_archive(const ScratchDirectory& scratch, const std::string& name,
                                    const std::vector<std::filesystem::path>& members, bool thin = false) {
    std::string bytes = thin ? "!<thin>\n" : "!<arch>\n";
    for (const std::filesystem::path& member : members) {
        const std::string content = read_file(member);
        // The fields take 16+12+6+6+8+10 = 58 characters and the end mark 2, which makes the 60 of
        // an archive header, plus the terminating null.
        char header[61];
        std::snprintf(header, sizeof header, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n",
                      (member.filename().string() + "/").c_str(), "0", "0", "0", "644", content.size());
        bytes += header;
        // A thin archive gets the header alone, though its size field still gives the length of
        // the member's file.
        if (!thin) {
            bytes += content;
            // Headers start at even offsets. A member of 5 bytes gets one newline after it, while
            // its size field still says 5.
            if (content.size() % 2) bytes += '\n';
        }
    }
    const std::filesystem::path path = scratch / name;
    write_file(path, bytes);
    return path;
}

struct Inspection {
    bool ok;
    Names found, orderable;
    std::string message;
};

Inspection inspect(const std::filesystem::path& input, const Names& names = wanted) {
    Inspection result;
    const Result<void> inspected = inspect_native_symbols(input, names, result.found, result.orderable);
    result.ok = inspected.ok();
    if (!inspected) result.message = inspected.error();
    return result;
}

TEST(NativeSymbols, DefinedFunctionsAndSectionStarts) {
    ScratchDirectory scratch;
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string triple;
        Names found, orderable;
    };
    // With one ELF code section, global_fn comes first at offset 0 and is the only orderable name.
    // The same option on COFF gives a section that is not a COMDAT, hence the empty list. The
    // names found do not change with the option.
    const Case cases[] = {
        {"ELF, one section per function",
         {"-ffunction-sections"},
         "x86_64-linux-gnu",
         {"global_fn", "weak_fn"},
         {"global_fn", "weak_fn", "use_local", "calls"}},
        {"ELF, one code section", {}, "x86_64-linux-gnu", {"global_fn", "weak_fn"}, {"global_fn"}},
        // The weak definition lives under the compiler's own name; weak_fn is an undefined weak external.
        {"COFF, one section per function",
         {"-ffunction-sections"},
         "x86_64-w64-mingw32",
         {"global_fn"},
         {"global_fn", "use_local", "calls", ".weak.weak_fn.default.data_object"}},
        {"COFF, one code section", {}, "x86_64-w64-mingw32", {"global_fn"}, {}},
    };
    for (const Case& c : cases) {
        // Each case writes the same object file again, so it must be inspected before the next one
        // compiles.
        const auto object = compile_object(scratch, "sample.o", sample, c.arguments, c.triple);
        const Inspection result = inspect(object);
        EXPECT_TRUE(result.ok) << c.what << ": " << result.message;
        // Compared without order, so the test does not rest on how the compiler arranges its
        // symbol table.
        EXPECT_THAT(result.found, UnorderedElementsAreArray(c.found)) << c.what;
        EXPECT_THAT(result.orderable, UnorderedElementsAreArray(c.orderable)) << c.what;
    }
}

TEST(NativeSymbols, ArchivesAndOtherInputs) {
    ScratchDirectory scratch;
    const auto first = compile_object(scratch, "first.o", "int first(void) { return 1; }\n", {"-ffunction-sections"});
    const auto second =
        compile_object(scratch, "second.o", "int second(void) { return 2; }\n", {"-ffunction-sections"});
    const auto bitcode = compile_object(scratch, "code.bc", "int in_bitcode(void) { return 3; }\n", {"-emit-llvm"});

    // The bitcode sits between the two objects, so finding the second shows that the walk goes on
    // after the skip. The function in it is asked for but must not be found.
    const Inspection archive =
        inspect(write_archive(scratch, "libmixed.a", {first, bitcode, second}), {"first", "second", "in_bitcode"});
    EXPECT_TRUE(archive.ok) << archive.message;
    // Order counts here, since members are visited as they stand in the archive.
    EXPECT_THAT(archive.found, ElementsAre("first", "second"));
    EXPECT_THAT(archive.orderable, ElementsAre("first", "second"));

    // With no wanted names nothing is found, yet the orderable list is still filled.
    const Inspection empty_wanted = inspect(first, {});
    EXPECT_TRUE(empty_wanted.ok);
    EXPECT_THAT(empty_wanted.found, IsEmpty());
    EXPECT_THAT(empty_wanted.orderable, ElementsAre("first"));

    // The explicit target overrides the one from the program name. Mach-O puts an underscore
    // before C names, so both spellings are asked for and neither can explain the empty result.
    const Inspection mach_o =
        inspect(compile_object(scratch, "mac.o", "int mac(void) { return 4; }\n", {"-target", "arm64-apple-macos11"}),
                {"mac", "_mac"});
    EXPECT_TRUE(mach_o.ok);
    EXPECT_THAT(mach_o.found, IsEmpty());
    EXPECT_THAT(mach_o.orderable, IsEmpty());

    const Inspection thin = inspect(write_archive(scratch, "libthin.a", {first, second}, true));
    EXPECT_FALSE(thin.ok);
    EXPECT_EQ(thin.message, "error: native symbol inspection does not accept thin archives");

    // The subfolder lets the check below show that the message gives the file name without its
    // folder.
    write_file(scratch / "sub/notes.txt", "not an object\n");
    const Inspection text = inspect(scratch / "sub/notes.txt");
    EXPECT_FALSE(text.ok);
    EXPECT_THAT(text.message, StartsWith("error: unable to inspect native input 'notes.txt': "));

    // The header promises 99999 bytes and none follow. The checks accept a failure either on
    // opening the archive or while walking it, as both messages share the tested beginning.
    write_file(scratch / "libbroken.a", "!<arch>\nfirst.o/        0           0     0     644     99999     `\n");
    const Inspection broken = inspect(scratch / "libbroken.a");
    EXPECT_FALSE(broken.ok);
    EXPECT_THAT(broken.message, StartsWith("error: unable to inspect native"));
    EXPECT_THAT(broken.message, HasSubstr("libbroken.a"));
}

} // namespace
} // namespace ZOQ::Compiler
