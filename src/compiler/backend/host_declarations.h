#pragma once

#include <string>
#include <vector>

#include "backend/program_declarations.h"

namespace ZOQ::Compiler {

// A declaration with the script path of its namespace ("A::B", empty at top level).
template <typename Record>
struct PathRecord {
    Record* record = nullptr;
    std::string path;
};

struct DeclarationText {
    std::string path;
    std::string name;
    std::string text;
};

// What run-time script modules may reach of a program.
struct HostDeclarationLists {
    std::vector<PathRecord<IrFunction>> imported_functions;
    std::vector<PathRecord<IrFunction>> defined_functions;
    std::vector<PathRecord<ClassDeclaration>> classes;
    std::vector<PathRecord<ClassDeclaration>> shared_classes;
    std::vector<DeclarationText> shared_declarations; // shared classes and enums, enums with known values
    std::vector<DeclarationText> funcdefs;
};

// Appends the declarations of `nodes` and their namespaces to the lists.
void emit_enum_declarations(HostDeclarationLists& lists, const std::vector<ProgramDeclaration>& nodes,
                            const std::string& path);

// A type in script syntax: "C@[]", "const C@", a leading "::" removed.
std::string host_script_type_text(const IRTypeRef& type);

} // namespace ZOQ::Compiler
