#include "registry/global_function_rows.h"

namespace ZOQ::Compiler::global_rows {

void add_timestamp_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"timestamp timestamp_from_UTC_time(int64 UTC)", "zoq_timestamp_from_utc_time"},
                 {"datetime@ parse_datetime(const string&in fmt, const string&in str, int& tzd)",
                  "zoq_parse_datetime_format"},
                 {"datetime@ parse_datetime(const string&in str, int& tzd)"},
                 {"bool datetime_is_leap_year(int year)"},
                 {"int datetime_days_of_month(int year, int month)"},
                 {"bool datetime_is_valid(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, "
                  "int millisecond = 0, int microsecond = 0)"},
                 {"bool datetime_is_valid_format_string(const string&in fmt)"},
                 {"bool datetime_is_valid_format(const string&in datetime)"},
             });
}

void add_thread_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"uint thread_current_id()"},
                 {"void thread_yield()"},
                 {"void atomic_thread_fence(memory_order order)"},
                 {"thread_pool& get_thread_pool_default()", "zoq_thread_pool_default", property},
                 {"bool thread_sleep(uint ms)"},
             });
}

void add_tick_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq,
             {
                 {"thread@ get_thread_current()", "zoq_thread_current", property},
                 {"bool get_thread_is_main()", "zoq_thread_is_main", property},
                 {"uint64 ticks(bool secure = false)"},
                 {"uint64 secure_ticks()"},
                 {"uint64 microticks(bool secure = false)"},
                 {"uint64 nanoticks()"},
                 {"void nanosleep(uint64 nanoseconds)"},
             });
}

void add_clock_rows(Rows& rows) {
    add_rows(rows, NativeForm::zoq_lower,
             {
                 {"uint64 get_SYSTEM_PERFORMANCE_COUNTER()", {}, property},
                 {"uint64 get_SYSTEM_PERFORMANCE_FREQUENCY()", {}, property},
                 {"uint64 get_TIME_SYSTEM_RUNNING_MILLISECONDS()", {}, property},
                 {"int get_TIMEZONE_BASE_OFFSET()", {}, property},
                 {"int get_TIMEZONE_DST_OFFSET()", {}, property},
                 {"int get_TIMEZONE_OFFSET()", {}, property},
                 {"string get_TIMEZONE_NAME()", {}, property},
                 {"string get_TIMEZONE_STANDARD_NAME()", {}, property},
                 {"string get_TIMEZONE_DST_NAME()", {}, property},
             });
    static constexpr TypedName date_parts[] = {
        {"int", "DATE_YEAR"},    {"int", "DATE_MONTH"},         {"int", "DATE_DAY"},
        {"int", "DATE_WEEKDAY"}, {"string", "DATE_MONTH_NAME"}, {"string", "DATE_WEEKDAY_NAME"},
        {"int", "TIME_HOUR"},    {"int", "TIME_MINUTE"},        {"int", "TIME_SECOND"},
    };
    for (TypedName part : date_parts) add_getter_row(rows, part, plain);
    for (TypedName part : date_parts) add_twin_row(rows, part);
}

void add_time_stamp_rows(Rows& rows) {
    add_bound_rows(rows, {
                             {2186, "uint64 get_TIME_STAMP()", property},
                         });
}

void add_thread_priority_rows(Rows& rows) {
    add_bound_rows(rows,
                   {
                       {2197, "bool set_linux_thread_priority(int64 thread_id, int priority)"},
                       {2198, "bool set_linux_thread_priority_and_policy(int64 thread_id, int priority, int policy)"},
                   });
}

} // namespace ZOQ::Compiler::global_rows
