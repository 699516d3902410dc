#include <gtest/gtest.h>

#include "backend/declaration_ordering.h"
#include "backend/expression_text.h"

namespace ZOQ::Compiler {
namespace {

TEST(DeclarationOrdering, ApiFunctionsGoLast) {
    std::deque<IrFunction> functions(7);
    const char* names[] = {"__zoq_api_one", "p1", "__zoq_api_two", "p2", "p3", "__zoq_api_x", "__zoq_api"};
    std::vector<PathRecord<IrFunction>> list;
    for (size_t i = 0; i < 7; ++i) {
        functions[i].name = names[i];
        list.push_back({&functions[i], i == 5 ? "N" : ""});
    }
    EXPECT_EQ(place_api_functions_last(list), 5u);
    std::vector<std::string> order;
    for (const auto& entry : list) order.push_back(entry.record->name);
    EXPECT_EQ(order, (std::vector<std::string>{"p1", "p2", "p3", "__zoq_api_x", "__zoq_api", "__zoq_api_one",
                                               "__zoq_api_two"}));
    std::vector<PathRecord<IrFunction>> none(list.begin(), list.begin() + 3);
    EXPECT_EQ(place_api_functions_last(none), 3u);
}

TEST(DeclarationOrdering, GlobalsInInitializationOrder) {
    std::deque<IrStatement> variables(4);
    const uint64_t orders[] = {2, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i) {
        variables[i].text = "g" + std::to_string(i);
        variables[i].initialization_order = orders[i];
    }
    std::vector<ProgramDeclaration> tree(2);
    tree[0].kind = declaration_variables;
    tree[0].variables = {&variables[0], &variables[1]};
    tree[1].kind = declaration_namespace;
    tree[1].name = "N";
    tree[1].children.resize(1);
    tree[1].children[0].kind = declaration_variables;
    tree[1].children[0].variables = {&variables[2], &variables[3]};
    std::vector<std::string> order;
    for (const GlobalDefinition& global : globals_in_initialization_order(tree))
        order.push_back(global.path + ":" + global.variable->text);
    EXPECT_EQ(order, (std::vector<std::string>{":g1", "N:g2", "N:g3", ":g0"}));
    EXPECT_TRUE(globals_in_initialization_order({}).empty());
}

TEST(HostDeclarations, ListsAndScriptTypes) {
    IrFunction imported, defined, declared;
    imported.is_import = defined.has_definition = true;
    ClassDeclaration shared, mixin;
    shared.name = "S";
    shared.is_shared = true;
    shared.shared_source = "shared class S {}";
    mixin.is_mixin = true;
    TypeDeclaration color, unknown, funcdef, alias;
    color.name = "Color";
    color.values = {{"Red", true, 0, false, {}}, {"Green", true, 5, true, {}}};
    unknown.name = "Later";
    unknown.values = {{"A", false, 0, true, {}}};
    funcdef.kind = type_funcdef;
    funcdef.name = "CB";
    funcdef.source_text = "funcdef void CB();";
    alias.kind = type_typedef;
    std::vector<ProgramDeclaration> inner(2);
    inner[0].kind = declaration_function;
    inner[0].function = &defined;
    inner[1].kind = declaration_type;
    inner[1].type_declaration = &color;
    std::vector<ProgramDeclaration> top(8);
    top[0].kind = declaration_function, top[0].function = &imported;
    top[1].kind = declaration_function, top[1].function = &declared;
    top[2].kind = declaration_class, top[2].class_declaration = &shared;
    top[3].kind = declaration_class, top[3].class_declaration = &mixin;
    top[4].kind = declaration_type, top[4].type_declaration = &unknown;
    top[5].kind = declaration_type, top[5].type_declaration = &funcdef;
    top[6].kind = declaration_type, top[6].type_declaration = &alias;
    top[7].kind = declaration_namespace, top[7].name = "A";
    top[7].children.resize(1);
    top[7].children[0].kind = declaration_namespace, top[7].children[0].name = "B";
    top[7].children[0].children = inner;

    HostDeclarationLists lists;
    emit_enum_declarations(lists, top, "");
    ASSERT_EQ(lists.imported_functions.size(), 1u);
    ASSERT_EQ(lists.defined_functions.size(), 1u);
    EXPECT_EQ(lists.defined_functions[0].path, "A::B");
    ASSERT_EQ(lists.classes.size(), 1u);
    EXPECT_EQ(lists.shared_classes.size(), 1u);
    ASSERT_EQ(lists.shared_declarations.size(), 2u);
    EXPECT_EQ(lists.shared_declarations[0].text, "shared class S {}");
    EXPECT_EQ(lists.shared_declarations[1].path, "A::B");
    EXPECT_EQ(lists.shared_declarations[1].text, "enum Color {\nRed = 0,\nGreen = 5\n}");
    ASSERT_EQ(lists.funcdefs.size(), 1u);
    EXPECT_EQ(lists.funcdefs[0].text, "funcdef void CB();");

    IRTypeRef handle{"", "::C", false, true, false, false, 0, nullptr};
    IRTypeRef array{"", "array", false, false, true, false, 0, std::make_shared<const IRTypeRef>(handle)};
    EXPECT_EQ(host_script_type_text(array), "C@[]");
    array.is_handle = true;
    EXPECT_EQ(host_script_type_text(array), "C@[]@");
    handle.is_const = true;
    EXPECT_EQ(host_script_type_text(handle), "const C@");
    handle.is_handle = false;
    EXPECT_EQ(host_script_type_text(handle), "C");
}

TEST(ExpressionText, ValueAndOperandWrappers) {
    IrExpression plain;
    EXPECT_EQ(value_text(plain, "x"), "x");
    EXPECT_EQ(operand_text(plain, "x"), "x");
    IrExpression both;
    both.reference_cast_method = "opImplCast";
    both.dereference = true;
    EXPECT_EQ(value_text(both, "x"),
              "::zoq_deref(::zoq_script_ref_cast(x, [](auto& zoq_object) { return zoq_object.opImplCast(); }))");
    IrExpression converted;
    converted.conversion = "int";
    converted.conversion_type = "int64";
    converted.conversion_through_handle = true;
    EXPECT_EQ(operand_text(converted, "v"), "static_cast<int64>((v)->operator int())");
    converted.conversion_through_handle = false;
    converted.conversion_type.clear();
    EXPECT_EQ(operand_text(converted, "v"), "(v).operator int()");
    converted.conversion = "zoq_string_operand";
    converted.conversion_type = "ignored";
    EXPECT_EQ(operand_text(converted, "v"), "::zoq_string_operand(v)");
    converted.conversion = "zoq_string_operand2";
    EXPECT_EQ(operand_text(converted, "v"), "static_cast<ignored>((v).operator zoq_string_operand2())");
}

} // namespace
} // namespace ZOQ::Compiler
