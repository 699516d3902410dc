#include "registry/global_function_table.h"

#include "registry/global_function_rows.h"
#include "registry/qualified_table.h"

namespace ZOQ::Compiler {

void build_global_function_table(std::vector<ApiFunction>& table) {
    using namespace global_rows;
    table.reserve(table.size() + 736);
    add_stream_and_file_rows(table);      // 0
    add_timestamp_rows(table);            // 21
    add_mail_rows(table);                 // 29
    add_thread_rows(table);               // 31
    add_address_rows(table);              // 36
    add_tick_rows(table);                 // 42
    add_exit_rows(table);                 // 49
    add_string_compression_rows(table);   // 52
    add_fingerprint_rows(table);          // 54
    add_decryption_key_rows(table);       // 56
    add_floating_point_rows(table);       // 57
    add_system_directory_rows(table);     // 144
    add_debug_output_rows(table);         // 152
    add_encoding_rows(table);             // 155
    add_exception_rows(table);            // 168
    add_environment_rows(table);          // 178
    add_uuid_rows(table);                 // 182
    add_number_parsing_rows(table);       // 193
    add_random_rows(table);               // 197
    add_elementary_math_rows(table);      // 208
    add_print_rows(table);                // 227
    add_screen_reader_rows(table);        // 230
    add_pattern_and_digest_rows(table);   // 239
    add_sound_rows(table);                // 253
    add_profiler_rows(table);             // 256
    add_clock_rows(table);                // 263
    add_platform_rows(table);             // 290
    add_url_and_json_rows(table);         // 329
    add_process_rows(table);              // 333
    add_assertion_rows(table);            // 337
    add_sound_device_rows(table);         // 338
    add_string_join_rows(table);          // 359
    add_listener_rows(table);             // 361
    add_graphics_and_input_rows(table);   // 366
    add_java_rows(table);                 // 418
    add_expression_rows(table);           // 427
    add_power_rows(table);                // 428
    add_time_stamp_rows(table);           // 429
    add_process_id_rows(table);           // 430
    add_device_kind_rows(table);          // 431
    add_android_rows(table);              // 437
    add_thread_priority_rows(table);      // 440
    add_native_ui_rows(table);            // 442
    add_native_ui_control_rows(table);    // 518
    add_http_and_interface_rows(table);   // 541
    add_identity_and_physics_rows(table); // 557
    add_window_rows(table);               // 583
    add_sdk_rows(table);                  // 614
    add_vusk_math_rows(table);            // 641
    add_vusk_utility_rows(table);         // 694
}

const std::vector<ApiFunction>& global_function_table() {
    return process_table<ApiFunction, build_global_function_table>();
}

} // namespace ZOQ::Compiler
