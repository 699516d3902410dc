#include "semantic/ordered_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/ast_expr.h"

namespace ZOQ::Compiler {
namespace {

// Two analyses of one tree: the second map finds the nodes whose slot the
// first one holds, each map keeps its own values and order, and a copy
// finds what its original found.
TEST(OrderedMap, MapsSharingNodesKeepTheirOwnEntries) {
    IdentifierExpr a, b, c;
    OrderedMap<const Expr*, int> first;
    OrderedMap<const Expr*, int> second;
    first[&a] = 1;
    first[&b] = 2;
    second[&b] = 20;
    second[&c] = 30;
    second[&a] = 10;
    second[nullptr] = 40;
    first[&c] = 3;
    const OrderedMap<const Expr*, int> copy = second;
    const struct {
        const OrderedMap<const Expr*, int>* map;
        const Expr* key;
        int value;
    } cases[] = {{&first, &a, 1},   {&first, &b, 2},        {&first, &c, 3}, {&second, &a, 10}, {&second, &b, 20},
                 {&second, &c, 30}, {&second, nullptr, 40}, {&copy, &a, 10}, {&copy, &c, 30},   {&copy, nullptr, 40}};
    for (const auto& test : cases) {
        const int* found = test.map->find(test.key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, test.value);
    }
    EXPECT_EQ(first.find(nullptr), nullptr);
    std::vector<int> order;
    for (const auto& [key, value] : second) order.push_back(value);
    EXPECT_EQ(order, (std::vector<int>{20, 30, 10, 40}));
    EXPECT_EQ(second.size(), 4u);
}

} // namespace
} // namespace ZOQ::Compiler
