// The measured stack records checked and written as the C++ constant tables
// that a generated program's frames read (namespace ZOQ_NativeExecution of
// the SDK). The back end takes a declaration's table by its name
// (stack_profile_name of the record that find_measured_function gives), an
// anonymous function's from anonymous_stack_profiles, and appends
// stack_profile_text() to the main unit.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/stack_profiles.h"
#include "base/diagnostic.h"
#include "frontend/ast.h"
#include "native/stack/stack_measurement.h"

namespace ZOQ::Compiler {

struct StackMeasurement {
    std::string tables;
    DeclarationStackProfiles profiles;
};

// Ties every function declaration with a body to its single measured record;
// false, with every declaration without one reported, when any has none.
bool map_measured_functions(const StatementList& program, std::vector<MeasuredFunction>& functions,
                            DeclarationStackProfiles& profiles, std::vector<Diagnostic>& diagnostics);

// The tables of the last successful measurement; empty when measurement is off.
std::string& stack_profile_text();

// section + "\n" + row + ":" + column -> {table name, declaration}
std::map<std::string, std::pair<std::string, std::string>>& anonymous_stack_profiles();

std::string stack_profile_name(uint32_t id);
std::string declared_function_name(const std::string& declaration);

// The single record of that file, line, owner and kinds naming the function;
// null when none or several match.
MeasuredFunction* find_measured_function(std::vector<MeasuredFunction>& functions, const std::string& file,
                                         int32_t line, const std::string& name, const std::string& owner,
                                         const std::set<std::string>& kinds);

// Fills anonymous_stack_profiles and checks that every call position and
// conditional statement has one stack depth; false at the first that has not.
bool check_stack_profiles(std::vector<MeasuredFunction>& functions, std::vector<Diagnostic>& diagnostics);

std::string write_stack_profile_tables(const std::vector<MeasuredFunction>& functions);

} // namespace ZOQ::Compiler
