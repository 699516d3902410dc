/*
 * Checks scan_subscript_usage against models put together by hand, without parsing any script.
 * ProgramModel registers the two setters and owns the expression nodes whose addresses key
 * expression_results. The tests add calls or bare uses to it, run the scan and compare the mask or
 * the type texts. Each case starts from a new model, so nothing carries over between them.
 */
#include "bridge/subscript_usage.h"

#include "frontend/ast.h"

#include <gtest/gtest.h>

#include <memory>

namespace ZOQ::Compiler {
namespace {

SemanticType type_named(const std::string& name) {
    SemanticType type;
    type.text = type.name = name;
    return type;
}

// A model of a program that requests subscripts, built by hand: the plugin's
// set_access_mask and set_bytecode with the C++ names the analysis gives
// them, and the calls the program makes (marked with those names).
struct ProgramModel {
    CompilationModel model;
    // Keeps the nodes alive as long as the model that refers to them by raw pointer; callees and
    // arguments are owned by their call.
    std::vector<std::unique_ptr<Expr>> nodes;

    ProgramModel() {
        for (const char* method : {"set_access_mask", "set_bytecode"}) {
            FunctionInfo function;
            function.name = std::string("script_module::") + method;
            function.owner = "script_module";
            function.plugin_name = "subscripts";
            // Being api functions, the setters add no type texts of their own, which the last test
            // relies on.
            function.from_plugin = function.is_api = true;
            function.cpp_name = cpp_name(method);
            model.functions.push_back(function);
        }
    }
    // Both the registered functions and the recorded uses take their symbol from here, so the
    // scan's string comparison matches.
    static std::string cpp_name(const std::string& method) { return "zoq_fn_script_module__" + method + "__uint"; }
    // Creates the node's entry or overwrites it; with no symbol given, the node cannot match a
    // setter.
    ExprResult& result(const Expr* node, const std::string& type, const std::string& symbol = "") {
        ExprResult& info = model.expression_results[node];
        info.type = type_named(type);
        info.has_type = true;
        info.symbol = symbol;
        return info;
    }
    // A call of the method with literal arguments.
    void call(const std::string& method, std::vector<std::string> literals) {
        auto call = std::make_unique<CallExpr>();
        auto callee = std::make_unique<IdentifierExpr>();
        // The callee gets the same symbol as the call below, so the scan has to recognise it as
        // part of that call and not as a separate use.
        result(callee.get(), "", cpp_name(method));
        call->callee = std::move(callee);
        for (const std::string& text : literals) {
            auto number = std::make_unique<NumberExpr>();
            number->text = text;
            result(number.get(), "uint");
            call->arguments.push_back(std::move(number));
        }
        result(call.get(), "void", cpp_name(method));
        // Moving the unique_ptr does not move the node, so the pointer recorded as a key above
        // stays valid.
        nodes.push_back(std::move(call));
    }
    // Records an identifier with no call around it, which stands for a handle to a setter or for a
    // value of some type.
    void use(const std::string& type, const std::string& symbol) {
        nodes.push_back(std::make_unique<IdentifierExpr>());
        result(nodes.back().get(), type, symbol);
    }
};

TEST(ScanSubscriptUsage, FoldsTheMasksTheProgramGives) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*setup)(ProgramModel&);
        int32_t mask;
    };
    const Case cases[] = {
        {"no call", [](ProgramModel&) {}, 1},
        {"two calls", [](ProgramModel& p) { p.call("set_access_mask", {"6"}), p.call("set_access_mask", {"8"}); }, 15},
        {"module group", [](ProgramModel& p) { p.call("set_access_mask", {"0x100"}); }, -1},
        {"library group", [](ProgramModel& p) { p.call("set_access_mask", {"0x40000"}); }, -1},
        {"other group", [](ProgramModel& p) { p.call("set_access_mask", {"0x80"}); }, 0x81},
        {"two arguments",
         [](ProgramModel& p) {
             p.call("set_access_mask", {"1", "2"});
         },
         -1},
        {"not constant", [](ProgramModel& p) { p.call("set_access_mask", {"1.5"}); }, -1},
        {"bytecode", [](ProgramModel& p) { p.use("", ProgramModel::cpp_name("set_bytecode")); }, -1},
        {"library value", [](ProgramModel& p) { p.use("library", ""); }, -1},
        {"handle of the setter", [](ProgramModel& p) { p.use("", "script_module::set_access_mask"); }, -1},
    };
    // The case name is printed on failure, and EXPECT_EQ lets the remaining cases run.
    for (const Case& c : cases) {
        ProgramModel program;
        c.setup(program);
        EXPECT_EQ(scan_subscript_usage(program.model).access_mask, c.mask) << c.name;
    }
}

TEST(ScanSubscriptUsage, OtherPluginsAndMissingSettersAreUnrestricted) {
    ProgramModel other;
    FunctionInfo function;
    function.name = "draw";
    function.plugin_name = "graphics";
    function.from_plugin = true;
    other.model.functions.push_back(function);
    // The setters are registered in this model, so -1 comes from the graphics function alone. The
    // empty model below gets -1 because it has no set_access_mask.
    EXPECT_EQ(scan_subscript_usage(other.model).access_mask, -1);
    EXPECT_EQ(scan_subscript_usage(CompilationModel()).access_mask, -1);
}

TEST(ScanSubscriptUsage, CollectsTheProgramsTypeTexts) {
    ProgramModel program;
    ClassInfo script_class;
    script_class.name = "Player";
    FieldInfo field;
    field.name = "items";
    field.type = type_named("dictionary");
    script_class.fields.push_back(field);
    // This class is marked as api and put first with a sound field. If the scan did not skip it,
    // the result would begin with an extra "sound".
    ClassInfo plugin_class = script_class;
    plugin_class.is_api = true;
    plugin_class.fields[0].type = type_named("sound");
    program.model.classes = {plugin_class, script_class};
    FunctionInfo function;
    function.name = "load";
    function.return_type = type_named("sound");
    ParameterInfo parameter;
    parameter.name = "path";
    parameter.type = type_named("string");
    function.parameters.push_back(parameter);
    program.model.functions.insert(program.model.functions.begin(), function);
    // Classes are read before functions, and a return type before its parameters: dictionary comes
    // from the Player field, then sound and string from load.
    EXPECT_EQ(scan_subscript_usage(program.model).type_texts,
              (std::vector<std::string>{"dictionary", "sound", "string"}));
}

} // namespace
} // namespace ZOQ::Compiler
