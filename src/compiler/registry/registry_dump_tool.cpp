// Prints the registry's tables as the calling thread sees them.
//   zoq_registry_dump [-n module=namespace]... <table>

#include "registry/api_access_masks.h"
#include "registry/api_member_metadata.h"
#include "registry/api_rows.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "registry/enum_directives.h"
#include "registry/module_namespaces.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <string>

using namespace ZOQ::Compiler;

namespace {

std::string parameters_text(const std::vector<ApiParameter>& parameters) {
    std::string text;
    for (const ApiParameter& p : parameters) {
        text += text.empty() ? "" : ", ";
        text += p.type + (p.name.empty() ? "" : " " + p.name) + (p.has_default ? " = " + p.default_value : "");
    }
    return text;
}

void print_function(const ApiFunction& f, const char* indent) {
    std::cout << indent << f.return_type << " " << f.name << "(" << parameters_text(f.parameters)
              << (f.variadic ? ", ..." : "") << ")" << (f.kind == ApiFunction::property_accessor ? " [accessor]" : "")
              << (f.native_name.empty() ? "" : " -> " + f.native_name) << "\n";
}

void print_functions(const std::vector<ApiFunction>& rows) {
    for (const ApiFunction& f : rows) print_function(f, "");
}

void print_object_types() {
    for (const ApiObjectType& t : *object_type_table()) {
        std::cout << t.name << " flags " << t.reference_type << t.is_interface << t.value_type << t.no_value_assign;
        for (const std::string& base : t.bases) std::cout << " : " << base;
        std::cout << "\n";
        for (const ApiField& field : t.fields) std::cout << "  field " << field.type << " " << field.name << "\n";
        for (const ApiFunction& method : t.methods) print_function(method, "  ");
    }
}

void print_members(const std::vector<ApiMemberRow>& rows) {
    for (const ApiMemberRow& row : rows) std::cout << row.type << " " << row.kind << " " << row.declaration << "\n";
}

void print_hex(std::string_view name, uint32_t mask) {
    std::printf("%.*s 0x%x\n", int(name.size()), name.data(), mask);
}

const std::map<std::string, std::function<void()>> printers = {
    {"functions", [] { print_functions(*qualified_global_function_table()); }},
    {"object-types", print_object_types},
    {"funcdefs", [] { print_functions(*api_funcdefs()); }},
    {"properties",
     [] {
         for (const ApiConstant& c : *api_global_properties())
             std::cout << c.declaration_type << " " << c.name << " -> " << c.native_name << "\n";
     }},
    {"enum-directives", [] { std::cout << emit_enum_directives(); }},
    {"usings", [] { std::cout << emit_namespace_usings(); }},
    {"signature", [] { std::cout << module_namespaces_signature() << "\n"; }},
    {"type-kinds",
     [] {
         for (const ApiTypeKindEntry& e : api_type_kinds())
             std::printf("%.*s kind %d mask 0x%x\n", int(e.name.size()), e.name.data(), e.kind,
                         unsigned(e.access_mask));
     }},
    {"access-masks",
     [] {
         for (const ApiAccessMaskEntry& e : api_access_mask_entries()) print_hex(e.name, e.mask);
     }},
    {"conversions",
     [] {
         for (const ApiConversionRow& row : api_conversion_rows())
             std::cout << row.type << " " << row.declaration << "\n";
     }},
    {"global-property-rows",
     [] {
         for (const ApiGlobalPropertyRow& row : api_global_property_rows())
             print_hex(std::string(row.namespace_name.empty() ? "" : std::string(row.namespace_name) + "::") +
                           std::string(row.text) + (row.is_accessor ? " [accessor]" : ""),
                       row.access_mask);
     }},
    {"object-members", [] { print_members(api_object_members()); }},
    {"value-members", [] { print_members(api_value_members()); }},
};

int usage() {
    std::cerr << "usage: zoq_registry_dump [-n module=namespace]... <table>\ntables:";
    for (const auto& [name, printer] : printers) std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i + 1 < argc && std::string(argv[i]) == "-n"; i += 2) {
        std::string pair = argv[i + 1];
        size_t equals = pair.find('=');
        if (equals == std::string::npos) return usage();
        compiler_options().module_namespaces[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    if (i + 1 != argc || !printers.contains(argv[i])) return usage();
    printers.at(argv[i])();
    return 0;
}
