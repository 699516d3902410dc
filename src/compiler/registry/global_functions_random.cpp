#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_uuid_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"uuid uuid_generate()"},
                 {"uuid uuid_generate_random()"},
                 {"uuid uuid_generate_time()"},
                 {"uuid uuid_generate_time_v6()"},
                 {"uuid uuid_generate_time_v7()"},
                 {"uuid uuid_create_from_name(const uuid&in name_space, const string&in name)"},
                 {"uuid uuid_create_from_name_sha1(const uuid&in name_space, const string&in name)"},
                 {"uuid uuid_namespace_dns()"},
                 {"uuid uuid_namespace_url()"},
                 {"uuid uuid_namespace_oid()"},
                 {"uuid uuid_namespace_x500()"},
             });
}

void add_random_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"random_interface@ get_default_random()"},
                 {"void set_default_random(random_interface@ rng)"},
                 {"void set_default_random(random_generator@ rng)", "zoq_set_custom_default_random"},
                 {"string random_get_state()"},
                 {"bool random_set_state(const string& in state)"},
                 {"int random(int minimum, int maximum)", "zoq_random_int"},
                 {"int64 random64(int64 minimum, int64 maximum)"},
                 {"float random_float()", "zoq_random_float_unit"},
                 {"uint64 random_seed64()"},
                 {"uint random_seed()"},
                 {"bool random_bool(int percent = 50)"},
             });
}

} // namespace ZOQ::Compiler::global_rows
