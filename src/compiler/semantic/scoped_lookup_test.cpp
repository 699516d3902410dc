/*
 * Checks name lookup and type text resolution against small models whose records are mostly built
 * by hand. Most tests fill a model from a list of names and compare the name of the found record,
 * so a hit and a miss both read as text. Tests that resolve type texts first install a model and a
 * scope as the current analysis state, because the resolver takes both from there. The remaining
 * tests change, copy or move a model between lookups to show that answers follow the records it
 * holds now.
 */
#include <gtest/gtest.h>

#include "registry/module_map_scope.h"
#include "semantic/analysis_state.h"
#include "semantic/scoped_lookup.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// Records keep the order of the list, and a repeated name gives two records; apart from the name
// they hold their defaults, so a test sets flags such as `is_api` afterwards.
CompilationModel model_with(std::initializer_list<const char*> names) {
    CompilationModel model;
    for (const char* name : names) {
        ClassInfo record;
        record.name = name;
        model.classes.push_back(record);
    }
    return model;
}

// Returns a copy of the name, so a result stays valid when a later append moves the records.
std::string found_name(const CompilationModel& model, const std::string& name, const std::string& scope) {
    const ClassInfo* found = lookup_scoped_name(model, name, scope);
    return found ? found->name : "(none)";
}

// A trailing "::" leaves an empty last component, not the scope's name.
TEST(ScopedNames, JoinAndUnqualify) {
    EXPECT_EQ(join_scoped_name("", "T"), "T");
    EXPECT_EQ(join_scoped_name("a::b", "T"), "a::b::T");
    EXPECT_EQ(unqualified_name("a::b::T"), "T");
    EXPECT_EQ(unqualified_name("a::"), "");
    EXPECT_EQ(unqualified_name("x"), "x");
}

TEST(ScopedNames, LookupTriesEnclosingScopesThenTheOnlyLastComponent) {
    struct Case {
        CompilationModel model;
        const char* name;
        const char* scope;
        const char* expected;
    };
    // The nearest scope wins: "inner::T" from "a::b" tries a::b::inner::T and then finds
    // a::inner::T. The fallback compares one last component, so "T" finds a lone n::T, but
    // "inner::T" does not find x::inner::T. The ab::inner::T case makes sure that scope "a"
    // matches as a whole component and not as a prefix of "ab".
    const Case cases[] = {
        {model_with({"T", "a::T", "a::b::T"}), "T", "a::b", "a::b::T"},
        {model_with({"T", "a::T"}), "T", "a::b", "a::T"},
        {model_with({"T"}), "T", "a::b", "T"},
        {model_with({"a::inner::T", "inner::T"}), "inner::T", "a", "a::inner::T"},
        {model_with({"n::T"}), "T", "", "n::T"},
        {model_with({"n::T", "m::T"}), "T", "", "(none)"},
        {model_with({"x::inner::T"}), "inner::T", "", "(none)"},
        {model_with({"T"}), "", "", "(none)"},
        {model_with({"a::T"}), "T", "a::b", "a::T"},
        {model_with({"c::T"}), "T", "a::b", "c::T"},
        {model_with({"a::T"}), "a::T", "x", "a::T"},
        {model_with({"ab::inner::T"}), "inner::T", "a", "(none)"},
        {model_with({"a::inner::T"}), "inner::T", "a::b", "a::inner::T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from '" + c.scope + "'");
        EXPECT_EQ(found_name(c.model, c.name, c.scope), c.expected);
    }
    const CompilationModel twice = model_with({"T", "T"});
    // Both records are named T, so only the address can tell which one was found.
    EXPECT_EQ(lookup_scoped_name(twice, "T", ""), &twice.classes[0]) << "the first record wins";
}

// Lookups and type texts are remembered per model: records appended later
// that the same question would find must change the answer.
TEST(ScopedNames, RememberedAnswersFollowAppendedRecords) {
    CompilationModel model = model_with({"n::T"});
    const std::string scope = "a::b";
    // The state is given the addresses of the model and the scope, so both are declared before it
    // and outlive it.
    const AnalysisStateScope state(&model, &scope);
    auto append = [&](const char* name, bool implicit_handle) {
        model.classes.emplace_back();
        model.classes.back().name = name;
        model.classes.back().implicit_handle = implicit_handle;
    };
    // Asking before the first append matters: it gives the model an answer to remember, which the
    // next append must then overturn.
    EXPECT_EQ(found_name(model, "T", scope), "n::T");
    EXPECT_FALSE(resolve_type_text("const T&in").is_handle);
    append("m::T", false); // a second last-component match: none is the only one
    EXPECT_EQ(found_name(model, "T", scope), "(none)");
    // An enclosing namespace now has the name, so the two ambiguous matches n::T and m::T no
    // longer count. The record's implicit handle must also show in the type text, although the
    // same text was resolved before.
    append("a::T", true);
    EXPECT_EQ(found_name(model, "T", scope), "a::T");
    EXPECT_TRUE(resolve_type_text("const T&in").is_handle);
    append("a::b::Other", false); // unrelated records keep the answers
    EXPECT_EQ(found_name(model, "T", scope), "a::T");
    // The innermost record hides a::T and has no implicit handle, so the handle flag of the same
    // text goes back to false.
    append("a::b::T", false);
    EXPECT_EQ(found_name(model, "T", scope), "a::b::T");
    EXPECT_FALSE(resolve_type_text("const T&in").is_handle);
    // An answer belongs to its scope as well as its name: from "a" the new a::b::T is not visible.
    EXPECT_EQ(found_name(model, "T", "a"), "a::T");

    model.classes.resize(1); // a shorter list is indexed again from its start
    EXPECT_EQ(found_name(model, "T", scope), "n::T");
    EXPECT_FALSE(resolve_type_text("const T&in").is_handle);
}

// A copied or moved model answers for its own records, never from the
// tables of the model it came from.
TEST(ScopedNames, CopiedAndMovedModelsAnswerForTheirOwnRecords) {
    CompilationModel original = model_with({"n::T", "m::T"});
    // The original is asked before it is copied, so that it has answers a copy could wrongly take
    // along.
    EXPECT_EQ(found_name(original, "T", "n"), "n::T");
    CompilationModel copy = original;
    copy.classes[0].name = "k::T";
    // The copy now holds k::T and m::T: neither lies in "n", and two last-component matches give
    // none.
    EXPECT_EQ(found_name(copy, "T", "n"), "(none)");
    EXPECT_EQ(found_name(copy, "T", "k"), "k::T");
    EXPECT_EQ(found_name(original, "T", "n"), "n::T");
    copy = original;
    EXPECT_EQ(found_name(copy, "T", "n"), "n::T");
    CompilationModel target = model_with({"x::T", "y::T"});
    // The target answers for x::T first, so the move assignment has to replace remembered answers
    // as well as records.
    EXPECT_EQ(found_name(target, "T", "x"), "x::T");
    target = std::move(original);
    EXPECT_EQ(found_name(target, "T", "x"), "(none)");
    EXPECT_EQ(found_name(target, "T", "m"), "m::T");
    const CompilationModel moved = std::move(target);
    EXPECT_EQ(found_name(moved, "T", "n"), "n::T");
}

// A lone n::T of a script is found from the global scope by its last component; an engine type
// that the module map puts in a namespace is not.
TEST(ScopedNames, MovedEngineTypesAreFoundOnlyThroughTheirNamespace) {
    ModuleMapScope modules{{"sound", "audio"}};
    CompilationModel model = model_with({"audio::sound"});
    model.classes[0].is_api = true;
    EXPECT_EQ(found_name(model, "sound", ""), "(none)");
    EXPECT_EQ(found_name(model, "sound", "audio"), "audio::sound");
}

TEST(ScopedNames, ExtendedDataTypes) {
    CompilationModel model = model_with({"ns::grid", "mine"});
    model.classes[0].is_api = true;
    EXPECT_TRUE(is_extended_data_type(model, "", "grid"));
    // No record has this name, so the answer comes from the built-in template names.
    EXPECT_TRUE(is_extended_data_type(model, "", "const_weakref"));
    EXPECT_TRUE(is_extended_data_type(model, "ns", "grid"));
    // From "other" neither the global template name nor ns::grid is in reach.
    EXPECT_FALSE(is_extended_data_type(model, "other", "grid"));
    EXPECT_FALSE(is_extended_data_type(model, "", "mine")) << "script types are not extended data types";
}

TEST(ScopedNames, DataTypeIdentifierReports) {
    ModuleMapScope modules{{"sound", "audio"}};
    // Analysing an empty script gives a model to which the test adds just its own value type.
    CompilationModel model = analyse_script("").model;
    ClassInfo value_type;
    value_type.name = "point";
    value_type.is_api = value_type.is_value_type = true;
    model.classes.push_back(value_type);
    AnalysisContext context("main.zoq");
    // No line is passed to the check below, so reports fall back to this position and start with
    // "4:2".
    context.current_line = 4;
    context.current_column = 2;
    struct Case {
        const char* type;
        const char* scope;
        std::vector<std::string> expected;
    };
    const std::string no_handle = "4:2: Object handle is not supported for this type";
    // The two double handles differ in their flags: the nested wrapper sets `element_is_handle`
    // and is reported twice, while "int@@" leaves it false and is reported once. "int[]@" is a
    // handle to an array, which is allowed, whereas "int@[]" has elements that are handles to int.
    const Case cases[] = {
        {"sound", "", {"4:2: Identifier 'sound' is not a data type in global namespace"}},
        {"sound", "game::ui", {"4:2: Identifier 'sound' is not a data type in namespace 'game::ui' or parent"}},
        {"sound", "audio", {}},
        {"undeclared_anywhere", "", {"4:2: Identifier 'undeclared_anywhere' is not a data type in global namespace"}},
        {"int@", "", {no_handle}},
        {"zoq_handle<zoq_handle<int>>", "", {no_handle, no_handle}},
        {"int@@", "", {no_handle}},
        {"int@[]", "", {no_handle}},
        {"point@", "", {no_handle}},
        {"int[]@", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " in '" + c.scope + "'");
        // The state takes the address of a std::string, so the case's literal needs a named copy
        // that lives as long as the state.
        const std::string scope = c.scope;
        AnalysisStateScope state(&model, &scope);
        // The model is shared by all cases; without this a case would also see the reports of
        // those before it.
        model.diagnostics.clear();
        resolve_data_type_identifier(context, resolve_type_text(c.type), model);
        EXPECT_EQ(diagnostic_lines(model), c.expected);
        for (const Diagnostic& diagnostic : model.diagnostics) EXPECT_EQ(diagnostic.file, "main.zoq");
    }
}

} // namespace
} // namespace ZOQ::Compiler
