#pragma once

// Helpers through which the row families write the global function table:
// each row is its script declaration with its native name and flags beside it.

#include "registry/api_rows.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace ZOQ::Compiler::global_rows {

using Rows = std::vector<ApiFunction>;

enum Flags : uint8_t {
    plain = 0,
    property = 1, // a "get_"/"set_" accessor of a virtual global property
    variadic = 2, // takes any further arguments after the declared ones
};

// How a row's native name follows from its script name where the row does
// not give one.
enum class NativeForm : uint8_t {
    zoq,         // "zoq_" + name
    script_name, // the name itself
    zoq_lower,   // "zoq_" + the name in lower case
    sdk,         // "zoq_bind_sdk_" + name: bodies held by the SDK headers
    vusk,        // "zoq_vusk_" + name
};

struct RowText {
    std::string_view declaration;
    std::string_view native_name = {}; // empty: from the family's form
    uint8_t flags = plain;
};

// A row reaching the runtime through its binding number n ("zoq_bind_n").
struct BoundRowText {
    int binding;
    std::string_view declaration;
    uint8_t flags = plain;
};

// A property name with its type, for the runs of parameterless getters.
struct TypedName {
    std::string_view type;
    std::string_view name;
};

std::string native_name(NativeForm form, std::string_view script_name);

void add_row(Rows& rows, std::string_view declaration, std::string native_name, uint8_t flags = plain);
void add_rows(Rows& rows, NativeForm form, std::initializer_list<RowText> texts);
void add_bound_rows(Rows& rows, std::initializer_list<BoundRowText> texts);

// One row per template, each "$" replaced by `word`.
void add_expanded_rows(Rows& rows, NativeForm form, std::string_view word,
                       std::initializer_list<std::string_view> templates);

// "T get_N()" and its plain twin "T N()", both with the native name
// "zoq_get_" + N in lower case.
void add_getter_row(Rows& rows, TypedName property, uint8_t flags);
void add_twin_row(Rows& rows, TypedName property);

// The runs of the table, one function per run, defined by the family files.
void add_stream_and_file_rows(Rows& rows);
void add_timestamp_rows(Rows& rows);
void add_mail_rows(Rows& rows);
void add_thread_rows(Rows& rows);
void add_address_rows(Rows& rows);
void add_tick_rows(Rows& rows);
void add_exit_rows(Rows& rows);
void add_string_compression_rows(Rows& rows);
void add_fingerprint_rows(Rows& rows);
void add_decryption_key_rows(Rows& rows);
void add_floating_point_rows(Rows& rows);
void add_system_directory_rows(Rows& rows);
void add_debug_output_rows(Rows& rows);
void add_encoding_rows(Rows& rows);
void add_exception_rows(Rows& rows);
void add_environment_rows(Rows& rows);
void add_uuid_rows(Rows& rows);
void add_number_parsing_rows(Rows& rows);
void add_random_rows(Rows& rows);
void add_elementary_math_rows(Rows& rows);
void add_print_rows(Rows& rows);
void add_screen_reader_rows(Rows& rows);
void add_pattern_and_digest_rows(Rows& rows);
void add_sound_rows(Rows& rows);
void add_profiler_rows(Rows& rows);
void add_clock_rows(Rows& rows);
void add_platform_rows(Rows& rows);
void add_url_and_json_rows(Rows& rows);
void add_process_rows(Rows& rows);
void add_assertion_rows(Rows& rows);
void add_sound_device_rows(Rows& rows);
void add_string_join_rows(Rows& rows);
void add_listener_rows(Rows& rows);
void add_graphics_and_input_rows(Rows& rows);
void add_java_rows(Rows& rows);
void add_expression_rows(Rows& rows);
void add_power_rows(Rows& rows);
void add_time_stamp_rows(Rows& rows);
void add_process_id_rows(Rows& rows);
void add_device_kind_rows(Rows& rows);
void add_android_rows(Rows& rows);
void add_thread_priority_rows(Rows& rows);
void add_native_ui_rows(Rows& rows);
void add_native_ui_control_rows(Rows& rows);
void add_http_and_interface_rows(Rows& rows);
void add_identity_and_physics_rows(Rows& rows);
void add_window_rows(Rows& rows);
void add_sdk_rows(Rows& rows);
void add_vusk_math_rows(Rows& rows);
void add_vusk_utility_rows(Rows& rows);

} // namespace ZOQ::Compiler::global_rows
