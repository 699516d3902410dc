/*
 * Checks conversion costs, implicit casts and overload choices by analysing small scripts and
 * querying the resulting model. The ConversionCost fixture analyses one shared set of classes,
 * builds values from type text and prices them against parameters given as text. Overloads builds
 * on it: choose replaces the model with one for its own declarations and runs select_overload on
 * the functions named f. The numbers in the cost matrix also explain the winners in the overload
 * table, so a changed cost can affect both.
 */
#include <gtest/gtest.h>

#include "semantic/analysis_state.h"
#include "semantic/conversion_cost.h"
#include "semantic/conversion_operators.h"
#include "semantic/overload_selection.h"
#include "semantic/semantic_test_support.h"
#include "semantic/type_predicates.h"

namespace ZOQ::Compiler {
namespace {

// The declarations are picked to collide: two classes Foo differ only by namespace, Source has a
// const and a non-const cast to one class, and Two has casts to two classes. Label has a
// one-parameter constructor, which can convert a string, and a two-parameter one, which cannot.
// on_tick has the signature of Callback. Several tests share this script, so an added method or
// constructor may change costs elsewhere.
const char* const classes_script = R"(
enum Color { red, green }
namespace a { class Foo {} }
namespace b { class Foo {} }
class Base {}
class Derived : Base {}
class Number { int opImplConv() const { return 1; } }
class Label { Label(const string &in t) {} Label(int a, int b) {} }
class Target {}
class Source { Target@ opImplCast() { return null; } const Target@ opImplCast() const { return null; } }
class Two { Target@ opImplCast() { return null; } Base@ opImplCast() { return null; } }
class game_state {}
funcdef void Callback(int);
void on_tick(int n) {}
)";

class ConversionCost : public ::testing::Test {
protected:
    AnalysedScript script = analyse_script(classes_script);
    // Takes the address of script.model, so script must stay declared above it: members are
    // initialised in declaration order and destroyed in reverse.
    AnalysisStateScope state{&script.model, nullptr};

    // By default the value is not assignable, like a temporary; a test of an &out parameter passes
    // true to stand for a variable.
    ExprResult value(const std::string& type_text, bool assignable = false) {
        ExprResult result;
        result.type = resolve_type_text(type_text);
        result.has_type = true;
        result.assignable = assignable;
        return result;
    }
    int32_t cost(const ExprResult& v, const std::string& parameter) {
        return conversion_cost(v, resolve_type_text(parameter), script.model);
    }
};

TEST_F(ConversionCost, CostMatrix) {
    struct Case {
        const char* value;
        const char* parameter;
        int32_t cost;
    };
    // A conversion through opImplConv costs its result's cost plus 6. Number returns int, so
    // Number to double is 4 + 6 = 10 and Number@ to int is 0 + 6 = 6. Several pairs are
    // deliberately one-way: Color reaches int at 2 while int never reaches Color, and Derived
    // reaches Base at 1 while the reverse is refused.
    const Case cases[] = {
        {"int", "int", 0},
        {"int", "int64", 2},
        {"int", "uint", 3},
        {"int", "double", 4},
        {"double", "int", 5},
        {"float", "double", 2},
        {"double", "float", 3},
        {"size_t", "uint64", 3},
        {"int", "int8", 2},
        {"bool", "int", -1},
        {"int", "bool", -1},
        {"bool", "string", 6},
        {"const string", "string", 0},
        {"Derived@", "Derived", 1},
        {"Derived", "Derived@", 2},
        {"null", "Base@", 1},
        {"null", "int", -1},
        {"int", "string", 6},
        {"string", "int", -1},
        {"Color", "int", 2},
        {"int", "Color", -1},
        {"Color", "Color", 0},
        {"Number", "double", 10},
        {"Number@", "int", 6},
        {"string", "Label", 12},
        {"string", "const Label&in", 12},
        {"Base@", "Label", -1},
        {"int", "Label", -1},
        {"string", "Label@", 12},
        {"Derived", "Base", 1},
        {"Base", "Derived", -1},
        {"Source", "Target@", 10},
        {"a::Foo", "b::Foo", -1},
        {"b::Foo", "a::Foo", -1},
        {"int", "any", -1},
        {"int@", "any", 17},
        {"var", "int", 14},
        {"var", "string@", 17},
        {"any", "var", 15},
        {"any", "int", -1},
        {"any@", "const string&in", -1},
        {"any", "Base@", -1},
        {"Derived", "any", -1},
        {"Base@", "any@", -1},
        {"int[]", "any@", -1},
        {"int[]", "int[]", 0},
        {"int[]", "int[]@", 1},
        {"int[]", "int64[]", -1},
        {"Derived", "ref", 15},
        {"int", "ref", -1},
        {"game_state", "int", -1},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed pair identifies the
    // row, since all rows fail on the same source line.
    for (const Case& c : cases)
        EXPECT_EQ(cost(value(c.value), c.parameter), c.cost) << c.value << " -> " << c.parameter;
}

TEST_F(ConversionCost, OutputPlaceholdersAndUntypedValues) {
    // The type fits exactly here; only the missing assignable flag turns the 0 of the next check
    // into -1.
    EXPECT_EQ(cost(value("int"), "int&out"), -1);
    EXPECT_EQ(cost(value("int", true), "int&out"), 0);
    EXPECT_EQ(cost(value("string", true), "?&out"), 2);
    EXPECT_EQ(cost(value("string", true), "any&out"), -1);
    // An &out number takes a number variable of another type as a value of it would cost, and an
    // enum variable (whose write-back is refused); no bool, no &inout number.
    const std::pair<const char*, int32_t> number_variables[] = {
        {"double", 5}, {"uint8", 3}, {"int64", 2}, {"float", 5}, {"Color", 2}, {"bool", -1}, {"string", -1}};
    for (const auto& [variable, expected] : number_variables)
        EXPECT_EQ(cost(value(variable, true), "int&out"), expected) << variable;
    // The same 4 as int to double in the matrix: the cost runs from the variable's type to the
    // parameter's, although the call writes the other way.
    EXPECT_EQ(cost(value("int", true), "double&out"), 4);
    // Enums are one-sided here too: an enum variable is accepted for int&out above, but an int
    // variable is not for an enum output.
    EXPECT_EQ(cost(value("int", true), "Color&out"), -1);
    EXPECT_EQ(cost(value("double", true), "int&"), -1);
    // A handle variable gives its object to an &out object; a string that no variable holds is copied
    // for an &inout string, a const string variable is not.
    EXPECT_EQ(cost(value("Base@", true), "Base&out"), 1);
    // Crossing between object and handle costs the same as for plain parameters: 1 from handle to
    // object, 2 from object to handle.
    EXPECT_EQ(cost(value("Base", true), "Base@&out"), 2);
    EXPECT_EQ(cost(value("const Base@", true), "Base&out"), -1);
    // A variable of a derived class matches an &out of its base, whose write-back is refused.
    EXPECT_EQ(cost(value("Derived@", true), "Base&out"), 1);
    EXPECT_EQ(cost(value("Derived", true), "Base&out"), 1);
    EXPECT_EQ(cost(value("Derived@", true), "Base@&out"), 1);
    // The parameter's class must be the variable's class or a base of it; a Base variable cannot
    // stand in for a Derived output.
    EXPECT_EQ(cost(value("Base", true), "Derived&out"), -1);
    EXPECT_EQ(cost(value("const string"), "string&inout"), 0);
    EXPECT_EQ(cost(value("const string", true), "string&inout"), -1);
    // A written array reference reaches the array of a handle; "&inout" takes a temporary too.
    EXPECT_EQ(cost(value("int[]@"), "int[]&"), 1);
    EXPECT_EQ(cost(value("int[]"), "int[]&"), 0);
    EXPECT_EQ(cost(value("int[]@", true), "int[]&out"), 1);
    EXPECT_EQ(cost(value("int[]@"), "int[]&out"), -1);
    EXPECT_EQ(cost(value("const int[]@", true), "int[]&"), -1);
    // Element types have to be equal: int64 to int has a cost as a single value, but not as array
    // elements.
    EXPECT_EQ(cost(value("int64[]@"), "int[]&"), -1);
    ExprResult placeholder;
    // A placeholder brings no value into the call, so it fits an output parameter at no cost and
    // is refused where the function would read it.
    placeholder.is_placeholder = true;
    EXPECT_EQ(cost(placeholder, "int&out"), 0);
    EXPECT_EQ(cost(placeholder, "int&in"), -1);
    const ExprResult untyped;
    // A value without a type costs 100 whatever the parameter's mode, even for &out, where a typed
    // value that is not assignable gives -1.
    EXPECT_EQ(cost(untyped, "int"), 100);
    EXPECT_EQ(cost(untyped, "int&out"), 100);
    ExprResult function_name;
    function_name.kind = symbol_function;
    function_name.symbol = "on_tick";
    // The function name has no type either, yet the result is -1 and not 100, so the symbol kind
    // has to be considered before the general untyped case.
    EXPECT_EQ(cost(function_name, "int"), -1);
    // A function fits a funcdef by its signature, named with or without a type.
    for (const bool has_type : {false, true}) {
        function_name.has_type = has_type;
        // The object is reused and each pass ends with another symbol, so the name must be set
        // again here.
        function_name.symbol = "on_tick";
        EXPECT_EQ(cost(function_name, "Callback@"), 1) << has_type;
        function_name.symbol = "main";
        EXPECT_EQ(cost(function_name, "Callback@"), -1) << has_type;
    }
}

TEST_F(ConversionCost, DerivationGoesThroughQualifiedNames) {
    EXPECT_TRUE(derives_from(script.model, "Base", "Derived"));
    // A class counts as derived from itself. find_cast_method relies on this when it accepts a
    // method whose owner is the source's own class.
    EXPECT_TRUE(derives_from(script.model, "Derived", "Derived"));
    EXPECT_FALSE(derives_from(script.model, "Derived", "Base"));
    // Equal last components must not match, or the two unrelated Foo classes would convert into
    // each other.
    EXPECT_FALSE(derives_from(script.model, "a::Foo", "b::Foo"));
    EXPECT_FALSE(derives_from(script.model, "Foo", "a::Foo")); // "Foo" alone resolves to neither
}

TEST_F(ConversionCost, ImplicitCastMethodsAndTheirCppNames) {
    std::string name;
    // Both casts of Source fit a non-const value, and the first one in the model is taken, which
    // is the non-const method.
    const FunctionInfo* found =
        find_implicit_cast_method(resolve_type_text("Source"), resolve_type_text("Target"), script.model, &name);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->is_const);
    EXPECT_EQ(name, "opImplCast");
    // A const source rules out the non-const method, leaving the one that returns const Target@.
    found =
        find_implicit_cast_method(resolve_type_text("const Source"), resolve_type_text("Target"), script.model, &name);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_const);
    // Its return text differs from that of the first opImplCast, so it is appended with each
    // character that is not alphanumeric as an underscore: "const Target@" gives const_Target_.
    EXPECT_EQ(name, "opImplCast__zoq_const_Target_");
    // Target@ is declared first in Two and keeps the plain name, so the cast to Base@ is the one
    // with a suffix.
    ASSERT_TRUE(find_implicit_cast_method(resolve_type_text("Two"), resolve_type_text("Base"), script.model, &name));
    EXPECT_EQ(name, "opImplCast__zoq_Base_");
    // An upcast needs no method, so none is reported; null and arrays are turned away before any
    // class is looked up.
    EXPECT_FALSE(find_implicit_cast_method(resolve_type_text("Derived"), resolve_type_text("Base"), script.model));
    EXPECT_FALSE(find_implicit_cast_method(resolve_type_text("null"), resolve_type_text("Target"), script.model));
    EXPECT_FALSE(find_implicit_cast_method(resolve_type_text("Source[]"), resolve_type_text("Target"), script.model));
}

TEST_F(ConversionCost, EnumTypesAndBoolConversions) {
    EXPECT_TRUE(is_enum_type(resolve_type_text("Color"), script.model));
    // A handle to an enum's name is not an enum type, even though the name itself resolves to one.
    EXPECT_FALSE(is_enum_type(resolve_type_text("Color@"), script.model));
    EXPECT_TRUE(is_enum_type(resolve_type_text("file_mode"), script.model));
    EXPECT_TRUE(is_enum_type(resolve_type_text("key_code"), script.model));
    // game_state is declared as a class in the script above, so its lower-case style must not make
    // it pass for an enum.
    EXPECT_FALSE(is_enum_type(resolve_type_text("game_state"), script.model));
    EXPECT_EQ(condition_type_text(value("Base@")), "Base@&");
    EXPECT_EQ(condition_type_text(value("Base@[]")), "Base@[]&");
    EXPECT_EQ(condition_type_text(value("int")), "");
}

// Candidates f0, f1, ... declared by the script; arguments by type text.
class Overloads : public ConversionCost {
protected:
    // The returned choice points into script.model.functions, so it must be read before the next
    // call replaces the model.
    OverloadChoice choose(const std::string& declarations, const std::vector<std::string>& argument_types,
                          const std::vector<std::string>* names = nullptr) {
        script = analyse_script(declarations);
        AnalysisStateScope scope(&script.model, nullptr);
        std::vector<const FunctionInfo*> candidates;
        // Candidates are collected in model order, and API functions are left out so that only the
        // script's own overloads compete.
        for (const FunctionInfo& function : script.model.functions)
            if (!function.is_api && function.name == "f") candidates.push_back(&function);
        std::vector<ExprResult> arguments;
        for (const std::string& type : argument_types) arguments.push_back(value(type));
        return select_overload(candidates, arguments, script.model, names);
    }
    int32_t chosen(const OverloadChoice& choice) {
        for (size_t i = 0; i < script.model.functions.size(); ++i)
            if (&script.model.functions[i] == choice.function) return static_cast<int32_t>(i);
        return -1;
    }
    // Ends each type with a semicolon, so f(int, int64) gives "int;int64;". The choice must hold a
    // function.
    std::string chosen_parameters(const OverloadChoice& choice) {
        std::string text;
        for (const ParameterInfo& parameter : choice.function->parameters) text += parameter.type.text + ";";
        return text;
    }
};

TEST_F(Overloads, SelectionTable) {
    struct Case {
        const char* declarations;
        std::vector<std::string> arguments;
        std::string parameters; // of the chosen candidate; empty: none chosen
        bool ambiguous;
        // One entry per parameter of the chosen function: the position of its argument, or -1
        // where the default is used.
        std::vector<int64_t> binding;
    };
    // With two int arguments, (int64, int64) costs 2 + 2 and (int, uint) costs 0 + 3, so the
    // second is expected although its worst single cost is higher. A candidate that needs no
    // default beats one that does, in either declaration order. A tie still names the first
    // candidate, with ambiguous set.
    const Case cases[] = {
        {"", {"int"}, "", false, {}},
        {"void f(int a) {}\nvoid f(const int a) {}", {"int"}, "int;", true, {0}},
        {"void f(int a, int b = 0) {}\nvoid f(int a) {}", {"int"}, "int;", false, {0}},
        {"void f(int a) {}\nvoid f(int a, int b = 0) {}", {"int"}, "int;", false, {0}},
        {"void f(int a) {}", {"int", "int"}, "", false, {}},
        {"void f(int a, int b) {}", {"int"}, "", false, {}},
        {"void f(double a, double b) {}\nvoid f(int a, int64 b) {}", {"int", "int"}, "int;int64;", false, {0, 1}},
        {"void f(int64 a, int64 b) {}\nvoid f(int a, uint b) {}", {"int", "int"}, "int;uint;", false, {0, 1}},
        {"void f(int a, int b = 1, int c = 2) {}", {"int"}, "int;int;int;", false, {0, -1, -1}},
        // An exact fit wins over a conversion through a script constructor.
        {"class S { S(const string &in v) {} }\nvoid f(S s) {}\nvoid f(string s) {}",
         {"const string"},
         "string;",
         false,
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declarations);
        const OverloadChoice choice = choose(c.declarations, c.arguments);
        // An empty string stands for no choice, which also keeps chosen_parameters from reading a
        // null function.
        EXPECT_EQ(choice.function ? chosen_parameters(choice) : std::string(), c.parameters);
        EXPECT_EQ(choice.ambiguous, c.ambiguous);
        EXPECT_EQ(choice.binding, c.binding);
    }
}

TEST_F(Overloads, NamedArguments) {
    const char* declarations = "void f(int a, int b = 1, int c = 2) {}";
    // Gives each name an int argument. The result {-9} means that no function was chosen; it
    // cannot be mistaken for a binding, which holds positions or -1.
    const auto bind = [&](std::vector<std::string> names) {
        const OverloadChoice choice = choose(declarations, std::vector<std::string>(names.size(), "int"), &names);
        return choice.function ? choice.binding : std::vector<int64_t>{-9};
    };
    EXPECT_EQ(bind({"", "c"}), (std::vector<int64_t>{0, -1, 1}));
    // The binding is in parameter order: a takes argument 1, b its default and c argument 0.
    EXPECT_EQ(bind({"c", "a"}), (std::vector<int64_t>{1, -1, 0}));
    EXPECT_EQ(bind({"", "d"}), std::vector<int64_t>{-9});  // no such parameter
    EXPECT_EQ(bind({"a", "a"}), std::vector<int64_t>{-9}); // bound twice
    EXPECT_EQ(bind({"b"}), std::vector<int64_t>{-9});      // a left without default
}

TEST_F(Overloads, VariadicEngineFunctions) {
    // With an empty script, the variadic function has to come from what the model holds without
    // any declarations.
    script = analyse_script("");
    AnalysisStateScope scope(&script.model, nullptr);
    const FunctionInfo* variadic = nullptr;
    for (const FunctionInfo& function : script.model.functions)
        if (function.variadic && !function.parameters.empty()) variadic = &function;
    ASSERT_TRUE(variadic);
    // Passes three arguments more than there are parameters. The declared ones get values of
    // exactly their own types, so only the extra ints test the variadic part.
    std::vector<ExprResult> arguments(variadic->parameters.size() + 3, value("int"));
    for (size_t i = 0; i < variadic->parameters.size(); ++i) arguments[i] = value(variadic->parameters[i].type.text);
    EXPECT_EQ(select_overload({variadic}, arguments, script.model).function, variadic);
    // At least four arguments all carry the name "x", and the call that succeeded without names
    // must now find no candidate.
    const std::vector<std::string> names(arguments.size(), "x");
    EXPECT_FALSE(select_overload({variadic}, arguments, script.model, &names).function);
}

} // namespace
} // namespace ZOQ::Compiler
