#include "native/program_header.h"

#include "native/embedded_compiler.h"
#include "native/precompiled_header.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ZOQ::Compiler {
namespace {

namespace fs = std::filesystem;

const std::string header_name = "zoq_program.hpp";
const std::string include = "#include \"zoq_program.hpp\"\n";

size_t lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// A unit as compiled on the header: the shared start's lines left as line
// breaks, the unit's own declarations, the include's line break, the rest.
std::string on_header(const std::string& start, const std::string& own, const std::string& rest) {
    return std::string(lines(start), '\n') + own + "\n" + rest;
}

TEST(ProgramHeader, UnitsCompiledOnTheSharedStartKeepTheirLines) {
    const std::string start = "// Generated\n#include <string>\nextern const int sizes[];\n";
    const std::string accessor = "const char* __zoq_literals_3();\n";
    struct Case {
        const char* name;
        std::vector<std::string> units;
        std::optional<std::string> shared;
        std::vector<std::optional<std::string>> compiled;
    };
    const Case cases[] = {
        {"the include first", {include + "int a;\n", include + "int b;\n"}, "", {"\nint a;\n", "\nint b;\n"}},
        {"a shared start and the unit's own literal accessors",
         {start + include + "int a;\n", start + accessor + include + "int b;\n"},
         start,
         {on_header(start, "", "int a;\n"), on_header(start, accessor, "int b;\n")}},
        // The shared start ends at the last line break all units share.
        {"starts that differ within a line",
         {"int first;\n" + include, "int first_too;\n" + include},
         "",
         {std::nullopt, std::nullopt}},
        // Anything but a literal accessor could change what the header means.
        {"other declarations of the unit's own",
         {start + include, start + "#define name other\n" + include, start + "const char* f(int);\n" + include,
          start + "const char* 3f();\n" + include},
         start,
         {on_header(start, "", ""), std::nullopt, std::nullopt, std::nullopt}},
        {"a unit without the include",
         {"int a;\n", start + include + "int b;\n"},
         start,
         {std::nullopt, on_header(start, "", "int b;\n")}},
        {"no unit with the include", {"int a;\n", "#include \"other.hpp\"\n"}, std::nullopt, {}},
        // Builds that keep the C++ start each unit with a directive naming its copy.
        {"units that name their inspection copies",
         {"#line 3 \"a.cpp\"\n" + start + include + "int a;\n",
          "#line 3 \"b.cpp\"\n" + start + accessor + include + "int b;\n"},
         start,
         {"#line 3 \"a.cpp\"\n" + on_header(start, "", "int a;\n"),
          "#line 3 \"b.cpp\"\n" + on_header(start, accessor, "int b;\n")}},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> shared =
            shared_unit_start(std::vector<std::string_view>(c.units.begin(), c.units.end()), header_name);
        EXPECT_EQ(shared, c.shared) << c.name;
        for (size_t unit = 0; shared && unit < c.compiled.size(); unit++) {
            const std::optional<std::string> compiled = on_program_header(c.units[unit], *shared, header_name);
            EXPECT_EQ(compiled, c.compiled[unit]) << c.name << ", unit " << unit;
            if (compiled) {
                EXPECT_EQ(lines(*compiled), lines(c.units[unit])) << c.name << ", unit " << unit;
            }
        }
    }
}

// What a program header is built from beside the SDK's header.
struct HeaderTexts {
    std::vector<std::string> arguments = {"-O0", "-std=c++20"};
    std::string start = "inline const int zoq_setting = zoq_answer();\n";
    std::string header = "#pragma once\nstruct Item { int weight = zoq_setting; };\n";
};

// An SDK header precompiled as the native build does, and program headers
// chained on it.
struct ChainedHeader {
    ScratchDirectory scratch;
    const std::string driver = "/opt/toolchain-0123456789abcdef/bin/x86_64-linux-gnu-clang++";
    fs::path sdk_header;

    ChainedHeader() {
        const fs::path sdk = scratch / "sdk-00000000000000aa";
        write_file(sdk / "api" / "zoq.hpp", "#pragma once\ninline int zoq_answer() { return 42; }\n");
        write_file(sdk / "native" / "crypto" / "monocypher.c", "int crypto_answer(void) { return 42; }\n");
        sdk_header = build_precompiled_header(driver, sdk, HeaderTexts().arguments, false).value().header;
    }
    std::vector<std::string> arguments(const HeaderTexts& texts, const fs::path& header) const {
        std::vector<std::string> line = texts.arguments;
        line.insert(line.end(), {"-include-pch", header.string()});
        return line;
    }
    fs::path build(const HeaderTexts& texts = {}) const {
        return precompiled_program_header(
            scratch / "program-headers",
            {driver, arguments(texts, sdk_header), sdk_header, texts.start, header_name, texts.header});
    }
    // A unit that uses the start and the header, checked on the compiled header.
    int check(const fs::path& compiled, const std::string& text = "static_assert(sizeof(Item) == sizeof(int));\n"
                                                                  "int weight() { return Item{}.weight; }\n") const {
        std::vector<std::string> line = arguments({}, compiled);
        const fs::path unit = scratch / "unit.cpp";
        write_file(unit, text);
        line.insert(line.end(), {"-fsyntax-only", unit.string()});
        std::string output;
        return run_embedded_compiler(driver, line, output, {});
    }
};

TEST(ProgramHeader, BuiltOnceReusedAndBuiltAgainWhenItsInputsChangeOrItIsDamaged) {
    const ChainedHeader chained;
    ASSERT_FALSE(chained.sdk_header.empty());
    const fs::path compiled = chained.build();
    ASSERT_TRUE(fs::is_regular_file(compiled));
    EXPECT_EQ(chained.check(compiled), 0);
    const auto built_at = fs::last_write_time(compiled);
    EXPECT_EQ(chained.build(), compiled);
    EXPECT_EQ(fs::last_write_time(compiled), built_at);

    // A damaged header, or a damaged text beside it, is built again; so is a
    // missing one.
    for (const fs::path& damaged : {compiled, fs::path(compiled).replace_extension(".hpp")}) {
        std::string broken = read_file(damaged);
        broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x20);
        write_file(damaged, broken);
        EXPECT_EQ(chained.build(), compiled) << damaged;
        EXPECT_NE(read_file(damaged), broken) << damaged;
        EXPECT_EQ(chained.check(compiled), 0) << damaged;
    }
    fs::remove(compiled);
    EXPECT_EQ(chained.build(), compiled);
    EXPECT_EQ(chained.check(compiled), 0);

    // Another header text, start or argument is another entry; the old one stays.
    HeaderTexts other;
    other.header += "inline int zoq_more = 1;\n";
    HeaderTexts other_start;
    other_start.start += "inline int zoq_more = 1;\n";
    HeaderTexts other_arguments;
    other_arguments.arguments.push_back("-DZOQ_MORE");
    for (const HeaderTexts& texts : {other, other_start, other_arguments}) {
        const fs::path changed = chained.build(texts);
        EXPECT_FALSE(changed.empty());
        EXPECT_NE(changed, compiled);
    }
    EXPECT_TRUE(fs::is_regular_file(compiled));

    // A header that does not compile gives none: the units are compiled whole.
    HeaderTexts broken;
    broken.header += "not C++\n";
    EXPECT_TRUE(chained.build(broken).empty());
}

// The header's template instantiations are made in it: a unit uses them as
// they are, and does not make them again where its own declarations are seen
// (here an overload that would be chosen and is deleted).
TEST(ProgramHeader, HoldsTheInstantiationsItsCodeNeeds) {
    const ChainedHeader chained;
    HeaderTexts texts;
    texts.header += "struct Probe {};\n"
                    "inline int picked(Probe, long) { return 1; }\n"
                    "template <class T> int probe(T value) { return picked(value, 0); }\n"
                    "inline int header_use() { return probe(Probe{}); }\n";
    const fs::path compiled = chained.build(texts);
    ASSERT_FALSE(compiled.empty());
    EXPECT_EQ(chained.check(compiled, "int picked(Probe, int) = delete;\nint unit_use() { return header_use(); }\n"),
              0);
}

} // namespace
} // namespace ZOQ::Compiler
