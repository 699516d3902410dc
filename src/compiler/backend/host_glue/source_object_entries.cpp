// What run-time modules see of the program's own classes: converters that
// list their fields, builders of new handles, and dictionary values.
#include "backend/cpp_string_literal.h"
#include "backend/host_glue/host_module.h"
#include "backend/host_glue/host_names.h"
#include "frontend/cpp_identifier.h"

#include <unordered_set>

namespace ZOQ::Compiler {
namespace {

std::string cpp_type(const PathRecord<ClassDeclaration>& entry) {
    return cpp_namespace_prefix(entry.path) + entry.record->cpp_name;
}

std::string script_name(const PathRecord<ClassDeclaration>& entry) {
    return entry.path.empty() ? entry.record->name : entry.path + "::" + entry.record->name;
}

template <typename Visit>
void for_each_field(const ClassDeclaration& record, Visit visit) {
    for (const ClassMember& member : record.members)
        for (const IrStatement* field : member.fields) visit(*field);
}

const std::unordered_set<std::string>& value_type_names() {
    static const std::unordered_set<std::string> names{"bool",   "int8",  "int16",  "int",   "int32",
                                                       "int64",  "uint8", "uint16", "uint",  "uint32",
                                                       "uint64", "float", "double", "string"};
    return names;
}

void array_entries(std::string& text, const std::string& type, const std::string& script, GenerationContext& context) {
    text += "        ZOQ_Scripting_Internal::source_array_dictionary_value<zoq_array<" + type + ">>(" +
            cpp_string_literal(script + "[]", context) + "),\n";
    text += "        ZOQ_Scripting_Internal::source_array_dictionary_value<zoq_array<zoq_array<" + type + ">>>(" +
            cpp_string_literal(script + "[][]", context) + "),\n";
}

} // namespace

// One converter per class and qualifier over that class alone, so that the
// text, and the names of the converter's functions, grow with the class count.
std::string source_object_converters(const std::vector<PathRecord<ClassDeclaration>>& classes,
                                     GenerationContext& context) {
    std::string text;
    for (const PathRecord<ClassDeclaration>& entry : classes) {
        const std::string type = cpp_type(entry);
        std::string fields;
        for_each_field(*entry.record, [&](const IrStatement& field) {
            fields += std::string(fields.empty() ? "" : ", ") + "ZOQ_Scripting_Internal::source_field<" + type + ", &" +
                      type + "::" + to_cpp_identifier(field.text) + ">(" + cpp_string_literal(field.text, context) +
                      ", " + cpp_string_literal(field.declared_type_text, context) + ")";
        });
        for (const char* qualifier : {"", "const "})
            text += std::string("        ZOQ_Scripting_Internal::source_object_converter<") + qualifier + type + ">(" +
                    cpp_string_literal(script_name(entry), context) + ", " +
                    (entry.record->is_shared ? "true" : "false") + ", {" + fields + "}),\n";
    }
    return text;
}

std::string handle_builders(const std::vector<PathRecord<ClassDeclaration>>& shared_classes,
                            GenerationContext& context) {
    std::string text;
    for (const PathRecord<ClassDeclaration>& entry : shared_classes) {
        const std::string type = cpp_type(entry);
        const std::string handle = "zoq_handle<" + type + ">";
        std::string assignments;
        for_each_field(*entry.record, [&](const IrStatement& field) {
            std::string field_type = field.declared_type_text;
            while (!field_type.empty() && field_type.back() == ' ') field_type.pop_back();
            field_type.erase(0, std::min(field_type.find_first_not_of(' '), field_type.size()));
            if (value_type_names().contains(field_type))
                assignments += "                if (name == " + cpp_string_literal(field.text, context) +
                               ") ZOQ_Scripting_Internal::host_assign(::zoq_field_value((*object)->" +
                               to_cpp_identifier(field.text) + "), fields[index].value);\n";
        });
        text += "        {&typeid(" + handle +
                "), [](const ZOQ_Scripting_Internal::host_field* fields, unsigned int count, bool null_handle) -> "
                "void* {\n" +
                "            if (null_handle) return new " + handle + "();\n" +
                "            if constexpr (!std::is_default_constructible_v<" + type + ">) {\n" +
                "                (void)fields; (void)count;\n                return nullptr;\n            } else {\n" +
                "                auto* object = new " + handle + "(zoq_make_handle<" + type + ">());\n" +
                "                for (unsigned int index = 0; index < count; ++index) {\n" +
                "                    const std::string_view name = fields[index].name ? fields[index].name : \"\";\n" +
                assignments + "                }\n                return object;\n            }\n" +
                "        }, [](void* object) { delete static_cast<" + handle + "*>(object); }},\n";
    }
    return text;
}

DictionaryEntries program_dictionary_entries(const std::vector<PathRecord<ClassDeclaration>>& classes,
                                             const std::set<std::pair<std::string, std::string>>& constructor_arrays,
                                             GenerationContext& context) {
    DictionaryEntries entries;
    for (const auto& [script, type] : constructor_arrays)
        entries.arrays += "        ZOQ_Scripting_Internal::source_constructor_array_dictionary_value<" + type + ">(" +
                          cpp_string_literal(script, context) + "),\n";
    for (const char* primitive :
         {"bool", "int8", "uint8", "int16", "uint16", "int", "uint", "int64", "uint64", "float", "double", "string"})
        array_entries(entries.arrays, primitive, primitive, context);
    array_entries(entries.arrays, "zoq_handle<::dictionary>", "dictionary@", context);
    array_entries(entries.arrays, "zoq_handle<::any>", "any@", context);
    for (const PathRecord<ClassDeclaration>& entry : classes) {
        if (!entry.record->is_shared) continue;
        array_entries(entries.arrays, "zoq_handle<" + cpp_type(entry) + ">", script_name(entry) + "@", context);
        // An interface has no values to keep in an array.
        if (!entry.record->is_interface) array_entries(entries.arrays, cpp_type(entry), script_name(entry), context);
    }
    for (const PathRecord<ClassDeclaration>& entry : classes)
        for (const char* qualifier : {"", "const "})
            entries.objects += std::string("        ZOQ_Scripting_Internal::source_object_dictionary_value<") +
                               qualifier + cpp_type(entry) + ">(" +
                               cpp_string_literal(qualifier + script_name(entry), context) + "),\n";
    return entries;
}

} // namespace ZOQ::Compiler
