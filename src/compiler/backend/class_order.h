#pragma once

// The order of the program's top-level classes (each after the classes it
// needs complete: its bases and the classes it holds by value) and their
// serialization registrations.

#include <string>
#include <unordered_set>
#include <vector>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

// The script name of the class of `classes` that the C++ type text names by
// value, or empty: handles, arrays and other templates name none.
std::string class_dependency_name(const std::unordered_set<std::string>& names,
                                  const std::vector<ClassDeclaration*>& classes, const std::string& type);

// Every class once, in list order where no dependency says otherwise; a
// cycle is broken at the class with the fewest unmet dependencies.
std::vector<ClassDeclaration*> order_classes(const std::vector<ClassDeclaration*>& classes);

// The classes of `ordered`, in its order, that need a class of a namespace
// complete (`namespaced` holds their C++ paths without the leading "::"),
// directly or through another class of the result.
std::vector<ClassDeclaration*> classes_after_namespaces(const std::vector<ClassDeclaration*>& ordered,
                                                        const std::unordered_set<std::string>& namespaced);

// One registration line per class, then an empty line.
std::string emit_class_registrations(const std::vector<ClassDeclaration*>& classes);

} // namespace ZOQ::Compiler
