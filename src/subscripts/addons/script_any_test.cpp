/*
 * Runs one any object through stores and retrievals from C++ and checks which type pairs convert
 * and to what value. The same object is reused, so each store also replaces the value before it.
 */
#include "script_any.h"

#include "addons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zoq_subscripts;

// Only int64 and double convert into each other; every other pairing fails.
TEST(ScriptAny, ConversionTable) {
    asIScriptEngine* engine = asCreateScriptEngine();
    register_standard_addons(engine);
    int five = 5;
    CScriptAny* any = script_any_construct_with_value(&five, asTYPEID_INT32, engine);
    int64_t integer = -1;
    double number = -1;
    // The stored value is an int32, which does not widen to int64 or double; only its own type
    // gets the 5 back.
    EXPECT_FALSE(script_any_retrieve_int64(any, integer));
    EXPECT_FALSE(script_any_retrieve_double(any, number));
    int back = 0;
    EXPECT_TRUE(script_any_retrieve(any, &back, asTYPEID_INT32));
    EXPECT_EQ(back, 5);
    script_any_store_int64(any, 7);
    EXPECT_TRUE(script_any_retrieve_double(any, number));
    EXPECT_EQ(number, 7.0);
    // Toward zero, clamped to the int64 limits, NaN as 0.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    // 9223372036854775808.0 is one above the largest int64 and must be clamped, not wrapped.
    for (auto [stored, expected] :
         {std::pair{2.9, int64_t{2}}, std::pair{-2.9, int64_t{-2}}, std::pair{1e19, highest},
          std::pair{9223372036854775808.0, highest}, std::pair{-1e300, lowest},
          std::pair{-std::numeric_limits<double>::infinity(), lowest}, std::pair{std::nan(""), int64_t{0}}}) {
        script_any_store_double(any, stored);
        EXPECT_TRUE(script_any_retrieve_int64(any, integer));
        EXPECT_EQ(integer, expected);
    }
    float single = 0;
    // The any now holds a double, and even float is refused.
    EXPECT_FALSE(script_any_retrieve(any, &single, asTYPEID_FLOAT));
    CScriptAny* empty = script_any_construct(engine);
    EXPECT_EQ(script_any_type_id(empty), 0);
    EXPECT_FALSE(script_any_retrieve_int64(empty, integer));
    // Assigning to an empty any must carry the type over with the value.
    script_any_assign(empty, any);
    EXPECT_EQ(script_any_type_id(empty), asTYPEID_DOUBLE);
    // Both references are given back before the shutdown, since freeing a value works through the
    // engine.
    script_any_release(empty);
    script_any_release(any);
    engine->ShutDownAndRelease();
}

} // namespace
