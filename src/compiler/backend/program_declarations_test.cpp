#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/backend_test_support.h"
#include "backend/program_declarations.h"
#include "frontend/ast_stmt.h"

namespace ZOQ::Compiler {
namespace {

TEST(DeclarationPasses, VariablesOwnListFirstThenNamespacesAndFields) {
    Passes passes("namespace N { int inner; namespace M { int deepest; } }\nclass C { int f1, f2; }\nint a, b;");
    std::vector<std::string> order;
    for (const IrStatement& variable : passes.variables)
        order.push_back(variable.text + (variable.is_global ? "" : " field"));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "inner", "deepest", "f1 field", "f2 field"}));
    const std::vector<ProgramDeclaration> tree = passes.tree();
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[2].kind, declaration_variables);
    ASSERT_EQ(tree[2].variables.size(), 2u);
    EXPECT_EQ(tree[2].variables[1]->text, "b");
    ASSERT_EQ(passes.classes.size(), 1u);
    ASSERT_FALSE(passes.classes[0].members.empty());
    EXPECT_TRUE(passes.classes[0].members[0].group);
    EXPECT_EQ(passes.classes[0].members[0].fields.at(1)->text, "f2");
}

TEST(DeclarationPasses, FoldedEnumValuesAreNotLowered) {
    Passes passes("enum E { A = 1 + 2, B }\nfuncdef void F(int);");
    ASSERT_EQ(passes.types.size(), 2u);
    const EnumValue& a = passes.types[0].values.at(0);
    EXPECT_TRUE(a.has_constant && a.has_expression);
    EXPECT_EQ(a.constant, 3);
    EXPECT_EQ(a.expression.kind, ir_no_expression);
    EXPECT_FALSE(passes.types[0].values.at(1).has_expression);
    EXPECT_EQ(passes.types[1].kind, type_funcdef);
    EXPECT_EQ(passes.types[1].parameter_types, (std::vector<std::string>{"int"}));
}

TEST(DeclarationPasses, EmptyProgramAndMissingRecords) {
    Passes empty("");
    EXPECT_TRUE(empty.variables.empty() && empty.types.empty() && empty.classes.empty() && empty.tree().empty());

    Passes missing("int v;\nclass C { void m() {} }");
    for (IrFunction& function : missing.script.index.functions) function.declared = false;
    missing.classes = collect_class_declarations(missing.script.analysed.program, missing.script.index,
                                                 missing.variables, missing.types);
    EXPECT_TRUE(missing.classes.empty()); // abandoned, reported by the tree
    try {
        missing.tree();
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "internal compiler error: no ZOQ IR for class C");
    }
    missing.variables.clear();
    EXPECT_THROW(missing.tree(), std::logic_error);
}

} // namespace
} // namespace ZOQ::Compiler
