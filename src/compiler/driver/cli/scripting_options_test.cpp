/*
 * Checks how configuration keys become CompilerOptions fields and engine properties, and how the
 * options are saved, reduced and restored. The tests share the thread's options through
 * compiler_options(), so each one begins with a load that resets what the previous test left.
 * Where a setting has both a field and a property, the tests look at both, because the two are
 * written separately.
 */
#include "driver/cli/scripting_options.h"

#include <Poco/AutoPtr.h>
#include <Poco/Exception.h>
#include <Poco/Util/MapConfiguration.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZOQ::Compiler;

namespace {

// Builds an in-memory configuration from full key names, "scripting." included. The tests
// dereference the returned pointer within the call, which keeps the configuration alive until the
// load returns.
Poco::AutoPtr<Poco::Util::MapConfiguration> settings(std::initializer_list<std::pair<std::string, std::string>> pairs) {
    Poco::AutoPtr<Poco::Util::MapConfiguration> config = new Poco::Util::MapConfiguration;
    for (const auto& [key, value] : pairs) config->setString(key, value);
    return config;
}

using Property = std::pair<std::string, int32_t>;

// Copies the engine properties into pairs, which can be compared with == and printed by the test
// framework.
std::vector<Property> properties() {
    std::vector<Property> list;
    for (const EngineProperty& p : compiler_options().engine_properties) list.emplace_back(p.name, p.value);
    return list;
}

TEST(ScriptingOptions, WithoutKeysEveryPropertyHasItsDefault) {
    load_scripting_options(*settings({}));
    // The full list in table order. A row added to, removed from or moved within the tables in
    // scripting_options.cpp has to be followed here.
    const std::vector<Property> expected{
        {"ALLOW_MULTILINE_STRINGS", 0},
        {"ALLOW_UNICODE_IDENTIFIERS", 0},
        {"ALLOW_IMPLICIT_HANDLE_TYPES", 0},
        {"DISALLOW_EMPTY_LIST_ELEMENTS", 0},
        {"DISALLOW_GLOBAL_VARS", 0},
        {"DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE", 0},
        {"DISABLE_INTEGER_DIVISION", 0},
        {"USE_CHARACTER_LITERALS", 0},
        {"IGNORE_DUPLICATE_SHARED_INTF", 0},
        {"PRIVATE_PROP_AS_PROTECTED", 0},
        {"EXPAND_DEF_ARRAY_TO_TMPL", 0},
        {"REQUIRE_ENUM_SCOPE", 0},
        {"OPTIMIZE_BYTECODE", 1},
        {"BOOL_CONVERSION_MODE", 1},
        {"DISABLE_SCRIPT_CLASS_GC", 0},
        {"FOREACH_SUPPORT", 1},
        {"MAX_NESTED_CALLS", 10000},
        {"MAX_STACK_SIZE", 0},
        {"MAX_CALL_STACK_SIZE", 0},
        {"INIT_STACK_SIZE", 4096},
        {"INIT_CALL_STACK_SIZE", 10},
        {"PROPERTY_ACCESSOR_MODE", 3},
        {"COMPILER_WARNINGS", 0},
        {"HEREDOC_TRIM_MODE", 1},
        {"ALTER_SYNTAX_NAMED_ARGS", 2},
        {"MEMBER_INIT_MODE", 0},
        {"ALWAYS_IMPL_DEFAULT_CONSTRUCT", 0},
        {"ALWAYS_IMPL_DEFAULT_COPY", 0},
        {"ALWAYS_IMPL_DEFAULT_COPY_CONSTRUCT", 0},
    };
    // Compares names, values and order at once.
    EXPECT_EQ(properties(), expected);
}

TEST(ScriptingOptions, SwitchesCountByPresence) {
    // Three values that look like "off" or nothing: "false", "0" and an empty string. All must
    // still turn the switch on.
    load_scripting_options(*settings({{"scripting.disable_foreach", "false"},
                                      {"scripting.use_character_literals", "0"},
                                      {"scripting.do_not_optimize_bytecode", ""}}));
    const CompilerOptions& o = compiler_options();
    EXPECT_TRUE(o.disable_foreach);
    EXPECT_TRUE(o.use_character_literals);
    EXPECT_TRUE(o.do_not_optimize_bytecode);
    // A switch without a key stays off, so the load did not simply turn everything on.
    EXPECT_FALSE(o.allow_multiline_strings);
    const auto list = properties();
    // The indexes are rows of the switch table, counted from 0. Row 7 is a plain switch and gives
    // 1; rows 12 and 15 are inverted and give 0.
    EXPECT_EQ(list[7], Property("USE_CHARACTER_LITERALS", 1));
    EXPECT_EQ(list[12], Property("OPTIMIZE_BYTECODE", 0));
    EXPECT_EQ(list[15], Property("FOREACH_SUPPORT", 0));
}

// Out of range means back to the default, not to the nearest limit: property_accessor_mode=-1
// gives 3, where a clamp would give 0.
TEST(ScriptingOptions, NumbersAreReadAndClampedIntoTheirRanges) {
    struct Case {
        // Written without "scripting."; the loop adds it.
        const char* key;
        const char* value;
        int32_t CompilerOptions::*field;
        const char* property;
        int32_t expected;
    };
    // Covers values above the maximum, below zero and exactly on both limits. The max_ rows have
    // no range, so -5 is kept, and they show that hexadecimal text and a comma between thousands
    // are read.
    const Case cases[] = {
        {"property_accessor_mode", "7", &CompilerOptions::property_accessor_mode, "PROPERTY_ACCESSOR_MODE", 3},
        {"property_accessor_mode", "-1", &CompilerOptions::property_accessor_mode, "PROPERTY_ACCESSOR_MODE", 3},
        {"property_accessor_mode", "0", &CompilerOptions::property_accessor_mode, "PROPERTY_ACCESSOR_MODE", 0},
        {"compiler_warnings", "3", &CompilerOptions::compiler_warnings, "COMPILER_WARNINGS", 0},
        {"compiler_warnings", "2", &CompilerOptions::compiler_warnings, "COMPILER_WARNINGS", 2},
        {"heredoc_trim_mode", "5", &CompilerOptions::heredoc_trim_mode, "HEREDOC_TRIM_MODE", 1},
        {"alter_syntax_named_args", "3", &CompilerOptions::alter_syntax_named_args, "ALTER_SYNTAX_NAMED_ARGS", 2},
        {"member_init_mode", "2", &CompilerOptions::member_init_mode, "MEMBER_INIT_MODE", 0},
        {"always_impl_default_copy", "2", &CompilerOptions::always_impl_default_copy, "ALWAYS_IMPL_DEFAULT_COPY", 2},
        {"always_impl_default_copy_construct", "-2", &CompilerOptions::always_impl_default_copy_construct,
         "ALWAYS_IMPL_DEFAULT_COPY_CONSTRUCT", 0},
        {"max_nested_calls", "0x10", &CompilerOptions::max_nested_calls, "MAX_NESTED_CALLS", 16},
        {"max_nested_calls", "10,000", &CompilerOptions::max_nested_calls, "MAX_NESTED_CALLS", 10000},
        {"max_stack_size", "-5", &CompilerOptions::max_stack_size, "MAX_STACK_SIZE", -5},
    };
    for (const Case& c : cases) {
        // Loads one key at a time, so a case cannot be influenced by the one before it.
        load_scripting_options(*settings({{std::string("scripting.") + c.key, c.value}}));
        EXPECT_EQ(compiler_options().*c.field, c.expected) << c.key << "=" << c.value;
        const auto list = properties();
        // Searched by name and value together, so the property must carry the corrected number and
        // not the one written in the configuration.
        EXPECT_NE(std::find(list.begin(), list.end(), Property(c.property, c.expected)), list.end()) << c.property;
    }
}

// Unlike an out-of-range number, which quietly becomes the default, text such as "lots" stops the
// load.
TEST(ScriptingOptions, ANumberThatIsNoNumberThrows) {
    EXPECT_THROW(load_scripting_options(*settings({{"scripting.max_stack_size", "lots"}})), Poco::SyntaxException);
}

TEST(ScriptingOptions, EachLoadStartsFromTheDefaults) {
    // One switch and one number that differ from their defaults, so that leftovers would show
    // after the second load.
    load_scripting_options(*settings({{"scripting.require_enum_scope", ""}, {"scripting.init_stack_size", "8"}}));
    // Set by hand, because load_scripting_options does not fill this map from the keys; the second
    // load must still empty it.
    compiler_options().module_namespaces["sound"] = "audio";
    load_scripting_options(*settings({}));
    EXPECT_FALSE(compiler_options().require_enum_scope);
    EXPECT_EQ(compiler_options().init_stack_size, 4096);
    EXPECT_TRUE(compiler_options().module_namespaces.empty());
    // Would be 58 if the second load appended to the first one's list.
    EXPECT_EQ(compiler_options().engine_properties.size(), 29u);
}

TEST(ScriptingOptions, SaveResetAndRestore) {
    // Mixes settings that the reduced set drops (warnings, identifiers, heredoc) with ones it
    // keeps (bytecode, stack size), each with a value other than its default.
    load_scripting_options(*settings({{"scripting.compiler_warnings", "2"},
                                      {"scripting.allow_unicode_identifiers", ""},
                                      {"scripting.do_not_optimize_bytecode", ""},
                                      {"scripting.max_stack_size", "512"},
                                      {"scripting.heredoc_trim_mode", "2"}}));
    compiler_options().module_namespaces["sound"] = "audio";
    // A copy and not a reference, since the options themselves change below.
    const CompilerOptions before = compiler_options();

    CompilerOptions saved;
    save_and_reset_compiler_options(saved);
    const CompilerOptions& reduced = compiler_options();
    // Dropped settings are back at their defaults: 0 from 2 for the warnings, 1 from 2 for the
    // heredoc mode.
    EXPECT_EQ(reduced.compiler_warnings, 0);
    EXPECT_EQ(reduced.heredoc_trim_mode, 1);
    EXPECT_FALSE(reduced.allow_unicode_identifiers);
    // Kept settings still have the loaded values.
    EXPECT_TRUE(reduced.do_not_optimize_bytecode);
    EXPECT_EQ(reduced.max_stack_size, 512);
    EXPECT_EQ(reduced.engine_properties.size(), 29u);
    EXPECT_EQ(reduced.engine_properties[22].value, 2); // the list still shows what was loaded
    EXPECT_EQ(reduced.module_namespaces.at("sound"), "audio");

    // Changes both containers while the reduced set is installed, to show that the restore
    // replaces them instead of merging.
    compiler_options().module_namespaces["timer"] = "clock";
    compiler_options().engine_properties.clear();
    restore_compiler_options(saved);
    EXPECT_EQ(compiler_options().compiler_warnings, 2);
    EXPECT_TRUE(compiler_options().allow_unicode_identifiers);
    // Neither the added "timer" entry nor the cleared list survives the restore.
    EXPECT_EQ(compiler_options().module_namespaces, before.module_namespaces);
    EXPECT_EQ(compiler_options().engine_properties.size(), before.engine_properties.size());
    // The restore also empties the saved object, so it cannot serve for a second restore.
    EXPECT_TRUE(saved.engine_properties.empty());
    EXPECT_TRUE(saved.module_namespaces.empty());
}

} // namespace
