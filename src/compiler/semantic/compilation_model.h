#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/diagnostic.h"
#include "semantic/expr_result.h"
#include "semantic/model_index.h"
#include "semantic/ordered_map.h"
#include "semantic/semantic_type.h"

namespace ZOQ::Compiler {

class ASTNode;
class Expr;
class FuncDeclStmt;
class VarDeclStmt;

struct FieldInfo {
    std::string name;
    std::string qualified_name; // owner, "::", name
    SemanticType type;
    bool has_initializer = false; // initialiser expression or constructor arguments
    std::string access;           // label in force, "public" when none
};

struct EnumValueInfo {
    std::string name;
    std::string qualified_name; // the enum's namespace and the value name
    int64_t value = 0;
    SemanticType type; // the enum itself
};

struct ParameterInfo {
    std::string name;
    SemanticType type;
    bool has_default = false;
    std::string default_text; // script text of the default, or the engine row's text
    int32_t type_code = 0;    // PrimitiveTypeCode
    std::string default_cpp_text;
    std::string default_script_text; // as default_text, string defaults in double quotes
};

// One class, interface, mixin, struct, enum, typedef or funcdef, of the script,
// the engine API or a plugin.
struct ClassInfo {
    std::string name;            // qualified
    bool is_class = false;       // neither struct nor interface
    bool interface_kind = false; // the declaration's struct-or-interface flag
    bool is_interface = false;
    bool is_mixin = false;
    bool is_shared = false;
    bool implicit_handle = false;
    bool is_enum = false;
    bool is_typedef = false;
    bool is_funcdef = false;
    bool is_api = false; // engine API or plugin type
    bool is_final = false;
    bool is_abstract = false;
    std::string plugin_name;
    std::vector<std::string> bases;
    std::vector<std::string> virtual_bases; // interfaces among the bases that a derived class meets twice
    bool is_reference_type = false;         // engine row's reference_type
    bool is_value_object = false;           // engine row flag: held by value without handle
    bool is_value_type = false;
    bool no_value_assignment = false;
    std::vector<FieldInfo> fields;
    std::vector<EnumValueInfo> enum_values;
    std::string return_type_text;          // funcdef, as written
    std::vector<ParameterInfo> parameters; // funcdef
    std::string typedef_type_text;         // typedef: the type it names, as written
    std::string source_type_name;          // global class that shadows a moved engine type
    std::string cpp_name;                  // empty: derived from name
};

// One function, method, constructor, destructor, accessor or implicit member.
struct FunctionInfo {
    std::string name; // qualified; methods: owner, "::", method name
    SemanticType return_type;
    std::vector<ParameterInfo> parameters;
    bool has_body = false; // a body, or an import declaration
    bool is_const = false;
    bool is_virtual = false;
    bool is_abstract = false;
    bool is_constructor = false;
    bool is_destructor = false;
    bool is_property_accessor = false;
    bool is_override = false;
    bool is_final = false;
    bool from_plugin = false; // declared by a merged plugin interface
    bool is_api = false;      // engine or plugin function
    std::string native_name;
    std::string cpp_name;
    std::string owner; // qualified class name of a method
    std::string plugin_name;
    int32_t return_type_code = 0; // PrimitiveTypeCode
    bool variadic = false;
    std::string access;
    const FuncDeclStmt* declaration_node = nullptr;
};

// One global variable or engine global property.
struct GlobalInfo {
    std::string name; // qualified
    SemanticType type;
    bool has_initializer = false;
    bool is_api = false; // engine property or plugin global
    const VarDeclStmt* declaration_node = nullptr;
};

struct AmbiguityReport {
    std::string file;
    int32_t line = 0;
    int32_t column = 0;
    std::string context;
};

struct SourceLineColumn {
    int32_t line = 0;
    int32_t column = 0;
};

// The result of analysing one program. The records refer to syntax nodes by
// identity; the nodes outlive the model.
struct CompilationModel {
    std::vector<ClassInfo> classes;
    std::vector<FunctionInfo> functions;
    std::vector<GlobalInfo> globals;
    std::unordered_set<std::string> namespace_names;
    std::unordered_set<std::string> type_names;                       // built-in names and every registered type
    std::unordered_map<std::string, const char*> declared_type_names; // with the kind word of the first one
    std::unordered_set<std::string> namespaced_type_names; // unqualified names of types declared in namespaces
    std::unordered_set<std::string> declared_names;
    OrderedMap<const Expr*, ExprResult> expression_results; // of each expression's last compilation
    std::unordered_map<const ASTNode*, std::vector<Diagnostic>> default_argument_diagnostics;
    std::unordered_map<const ASTNode*, std::vector<std::pair<const ASTNode*, Diagnostic>>>
        nested_default_argument_notes;
    const ASTNode* current_default_argument = nullptr;
    // Engine row defaults compiled from their script text, by type and text (the C++
    // text, and whether the text names an enum value), and the parsed declarations
    // their expressions live in.
    std::unordered_map<std::string, std::optional<std::pair<std::string, bool>>> engine_default_texts;
    std::vector<std::shared_ptr<ASTNode>> engine_default_nodes;
    bool has_main = false;
    std::vector<Diagnostic> diagnostics;
    std::unordered_map<const Expr*, AmbiguityReport> ambiguity_reports;
    std::unordered_map<const Expr*, SourceLineColumn> conditional_positions;
    // C++ function name -> the script name that holds it; keeps two script
    // names from sharing one C++ name.
    std::unordered_map<std::string, std::string> cpp_function_names;
    mutable ModelIndex index; // of classes, functions and globals; see model_index.h
};

// True when the model's diagnostics hold an error.
bool has_errors(const CompilationModel& model);

// A class that the script declares: neither an engine or plugin type, nor a struct or interface.
bool is_script_class(const ClassInfo* record);

} // namespace ZOQ::Compiler
