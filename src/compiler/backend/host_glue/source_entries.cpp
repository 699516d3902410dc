#include "backend/host_glue/source_entries.h"

#include <cctype>

#include "backend/cpp_string_literal.h"
#include "backend/host_declarations.h"
#include "backend/host_glue/host_names.h"
#include "frontend/cpp_identifier.h"

namespace ZOQ::Compiler {
namespace {

struct ClassNames {
    std::string qualified_cpp; // Q
    std::string script;        // S
};

std::string joined(const IrFunction& function, std::string LoweredParameter::*field) {
    std::string text;
    for (size_t index = 0; index < function.parameters.size(); ++index)
        text += (index > 0 ? ", " : "") + function.parameters[index].*field;
    return text;
}

std::string without_space(const std::string& text) {
    std::string result;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) result += c;
    return result;
}

bool is_copy_constructor(const IrFunction& constructor, const ClassDeclaration& record, const ClassNames& names) {
    if (constructor.parameters.size() != 1) return false;
    const std::string type = without_space(constructor.parameters[0].declared_type);
    return type == "const" + names.script + "&in" || type == "const" + record.name + "&in";
}

void write_factory(const ClassDeclaration& record, const ClassNames& names, const IrFunction* constructor, bool copy,
                   int32_t& number, SourceEntries& out, GenerationContext& context) {
    std::string declaration = names.script + "@ " + record.name + "(";
    if (!constructor && copy) declaration += "const " + names.script + " &in";
    if (constructor) declaration += joined(*constructor, &LoweredParameter::declared_type);
    declaration += ")";
    const std::string arguments = constructor ? joined(*constructor, &LoweredParameter::cpp_type) : "";
    if (constructor)
        for (size_t index = 0; index < constructor->parameters.size(); ++index) {
            if (index >= constructor->model_parameters.size()) break;
            const IRTypeRef& type = constructor->model_parameters[index].type;
            if (type.is_array && type.element)
                out.constructor_arrays.emplace(host_script_type_text(*type.element) + "[]",
                                               constructor->parameters[index].cpp_type);
        }
    out.entries += std::string("        ZOQ_Scripting_Internal::") +
                   (copy ? "make_source_copy_factory" : "make_source_factory") + "<" + names.qualified_cpp +
                   (!copy && !arguments.empty() ? ", " + arguments : "") + ">(" +
                   cpp_string_literal(record.name, context) + ", " + cpp_string_literal(declaration, context) + "),\n";
    out.directives +=
        "//@zoq-source-factory " + std::to_string(number++) + " " + names.script + "\t" + declaration + "\n";
}

void write_method(const IrFunction& method, const ClassNames& names, int32_t& number, SourceEntries& out,
                  GenerationContext& context) {
    const std::string constness = method.is_const ? " const" : "";
    const std::string pointer = method.return_type + " (" + names.qualified_cpp + "::*)(" +
                                joined(method, &LoweredParameter::cpp_type) + ")" + constness;
    const std::string declaration = strip_reference_direction(method.return_type_text) + " " + method.name + "(" +
                                    joined(method, &LoweredParameter::declared_type) + ")" + constness;
    const std::string name = method.cpp_name.empty() ? to_cpp_identifier(method.name) : method.cpp_name;
    out.entries += "        ZOQ_Scripting_Internal::make_source_method<static_cast<" + pointer + ">(&" +
                   names.qualified_cpp + "::" + name + ")>(" + cpp_string_literal(method.name, context) + ", " +
                   cpp_string_literal(declaration, context) + "),\n";
    out.directives +=
        "//@zoq-source-method " + std::to_string(number++) + " " + names.script + "\t" + declaration + "\n";
}

void write_factories(const ClassDeclaration& record, const ClassNames& names, int32_t& number, SourceEntries& out,
                     GenerationContext& context) {
    bool any_constructor = false, copy_constructor = false;
    for (const ClassMember& member : record.members) {
        if (!member.method || !member.method->is_constructor) continue;
        const bool copy = is_copy_constructor(*member.method, record, names);
        write_factory(record, names, member.method, copy, number, out, context);
        any_constructor = true;
        copy_constructor = copy_constructor || copy;
    }
    if (!any_constructor || record.implicit_default_construct)
        write_factory(record, names, nullptr, false, number, out, context);
    if (!copy_constructor && record.implicit_copy_construct)
        write_factory(record, names, nullptr, true, number, out, context);
}

} // namespace

bool auto_or_optional(const IrFunction& function) {
    if (function.return_type.find("auto") != std::string::npos) return true;
    for (const LoweredParameter& parameter : function.parameters)
        if (parameter.cpp_type.find("auto") != std::string::npos ||
            parameter.declared_type.find('?') != std::string::npos)
            return true;
    return false;
}

void write_source_class(const ClassDeclaration& record, const std::string& path, int32_t& number, SourceEntries& out,
                        GenerationContext& context) {
    const ClassNames names{cpp_namespace_prefix(path) + record.cpp_name,
                           path.empty() ? record.name : path + "::" + record.name};
    if (!record.is_interface) write_factories(record, names, number, out, context); // an interface makes no object
    for (const ClassMember& member : record.members) {
        const IrFunction* method = member.method;
        if (!method || !method->has_definition || method->is_constructor || method->is_destructor ||
            auto_or_optional(*method))
            continue;
        write_method(*method, names, number, out, context);
    }
}

} // namespace ZOQ::Compiler
