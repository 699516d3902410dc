#include "script_dictionary.h"

#include "addons.h"
#include "script_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace zoq_subscripts;

TEST(DictionaryIterator, ReadsKeysAndConvertedValuesInMapOrder) {
    asIScriptEngine* engine = asCreateScriptEngine();
    register_standard_addons(engine);
    CScriptDictionary* dictionary = script_dictionary_create(engine);
    bool truth = true;
    script_dictionary_set(dictionary, "flag", &truth, asTYPEID_BOOL);
    script_dictionary_set_double(dictionary, "big", 1e300);
    script_dictionary_set_double(dictionary, "nan", std::nan(""));
    int small = 3;
    script_dictionary_set(dictionary, "int32", &small, asTYPEID_INT32);

    auto end = script_dictionary_end(dictionary);
    EXPECT_TRUE(script_dictionary_iterator_equal(script_dictionary_find(dictionary, "missing"), end));
    EXPECT_TRUE(script_dictionary_iterator_equal(script_dictionary_find(dictionary, "big"),
                                                 script_dictionary_find(dictionary, "big")));
    std::map<std::string, std::pair<bool, int64_t>> read;
    for (auto it = script_dictionary_begin(dictionary); script_dictionary_iterator_not_equal(it, end);
         script_dictionary_iterator_next(it)) {
        int64_t integer = -1;
        bool ok = script_dictionary_iterator_get_int64(it, &integer);
        read[script_dictionary_iterator_key(it)] = {ok, integer};
    }
    std::map<std::string, std::pair<bool, int64_t>> expected = {
        {"flag", {true, 1}}, {"big", {true, INT64_MAX}}, {"nan", {true, 0}}, {"int32", {false, 0}}};
    EXPECT_EQ(read, expected);
    CScriptArray* keys = script_dictionary_get_keys(dictionary);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(script_array_size(keys), 4u);
    EXPECT_EQ(*static_cast<std::string*>(script_array_at(keys, 0)),
              script_dictionary_iterator_key(script_dictionary_begin(dictionary)));
    script_array_release(keys);
    script_dictionary_release(dictionary);
    engine->GarbageCollect();
    engine->ShutDownAndRelease();
}

} // namespace
