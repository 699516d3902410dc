#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_exit_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void exit(int code = 0)"},
                 {"void zoq_throw(const string& in message = \"\")", "zoq_throw"},
                 {"string get_exception_info()"},
             });
}

void add_debug_output_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void c_debug_message(const string&in message)"},
                 {"void c_debug_break()"},
                 {"void c_debug_break(const string&in message)", "zoq_c_debug_break_message"},
             });
}

void add_exception_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"int get_exception_line()"},
                 {"string get_exception_function()"},
                 {"string get_exception_file()"},
                 {"string last_exception_call_stack()", "zoq_get_last_exception_call_stack"},
                 {"string get_last_exception_call_stack()", {}, property},
                 {"void garbage_collect(bool full = true)"},
                 {"int get_garbage_collect_mode()", {}, property},
                 {"void set_garbage_collect_mode(int mode)", {}, property},
                 {"int get_garbage_collect_auto_frequency()", {}, property},
                 {"void set_garbage_collect_auto_frequency(int frequency)", {}, property},
             });
}

void add_print_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void print()", "print", variadic},
                 {"void println()", "println", variadic},
                 {"void printf(const string&in format)", "printf", variadic},
             });
}

void add_profiler_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void start_profiling()"},
                 {"void stop_profiling()"},
                 {"void reset_profiler()"},
                 {"string generate_profile(bool reset = true)"},
                 {"bool get_profiler_is_running()", "zoq_profiler_is_running", property},
                 {"string get_call_stack()", {}, property},
                 {"int get_call_stack_size()", {}, property},
             });
}

void add_assertion_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"void assert(bool expr, const string& in failtext = \"\")"},
             });
}

} // namespace ZOQ::Compiler::global_rows
