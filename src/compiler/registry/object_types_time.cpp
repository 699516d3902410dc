#include "registry/object_type_data.h"
#include "registry/object_type_families.h"
#include "registry/object_type_table.h"

namespace ZOQ::Compiler {
namespace {

constexpr const char* timespan_parts[] = {
    "days",          "hours",        "total_hours",        "minutes",      "total_minutes", "seconds",
    "total_seconds", "milliseconds", "total_milliseconds", "microseconds", "useconds",      "total_microseconds",
};

constexpr const char* date_time_field_names[] = {
    "year", "yearday", "month", "weekday", "day", "hour", "hour12", "minute", "second", "millisecond", "microsecond",
};
constexpr const char* date_time_add_units[] = {"days", "hours", "minutes", "seconds", "months", "years"};
constexpr const char* date_time_diff_units[] = {"days", "hours", "minutes", "seconds", "months"};

std::vector<ApiParameter> date_fields() {
    std::vector<ApiParameter> fields;
    for (const char* text : {"int year", "int month", "int day", "int hour = 0", "int minute = 0", "int second = 0",
                             "int millisecond = 0", "int microsecond = 0"})
        fields.push_back(make_parameter(text));
    return fields;
}

ApiObjectType date_type(const std::string& name, const std::vector<ApiParameter>& fields,
                        std::span<const MethodText> own) {
    ApiObjectType type;
    type.name = name;
    type.methods = date_time_methods(name, fields);
    append_methods(type.methods, own);
    type.reference_type = true;
    return type;
}

} // namespace

std::vector<ApiFunction> date_time_methods(const std::string& t, const std::vector<ApiParameter>& fields) {
    const std::string z = "zoq_" + t;
    auto with_fields = [&](std::string declaration, std::string native) {
        ApiFunction method = make_method(declaration, native);
        method.parameters = fields;
        return method;
    };
    std::vector<ApiFunction> methods{
        make_method("void " + t + "()", z + "_construct"),
        make_method("void " + t + "(double julian_day)", z + "_construct_julian"),
        with_fields("void " + t + "()", z + "_construct_fields"),
        make_method(t + "& opAssign(const " + t + "&in other)", z + "_assign"),
        make_method(t + "& opAssign(const timestamp&in value)", z + "_assign_timestamp"),
        make_method(t + "& opAssign(double julian_day)", z + "_assign_julian"),
        with_fields(t + "& set()", z + "_set"),
        make_method("int week(int first_day_of_week = 1)", z + "_week"),
        make_method("double get_julian_day()", z + "_julian_day", method_accessor),
        make_method("timestamp get_timestamp()", z + "_timestamp", method_accessor),
        make_method("int64 get_UTC_time()", z + "_utc_time", method_accessor),
        make_method("bool get_AM()", z + "_am", method_accessor),
        make_method("bool get_PM()", z + "_pm", method_accessor),
        make_method("bool opEquals(const " + t + "&in other)", z + "_equals"),
        make_method("int opCmp(const " + t + "&in other)", z + "_compare"),
        make_method(t + "@ opAdd(const timespan&in span)", z + "_add"),
        make_method(t + "@ opSub(const timespan&in span)", z + "_sub"),
        make_method("timespan opSub(const " + t + "&in other)", z + "_difference"),
        make_method(t + "& opAddAssign(const timespan&in span)", z + "_add_assign"),
        make_method(t + "& opSubAssign(const timespan&in span)", z + "_sub_assign"),
        make_method("void reset()", z + "_reset"),
        make_method("string get_month_name()", z + "_month_name", method_accessor),
        make_method("string get_weekday_name()", z + "_weekday_name", method_accessor),
        make_method("bool get_valid()", z + "_valid", method_accessor),
        make_method("bool get_leap_year()", z + "_leap_year"),
    };
    for (std::string f : date_time_field_names)
        methods.push_back(make_method("int get_" + f + "()", z + "_get_" + f, method_accessor));
    for (std::string u : date_time_add_units)
        methods.push_back(make_method("bool add_" + u + "(int32 amount)", z + "_add_" + u));
    for (std::string u : date_time_diff_units)
        methods.push_back(make_method("int64 diff_" + u + "(" + t + "@ other)", z + "_diff_" + u));
    methods.push_back(make_method("double diff_years(" + t + "@ other)", z + "_diff_years"));
    return methods;
}

void append_time_types(std::vector<ApiObjectType>& table) {
    table.push_back(make_object_type(timestamp_type));
    std::vector<ApiFunction> parts;
    for (std::string x : timespan_parts)
        parts.push_back(make_method("int get_" + x + "()", "zoq_timespan_get_" + x, method_accessor));
    table.push_back(make_object_type(timespan_type, std::move(parts)));
    const std::vector<ApiParameter> fields = date_fields();
    table.push_back(date_type("datetime", fields, datetime_own_rows));
    table.push_back(date_type("calendar", fields, calendar_own_rows));
    table.push_back(make_object_type(timer_queue_type));
}

} // namespace ZOQ::Compiler
