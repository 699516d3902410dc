#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_stream_and_file_rows(Rows& rows) {
    add_rows(
        rows, NativeForm::zoq,
        {
            {"datastream@ get_cin()", {}, property},
            {"datastream@ get_cout()", {}, property},
            {"datastream@ get_cerr()", {}, property},
            {"bool directory_exists(const string& in path)", "zoq_fs_directory_exists"},
            {"bool directory_create(const string& in path)", "zoq_fs_create_directory"},
            {"bool directory_delete(const string& in path, bool recursive = true)", "zoq_fs_delete_directory"},
            {"bool file_exists(const string& in path)", "zoq_fs_file_exists"},
            {"bool file_delete(const string& in path)", "zoq_fs_delete_file"},
            {"bool file_copy(const string& in source, const string& in destination, bool overwrite = false)",
             "zoq_fs_copy_file"},
            {"bool file_hard_link(const string& in source, const string& in destination)", "zoq_fs_hard_link"},
            {"bool file_move(const string& in source, const string& in destination)", "zoq_fs_move_file"},
            {"int64 file_get_size(const string& in path)", "zoq_fs_file_size"},
            {"string file_get_contents(const string& in filename)", "zoq_fs_read_all"},
            {"bool file_put_contents(const string& in path, const string& in data, bool append = false)",
             "zoq_fs_write_all"},
            {"string[]@ find_directories(const string& in pattern)", "zoq_fs_find_directories"},
            {"string[]@ find_files(const string& in pattern)", "zoq_fs_find_files"},
            {"string[]@ glob(const string& in pattern, glob_options options = 0)"},
            {"bool fnmatch(const string& in text, const string& in pattern)", "zoq_fs_fnmatch"},
            {"timestamp file_get_date_created(const string& in path)", "zoq_fs_file_date_created"},
            {"timestamp file_get_date_modified(const string& in path)", "zoq_fs_file_date_modified"},
            {"bool file_touch(const string& in path, const timestamp& in new_time = timestamp())", "zoq_fs_file_touch"},
        });
}

void add_environment_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"bool environment_variable_exists(const string&in variable)"},
                 {"string read_environment_variable(const string&in variable, const string&in default_value = \"\")"},
                 {"void write_environment_variable(const string&in variable, const string&in value)"},
                 {"string expand_environment_variables(const string&in text)"},
             });
}

void add_process_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"process@ run(string[]@ args, int flags = 0, const string& in workdir = \"\")", "zoq_run_script"},
                 {"bool run(const string& in filename, const string& in arguments = \"\", bool wait_for_completion = "
                  "false, bool background = false)",
                  "zoq_run_simple"},
                 {"string get_COMMAND_LINE()", "zoq_get_command_line", property},
                 {"string COMMAND_LINE()", "zoq_get_command_line"},
             });
}

void add_process_id_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2187, "uint64 get_process_id()"},
                         });
}

} // namespace ZOQ::Compiler::global_rows
