// The reader of host declaration texts: capabilities, declaration lines,
// sections and source entries.
#include "host_bridge.h"

#include <gtest/gtest.h>

namespace zoq_subscripts {
namespace {

// The flags depend on position as well as content: writebacks alone give nothing, a transfers line
// without its line feed is not recognised, and a single line in front of both turns both off.
TEST(DirectiveLines, CapabilitiesNeedTheirExactPlaceAtTheStart) {
    const struct {
        const char* text;
        bool transfers;
        bool writebacks;
    } cases[] = {
        {nullptr, false, false},
        {"//@zoq-source-factory-writebacks\n", false, false},
        {"//@zoq-source-factory-transfers\n", true, false},
        {"//@zoq-source-factory-transfers", false, false},
        {"//@zoq-source-factory-transfers\n//@zoq-source-factory-writebacks\n", true, true},
        {"x\n//@zoq-source-factory-transfers\n//@zoq-source-factory-writebacks\n", false, false},
    };
    for (const auto& c : cases) {
        const Capabilities capabilities = read_capabilities(c.text);
        EXPECT_EQ(capabilities.transfers, c.transfers) << (c.text ? c.text : "null");
        EXPECT_EQ(capabilities.writebacks, c.writebacks) << (c.text ? c.text : "null");
    }
}

// One text mixes every kind of line with some that must be passed over. The option line has only
// two blanks and the unknown line none, so neither parses as a member record, and the script line
// lacks the directive prefix.
TEST(DirectiveLines, SortsDeclarationLinesBeforeTheFirstSection) {
    const DeclarationLines lines = read_declaration_lines("//@zoq-option max_nested_calls 10\n"
                                                          "//@zoq-enum ui::colors red=0,green=1,blue\n"
                                                          "//@zoq-type 4294967295 player\n"
                                                          "//@zoq-held 1 media::sound\n"
                                                          "//@zoq-funcdef 4294967295 void ui::callback(int)\n"
                                                          "//@zoq-value 0 4294967295 vec2\t8\n"
                                                          "//@zoq-method 12 4294967295 player\tint f(int a, int b)\r\n"
                                                          "//@zoq-method 12 4294967295 player int g()\n"
                                                          "//@zoq-release 7\n"
                                                          "//@zoq-unknown\n"
                                                          "int script_line;\n"
                                                          "//@zoq-section main\n"
                                                          "//@zoq-type 1 late\n");
    // The payload is kept whole behind its word and blank; splitting it further is left to whoever
    // uses the lists.
    EXPECT_EQ(lines.enums, std::vector<std::string>{"ui::colors red=0,green=1,blue"});
    // The type named late stands behind the section line, so a second entry here would mean that
    // reading ran on into the sections.
    EXPECT_EQ(lines.types, std::vector<std::string>{"4294967295 player"});
    EXPECT_EQ(lines.helds, std::vector<std::string>{"1 media::sound"});
    EXPECT_EQ(lines.funcdefs, std::vector<std::string>{"4294967295 void ui::callback(int)"});
    ASSERT_EQ(lines.values.size(), 1u);
    EXPECT_EQ(lines.values[0].owner, "vec2");
    EXPECT_EQ(lines.values[0].detail, "8");
    // Two method lines go in and one comes out, because the second has a blank where the tab
    // belongs. ASSERT ends the test on a wrong size, before the first element is accessed.
    ASSERT_EQ(lines.members.size(), 1u);
    const MemberRecord& method = lines.members[0];
    EXPECT_EQ(method.kind, "method");
    EXPECT_EQ(method.first, 12);
    // This mask has all 32 bits set and does not fit an int, which is why the reader parses into a
    // long long before converting to unsigned.
    EXPECT_EQ(method.mask, 4294967295u);
    EXPECT_EQ(method.owner, "player");
    // Lines are cut at the line feed alone, so the carriage return of a text with Windows line
    // ends remains in the detail.
    EXPECT_EQ(method.detail, "int f(int a, int b)\r");
    EXPECT_EQ(lines.release_index, 7);
}

// A header with its line feed gives a section even when the body is empty, while a header without
// one gives none. Text before the first marker belongs to no section.
TEST(DirectiveLines, SplitsSections) {
    const struct {
        const char* text;
        std::vector<std::pair<std::string, std::string>> sections;
    } cases[] = {
        {"no sections", {}},
        {"//@zoq-section main\n", {{"main", ""}}},
        {"//@zoq-section main", {}},
        {"head\n//@zoq-section a\nint x;\n//@zoq-section b\nint y;\n", {{"a", "int x;\n"}, {"b", "int y;\n"}}},
        {"//@zoq-section a\nint x;\n//@zoq-section b", {{"a", "int x;\n"}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> found;
        // The sections are turned into pairs because EXPECT_EQ can compare and print those without
        // any operators on TextSection.
        for (const TextSection& section : split_sections(c.text)) found.emplace_back(section.name, section.body);
        EXPECT_EQ(found, c.sections) << c.text;
    }
}

// In the first case b is excluded by "@+" and c by '&', while d still counts once its default is
// cut off. The comma inside the dictionary's angle brackets must not add a bit, and the blank
// parameter behind a trailing comma is dropped.
TEST(DirectiveLines, MarksPlainHandleParameters) {
    const struct {
        const char* declaration;
        std::vector<bool> bits;
    } cases[] = {
        {"void f(player@ a, player@+ b, player@ &in c, const player@ d = null)", {true, false, false, true}},
        {"void f(dictionary<string, int>@ a, int b)", {true, false}},
        {"void f()", {}},
        {"void f(int a, )", {false}},
        {"no parameters", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(released_handle_parameters(c.declaration), c.bits) << c.declaration;
}

// The first entry lies behind a section line and is still found. The second line lacks its tab,
// and the third has the marker behind other text instead of at the line start, so one entry
// remains.
TEST(DirectiveLines, ReadsSourceEntriesAnywhere) {
    const std::vector<SourceEntry> entries =
        read_source_entries("//@zoq-section a\n//@zoq-source-method 3 ui::panel\tvoid show(int a, int b)\n"
                            "//@zoq-source-method 4 no_tab\n x //@zoq-source-method 5 t\tvoid f()\n",
                            "//@zoq-source-method ");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].index, 3);
    EXPECT_EQ(entries[0].type, "ui::panel");
    EXPECT_EQ(entries[0].declaration, "void show(int a, int b)");
}

} // namespace
} // namespace zoq_subscripts
