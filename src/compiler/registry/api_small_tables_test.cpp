/*
 * These tests pin the generated funcdef, constant and enum tables by size, position and sample
 * rows, then check the views that threads get of them. With an empty module map the accessors must
 * return the shared process table itself; with a map set they must return a requalified copy that
 * is reused while the map stays the same. The last tests cover map changes under a live view,
 * concurrent calls and a table builder that throws. Row numbers such as 7 for
 * audio_engine_processing_callback are positions in the generated tables, so inserting a row
 * shifts them.
 */
#include "registry/api_rows.h"
#include "registry/module_map_scope.h"
#include "registry/qualified_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace ZOQ::Compiler {
namespace {

// Returns the first match in table order, or null. Order matters because names can repeat:
// spec::path_style stands at rows 16 and 46, and a lookup yields row 16.
const ApiEnum* find_enum(const std::vector<ApiEnum>& rows, const std::string& name) {
    for (const ApiEnum& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

TEST(FuncdefTable, HoldsTheCallbackTypes) {
    // The view object is gone after this statement. The reference stays usable because, with no
    // module map, it points into the process table and not into a copy owned by the view.
    const auto& rows = *api_funcdefs();
    // An assertion, not an expectation, because the fixed indexes below would read past the end of
    // a shorter table.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].name, "thread_callback");
    EXPECT_EQ(rows[23].name, "engine_touch_motion_event_passthrough_callback");
    EXPECT_EQ(rows[11].name, "java_ui_callback");
    EXPECT_TRUE(rows[11].parameters.empty());
    EXPECT_EQ(rows[4].parameters[0].type, "const physics_collision_callback_data&");
    EXPECT_EQ(rows[7].parameters[1].type, "memory_buffer<float>&");
    EXPECT_EQ(rows[20].parameters[1].type, "const touch_finger& in");
    EXPECT_EQ(rows[20].parameters[1].name, "finger");
    int defaults = 0;
    for (const ApiFunction& row : rows) {
        EXPECT_TRUE(row.native_name.empty());
        EXPECT_EQ(row.kind, 0);
        EXPECT_FALSE(row.variadic);
        for (const ApiParameter& parameter : row.parameters)
            if (parameter.has_default) {
                ++defaults;
                EXPECT_EQ(parameter.default_value, "null");
                // Comparing addresses proves that the parameter with the default is the last of
                // its own row, which equal text alone would not show.
                EXPECT_EQ(&parameter, &row.parameters.back()) << row.name;
            }
    }
    EXPECT_EQ(defaults, 2);
    EXPECT_EQ(rows[13].name, "pathfinder_callback");
    EXPECT_TRUE(rows[13].parameters[3].has_default);
}

TEST(ConstantTable, HoldsTheGlobalProperties) {
    const auto& rows = *api_global_properties();
    ASSERT_EQ(rows.size(), 77u);
    EXPECT_EQ(rows.front().name, "FLOAT_MAX");
    EXPECT_EQ(rows.front().native_name, "zoq_float_max");
    EXPECT_EQ(rows.back().name, "DATE_TIME_REGEX_SORTABLE");
    EXPECT_EQ(rows.back().native_name, "zoq_date_time_regex_sortable");
    EXPECT_EQ(rows[26].name, "ARGS");
    EXPECT_EQ(rows[26].declaration_type, "string[]@");
    EXPECT_EQ(rows[7].name, "FLOAT_EPSILON");
    EXPECT_EQ(rows[7].declaration_type, "const float");
    EXPECT_EQ(rows[35].declaration_type, "uint64");
    EXPECT_EQ(rows[36].native_name, "zoq_timespan_microseconds");
    EXPECT_EQ(rows[46].name, "HTTP_UNKNOWN_CONTENT_LENGTH");
    EXPECT_EQ(rows[46].declaration_type, "const int");
    EXPECT_EQ(rows[56].name, "spec::NEWLINE_CR");
    EXPECT_EQ(rows[56].native_name, "zoq_newline_cr");
    EXPECT_EQ(rows[61].name, "DATE_TIME_REGEX_ISO8601");
    EXPECT_EQ(rows[62].name, "DATE_TIME_FORMAT_ISO8601_FRAC");
    // The constant must appear solely under its namespace, as spec::NEWLINE_CR in row 56, and
    // never also under the bare name.
    for (const ApiConstant& row : rows) EXPECT_NE(row.name, "NEWLINE_CR");
}

TEST(EnumTable, HoldsEveryEnumInOrder) {
    const auto& rows = *api_enums();
    ASSERT_EQ(rows.size(), 86u);
    size_t members = 0;
    // Both extremes start at 0, so the expected results also prove that the table holds negative
    // as well as positive values.
    int64_t smallest = 0, largest = 0;
    for (const ApiEnum& row : rows)
        for (const ApiEnumValue& value : row.values) {
            ++members;
            smallest = std::min(smallest, value.value);
            largest = std::max(largest, value.value);
        }
    EXPECT_EQ(members, 821u);
    // The LL suffix keeps the literal 64 bits wide before the minus sign applies, matching the
    // int64_t it is compared with.
    EXPECT_EQ(smallest, -2147483648LL);
    EXPECT_EQ(largest, 536870912);
    EXPECT_EQ(rows[0].name, "compression_method");
    EXPECT_EQ(rows[85].name, "system_tray_menu_item_type");
    EXPECT_EQ(rows[16].name, "spec::path_style");
    EXPECT_EQ(rows[46].name, "spec::path_style");
    EXPECT_EQ(find_enum(rows, "spec::path_style"), &rows[16]);
    EXPECT_EQ(rows[17].values.size(), 6u);
    EXPECT_EQ(rows[12].name, "key_code");
    EXPECT_EQ(rows[12].values.size(), 234u);

    // The index is the member's position in its enum, not its value: JOYSTICK_TYPE_PS5 is at
    // position 7 with value 6. Two members may share a value, as the big-endian and network byte
    // orders do with 2.
    struct Value {
        const char* enum_name;
        size_t index;
        const char* name;
        int64_t value;
    } values[] = {
        {"datastream_byte_order", 1, "STREAM_BYTE_ORDER_BIG_ENDIAN", 2},
        {"datastream_byte_order", 2, "STREAM_BYTE_ORDER_NETWORK", 2},
        {"ARCHITECTURE", 15, "ARCH_ARM64", 15},
        {"floating_point_classification", 1, "FP_SUBNORMAL", -2},
        {"floating_point_classification", 3, "FP_INFINITE", 1},
        {"pixel_format", 10, "PIXELFORMAT_RGBA32", 376840196},
        {"window_flags", 3, "WINDOW_FLAG_MINIMIZED", 64},
        {"joystick_type", 7, "JOYSTICK_TYPE_PS5", 6},
        {"key_modifier", 13, "KEYMOD_CTRL", 192},
        {"audio_encoder_flags", 1, "AUDIO_ENCODER_DEFAULTS", -2147483648LL},
        {"opus_signal_type", 0, "OPUS_AUTO", -1000},
        {"opus_signal_type", 2, "OPUS_SIGNAL_MUSIC", 3002},
        {"audio_error_state", 70, "AUDIO_ERROR_STATE_FAILED_TO_STOP_BACKEND_DEVICE", -403},
        {"spec::ip_address_family", 3, "IP_FAMILY_IPV6", 23},
        {"unicode::general_category", 29, "CO", 29},
    };
    for (const Value& v : values) {
        const ApiEnum* row = find_enum(rows, v.enum_name);
        // Both assertions guard the indexing below: a missing enum or a short member list ends the
        // test with the enum's name instead of reading invalid memory.
        ASSERT_NE(row, nullptr) << v.enum_name;
        ASSERT_LT(v.index, row->values.size()) << v.enum_name;
        EXPECT_EQ(row->values[v.index].name, v.name);
        EXPECT_EQ(row->values[v.index].value, v.value) << v.name;
    }
}

TEST(ThreadViews, ReturnTheProcessTableWithAnEmptyMap) {
    auto funcdefs = api_funcdefs();
    // Equal pointers, not equal contents, are the point: without a map no copy may be made.
    EXPECT_EQ(api_funcdefs().get(), funcdefs.get());
    EXPECT_EQ(api_enums().get(), api_enums().get());
    EXPECT_EQ(api_global_properties().get(), api_global_properties().get());
    EXPECT_EQ(object_type_table().get(), object_type_table().get());
    EXPECT_EQ(qualified_global_function_table().get(), &global_function_table());
    EXPECT_EQ((*funcdefs)[7].name, "audio_engine_processing_callback");
}

TEST(ThreadViews, RequalifyNamesAndTypesOfTheMappedModule) {
    auto plain_funcdefs = api_funcdefs();
    auto plain_enums = api_enums();
    auto plain_constants = api_global_properties();
    // The three plain views above had to be taken before this line, since every accessor call
    // after it sees the map from sound to audio.
    ModuleMapScope map({{"sound", "audio"}});
    auto funcdefs = api_funcdefs();
    ASSERT_NE(funcdefs.get(), plain_funcdefs.get());
    const ApiFunction& callback = (*funcdefs)[7];
    EXPECT_EQ(callback.name, "audio::audio_engine_processing_callback");
    EXPECT_EQ(callback.parameters[0].type, "audio::audio_engine@");
    EXPECT_EQ(callback.parameters[1].type, "memory_buffer<float>&");
    // Row 7 is the one funcdef the map affects. The others must keep their names even though the
    // whole table was copied.
    for (size_t i = 0; i < funcdefs->size(); ++i)
        if (i != 7) {
            EXPECT_EQ((*funcdefs)[i].name, (*plain_funcdefs)[i].name);
            EXPECT_EQ((*funcdefs)[i].parameters.size(), (*plain_funcdefs)[i].parameters.size());
        }
    EXPECT_EQ(api_funcdefs().get(), funcdefs.get()) << "same signature, same copy";

    auto enums = api_enums();
    EXPECT_NE(find_enum(*enums, "audio::audio_error_state"), nullptr);
    EXPECT_EQ(find_enum(*enums, "audio::audio_error_state")->values[0].name, "AUDIO_ERROR_STATE_SUCCESS");
    EXPECT_NE(find_enum(*enums, "compression_method"), nullptr);

    auto constants = api_global_properties();
    ASSERT_EQ(constants->size(), plain_constants->size());
    // No constant is touched by this map, so the contents must match row by row.
    for (size_t i = 0; i < constants->size(); ++i) {
        EXPECT_EQ((*constants)[i].name, (*plain_constants)[i].name);
        EXPECT_EQ((*constants)[i].declaration_type, (*plain_constants)[i].declaration_type);
    }
    // The view taken before the map was set must still show the unqualified name, so requalifying
    // may not write into the shared table.
    EXPECT_EQ((*plain_enums)[67].name, "audio_error_state");
}

TEST(ThreadViews, QualifyRowsOfEveryKind) {
    ModuleMapScope map({{"sound", "audio"}});
    ApiFunction function{
        "sound_play", "zoq_sound_play", "sound@", {{"audio_engine@", "engine", true, "sound_default_engine", 0}}, 1, 14,
        true};
    // Copied before either call, so both variants start from the same unqualified row.
    ApiFunction method = function;
    qualify_function_row(function, false);
    // With true the row is treated as a method: its own name stays bare, because the type's name
    // carries the namespace. Its return type, parameter types and default values are still
    // qualified.
    qualify_function_row(method, true);
    EXPECT_EQ(function.name, "audio::sound_play");
    EXPECT_EQ(method.name, "sound_play");
    for (const ApiFunction* row : {&function, &method}) {
        EXPECT_EQ(row->native_name, "zoq_sound_play");
        EXPECT_EQ(row->return_type, "audio::sound@");
        EXPECT_EQ(row->parameters[0].type, "audio::audio_engine@");
        EXPECT_EQ(row->parameters[0].name, "engine");
        EXPECT_EQ(row->parameters[0].default_value, "audio::sound_default_engine");
        EXPECT_EQ(row->kind, 1);
        EXPECT_EQ(row->return_type_code, 14);
        EXPECT_TRUE(row->variadic);
    }
    // The method put in here has already been qualified once. Qualifying the type visits it again,
    // and the result must stay audio::sound@ without a second prefix.
    ApiObjectType type{"mixer", {"audio_node"}, {{"engine", "audio_engine@"}}, {method}, true, false, false, true};
    qualify_object_type_row(type);
    EXPECT_EQ(type.name, "audio::mixer");
    EXPECT_EQ(type.bases[0], "audio::audio_node");
    EXPECT_EQ(type.fields[0].name, "engine");
    EXPECT_EQ(type.fields[0].type, "audio::audio_engine@");
    EXPECT_EQ(type.methods[0].name, "sound_play");
    EXPECT_EQ(type.methods[0].return_type, "audio::sound@");
}

TEST(ThreadViews, EmptyNamespaceStillCopies) {
    auto plain = api_enums();
    // A map entry with an empty namespace changes no name, yet the map itself is not empty. The
    // copy is therefore decided by the map and not by whether any text would differ.
    ModuleMapScope map({{"sound", ""}});
    auto copy = api_enums();
    EXPECT_NE(copy.get(), plain.get());
    ASSERT_EQ(copy->size(), plain->size());
    for (size_t i = 0; i < copy->size(); ++i) EXPECT_EQ((*copy)[i].name, (*plain)[i].name);
}

TEST(ThreadViews, MapChangesRebuildWhileAnotherThreadKeepsItsView) {
    ModuleMapScope map({{"sound", "a"}});
    auto first = api_funcdefs();
    EXPECT_EQ((*first)[7].name, "a::audio_engine_processing_callback");

    std::vector<std::string> seen;
    // The other thread sets its own map, so it must keep seeing b while this thread switches
    // between a and b. It alone writes to seen until the join.
    std::thread other([&] {
        ModuleMapScope other_map({{"sound", "b"}});
        for (int i = 0; i < 200; ++i) seen.push_back((*api_funcdefs())[7].name);
    });
    // The list starts with b because the map currently says a, so each pass is a real change and
    // the cached copy of the pass before cannot be reused.
    for (const char* ns : {"b", "a", "b", "a"}) {
        compiler_options().module_namespaces = {{"sound", ns}};
        auto view = api_funcdefs();
        EXPECT_EQ((*view)[7].name, std::string(ns) + "::audio_engine_processing_callback");
    }
    // The join must come before seen is read, as the vector has no lock.
    other.join();
    for (const std::string& name : seen) EXPECT_EQ(name, "b::audio_engine_processing_callback");
    EXPECT_EQ((*first)[7].name, "a::audio_engine_processing_callback") << "an old view stays valid and unchanged";
    // Clearing the map in place must bring back the unqualified names, even though the scope
    // object is still alive.
    compiler_options().module_namespaces.clear();
    EXPECT_EQ((*api_funcdefs())[7].name, "audio_engine_processing_callback");
}

TEST(ThreadViews, ConcurrentFirstCallsShareOneTable) {
    const std::vector<ApiEnum>* seen[4] = {};
    std::vector<std::thread> threads;
    // Each lambda captures a reference to its own array element, so the threads write to separate
    // slots. The array outlives them because they are joined before it is read.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = api_enums().get(); });
    for (std::thread& thread : threads) thread.join();
    for (const auto* table : seen) EXPECT_EQ(table, api_enums().get());
}

// Kept at namespace scope because the builder is passed as a template argument and so cannot carry
// captured state.
int build_attempts = 0;

void build_after_one_failure(std::vector<int>& rows) {
    // The first call throws before it touches the rows; later calls fill them.
    if (++build_attempts == 1) throw std::runtime_error("out of memory");
    rows = {1, 2, 3};
}

TEST(ProcessTable, BuildsAgainAfterAFailedBuild) {
    // The extra parentheses are needed because the preprocessor would otherwise split the macro
    // argument at the comma between the template arguments.
    EXPECT_THROW((process_table<int, build_after_one_failure>()), std::runtime_error);
    const auto& table = process_table<int, build_after_one_failure>();
    EXPECT_EQ(table, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ((&process_table<int, build_after_one_failure>()), &table);
    // One failed and one successful build make two; the repeated call for the address above must
    // not run the builder again.
    EXPECT_EQ(build_attempts, 2);
}

} // namespace
} // namespace ZOQ::Compiler
