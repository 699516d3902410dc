/*
 * Checks how type text becomes a SemanticType, in both the zoq_ template spelling and the script's
 * own suffix spelling. A table fixes the flat fields for well-formed and malformed text, a second
 * test follows the trimmed text and the chain of elements, and a third shows that the result also
 * depends on the analysis in progress. The first two run without a model; the third enters an
 * AnalysisStateScope before it expects names to be looked up.
 */
#include <gtest/gtest.h>

#include "registry/module_map_scope.h"
#include "semantic/analysis_state.h"
#include "semantic/semantic_test_support.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {
namespace {

struct ResolvedCase {
    const char* text;
    const char* name;
    bool is_const, is_handle, is_array, element_is_handle;
    // 0 for no reference, 1 for "&in", 2 for "&out" and 3 for a bare "&".
    int32_t reference;
    const char* element; // name of the element type, "" for none
};

TEST(ResolveTypeText, ReadsBothSpellings) {
    // Malformed text is kept as the name instead of being rejected: "zoq_handle<Foo" lacks its
    // closing bracket and stays one plain name. One reference suffix is taken off, the last, so
    // "Foo&in&out" gives the name "Foo&in" with reference 2.
    const ResolvedCase cases[] = {
        {"int32", "int", false, false, false, false, 0, ""},
        {" unsigned ", "uint", false, false, false, false, 0, ""},
        {"const string &in", "string", true, false, false, false, 1, ""},
        {"string&", "string", false, false, false, false, 3, ""},
        {"zoq_handle<Foo>", "Foo", false, true, false, false, 0, ""},
        {"Foo@+", "Foo", false, true, false, false, 0, ""},
        {"zoq_array<zoq_handle<Foo>>", "Foo", false, false, true, true, 0, "Foo"},
        {"array<int>", "int", false, false, true, false, 0, "int"},
        {"int[][]", "int", false, false, true, false, 0, "int"},
        {"zoq_handle<zoq_array<int>>&out", "int", false, true, true, false, 2, "int"},
        {"zoq_array<const int>", "int", true, false, true, false, 0, "int"},
        {"::ns::Foo", "ns::Foo", false, false, false, false, 0, ""},
        {"zoq_handle<A>B>", "zoq_handle<A>B>", false, false, false, false, 0, ""},
        {"grid<int>", "grid<int>", false, false, false, false, 0, ""},
        {"", "", false, false, false, false, 0, ""},
        {"const  Foo @ & in", "Foo", true, true, false, false, 1, ""},
        {"constFoo", "constFoo", false, false, false, false, 0, ""},
        {"Foo& out", "Foo", false, false, false, false, 2, ""},
        {"Foo&in&out", "Foo&in", false, false, false, false, 2, ""},
        {"zoq_handle<>", "", false, true, false, false, 0, ""},
        {"zoq_handle<Foo", "zoq_handle<Foo", false, false, false, false, 0, ""},
        {"zoq_handle<zoq_handle<int>>", "int", false, true, false, true, 0, ""},
        {"int@@", "int", false, true, false, false, 0, ""},
        {"zoq_array<int&in>", "int", false, false, true, false, 0, "int"},
        {"weakref<Foo>", "weakref<Foo>", false, false, false, false, 0, ""},
    };
    for (const ResolvedCase& c : cases) {
        SCOPED_TRACE(c.text);
        const SemanticType type = resolve_type_text(c.text);
        EXPECT_EQ(type.name, c.name);
        EXPECT_EQ(type.is_const, c.is_const);
        EXPECT_EQ(type.is_handle, c.is_handle);
        EXPECT_EQ(type.is_array, c.is_array);
        EXPECT_EQ(type.element_is_handle, c.element_is_handle);
        EXPECT_EQ(type.reference, c.reference);
        // A missing element is compared as "", so the null pointer is not followed and rows
        // without an element leave the column empty.
        EXPECT_EQ(type.element ? type.element->name : std::string(), c.element);
    }
}

TEST(ResolveTypeText, KeepsTrimmedTextAndSharesElements) {
    const SemanticType array = resolve_type_text("  int[][] \t");
    EXPECT_EQ(array.text, "int[][]");
    // The next line follows both pointers, so a missing element must end the test here.
    ASSERT_TRUE(array.element && array.element->is_array && array.element->element);
    EXPECT_FALSE(array.element->element->is_array);

    const SemanticType handle = resolve_type_text("zoq_handle<zoq_array<zoq_handle<Foo>>>");
    ASSERT_TRUE(handle.element);
    EXPECT_TRUE(handle.element_is_handle);
    EXPECT_TRUE(handle.element->is_handle);
    // Copying a type shares its element instead of cloning it, which the equal pointers show.
    const SemanticType copy = handle;
    EXPECT_EQ(copy.element.get(), handle.element.get());
}

TEST(ResolveTypeText, ConsultsTheModelUnderAnalysis) {
    ModuleMapScope modules{{"sound", "audio"}};
    // The option is on only while the script is analysed, so the handle found for Node below comes
    // from the model.
    compiler_options().allow_implicit_handle_types = true;
    AnalysedScript script = analyse_script("class @Node {}\nnamespace audio { void f() {} }\n");
    compiler_options().allow_implicit_handle_types = false;

    EXPECT_FALSE(resolve_type_text("Node").is_handle) << "no lookup outside an analysis";
    const std::string audio = "audio";
    AnalysisStateScope state(&script.model, nullptr);
    EXPECT_TRUE(resolve_type_text("Node").is_handle);
    EXPECT_TRUE(resolve_type_text("Node[]").element_is_handle);
    EXPECT_EQ(resolve_type_text("sound").name, "sound") << "not reachable from the global scope";
    AnalysisStateScope in_audio(&script.model, &audio);
    // The script declares no sound; the qualified name comes from the module map entry, seen from
    // inside audio.
    EXPECT_EQ(resolve_type_text("sound@").name, "audio::sound");
}

} // namespace
} // namespace ZOQ::Compiler
