#include "registry/global_function_declaration.h"
#include "registry/object_type_dump.h"
#include "registry/object_type_table.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace ZOQ::Compiler {
namespace {

const std::vector<ApiObjectType>& table() { return static_object_type_table(); }

const ApiObjectType& type_named(std::string_view name) {
    for (const ApiObjectType& type : table())
        if (type.name == name) return type;
    throw std::out_of_range(std::string(name));
}

size_t index_of(std::string_view name) { return &type_named(name) - table().data(); }

std::optional<int> bind_number(const std::string& native) {
    constexpr std::string_view prefix = "zoq_bind_";
    if (!native.starts_with(prefix) || native.size() == prefix.size()) return std::nullopt;
    int number = 0;
    for (char c : native.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

std::string flags_of(const ApiObjectType& type) {
    std::string flags;
    for (bool flag : {type.reference_type, type.is_interface, type.value_type, type.no_value_assign})
        flags += std::string(flags.empty() ? "" : ",") + (flag ? "1" : "0");
    return flags;
}

TEST(ObjectTypeTable, TotalsOfTheWholeTable) {
    size_t methods = 0, accessors = 0, fields = 0, with_base = 0, variadic = 0;
    size_t numbered = 0, sdk = 0, area = 0;
    std::set<std::string> names, sdk_types;
    std::map<std::string, int> combinations;
    std::vector<int> numbers;
    for (const ApiObjectType& type : table()) {
        EXPECT_TRUE(names.insert(type.name).second) << type.name;
        EXPECT_LE(type.bases.size(), 1u) << type.name;
        EXPECT_FALSE(type.reference_type && type.value_type) << type.name;
        with_base += type.bases.size();
        fields += type.fields.size();
        ++combinations[flags_of(type)];
        bool seen_sdk = false;
        for (const ApiFunction& method : type.methods) {
            ++methods;
            accessors += method.kind == 1;
            variadic += method.variadic;
            EXPECT_LE(method.kind, 1) << method.name;
            EXPECT_EQ(method.return_type_code, 0) << method.name;
            for (const ApiParameter& parameter : method.parameters) {
                EXPECT_EQ(parameter.type_code, 0) << method.name;
                EXPECT_TRUE(parameter.has_default || parameter.default_value.empty()) << method.name;
            }
            if (std::optional<int> number = bind_number(method.native_name)) {
                EXPECT_FALSE(seen_sdk) << type.name << ": numbered row after a named binding";
                numbers.push_back(*number);
                ++numbered;
            } else if (method.native_name.starts_with("zoq_bind_sdk_")) {
                EXPECT_EQ(method.native_name, "zoq_bind_sdk_" + method.name);
                seen_sdk = true;
                sdk_types.insert(type.name);
                ++sdk;
            } else {
                EXPECT_TRUE(method.native_name.starts_with("zoq_")) << method.native_name;
                ++area;
            }
        }
    }
    EXPECT_EQ(table().size(), 210u);
    EXPECT_EQ(methods, 3305u);
    EXPECT_EQ(accessors, 1204u);
    EXPECT_EQ(fields, 85u);
    EXPECT_EQ(with_base, 66u);
    EXPECT_EQ(table().size() - with_base, 144u);
    EXPECT_EQ(variadic, 2u);
    EXPECT_EQ(numbered, 1923u);
    EXPECT_EQ(sdk, 149u);
    EXPECT_EQ(sdk_types.size(), 35u);
    EXPECT_EQ(area, 1233u);

    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 2113);
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]) << "zoq_bind_" << numbers[i];
    EXPECT_EQ(2113 - numbers.size(), 190u);

    std::map<std::string, int> expected{{"0,0,0,0", 27}, {"0,0,0,1", 7},   {"0,0,1,0", 24}, {"0,1,0,0", 1},
                                        {"1,0,0,0", 37}, {"1,0,0,1", 110}, {"1,1,0,0", 4}};
    EXPECT_EQ(combinations, expected);
}

TEST(ObjectTypeTable, OrderOfTheTypes) {
    EXPECT_EQ(table().front().name, "dictionaryIter");
    EXPECT_EQ(index_of("process"), 33u);
    EXPECT_EQ(index_of("datastream"), 34u);
    EXPECT_EQ(index_of("stringstream"), 58u);
    EXPECT_EQ(index_of("engine_key_event_listener"), 59u);
    EXPECT_EQ(index_of("internet_request"), 101u);
    EXPECT_EQ(table().back().name, "system_tray");
    EXPECT_EQ(flags_of(table().back()), "1,0,0,1");
    EXPECT_EQ(index_of("spec::path") + 1, index_of("matrix3x3"));
}

TEST(ObjectTypeTable, FinishingPassMakesTheTwelveReferenceTypes) {
    for (const char* name : {"thread_pool", "library", "library_function", "pack_interface", "pack_file", "mutex",
                             "fast_mutex", "spinlock_mutex", "thread_event", "network_event", "network", "process"})
        EXPECT_EQ(flags_of(type_named(name)), "1,0,0,0") << name;
    EXPECT_EQ(flags_of(type_named("mutex_lock")), "0,0,0,0");
    EXPECT_EQ(flags_of(type_named("dictionaryIter")), "1,0,0,1");
    EXPECT_TRUE(type_named("dictionaryIter").methods.empty());
}

TEST(ObjectTypeTable, InterfaceRows) {
    std::vector<std::string> interfaces;
    for (const ApiObjectType& type : table())
        if (type.is_interface) interfaces.push_back(type.name + " " + flags_of(type));
    EXPECT_EQ(interfaces,
              (std::vector<std::string>{"engine_key_event_listener 1,1,0,0", "engine_character_event_listener 1,1,0,0",
                                        "engine_touch_event_listener 1,1,0,0",
                                        "engine_touch_motion_event_listener 1,1,0,0", "random_generator 0,1,0,0"}));
}

TEST(ObjectTypeTable, WholeTableMatchesTheListing) {
    std::string expected = read_file(std::string(ZOQ_SOURCE_DIR) + "/tests/registry/object_types.golden");
    ASSERT_FALSE(expected.empty());
    std::string actual = dump_object_types(table());
    if (actual == expected) return;
    std::istringstream a(actual), e(expected);
    std::string line_a, line_e;
    for (int line = 1; std::getline(e, line_e); ++line) {
        std::getline(a, line_a);
        ASSERT_EQ(line_a, line_e) << "first difference at line " << line;
    }
    FAIL() << "the dump has more lines than the listing";
}

TEST(ObjectTypeTable, EveryRowSurvivesFormatAndParse) {
    for (const ApiObjectType& type : table())
        for (const ApiFunction& method : type.methods) {
            std::optional<ApiFunction> again = parse_function_declaration(format_function_declaration(method));
            ASSERT_TRUE(again) << type.name << "::" << method.name;
            EXPECT_EQ(again->name, method.name);
            EXPECT_EQ(again->return_type, method.return_type);
            ASSERT_EQ(again->parameters.size(), method.parameters.size()) << type.name << "::" << method.name;
            for (size_t i = 0; i < method.parameters.size(); ++i) {
                EXPECT_EQ(again->parameters[i].type, method.parameters[i].type);
                EXPECT_EQ(again->parameters[i].name, method.parameters[i].name);
                EXPECT_EQ(again->parameters[i].has_default, method.parameters[i].has_default);
                EXPECT_EQ(again->parameters[i].default_value, method.parameters[i].default_value);
            }
        }
}

// Runs of types whose numbered native names rise from `first` to `last`,
// leaving out exactly `unused`, as the API reference gives them per type or
// group of types.
struct NumberRun {
    const char* first_type;
    const char* last_type;
    int first;
    int last;
    std::vector<int> unused;
};

std::vector<int> span(int from, int to) {
    std::vector<int> numbers;
    for (int n = from; n <= to; ++n) numbers.push_back(n);
    return numbers;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const std::vector<int>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ObjectTypeTable, NumberedNativeNamesPerType) {
    const NumberRun runs[] = {
        {"internet_request", "internet_request", 1, 43, {}},
        {"graphic", "graphic", 44, 61, {}},
        {"graphics_texture", "graphics_texture", 62, 70, {}},
        {"text_font", "text_font", 71, 124, {}},
        {"graphics_renderer", "graphics_renderer", 125, 159, {}},
        {"joystick", "joystick", 160, 206, {}},
        {"java_arguments", "java_arguments", 208, 221, {}},
        {"java_object", "java_object", 222, 273, {}},
        {"pathfinder", "pathfinder", 274, 286, {}},
        {"var", "var", 289, 297, {}},
        {"json_object", "json_object", 298, 315, {}},
        {"json_array", "json_array", 318, 337, {}},
        {"spec::ip_address", "spec::ip_address", 338, 371, {}},
        {"socket_address", "socket_address", 375, 390, {}},
        {"dns_host_entry", "dns_host_entry", 391, 394, {}},
        {"spec::uri", "spec::uri", 400, 444, {}},
        {"name_value_collection", "name_value_collection", 445, 459, {}},
        {"internet_message_header", "internet_message_header", 460, 484, {}},
        {"http_request", "http_request", 487, 534, {}},
        {"http_response", "http_response", 535, 573, {}},
        {"http_client", "http_client", 574, 594, join({span(579, 584), {589, 590}})},
        {"https_client", "https_client", 595, 595, {}},
        {"http_credentials", "http_credentials", 596, 611, {}},
        {"ftp_client", "ftp_client", 612, 642, {630, 632, 634}},
        {"socket", "socket", 643, 690, join({{652}, span(659, 662), {666, 671, 672}})},
        {"stream_socket", "stream_socket", 691, 751, join({{694, 702}, span(709, 712), {716, 721, 722, 744}})},
        {"datagram_socket", "datagram_socket", 753, 811, join({{756, 764}, span(771, 774), {778, 783, 784}})},
        {"multicast_socket", "multicast_socket", 813, 878, join({{816, 824}, span(831, 834), {838, 843, 844, 872}})},
        {"secure_stream_socket", "secure_stream_socket", 879, 935, join({{882, 890}, span(897, 900), {904, 909, 910}})},
        {"server_socket", "server_socket", 936, 991, join({{939, 947}, span(954, 957), {961, 966, 967}})},
        {"web_socket", "http", 992, 1094, join({{994, 1002}, span(1009, 1012), {1016, 1021, 1022, 1046, 1066, 1072}})},
        {"spec::path", "spec::path", 1095, 1144, {}},
        {"matrix3x3", "aabb", 1145, 1238, {1208, 1234}},
        {"physics_triangle_data", "physics_material", 1243, 1360, {}},
        {"physics_body", "physics_world", 1361, 1487, join({{1380, 1405}, span(1454, 1460), span(1470, 1472)})},
        {"physics_contact_point", "physics_overlap_callback_data", 1488, 1510, {1499, 1508}},
        {"physics_half_edge_structure_edge", "physics_message", 1511, 1554, {1514}},
        {"audio_node", "audio_engine", 1567, 1637, {1602, 1603, 1632, 1635}},
        {"audio_data_source", "audio_opus_encoder", 1638, 1705,
         join({{1639, 1651, 1653}, span(1662, 1664), {1667, 1678, 1682}})},
        {"mixer", "mixer", 1706, 1778, {1718, 1719, 1767}},
        {"sound", "sound", 1779, 1819, {1780, 1781, 1784, 1785, 1786}},
        {"audio_node_chain", "audio_high_shelf_filter", 1821, 1879, {}},
        {"audio_delay_node", "audio_delay_node", 1880, 1886, {}},
        {"audio_freeverb_node", "audio_freeverb_node", 1887, 1901, {}},
        {"reverb3d", "reverb3d", 1902, 1918, {}},
        {"plugin_node", "plugin_node", 1951, 1951, {}},
        {"named_mutex", "named_mutex", 1954, 1957, {}},
        {"tone_synth", "tone_synth", 1958, 1997, {1996}},
        {"tts_voice", "tts_voice", 1998, 2022, {}},
        {"game_window", "game_window", 2023, 2089, {}},
        {"system_tray_menu_item", "system_tray_menu_item", 2090, 2099, {}},
        {"system_tray_menu", "system_tray_menu", 2101, 2104, {}},
        {"system_tray", "system_tray", 2109, 2113, {}},
    };
    size_t covered = 0;
    for (const NumberRun& run : runs) {
        std::vector<int> used;
        for (size_t i = index_of(run.first_type); i <= index_of(run.last_type); ++i, ++covered)
            for (const ApiFunction& method : table()[i].methods)
                if (std::optional<int> number = bind_number(method.native_name)) used.push_back(*number);
        std::vector<int> expected;
        for (int n = run.first; n <= run.last; ++n)
            if (std::find(run.unused.begin(), run.unused.end(), n) == run.unused.end()) expected.push_back(n);
        EXPECT_EQ(used, expected) << run.first_type << " to " << run.last_type;
    }
    EXPECT_EQ(covered, table().size() - index_of("internet_request"));
    for (size_t i = 0; i < index_of("internet_request"); ++i)
        for (const ApiFunction& method : table()[i].methods)
            EXPECT_FALSE(method.native_name.starts_with("zoq_bind_")) << table()[i].name;
}

// A parameter as "type|name" or "type|name|default".
struct TrickyRow {
    const char* type;
    const char* name;
    int overload; // among the rows of that name, in table order
    const char* return_type;
    std::vector<std::string> parameters;
    const char* native_name;
    int kind = 0;
    bool variadic = false;
};

const ApiFunction& overload(const ApiObjectType& type, std::string_view name, int which) {
    for (const ApiFunction& method : type.methods)
        if (method.name == name && which-- == 0) return method;
    throw std::out_of_range(type.name + "::" + std::string(name));
}

std::string parameter_text(const ApiParameter& parameter) {
    return parameter.type + "|" + parameter.name + (parameter.has_default ? "|" + parameter.default_value : "");
}

TEST(ObjectTypeTable, TrickyRows) {
    const TrickyRow rows[] = {
        {"regexp",
         "regexp",
         0,
         "void",
         {"const string&in|pattern", "regexp_options|options|RE_UTF8"},
         "zoq_regexp_construct"},
        {"regexp",
         "subst",
         0,
         "int",
         {"string&|text", "uint64|offset", "const string&in|replacement", "int|options|RE_UTF8"},
         "zoq_regexp_subst_offset"},
        {"thread_pool", "start", 0, "void", {"thread_callback@|routine", "dictionary@|args|null"}, "zoq_pool_start"},
        {"timer",
         "timer",
         2,
         "void",
         {"int64|initial_elapsed", "bool|speedhack_protection|speedhack_protection"},
         "zoq_timer_construct_elapsed"},
        {"timer", "set_paused", 0, "bool", {"bool|paused"}, "zoq_timer_set_paused"},
        {"any", "~any", 0, "void", {}, "zoq_var_destruct"},
        {"vector", "vector", 1, "void", {"float|x", "float|y", "float|z|0.0f"}, "zoq_vector_construct"},
        {"vector", "opIndex", 0, "float&", {"int|index"}, "zoq_vector_index"},
        {"library", "call", 0, "var@", {"const string&in|signature"}, "zoq_library_call", 0, true},
        {"library_function", "opCall", 0, "var@", {}, "zoq_library_function_call", 0, true},
        {"pack_file",
         "create",
         0,
         "bool",
         {"const string& in|filename", "const string& in|key|\"\""},
         "zoq_pack_create"},
        {"pack_file",
         "get_file",
         0,
         "datastream@",
         {"const string& in|filename", "const string& in|encoding|\"\"", "int|byteorder|STREAM_BYTE_ORDER_NATIVE"},
         "zoq_pack_get_file"},
        {"coordinate_map_area", "get_map", 0, "const coordinate_map@", {}, "zoq_coordinate_map_area_get_map", 1},
        {"coordinate_map",
         "get_area",
         0,
         "coordinate_map_area@",
         {"float|x", "float|y", "float|z", "int|priority|-1", "float|d|0.0",
          "coordinate_map_filter_callback@|filter_callback|null", "int64|required_flags|0", "int64|excluded_flags|0"},
         "zoq_coordinate_map_get_area"},
        {"sqlite3",
         "execute",
         0,
         "int",
         {"const string& in|statement", "string[][]@|results|null"},
         "zoq_sqlite3_execute"},
        {"datastream", "opShr", 10, "datastream@", {"string&out|value"}, "zoq_ds_shr_string"},
        {"datastream", "read_7bit_encoded", 1, "void", {"uint64&out|integer"}, "zoq_ds_read_7bit_out"},
        {"line_converting_writer",
         "open",
         0,
         "bool",
         {"datastream@|stream", "const string&in|line_ending|spec::NEWLINE_DEFAULT", "const string&in|encoding|\"\"",
          "int|byteorder|1"},
         "zoq_ds_connect_open"},
        {"asset_encryptor",
         "asset_encryptor",
         1,
         "void",
         {"datastream@|stream", "const string&in|key", "const string&in|encoding|\"\"", "int|byteorder|1"},
         "zoq_ds_connect_construct"},
        {"duplicating_writer",
         "duplicating_writer",
         0,
         "void",
         {"const string&in|encoding|\"\"", "int|byteorder|1"},
         "zoq_ds_closed_construct"},
        {"duplicating_reader", "opAddAssign", 0, "duplicating_reader@", {"datastream@|stream"}, "zoq_ds_duplicate_add"},
        {"engine_touch_motion_event",
         "opCall",
         0,
         "void",
         {"uint64|device", "const touch_finger& in|finger", "float|relative_x", "float|relative_y"},
         "zoq_engine_event_fire"},
        {"engine_character_event",
         "insert",
         2,
         "bool",
         {"engine_character_event_passthrough_callback@|listener", "int|index|-1"},
         "zoq_engine_event_insert"},
        {"timestamp", "format", 0, "string", {"const string&in|fmt", "int|tzd|0xffff"}, "zoq_timestamp_format"},
        {"timespan", "format", 0, "string", {"const string&in|fmt|\"%dd %H:%M:%S.%i\""}, "zoq_timespan_format"},
        {"calendar",
         "set",
         0,
         "calendar&",
         {"int|year", "int|month", "int|day", "int|hour|0", "int|minute|0", "int|second|0", "int|millisecond|0",
          "int|microsecond|0"},
         "zoq_calendar_set"},
        {"datetime", "get_leap_year", 0, "bool", {}, "zoq_datetime_leap_year"},
        {"mail_message",
         "set_content",
         0,
         "void",
         {"const string&in|content", "const string&in|content_type|\"text/plain\""},
         "zoq_mail_set_content"},
        {"mail_message",
         "set_disposition_notification_to",
         0,
         "void",
         {"const string&in|value"},
         "zoq_mail_set_disposition_notification_to",
         1},
        {"random_xorshift", "random_xorshift", 1, "void", {"uint64|seed"}, "zoq_rng_construct_seed"},
        {"atomic_uint64",
         "compare_exchange_strong",
         1,
         "bool",
         {"uint64&inout|expected", "uint64|desired", "memory_order|success", "memory_order|failure"},
         "zoq_atomic_compare_exchange_strong"},
        {"atomic_double",
         "fetch_sub",
         0,
         "double",
         {"double|value", "memory_order|order|MEMORY_ORDER_SEQ_CST"},
         "zoq_atomic_fetch_sub"},
        {"internet_request",
         "post",
         0,
         "bool",
         {"const string&in|url", "const string&in|payload", "const string&in|path|''"},
         "zoq_bind_35"},
        {"graphic", "convert", 0, "graphic@", {"pixel_format|pixel_format"}, "zoq_bind_60"},
        {"java_object",
         "set_static_floating_field",
         0,
         "void",
         {"const string&in|name", "double|value", "const string&in|type|\"D\""},
         "zoq_bind_261"},
        {"java_object",
         "call_static_object",
         0,
         "java_object@",
         {"const string&in|name", "const string&in|signature", "java_arguments@|arguments|null"},
         "zoq_bind_249"},
        {"pathfinder",
         "find",
         1,
         "vector[]@",
         {"int|start_x", "int|start_y", "int|start_z", "int|end_x", "int|end_y", "int|end_z", "any@+|data|null"},
         "zoq_bind_sdk_find"},
        {"json_array", "extend", 0, "json_array", {"const json_array@|array"}, "zoq_bind_324"},
        {"http_request", "get_credentials", 0, "void", {"string&|a0", "string&|a1"}, "zoq_bind_526"},
        {"http_request",
         "http_request",
         2,
         "void",
         {"const string&in|method", "const string&in|uri", "const string&in|version|HTTP_1_1"},
         "zoq_bind_515"},
        {"server_socket", "opCmp", 0, "int", {"const server_socket&in|a0"}, "zoq_bind_940"},
        {"stream_socket",
         "receive_bytes",
         1,
         "string",
         {"int|flags|0", "const timespan&in|timeout|100000"},
         "zoq_bind_sdk_receive_bytes"},
        {"socket", "poll", 0, "bool", {"const timespan&|timeout", "int|mode"}, "zoq_bind_sdk_poll"},
        {"spec::path", "to_string", 0, "string", {"spec::path_style|style|spec::PATH_STYLE_NATIVE"}, "zoq_bind_1113"},
        {"quaternion", "opAdd", 0, "quaternion", {"const quaternion &in|a0"}, "zoq_bind_1173"},
        {"physics_convex_mesh_shape",
         "physics_convex_mesh_shape",
         0,
         "void",
         {"physics_convex_mesh@|convex_mesh", "const vector&in|scaling|vector(1,1,1)"},
         "zoq_bind_1320"},
        {"physics_polygon_data",
         "physics_polygon_data",
         0,
         "void",
         {"float[]@|vertices", "array<array<uint>>@|faces"},
         "zoq_bind_sdk_physics_polygon_data"},
        {"audio_engine",
         "play",
         0,
         "sound@",
         {"const string&in|path", "const vector&in|position|vector(FLOAT_MAX, FLOAT_MAX, FLOAT_MAX)",
          "float|volume|0.0", "float|pan|0.0", "float|pitch|100.0", "mixer@+|mix|null",
          "const pack_interface@|pack_file|sound_default_pack", "bool|autoplay|true"},
         "zoq_bind_sdk_play"},
        {"mixer",
         "get_cone",
         0,
         "void",
         {"float &out|inner_radians", "float &out|outer_radians", "float &out|outer_gain"},
         "zoq_bind_sdk_get_cone"},
        {"sound",
         "load_pcm",
         4,
         "bool",
         {"const memory_buffer<float>&in|data", "int|samplerate", "int|channels"},
         "zoq_bind_sdk_load_pcm"},
        {"reverb3d",
         "reverb3d",
         0,
         "void",
         {"audio_node@+|reverb", "mixer@+|destination|mixer()", "audio_engine@+|engine|null"},
         "zoq_bind_1902"},
        {"tts_voice",
         "speak_to_file",
         0,
         "bool",
         {"const string& in|filename", "const string &in|text"},
         "zoq_bind_2001"},
        {"tts_voice", "tts_voice", 0, "void", {"const string&in|engines|\"\""}, "zoq_bind_1998"},
        {"system_tray_menu", "get_entries", 0, "array<system_tray_menu_item@>@", {}, "zoq_bind_sdk_get_entries", 1},
    };
    for (const TrickyRow& expected : rows) {
        const ApiFunction& method = overload(type_named(expected.type), expected.name, expected.overload);
        SCOPED_TRACE(std::string(expected.type) + "::" + expected.name);
        EXPECT_EQ(method.return_type, expected.return_type);
        std::vector<std::string> parameters;
        for (const ApiParameter& parameter : method.parameters) parameters.push_back(parameter_text(parameter));
        EXPECT_EQ(parameters, expected.parameters);
        EXPECT_EQ(method.native_name, expected.native_name);
        EXPECT_EQ(method.kind, expected.kind);
        EXPECT_EQ(method.variadic, expected.variadic);
    }
}

TEST(ObjectTypeTable, FieldsKeepTheirTypeTexts) {
    const ApiObjectType& event = type_named("network_event");
    ASSERT_EQ(event.fields.size(), 4u);
    EXPECT_EQ(event.fields[0].type, "const network_event_type");
    EXPECT_EQ(event.fields[0].name, "type");
    const ApiObjectType& joint = type_named("physics_joint_info");
    ASSERT_EQ(joint.fields.size(), 5u);
    EXPECT_EQ(joint.fields[0].type, "physics_rigid_body@");
    EXPECT_EQ(joint.fields[4].name, "isCollisionEnabled");
    EXPECT_EQ(type_named("timer_queue").fields.at(0).type, "const string");
    EXPECT_EQ(type_named("pack_file").bases, std::vector<std::string>{"pack_interface"});
    EXPECT_EQ(type_named("sound").bases, std::vector<std::string>{"mixer"});
}

TEST(StreamTypeBuilders, ConnectorRowsCopyTheSharedParameters) {
    const StreamParameters shared = stream_parameters();
    std::vector<ApiParameter> extras{shared.byteorder};
    extras[0].name = "level";
    std::vector<ApiFunction> rows = datastream_connector_methods(shared, "deflating_reader", extras);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "deflating_reader");
    EXPECT_TRUE(rows[0].parameters.empty());
    EXPECT_EQ(rows[2].name, "open");
    EXPECT_EQ(rows[2].return_type, "bool");
    for (const ApiFunction* row : {&rows[1], &rows[2]}) {
        std::vector<std::string> names;
        std::vector<bool> defaults;
        for (const ApiParameter& parameter : row->parameters) {
            names.push_back(parameter.name);
            defaults.push_back(parameter.has_default);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"stream", "level", "encoding", "byteorder"}));
        EXPECT_EQ(defaults, (std::vector<bool>{false, true, true, true}));
    }
    EXPECT_EQ(extras[0].name, "level");
    EXPECT_EQ(shared.encoding.default_value, "\"\"");

    std::vector<ApiObjectType> streams;
    add_datastream_type(streams, "hex_decoder", rows);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(flags_of(streams[0]), "1,0,0,1");
    EXPECT_EQ(streams[0].bases, std::vector<std::string>{"datastream"});
    EXPECT_EQ(streams[0].methods.size(), 3u);
}

TEST(DateTimeBuilder, CalendarRowsAreDatetimeRowsWithTheOtherName) {
    const ApiObjectType& datetime = type_named("datetime");
    std::vector<ApiFunction> calendar = date_time_methods("calendar", datetime.methods[2].parameters);
    ASSERT_EQ(calendar.size(), 48u);
    auto rename = [](std::string text) {
        for (size_t at; (at = text.find("datetime")) != std::string::npos;) text.replace(at, 8, "calendar");
        return text;
    };
    for (size_t i = 0; i < 48; ++i) {
        EXPECT_EQ(format_function_declaration(calendar[i]), rename(format_function_declaration(datetime.methods[i])));
        EXPECT_EQ(calendar[i].native_name, rename(datetime.methods[i].native_name));
        EXPECT_EQ(calendar[i].kind, datetime.methods[i].kind);
    }
    std::vector<bool> defaults;
    for (const ApiParameter& parameter : calendar[6].parameters) defaults.push_back(parameter.has_default);
    EXPECT_EQ(calendar[6].name, "set");
    EXPECT_EQ(defaults, (std::vector<bool>{false, false, false, true, true, true, true, true}));
}

} // namespace
} // namespace ZOQ::Compiler
