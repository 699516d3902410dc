// The measured stack records checked and written as the C++ constant tables
// that a generated program's frames read (namespace ZOQ_NativeExecution of
// the SDK). The back end takes a declaration's table by its name
// (stack_profile_name of the record that find_measured_function gives), an
// anonymous function's from the measurement's anonymous table, and appends
// its tables to the main unit.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend/generation_context.h"
#include "backend/stack_profiles.h"
#include "base/diagnostic.h"
#include "frontend/ast.h"
#include "stack/stack_measurement.h"

namespace ZOQ::Compiler {

// What a build's measurement hands to the C++ generation; empty tables when
// measurement is off.
struct StackMeasurement {
    std::string tables;
    DeclarationStackProfiles profiles;
    LambdaStackProfiles anonymous; // section + "\n" + row + ":" + column -> {table name, declaration}
};

// Ties every function declaration with a body to its single measured record;
// false, with every declaration without one reported, when any has none.
bool map_measured_functions(const StatementList& program, std::vector<MeasuredFunction>& functions,
                            DeclarationStackProfiles& profiles, std::vector<Diagnostic>& diagnostics);

std::string stack_profile_name(uint32_t id);
std::string declared_function_name(const std::string& declaration);

// The single record of that file, line, owner and kinds naming the function;
// null when none or several match.
MeasuredFunction* find_measured_function(std::vector<MeasuredFunction>& functions, const std::string& file,
                                         int32_t line, const std::string& name, const std::string& owner,
                                         const std::set<std::string>& kinds);

// Fills the anonymous table and checks that every call position and
// conditional statement has one stack depth; false at the first that has not.
bool check_stack_profiles(std::vector<MeasuredFunction>& functions, LambdaStackProfiles& anonymous,
                          std::vector<Diagnostic>& diagnostics);

std::string write_stack_profile_tables(const std::vector<MeasuredFunction>& functions);

} // namespace ZOQ::Compiler
