#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_vusk_utility_rows(Rows& rows) {
    add_rows(rows, NativeForm::vusk,
             {
                 {"string random_bytes(uint count)"},
                 {"string get_preferences_path(const string&in company_name, const string&in application_name)"},
                 {"string DIRECTORY_PREFERENCES(const string&in company_name, const string&in application_name)"},
                 {"string string_create_from_pointer(uint64 ptr, uint64 length)"},
                 {"bool boxes_intersect(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float "
                  "a7, float a8, float a9)"},
                 {"bool chdir(const string&in directory)"},
                 {"uint8 character_to_ascii(const string&in character)"},
                 {"string ascii_to_character(uint8 character_code)"},
                 {"uint string_distance(const string&in string1, const string&in string2, uint insert_cost = 1, uint "
                  "delete_cost = 1, uint replace_cost = 1)"},
                 {"string float_to_bytes(float number)"},
                 {"float bytes_to_float(const string&in data)"},
                 {"string double_to_bytes(double number)"},
                 {"double bytes_to_double(const string&in data)"},
                 {"bool natural_number_sort(const string&in string1, const string&in string2)"},
                 {"int utf8prev(const string&in text, int cursor)"},
                 {"int utf8next(const string&in text, int cursor)"},
                 {"int utf8size(const string&in character)"},
                 {"bool utf8valid(const string&in text, bool ban_ascii_special = true)"},
                 {"uint64 memory_allocate(uint64 size)"},
                 {"uint64 memory_allocate_units(uint64 unit_size, uint64 unit_count)"},
                 {"uint64 memory_reallocate(uint64 ptr, uint64 size)"},
                 {"void memory_free(uint64 ptr)"},
                 {"void debug_break()"},
                 {"void debug_add_file_breakpoint(const string&in a0, int a1)"},
                 {"void debug_add_func_breakpoint(const string&in a0)"},
                 {"string string_base64_encode(const string&in binary, string_base64_options options = "
                  "STRING_BASE64_DEFAULT)"},
                 {"string string_base64_decode(const string&in encoded, string_base64_options options = "
                  "STRING_BASE64_PADLESS)"},
                 {"string string_recode(const string&in text, const string&in in_encoding, const string&in "
                  "out_encoding, int&out error_count = void)"},
                 {"OPERATING_SYSTEM get_OS()", {}, property},
                 {"ARCHITECTURE get_PROCESSOR_ARCHITECTURE()", {}, property},
                 {"string cwdir()"},
                 {"string random_character(const string&in a0, const string&in a1)"},
                 {"script_module@ script_get_module(const string&in a0, int a1 = 1)"},
                 {"void acquire_exclusive_lock()"},
                 {"void release_exclusive_lock()"},
                 {"void acquire_shared_lock()"},
                 {"void release_shared_lock()"},
                 {"void script_dump_engine_configuration(datastream@ a0)"},
                 {"void sleep(uint a0)"},
                 {"void yield()"},
                 {"void create_coroutine(coroutine@ a0, dictionary@ a1)"},
                 {"uint64 parseUInt(const string&in a0, uint base = 10, uint&out byteCount = 0)"},
             });
}

} // namespace ZOQ::Compiler::global_rows
