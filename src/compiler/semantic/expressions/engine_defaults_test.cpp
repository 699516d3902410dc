// Engine rows' defaults at call sites that leave the argument out: the C++
// text the call passes for each kind of default text the registry holds.
#include <gtest/gtest.h>

#include "frontend/ast.h"
#include "semantic/expressions/engine_defaults.h"
#include "semantic/semantic_test_support.h"

namespace ZOQ::Compiler {
namespace {

// The default texts of the script's declaration, else of its last call.
std::vector<std::string> passed_defaults(const std::string& body) {
    AnalysedScript script = analyse_script("void f() { " + body + " }");
    EXPECT_EQ(diagnostic_lines(script.model), std::vector<std::string>{}) << body;
    const CallExpr* last = nullptr;
    for (const auto& [expression, result] : script.model.expression_results)
        if (const auto* call = node_cast<const CallExpr>(expression); call && call->resolution.made())
            if (!call->resolution->default_texts.empty()) last = call;
    const auto* function = node_cast<const FuncDeclStmt>(script.program.at(0).get());
    for (const auto& statement : node_cast<const BlockStmt>(function->body.get())->statements) {
        std::vector<const VarDeclStmt*> variables{node_cast<const VarDeclStmt>(statement.get())};
        if (const auto* group = node_cast<const VarDeclGroupStmt>(statement.get()))
            for (const auto& variable : group->declarations) variables.push_back(variable.get());
        for (const VarDeclStmt* variable : variables)
            if (variable && !variable->default_argument_texts->empty()) return *variable->default_argument_texts;
    }
    if (!last) return {};
    std::vector<std::string> texts;
    for (const std::string& text : last->resolution->default_texts)
        if (!text.empty()) texts.push_back(text);
    return texts;
}

TEST(EngineDefaults, EachKindOfDefaultTextReachesTheCall) {
    const struct {
        const char* kind;
        const char* body;
        std::vector<std::string> expected; // empty: the C++ declaration writes them
    } cases[] = {
        {"literal", "close_to(1.0f, 2.0f);", {}},
        {"negative number", "string[] a; join(a, \",\");", {}},
        {"enum value", "string_base64_encode(\"x\");", {}},
        {"enum value for an integer", "regexp r(\"b\"); string s; r.subst(s, \"x\");", {}},
        {"string literals", "file f; f.open(\"x\", \"rb\");", {}},
        {"hexadecimal", "timestamp t; t.format(\"%Y\");", {"0xffff"}},
        {"namespaced constant, literals after it",
         "datastream d; line_converting_writer(d);",
         {"spec::NEWLINE_DEFAULT", "\"\"", "1"}},
        {"declaration with a namespaced constant",
         "datastream d; line_converting_writer w(d);",
         {"spec::NEWLINE_DEFAULT", "\"\"", "1"}},
        {"construction, property, null",
         "sound_play(\"x\");",
         {"vector(FLOAT_MAX, FLOAT_MAX, FLOAT_MAX)", "0.0", "0.0", "100.0", "nullptr", "::get_sound_default_pack()",
          "true"}},
        {"construction without arguments", "file_touch(\"x\");", {"timestamp()"}},
        {"construction for a handle", "audio_node@ n; reverb3d@ r = reverb3d(n);", {"mixer()", "nullptr"}},
        {"qualified enum value", "spec::path p; p.to_string();", {"spec::PATH_STYLE_NATIVE"}},
    };
    for (const auto& c : cases) EXPECT_EQ(passed_defaults(c.body), c.expected) << c.kind;
}

// Every default of every engine row compiles, but for the rows whose text names
// nothing the API declares (a parameter, a constant no table holds): calls
// leave those to the C++ declarations of the SDK.
TEST(EngineDefaults, EveryRowDefaultCompiles) {
    AnalysedScript script = analyse_script("");
    std::vector<std::string> unhandled;
    for (const FunctionInfo& function : script.model.functions) {
        if (!function.is_api) continue;
        for (const ParameterInfo& parameter : function.parameters)
            if (parameter.has_default && parameter.type.reference != reference_out &&
                !engine_default_text(parameter, script.model))
                unhandled.push_back(function.name + " " + parameter.name + " = " + parameter.default_text);
    }
    const std::vector<std::string> named_nothing = {"timer::timer speedhack_protection = speedhack_protection",
                                                    "timer::timer speedhack_protection = speedhack_protection",
                                                    "aabb::contains epsilon = EPSILON"};
    EXPECT_EQ(unhandled, named_nothing);
    EXPECT_EQ(diagnostic_lines(script.model), std::vector<std::string>{});
}

} // namespace
} // namespace ZOQ::Compiler
