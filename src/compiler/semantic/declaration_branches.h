#pragma once

// The branches of the declaration pass, one per kind of statement.

#include <string>

namespace ZOQ::Compiler {

class ClassDeclStmt;
class EnumDeclStmt;
class FuncDeclStmt;
class FuncdefDeclStmt;
class TypedefDeclStmt;
class VarDeclGroupStmt;
class VarDeclStmt;
class Stmt;
struct AnalysisContext;
struct ClassInfo;
struct CompilationModel;
struct FunctionInfo;
struct SemanticType;
struct SourcePosition;

void declare_class(AnalysisContext& context, ClassDeclStmt& node, const std::string& scope, CompilationModel& model);
void declare_class_members(AnalysisContext& context, ClassDeclStmt& node, const std::string& class_name,
                           const std::string& scope, CompilationModel& model);
// A type whose script name C++ gives another meaning takes a C++ name of its own: the declaration's
// `cpp_name` in its namespace, the record's C++ path.
void name_type_apart(std::string& cpp_name, ClassInfo& record, const std::string& scope, const std::string& name,
                     const CompilationModel& model);
void declare_enum(AnalysisContext& context, EnumDeclStmt& node, const std::string& scope, CompilationModel& model);
void declare_typedef(AnalysisContext& context, TypedefDeclStmt& node, const std::string& scope,
                     CompilationModel& model);
void declare_funcdef(AnalysisContext& context, FuncdefDeclStmt& node, const std::string& scope,
                     CompilationModel& model);
void declare_free_function(AnalysisContext& context, const FuncDeclStmt& node, const std::string& scope,
                           CompilationModel& model);
// A script method named as a script function of the namespace its class's name makes
// ("shape::name"), declared before or after it, is a name conflict at the method.
void check_method_named_as_function(AnalysisContext& context, const FunctionInfo& declared, CompilationModel& model);
void declare_global(AnalysisContext& context, const VarDeclStmt& node, const std::string& scope,
                    CompilationModel& model);
void declare_global_group(AnalysisContext& context, const VarDeclGroupStmt& node, const std::string& scope,
                          CompilationModel& model);

// The record of a declared function or method: return type (checked),
// flags and parameters (checked); name, owner and access are the caller's.
FunctionInfo function_record(AnalysisContext& context, const FuncDeclStmt& node, const SemanticType& return_type,
                             CompilationModel& model);

// The script text of a written type when the parser kept it, else the C++ text.
const std::string& written_type(const std::string& cpp_text, const std::string& script_text);
// "auto" is a type only where an initialiser gives it: not for fields, parameters or return types.
void check_auto_not_allowed(const SemanticType& type, const std::string& file, const Stmt& node,
                            CompilationModel& model);
// A function declared "property" is a get_ accessor returning a value with at most one (index)
// parameter or a set_ accessor returning void with one or two.
void check_property_signature(const AnalysisContext& context, const FuncDeclStmt& node, const FunctionInfo& record,
                              CompilationModel& model);
// A destructor takes no parameters; after a parameter with a default value every one has one.
void check_parameter_list(const AnalysisContext& context, const FuncDeclStmt& node, const FunctionInfo& record,
                          CompilationModel& model);
// Variables and fields hold no void.
void check_not_void(const SemanticType& type, const std::string& file, const Stmt& node, SourcePosition at,
                    CompilationModel& model);
// Variables and fields hold a funcdef only as a handle; `scope` is where the type is named.
void check_not_funcdef_value(const SemanticType& type, const std::string& scope, const std::string& file,
                             const Stmt& node, SourcePosition at, CompilationModel& model);

// A return type is no reference to void; reported at the "&" of the type written at `at`.
void check_not_void_reference(const std::string& written, const std::string& file, const Stmt& node, SourcePosition at,
                              CompilationModel& model);

// The file of a node's diagnostics: its own, else the context's.
const std::string& node_file(const AnalysisContext& context, const Stmt& node);

} // namespace ZOQ::Compiler
