#pragma once

#include <string>

namespace ZOQ::Compiler {

class ClassDeclStmt;
struct ClassInfo;
struct CompilationModel;

// The script base class of a class: its first base that is neither an
// engine type nor an interface, or null.
const ClassInfo* find_script_base_class(const CompilationModel& model, const ClassInfo& record,
                                        const std::string& scope);

// The class of a field named `name` that `record` inherits while it or a class between declares a
// method of that name, which hides the field from C++; null when none does.
const ClassInfo* field_hidden_by_method(const CompilationModel& model, const ClassInfo& record,
                                        const std::string& name);

// The base-class texts of a class declaration for the back end: its script
// base's C++ name, the base methods it declares again, its bases' C++ names and which of them are
// virtual.
void prepare_class_bases(ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                         const CompilationModel& model);

// An interface that a class reaches through two of its bases (directly or further down) becomes a
// virtual C++ base of every class and interface below that class, so that the class holds it once.
void mark_interfaces_met_twice(CompilationModel& model);

// Bases that name no class, a final script base class, and final methods of the base chain that the
// class declares again.
void check_final_inheritance(const ClassDeclStmt& declaration, const ClassInfo& record, const std::string& scope,
                             const std::string& file, CompilationModel& model);

} // namespace ZOQ::Compiler
