// Holder types of owned copies and the scoped C++ spelling of types.
#include <gtest/gtest.h>

#include "semantic/analysis_state.h"
#include "semantic/owned_values.h"
#include "semantic/semantic_test_support.h"
#include "semantic/statements/type_symbols.h"

namespace ZOQ::Compiler {
namespace {

// Each row gives one type and two expected texts. The scoped text puts a leading "::" before
// classes, enums and template names but leaves primitives such as int bare. The owned text is
// empty where the type has no holder, so "const D&in" has a scoped spelling only.
TEST(OwnedValues, HolderTypesAndScopedSpelling) {
    AnalysedScript script = analyse_script("class D {} namespace ns { class C {} interface I {} } enum E { a }");
    const std::string scope;
    // The state is built from the addresses of the model and the scope string, so both are
    // declared before it and outlive it.
    AnalysisStateScope state(&script.model, &scope);
    const struct {
        const char* type;
        const char* scoped;
        const char* owned;
    } cases[] = {
        {"D", "::D", "::zoq_owned_value<::D>"},
        {"const D&in", "const ::D", ""},
        {"int", "int", ""},
        {"int&in", "int", "::zoq_owned_value<int, true>"},
        {"const int&in", "const int", ""},
        {"string&in", "::string", "::zoq_owned_value<::string, true>"},
        {"E&in", "::E", "::zoq_owned_value<::E, true>"},
        {"const ns::C@", "::zoq_handle<const ::ns::C>", ""},
        {"const int[]", "const ::zoq_array<int>", "::zoq_owned_value<::zoq_array<int>>"},
        {"ns::I@[]", "::zoq_array<::zoq_handle<::ns::I>>", "::zoq_owned_value<::zoq_array<::zoq_handle<::ns::I>>>"},
        {"Unknown", "::Unknown", ""},
    };
    for (const auto& c : cases) {
        const SemanticType type = resolve_type_text(c.type);
        EXPECT_EQ(scoped_cpp_type_text(type, scope, script.model), c.scoped) << c.type;
        EXPECT_EQ(owned_value_type_text(type, scope, script.model), c.owned) << c.type;
    }
}

// The scope here is "ns", and C becomes "::ns::C" because it is found there, while the global D
// keeps its short text.
TEST(OwnedValues, TypeSymbolsQualifyOnlyWhatNeedsIt) {
    AnalysedScript script = analyse_script("class D {} namespace ns { class C {} }");
    const std::string scope = "ns";
    AnalysisStateScope state(&script.model, &scope);
    const struct {
        const char* text;
        const char* alternative;
        const char* expected;
    } cases[] = {
        {"int", "", "int"},
        {"D", "", "D"},
        {"C", "", "::ns::C"},                       // found in an enclosing namespace
        {"const D@", "", "zoq_handle<const ::D>"},  // a const handle of a script class
        {"x", "const D@", "zoq_handle<const ::D>"}, // the alternative text names the type
    };
    for (const auto& c : cases) {
        // The symbol is rewritten in place, so each row works on its own copy and a failure is
        // labelled with the untouched input.
        std::string text = c.text;
        resolve_type_symbol(text, c.alternative, scope, script.model);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

} // namespace
} // namespace ZOQ::Compiler
