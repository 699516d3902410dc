#pragma once

// The host glue at the end of a main unit: what run-time script modules reach
// of the program (user form) or of the engine API (scripting-API form).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/host_declarations.h"

namespace ZOQ::Compiler {

struct GenerationContext;

// The glue text, wrapped in "#ifdef ZOQ_DYNAMIC_SCRIPTING".
std::string generate_host_module(const std::vector<ProgramDeclaration>& declarations, bool scripting_api,
                                 GenerationContext& context);

// The same glue in three stretches; `tables` holds the scripting-API form's
// function tables (empty in the user form), which may move to other units.
struct HostModuleText {
    std::string before_tables, tables, after_tables;
};
HostModuleText generate_host_module_text(const std::vector<ProgramDeclaration>& declarations, bool scripting_api,
                                         GenerationContext& context);

// The function tables as definitions for other units (each in its own
// "#ifdef ZOQ_DYNAMIC_SCRIPTING" block), and their declarations.
struct SplitHostTables {
    std::string declarations;
    std::vector<std::string> definitions;
};
SplitHostTables split_host_function_tables(const std::string& tables);

// The C++ expression of a std::string with the text's bytes; a stretch
// between the bytes 0x01 and 0x02 is a C++ expression spliced in.
std::string script_text_expression(const std::string& text, GenerationContext& context);

// The entry lines as static functions of at most 64 push_back calls each,
// named prefix + the next counter value; the names are appended in order.
std::string emit_host_function_tables(uint64_t& counter, const std::string& entries, const std::string& prefix,
                                      std::vector<std::string>& names);

// Of each engine API bridge function the glue writes: its C++ call name, C++
// return type and first parameter's C++ type.
struct ApiFunctionTexts {
    std::string call_name;
    std::string return_type;
    std::string first_parameter;
};
using ApiFunctionMap = std::map<std::string, ApiFunctionTexts>; // by script name, bytewise

// The host value converters of the bridge's value pairs ("get_"/"put_",
// "dec_"/"enc_", "hvalue_"/"hval_") and array types ("vsize_").
std::string api_converter_entries(const ApiFunctionMap& functions);

// The typeid-keyed dictionary values of the same bridge functions.
std::string api_dictionary_entries(const ApiFunctionMap& functions, GenerationContext& context);

// Two converters per class (plain and const), listing its fields.
std::string source_object_converters(const std::vector<PathRecord<ClassDeclaration>>& classes,
                                     GenerationContext& context);

// One builder of a new handle per shared class, its value fields set by name.
std::string handle_builders(const std::vector<PathRecord<ClassDeclaration>>& shared_classes,
                            GenerationContext& context);

struct DictionaryEntries {
    std::string arrays;
    std::string objects;
};

// The array and object dictionary values of a user program.
DictionaryEntries program_dictionary_entries(const std::vector<PathRecord<ClassDeclaration>>& classes,
                                             const std::set<std::pair<std::string, std::string>>& constructor_arrays,
                                             GenerationContext& context);

// "//@zoq-option NAME value" per engine property of the thread's options.
std::string host_option_lines();

// The declaration and import sections of the host declaration script.
std::string host_declaration_sections(const HostDeclarationLists& lists, bool scripting_api);

} // namespace ZOQ::Compiler
