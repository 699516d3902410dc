#include "backend/function_emitter.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/generation_context.h"
#include "backend/line_mapping.h"
#include "backend/program_declarations.h"
#include "frontend/ast_stmt.h"
#include "semantic/native_statement_cues.h"

namespace ZOQ::Compiler {
namespace {

const EmptyStmt source_statement;

IrExpression number(std::string text) {
    IrExpression result;
    result.kind = ir_number;
    result.text = std::move(text);
    return result;
}

LoweredParameter parameter(std::string type, std::string name, std::string declared = {}) {
    LoweredParameter result;
    result.cpp_type = std::move(type);
    result.name = std::move(name);
    result.declared_type = declared.empty() ? result.cpp_type : std::move(declared);
    return result;
}

LoweredParameter defaulted(std::string type, std::string name, IrExpression value) {
    LoweredParameter result = parameter(std::move(type), std::move(name));
    result.has_default = true;
    result.default_value = std::move(value);
    return result;
}

IrStatement block(std::vector<IrStatement> children = {}) {
    IrStatement result;
    result.kind = ir_block;
    result.children = std::move(children);
    return result;
}

IrStatement returned(IrExpression value) {
    IrStatement result;
    result.kind = ir_return;
    result.expressions.push_back(std::move(value));
    result.source = &source_statement;
    return result;
}

IrFunction function(std::string name, std::string return_type = "void") {
    IrFunction result;
    result.name = std::move(name);
    result.return_type = std::move(return_type);
    result.has_definition = true;
    result.body = block();
    return result;
}

TEST(FunctionEmitter, ParameterDefaultsByParameterType) {
    IrExpression empty;
    empty.kind = ir_void;
    const std::pair<LoweredParameter, const char*> cases[] = {
        {defaulted("int32", "a", number("1")), "int32 a = 1"},
        {defaulted("const ::zoq_owned_value<array<int32>>", "l", empty),
         "const ::zoq_owned_value<array<int32>> l = ::zoq_owned_value<array<int32>>({})"},
        {defaulted("int32 &", "r", empty), "int32 & r = zoq_default_ref<int32>()"},
        {defaulted("const string&", "s", empty), "const string& s = {}"},
        {defaulted("int32&", "r", number("2")), "int32& r = ::zoq_as_place<int32>(2)"},
        {defaulted("int32", "failed", IrExpression{}), "int32 failed"}, // its default did not compile
        {parameter("int32", "int"), "int32 zoq_identifier_int"},
    };
    GenerationContext context;
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(emit_parameter_list({given}, true, context), expected);
        const std::string bare = emit_parameter_list({given, given}, false, context);
        EXPECT_EQ(bare.find(" = "), std::string::npos) << bare;
    }
}

TEST(FunctionEmitter, FreeFunctionsDeclarationsAndImports) {
    GenerationContext context;
    IrFunction main_function = function("main", "int32");
    main_function.body = block({returned(number("3"))});
    // Declared ahead, so that a function before it can name it; a namespace's main keeps its name.
    EXPECT_EQ(emit_function_forward_declaration(main_function, true, context), "int32 zoq_main();");
    IrFunction namespaced = function("main", "int32");
    namespaced.qualified_name = "q::main";
    EXPECT_EQ(emit_function_forward_declaration(namespaced, true, context), "int32 main();");
    EXPECT_EQ(emit_function_declaration(main_function, context),
              std::string(source_function_attribute) + "int32 zoq_main() {\n    return 3;\n}\n");

    IrFunction renamed = function("time", "double");
    renamed.cpp_name = "zoq_function_time";
    renamed.parameters = {defaulted("int32", "a", number("1"))};
    EXPECT_EQ(emit_function_forward_declaration(renamed, true, context), "double zoq_function_time(int32 a = 1);");
    EXPECT_EQ(emit_function_forward_declaration(renamed, false, context), "double zoq_function_time(int32 a);");
    EXPECT_EQ(emit_function_declaration(renamed, context).find("(int32 a) {"),
              std::string(source_function_attribute).size() + 24);
    renamed.has_definition = false;
    EXPECT_EQ(emit_function_declaration(renamed, context), "double zoq_function_time(int32 a = 1) ;");
    renamed.is_virtual = renamed.is_abstract = true;
    EXPECT_EQ(emit_function_declaration(renamed, context), "virtual double zoq_function_time(int32 a = 1) = 0;");
    EXPECT_EQ(emit_function_forward_declaration(renamed, true, context), "");
    renamed.provided_by_library = true;
    EXPECT_EQ(emit_function_declaration(renamed, context), "");

    IrFunction imported = function("load", "bool");
    imported.is_import = true;
    imported.import_index = 2;
    imported.parameters = {parameter("const string&", "path"), parameter("int32", "mode")};
    EXPECT_EQ(emit_function_declaration(imported, context),
              std::string(source_function_attribute) +
                  "bool load(const string& zoq_import_argument_0, int32 zoq_import_argument_1) {\n"
                  "    return ::ZOQ_Scripting_Internal::program_import<bool(const string&, int32)>::call(2u, "
                  "zoq_import_argument_0, zoq_import_argument_1);\n}");
    imported.parameters.clear();
    imported.import_index = -1;
    EXPECT_NE(emit_function_declaration(imported, context)
                  .find("bool load() {\n    return ::ZOQ_Scripting_Internal::program_import<bool()>::call(-1u);"),
              std::string::npos);
}

TEST(FunctionEmitter, BodyGuardsComeInOrder) {
    GenerationContext context;
    IrFunction f = function("f");
    f.parameters = {parameter("::zoq_owned_value<array<int32>>", "items"),
                    parameter("::zoq_owned_value<array<int32>, true>", "seen"),
                    parameter("int32&", "result", "int&out")};
    EXPECT_EQ(emit_function_body(f, context), "{ ::zoq_reset_out(result);\n}\n");
    f.scope_declaration = "void f()";
    f.scope_brief = "void f()";
    f.scope_file = "a.zoq";
    EXPECT_EQ(emit_function_body(f, context),
              "{ ::zoq_function_scope zoq_function_scope_guard(\"void f()\", \"void f()\", \"a.zoq\", true); "
              "::zoq_parameter_release zoq_parameter_release_guard(items); ::zoq_reset_out(result);\n}\n");
    f.cues = std::make_shared<NativeStatementCues>();
    f.cues->entry_line = 3;
    f.cues->entry_column = 1;
    f.cues->slots[5] = {{9, 1}};
    f.internal = true;
    f.constructor_type = "Point";
    f.parameters.clear();
    EXPECT_EQ(emit_function_body(f, context),
              "{ ::zoq_function_scope zoq_function_scope_guard(\"void f()\", \"void f()\", \"a.zoq\", false, "
              "&typeid(Point)); ZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 3, 1); "
              "\nZOQ_NATIVE_STATEMENT_TICK(zoq_function_scope_guard, 9, 1); }\n");
    f.cues.reset();
    f.constructor_type.clear();
    f.stack_profile = "zoq_stack_profile_f";
    EXPECT_EQ(emit_function_body(f, context),
              "{ ::zoq_function_scope zoq_function_scope_guard(\"void f()\", \"void f()\", \"a.zoq\", false, nullptr, "
              "0, 0, &::zoq_stack_profile_f);\n}\n");
}

TEST(FunctionEmitter, NativeBodiesGuardTheirFirstCodeBrace) {
    GenerationContext context;
    IrFunction f = function("f");
    f.native_body = true;
    f.native_line_directive = "\n#line 4 \"a.zoq\"\n";
    f.body.kind = ir_native_block;
    f.body.text = "/* { */ // {\n{ const char* s = \"{\"; char c = '{'; }";
    // The generated code after the body is mapped back to its own file.
    EXPECT_EQ(emit_function_body(f, context), f.native_line_directive + f.body.text + generated_code_resumes);
    f.scope_declaration = "void f()";
    f.parameters = {parameter("::zoq_owned_value<array<int32>>", "items")};
    EXPECT_EQ(emit_function_body(f, context),
              "\n#line 4 \"a.zoq\"\n/* { */ // {\n{ ::zoq_function_scope zoq_function_scope_guard(\"void f()\", \"\", "
              "\"\", true); const char* s = \"{\"; char c = '{'; }" +
                  std::string(generated_code_resumes));
    const std::pair<const char*, size_t> braces[] = {
        {"{", 0}, {"'{' {", 4}, {"\"\\\"{\" {", 6}, {"// {", std::string::npos}};
    for (const auto& [text, at] : braces) EXPECT_EQ(first_code_brace(text), at) << text;
}

TEST(FunctionEmitter, BodiesAreCachedPerEmissionAndSwitchesRestored) {
    GenerationContext context;
    context.frame_variable = "outer";
    IrFunction f = function("f");
    context.emission_key = 7;
    const std::string first = emit_function_body(f, context);
    f.body = block({returned(number("1"))});
    EXPECT_EQ(emit_function_body(f, context), first);
    context.emission_key = 8;
    EXPECT_NE(emit_function_body(f, context), first);
    EXPECT_EQ(context.frame_variable, "outer");
    EXPECT_FALSE(context.line_mapping);

    IrFunction broken = function("g");
    broken.scope_declaration = "void g()";
    broken.body.children.push_back(returned(IrExpression{}));
    EXPECT_THROW(emit_function_body(broken, context), std::logic_error);
    EXPECT_EQ(context.frame_variable, "outer");
    EXPECT_FALSE(context.line_mapping);
}

TEST(FunctionEmitter, MethodConstructorAndDestructorDefinitions) {
    GenerationContext context;
    ClassDeclaration point;
    point.name = "Point";
    point.cpp_name = "Point";
    IrFunction constructor = function("Point");
    constructor.parameters = {parameter("int32", "x"), parameter("const string &", "name")};
    constructor.construct_base = true;
    constructor.base_class_cpp_name = "Shape";
    const std::string prefix = std::string(source_function_attribute) + "inline ";
    EXPECT_EQ(emit_method_definition(constructor, point, context),
              prefix +
                  "Point::Point(int32 x, const string & name) : __zoq_script_type(__zoq_base_construct_tag{}) {\n"
                  "        this->__zoq_construct(std::move(x), name);\n    }\n\n" +
                  prefix +
                  "void Point::__zoq_construct(int32 x, const string & name) {\n"
                  "        this->__zoq_init_default_fields();\n        this->Shape::__zoq_construct();\n"
                  "        this->__zoq_init_explicit_fields();\n        {\n}\n\n    }");
    IrFunction destructor = function("~Point");
    destructor.base_class_cpp_name = "Shape";
    EXPECT_EQ(emit_method_definition(destructor, point, context),
              prefix +
                  "Point::~Point() { if (!this->zoq_source_finalized) { this->zoq_source_finalized = true; "
                  "::ZOQ_NativeExecution::finalize_source_chain(*this); } }\n\n" +
                  prefix +
                  "void Point::__zoq_finalize() { ::ZOQ_NativeExecution::finalize_source_object([&]() {\n}\n); "
                  "this->Shape::__zoq_finalize(); }");
    IrFunction length = function("opImplConv", "double");
    length.cpp_method_name = "opImplConv__zoq_double";
    length.is_const = true;
    context.unit_definitions = true;
    EXPECT_EQ(emit_method_definition(length, point, context),
              std::string(source_function_attribute) + "double Point::opImplConv__zoq_double() const {\n}\n");

    IrFunction abstract_method = function("area", "double");
    abstract_method.is_abstract = true;
    point.members.resize(3);
    point.members[0].method = &length;
    point.members[1].method = &abstract_method;
    EXPECT_EQ(emit_class_method_definitions(point, context), emit_method_definition(length, point, context) + "\n\n");
    point.declarations_only = true;
    EXPECT_EQ(emit_class_method_definitions(point, context), "");
}

TEST(FunctionEmitter, SkippedFieldsLeaveTheirInitialisers) {
    GenerationContext context;
    IrStatement kept, skipped;
    kept.kind = skipped.kind = ir_variable;
    kept.type_text = skipped.type_text = "int32";
    kept.text = "kept";
    skipped.text = "skipped";
    kept.has_initializer = skipped.has_initializer = true;
    kept.expressions = skipped.expressions = {number("1")};
    ClassDeclaration owner;
    owner.members.emplace_back().fields = {&kept, &skipped};
    IrFunction constructor = function("C");
    constructor.skipped_fields = {"skipped"};
    EXPECT_EQ(emit_constructor_field_init(constructor, owner, true, context), "        this->kept = 1;\n");
    EXPECT_EQ(emit_constructor_field_init(constructor, owner, false, context), "");
}

} // namespace
} // namespace ZOQ::Compiler
