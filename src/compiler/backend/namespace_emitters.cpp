#include "backend/namespace_emitters.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "backend/enum_names.h"
#include "backend/variable_emitter.h"
#include "frontend/cpp_identifier.h"
#include "registry/module_namespaces.h"

namespace ZOQ::Compiler {
namespace {

[[noreturn]] void not_built(const char* what) {
    throw std::logic_error(std::string("internal compiler error: ") + what + " is not part of this build");
}

template <typename Writer, typename... Records>
std::string write(const Writer& writer, const char* what, Records&... records) {
    if (!writer) not_built(what);
    return writer(records...);
}

std::string opening(const ProgramDeclaration& space) { return "namespace " + namespace_cpp_name(space) + " {\n"; }

bool is_funcdef(const TypeDeclaration* type) { return type && type->kind == type_funcdef; }

struct FuncdefAlias {
    TypeDeclaration* type = nullptr;
    std::vector<const ProgramDeclaration*> spaces; // enclosing namespaces, outermost first
    std::string qualified;                         // "::" and the C++ path of the alias
};

// The funcdefs written at namespace level: the tree's own and those of its classes.
void collect_funcdef_aliases(const Declarations& list, std::vector<const ProgramDeclaration*>& spaces,
                             std::vector<FuncdefAlias>& out) {
    const auto add = [&](TypeDeclaration* type) {
        std::string qualified;
        for (const ProgramDeclaration* space : spaces) qualified += "::" + namespace_cpp_name(*space);
        out.push_back({type, spaces, qualified + "::" + type_cpp_name(*type)});
    };
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_type && is_funcdef(declaration.type_declaration))
            add(declaration.type_declaration);
        if (declaration.kind == declaration_class)
            for (const ClassMember& member : declaration.class_declaration->members)
                if (is_funcdef(member.type_declaration)) add(member.type_declaration);
        if (declaration.kind != declaration_namespace) continue;
        spaces.push_back(&declaration);
        collect_funcdef_aliases(declaration.children, spaces, out);
        spaces.pop_back();
    }
}

bool is_name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The C++ type text names the alias as a whole name ("::n::C" does not name "::C").
bool names_alias(const std::string& text, const std::string& qualified) {
    for (size_t at = text.find(qualified); at != std::string::npos; at = text.find(qualified, at + 1)) {
        const size_t end = at + qualified.size();
        const bool starts = at == 0 || !is_name_character(text[at - 1]);
        if (starts && (end == text.size() || !(is_name_character(text[end]) || text[end] == ':'))) return true;
    }
    return false;
}

bool alias_uses(const TypeDeclaration& type, const std::string& qualified) {
    return names_alias(type.type_text, qualified) ||
           std::any_of(type.parameter_types.begin(), type.parameter_types.end(),
                       [&](const std::string& text) { return names_alias(text, qualified); });
}

// A top-level namespace's type is named at the global scope too (its using line), unless the global
// scope or another top-level namespace declares a type of its name.
bool names_type_once(const Declarations& top_level, const std::string& name) {
    const auto named = [&](const ProgramDeclaration& declaration) {
        return (declaration.kind == declaration_type && declaration.type_declaration->name == name) ||
               (declaration.kind == declaration_class && declaration.class_declaration->name == name);
    };
    size_t count = 0;
    for (const ProgramDeclaration& declaration : top_level) {
        count += named(declaration);
        if (declaration.kind == declaration_namespace)
            count += std::count_if(declaration.children.begin(), declaration.children.end(), named);
    }
    return count <= 1;
}

} // namespace

std::string namespace_cpp_name(const ProgramDeclaration& space) {
    return mangle_namespace(to_cpp_identifier(space.name));
}

std::string DeclarationEmitters::type_declaration(TypeDeclaration& type) {
    return write(writers_.type, "type declaration emission", type, context_);
}

std::string DeclarationEmitters::script_class(ClassDeclaration& record) {
    return write(writers_.script_class, "class emission", record, context_);
}

std::string DeclarationEmitters::class_definition(ClassDeclaration& record) {
    return written_.classes.contains(&record) ? std::string() : script_class(record);
}

std::string DeclarationEmitters::function_declaration(IrFunction& function) {
    return write(writers_.definition, "function emission", function, context_);
}

std::string DeclarationEmitters::forward_declaration(IrFunction& function, bool default_arguments) {
    return default_arguments ? write(writers_.forward_declaration, "function emission", function, context_)
                             : write(writers_.prototype, "function emission", function, context_);
}

std::string DeclarationEmitters::class_construction(ClassDeclaration& record) {
    return write(writers_.construction, "class emission", record, context_);
}

std::string DeclarationEmitters::class_method_definitions(ClassDeclaration& record) {
    return write(writers_.methods, "class emission", record, context_);
}

std::string DeclarationEmitters::method_definition(IrFunction& method, ClassDeclaration& record) {
    return write(writers_.method, "class emission", method, record, context_);
}

std::string DeclarationEmitters::class_definitions(ClassDeclaration& record) {
    std::string text = class_construction(record);
    for (ClassMember& member : record.members)
        if (member.method) text += method_definition(*member.method, record) + "\n";
    return text;
}

std::string DeclarationEmitters::global_definition(IrStatement& variable) {
    return write(writers_.global, "global variable emission", variable, context_);
}

std::string DeclarationEmitters::global_definitions(const ProgramDeclaration& variables) {
    std::string text;
    for (size_t index = 0; index < variables.variables.size(); ++index) {
        IrStatement& variable = *variables.variables[index];
        if (index > 0) text += "\n";
        if (!written_.globals.contains(&variable) && !variable.provided_by_library) text += global_definition(variable);
    }
    return text;
}

std::string global_declarations(const ProgramDeclaration& variables) {
    std::string text;
    for (size_t index = 0; index < variables.variables.size(); ++index)
        text += (index > 0 ? "\n" : "") + emit_global_declaration(*variables.variables[index]);
    return text;
}

void DeclarationEmitters::class_forward_declarations(std::string& out, const Declarations& list,
                                                     const std::string& path) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_namespace) {
            const std::string name = namespace_cpp_name(declaration);
            class_forward_declarations(out, declaration.children, path.empty() ? name : path + "::" + name);
        }
        if (declaration.kind != declaration_class) continue;
        const ClassDeclaration& record = *declaration.class_declaration;
        const std::string qualified = path.empty() ? record.cpp_name : path + "::" + record.cpp_name;
        if (!path.empty()) out += "namespace " + path + " { ";
        out += (record.is_struct ? "struct " : "class ") + record.cpp_name + ";";
        if (!path.empty()) out += " }";
        out += "\ntemplate <> struct zoq_script_class_storage<::" + qualified + "> : std::true_type {};\n";
        out += "template <> struct zoq_class_name<::" + qualified + "> { static constexpr const char* value = \"" +
               record.name + "\"; };\n";
    }
}

std::string namespace_using_line(const ProgramDeclaration& space, const TypeDeclaration& type) {
    const std::string name = to_cpp_identifier(type.name);
    return "using " + name + " = " + namespace_cpp_name(space) + "::" + name + ";\n";
}

void DeclarationEmitters::namespace_type_declarations(std::string& out, const ProgramDeclaration& space,
                                                      const std::string& path, const Declarations* top_level) {
    out += opening(space);
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_type && !is_funcdef(child.type_declaration))
            out += type_declaration(*child.type_declaration) + "\n";
        if (child.kind == declaration_namespace)
            namespace_type_declarations(out, child, path + "::" + child.name, nullptr);
    }
    out += "}\n";
    if (!top_level) return;
    // The using lines name the namespace as its blocks are opened, so a
    // renamed namespace still resolves; a type with a C++ name of its own is
    // named only by it.
    for (const ProgramDeclaration& child : space.children)
        if (child.kind == declaration_type && !is_funcdef(child.type_declaration) &&
            child.type_declaration->cpp_name.empty() && names_type_once(*top_level, child.type_declaration->name))
            out += namespace_using_line(space, *child.type_declaration);
}

void DeclarationEmitters::funcdef_declarations(std::string& out, const Declarations& list) {
    std::vector<FuncdefAlias> aliases;
    std::vector<const ProgramDeclaration*> spaces;
    collect_funcdef_aliases(list, spaces, aliases);
    enum class State { pending, writing, written };
    std::vector<State> states(aliases.size(), State::pending);
    const auto write_alias = [&](const auto& self, size_t index) -> void {
        if (states[index] != State::pending) return;
        states[index] = State::writing;
        const FuncdefAlias& alias = aliases[index];
        for (size_t used = 0; used < aliases.size(); ++used)
            if (used != index && alias_uses(*alias.type, aliases[used].qualified)) self(self, used);
        for (const ProgramDeclaration* space : alias.spaces) out += opening(*space);
        out += type_declaration(*alias.type) + "\n";
        for (size_t i = 0; i < alias.spaces.size(); ++i) out += "}\n";
        if (alias.spaces.size() == 1 && alias.type->cpp_name.empty() && names_type_once(list, alias.type->name))
            out += namespace_using_line(*alias.spaces[0], *alias.type);
        states[index] = State::written;
    };
    for (size_t index = 0; index < aliases.size(); ++index) write_alias(write_alias, index);
}

void DeclarationEmitters::namespace_enum_names(std::string& out, const Declarations& list, const std::string& prefix) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_type) emit_enum_names(out, *declaration.type_declaration, prefix, context_);
        if (declaration.kind == declaration_class)
            for (const ClassMember& member : declaration.class_declaration->members)
                if (member.type_declaration) emit_enum_names(out, *member.type_declaration, prefix, context_);
        if (declaration.kind == declaration_namespace)
            namespace_enum_names(out, declaration.children, prefix + namespace_cpp_name(declaration) + "::");
    }
}

void DeclarationEmitters::namespace_global_declarations(std::string& out, const Declarations& list) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_variables) out += global_declarations(declaration) + "\n";
        if (declaration.kind != declaration_namespace) continue;
        out += opening(declaration);
        namespace_global_declarations(out, declaration.children);
        out += "}\n";
    }
}

void DeclarationEmitters::namespace_prototypes(std::string& out, const Declarations& list) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_function && !declaration.function->extra_flag)
            out += forward_declaration(*declaration.function, false) + "\n";
        if (declaration.kind != declaration_namespace) continue;
        out += opening(declaration);
        namespace_prototypes(out, declaration.children);
        out += "}\n";
    }
}

void DeclarationEmitters::namespace_classes(std::string& out, const Declarations& list) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_class) {
            out += class_definition(*declaration.class_declaration) + "\n";
            written_.classes.insert(declaration.class_declaration);
        }
        if (declaration.kind != declaration_namespace) continue;
        out += opening(declaration);
        for (const ProgramDeclaration& child : declaration.children)
            if (child.kind == declaration_function) out += forward_declaration(*child.function, true) + "\n";
        namespace_classes(out, declaration.children);
        out += "}\n";
    }
}

std::string DeclarationEmitters::namespace_globals_and_classes(const ProgramDeclaration& space) {
    std::string text = opening(space);
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_namespace) text += namespace_globals_and_classes(child) + "\n";
        if (child.kind == declaration_variables) text += global_declarations(child) + "\n";
    }
    for (const ProgramDeclaration& child : space.children)
        if (child.kind == declaration_class) text += class_definition(*child.class_declaration) + "\n";
    return text + "}\n";
}

std::string DeclarationEmitters::namespace_definitions(const ProgramDeclaration& space) {
    std::string text = opening(space);
    for (const ProgramDeclaration& child : space.children) {
        switch (child.kind) {
        case declaration_function:
            if (child.function->has_definition) text += function_declaration(*child.function) + "\n";
            break;
        case declaration_variables:
            text += global_definitions(child) + "\n";
            break;
        case declaration_class:
            text += class_method_definitions(*child.class_declaration) + "\n";
            break;
        case declaration_namespace:
            text += namespace_definitions(child) + "\n";
            break;
        default:
            break;
        }
    }
    return text + "}\n";
}

// The first run of the block forms: extern globals and class names.
void DeclarationEmitters::block_declarations(std::string& out, const Declarations& list) {
    for (const ProgramDeclaration& child : list) {
        if (child.kind == declaration_variables) out += global_declarations(child) + "\n";
        if (child.kind == declaration_class) out += "class " + child.class_declaration->cpp_name + ";\n";
    }
}

std::string DeclarationEmitters::namespace_block(const ProgramDeclaration& space) {
    std::string text = opening(space);
    block_declarations(text, space.children);
    for (const ProgramDeclaration& child : space.children) {
        switch (child.kind) {
        case declaration_function:
            text += function_declaration(*child.function) + "\n";
            break;
        case declaration_variables:
            text += global_definitions(child) + "\n";
            break;
        case declaration_class:
            text += class_definition(*child.class_declaration) + "\n";
            break;
        case declaration_namespace:
            text += namespace_block(child) + "\n";
            break;
        case declaration_empty:
            text += ";\n\n";
            break;
        default:
            break;
        }
    }
    for (const ProgramDeclaration& child : space.children)
        if (child.kind == declaration_class) text += class_definitions(*child.class_declaration);
    return text + "}";
}

std::string DeclarationEmitters::namespace_header_block(const ProgramDeclaration& space) {
    std::string text = opening(space);
    block_declarations(text, space.children);
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_class) text += class_definition(*child.class_declaration) + "\n";
        if (child.kind == declaration_empty) text += ";\n\n";
        if (child.kind == declaration_namespace) text += namespace_header_block(child) + "\n";
    }
    return text + "}";
}

std::string DeclarationEmitters::namespace_global_definitions(const ProgramDeclaration& space) {
    std::string text = opening(space);
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_namespace) text += namespace_global_definitions(child) + "\n";
        if (child.kind == declaration_variables) text += global_definitions(child) + "\n";
    }
    return text + "}";
}

std::string DeclarationEmitters::namespace_file_definitions(const ProgramDeclaration& space, const std::string& file) {
    std::string gathered;
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_namespace) {
            const std::string text = namespace_file_definitions(child, file);
            if (!text.empty()) gathered += text + "\n";
        }
        if (child.kind == declaration_function && child.function->has_definition && child.function->file == file)
            gathered += function_declaration(*child.function) + "\n";
        if (child.kind == declaration_class && child.class_declaration->file == file)
            gathered += class_definitions(*child.class_declaration);
    }
    return gathered.empty() ? gathered : opening(space) + gathered + "}";
}

void collect_unit_files(const ProgramDeclaration& space, std::vector<std::string>& files) {
    const auto add = [&](const std::string& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    };
    for (const ProgramDeclaration& child : space.children) {
        if (child.kind == declaration_class) add(child.class_declaration->file);
        if (child.kind == declaration_function && child.function->has_definition) add(child.function->file);
        if (child.kind == declaration_namespace) collect_unit_files(child, files);
    }
}

bool has_native_cpp_body(const Declarations& list) {
    for (const ProgramDeclaration& declaration : list) {
        if (declaration.kind == declaration_function && declaration.function->native_body) return true;
        if (declaration.kind == declaration_class)
            for (const ClassMember& member : declaration.class_declaration->members)
                if (member.method && member.method->native_body) return true;
        if (declaration.kind == declaration_namespace && has_native_cpp_body(declaration.children)) return true;
    }
    return false;
}

} // namespace ZOQ::Compiler
