#include "registry/global_function_table.h"

#include "registry/global_function_declaration.h"
#include "registry/global_function_dump.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace ZOQ::Compiler;

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool is_binding(const std::string& native) {
    return native.starts_with("zoq_bind_") && native.size() > 9 &&
           native.find_first_not_of("0123456789", 9) == std::string::npos;
}

// The form of a row's native name, checked from the most specific form on.
std::string native_form(const ApiFunction& row) {
    size_t scope = row.name.rfind("::");
    std::string name = scope == std::string::npos ? row.name : row.name.substr(scope + 2);
    const std::string& native = row.native_name;
    if (native == row.name) return "script name";
    if (native.starts_with("llvm.") && native.ends_with(".f64")) return "llvm";
    if (is_binding(native)) return "binding";
    if (native == "zoq_bind_sdk_" + name) return "sdk";
    if (native == "zoq_vusk_" + name) return "vusk";
    if (native == "zoq_" + name) return "zoq";
    if (native == "zoq_" + lower(name)) return "zoq lower";
    if (native == "zoq_get_" + lower(name)) return "zoq_get lower";
    return "other";
}

} // namespace

TEST(GlobalFunctionTable, HoldsTheRowsOfEveryFamily) {
    const std::vector<ApiFunction>& table = global_function_table();
    ASSERT_EQ(table.size(), 736u);

    int accessors = 0, getters = 0, setters = 0, parameters = 0, defaults = 0, without_parameters = 0;
    size_t most_parameters = 0;
    std::set<std::string> natives, return_types, parameter_types, scoped, variadic;
    std::map<std::string, int> forms;
    for (const ApiFunction& row : table) {
        if (row.kind == 1) {
            ++accessors;
            getters += row.name.starts_with("get_") && row.parameters.empty() && row.return_type != "void";
            setters += row.name.starts_with("set_") && row.parameters.size() == 1 && row.return_type == "void";
        }
        EXPECT_LE(row.kind, 1) << row.name;
        EXPECT_EQ(row.return_type_code, 0) << row.name;
        natives.insert(row.native_name);
        return_types.insert(row.return_type);
        if (row.name.find("::") != std::string::npos) scoped.insert(row.name);
        if (row.variadic) variadic.insert(row.name);
        ++forms[native_form(row)];
        without_parameters += row.parameters.empty();
        most_parameters = std::max(most_parameters, row.parameters.size());
        for (const ApiParameter& parameter : row.parameters) {
            ++parameters;
            defaults += parameter.has_default;
            EXPECT_EQ(parameter.has_default, !parameter.default_value.empty()) << row.name;
            EXPECT_FALSE(parameter.name.empty()) << row.name;
            EXPECT_EQ(parameter.type_code, 0) << row.name;
            parameter_types.insert(parameter.type);
        }
    }
    EXPECT_EQ(accessors, 131);
    EXPECT_EQ(getters, 120);
    EXPECT_EQ(setters, 11);
    EXPECT_EQ(natives.size(), 628u);
    EXPECT_EQ(parameters, 831);
    EXPECT_EQ(defaults, 127);
    EXPECT_EQ(without_parameters, 255);
    EXPECT_EQ(most_parameters, 10u);
    EXPECT_EQ(return_types.size(), 54u);
    EXPECT_EQ(parameter_types.size(), 83u);
    EXPECT_EQ(scoped, (std::set<std::string>{"spec::wildcard_ip_address", "spec::broadcast_ip_address",
                                             "spec::parse_ip_address"}));
    EXPECT_EQ(variadic, (std::set<std::string>{"print", "println", "printf"}));
    EXPECT_EQ(forms, (std::map<std::string, int>{{"zoq", 148},
                                                 {"zoq lower", 42},
                                                 {"zoq_get lower", 34},
                                                 {"script name", 92},
                                                 {"llvm", 13},
                                                 {"binding", 248},
                                                 {"sdk", 27},
                                                 {"vusk", 97},
                                                 {"other", 35}}));
}

TEST(GlobalFunctionTable, SpotRows) {
    struct Case {
        size_t row;
        const char* declaration;
        const char* native;
        int kind;
    };
    const Case cases[] = {
        {0, "datastream@ get_cin()", "zoq_get_cin", 1},
        {63, "double scalbn(double x, int exp)", "scalbn", 0},
        {95, "double scalbn(double x, int64 exp)", "scalbn", 0},
        {120, "int bit_width(const uint8 x)", "bit_width", 0},
        {208, "double abs(double value)", "llvm.fabs.f64", 0},
        {229, "void printf(const string&in format)", "printf", 0},
        {253, "bool set_sound_global_hrtf(bool enabled)", "zoq_set_sound_global_hrtf", 0},
        {254, "bool get_sound_global_hrtf()", "zoq_get_sound_global_hrtf", 1},
        {272, "int get_DATE_YEAR()", "zoq_get_date_year", 0},
        {289, "int TIME_SECOND()", "zoq_get_time_second", 0},
        {295, "string get_PLATFORM()", "zoq_get_platform", 1},
        {296, "string PLATFORM()", "zoq_get_platform", 0},
        {366, "graphic@ load_bmp(const string&in file)", "zoq_bind_2114", 0},
        {477, "int get_NATIVE_UI_EVENT_CHARACTER()", "zoq_bind_2236", 1},
        {595,
         "string input_box(const string& in title, const string& in caption, const string& in default_value = '', "
         "uint64 flags = 0)",
         "zoq_bind_2361", 0},
        {609, "game_window@+ get_window()", "zoq_bind_2375", 1},
        {693, "bool is_finite(double x)", "zoq_vusk_is_finite", 0},
        {721,
         "string string_recode(const string&in text, const string&in in_encoding, const string&in out_encoding, "
         "int&out error_count = void)",
         "zoq_vusk_string_recode", 0},
        {735, "uint64 parseUInt(const string&in a0, uint base = 10, uint&out byteCount = 0)", "zoq_vusk_parseUInt", 0},
    };
    const std::vector<ApiFunction>& table = global_function_table();
    for (const Case& c : cases) {
        const ApiFunction& row = table.at(c.row);
        EXPECT_EQ(format_function_declaration(row), c.declaration) << c.row;
        EXPECT_EQ(row.native_name, c.native) << c.row;
        EXPECT_EQ(row.kind, c.kind) << c.row;
    }
    EXPECT_EQ(table[721].parameters[3].default_value, "void");
    EXPECT_TRUE(table[721].parameters[3].has_default);
    EXPECT_TRUE(table[227].variadic);
    EXPECT_TRUE(table[227].parameters.empty());
}

TEST(GlobalFunctionTable, DumpMatchesTheListing) {
    std::ifstream file(ZOQ_SOURCE_DIR "/tests/registry/global_functions.golden", std::ios::binary);
    ASSERT_TRUE(file) << "missing golden listing";
    std::stringstream golden;
    golden << file.rdbuf();
    std::string dump = dump_global_functions(global_function_table());
    std::istringstream expected(golden.str()), actual(dump);
    std::string want, got;
    for (int line = 0; std::getline(expected, want); ++line) {
        ASSERT_TRUE(std::getline(actual, got)) << "dump ends before line " << line;
        ASSERT_EQ(got, want);
    }
    EXPECT_FALSE(std::getline(actual, got)) << "dump has extra lines: " << got;
}

TEST(GlobalFunctionTable, FirstCallsFromTwoThreadsShareOneTable) {
    const std::vector<ApiFunction>* seen[2] = {};
    std::thread first([&] { seen[0] = &global_function_table(); });
    std::thread second([&] { seen[1] = &global_function_table(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], &global_function_table());
}

TEST(GlobalFunctionDeclaration, RoundTripsEveryRow) {
    for (const ApiFunction& row : global_function_table()) {
        std::string text = format_function_declaration(row);
        std::optional<ApiFunction> parsed = parse_function_declaration(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->name, row.name);
        EXPECT_EQ(parsed->return_type, row.return_type);
        ASSERT_EQ(parsed->parameters.size(), row.parameters.size()) << text;
        for (size_t i = 0; i < row.parameters.size(); ++i) {
            EXPECT_EQ(parsed->parameters[i].type, row.parameters[i].type) << text;
            EXPECT_EQ(parsed->parameters[i].name, row.parameters[i].name) << text;
            EXPECT_EQ(parsed->parameters[i].has_default, row.parameters[i].has_default) << text;
            EXPECT_EQ(parsed->parameters[i].default_value, row.parameters[i].default_value) << text;
        }
    }
}

TEST(GlobalFunctionDeclaration, SplitsTypesNamesAndDefaults) {
    std::optional<ApiFunction> row = parse_function_declaration(
        "sound@ sound_play(const vector& in position = vector(1, 2, 3), const string &in sep = \",\", "
        "uint& out count, string key = ')')");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->return_type, "sound@");
    EXPECT_EQ(row->name, "sound_play");
    ASSERT_EQ(row->parameters.size(), 4u);
    EXPECT_EQ(row->parameters[0].type, "const vector& in");
    EXPECT_EQ(row->parameters[0].default_value, "vector(1, 2, 3)");
    EXPECT_EQ(row->parameters[1].type, "const string &in");
    EXPECT_EQ(row->parameters[1].default_value, "\",\"");
    EXPECT_EQ(row->parameters[2].type, "uint& out");
    EXPECT_EQ(row->parameters[2].name, "count");
    EXPECT_FALSE(row->parameters[2].has_default);
    EXPECT_EQ(row->parameters[3].default_value, "')'");
}

TEST(GlobalFunctionDeclaration, ReadsDestructorsAndSingleParameters) {
    std::optional<ApiFunction> destructor = parse_function_declaration("void ~any()");
    ASSERT_TRUE(destructor);
    EXPECT_EQ(destructor->name, "~any");
    EXPECT_FALSE(parse_function_declaration("void ~()"));
    EXPECT_FALSE(parse_function_declaration("void ~~any()"));

    std::optional<ApiParameter> parameter = parse_parameter_declaration("const string& in key = \"\"");
    ASSERT_TRUE(parameter);
    EXPECT_EQ(parameter->type, "const string& in");
    EXPECT_EQ(parameter->name, "key");
    EXPECT_TRUE(parameter->has_default);
    EXPECT_EQ(parameter->default_value, "\"\"");
    EXPECT_FALSE(parse_parameter_declaration("int"));
}

TEST(GlobalFunctionDeclaration, RejectsMalformedText) {
    for (const char* text : {
             "",
             "void",
             "void f",
             "f()",
             "void f(",
             "void f(int)",
             "void f(int x,)",
             "void f(int x = )",
             "void f(int x = g(1)",
             "void f(string s = \"a)",
             "void 1f()",
             "void f(int& )",
         })
        EXPECT_FALSE(parse_function_declaration(text)) << text;
}
