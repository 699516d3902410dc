#include "bridge/bridge_generation.h"

#include "bridge/bridge_names.h"
#include "bridge/operator_expression.h"
#include "bridge/wrapper_arguments.h"
#include "registry/api_declaration.h"
#include "registry/api_member_metadata.h"
#include "registry/api_type_kinds.h"
#include "registry/compiler_options.h"
#include "registry/module_namespaces.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace ZOQ::Compiler {

namespace {

// The state of one pooled type's pass.
struct ObjectPass {
    BridgeGeneration& g;
    const ApiObjectType& type;
    std::string c, m, receiver;
    std::vector<const ApiObjectType*> ancestry; // the type, then its bases breadth first
    std::unordered_set<std::string> accessor_names{}, declaration_keys{}, emitted_methods{};
    std::unordered_set<std::string> method_names{}, plain_getters{};

    std::string descriptor(const std::string& declaration) const { return m + " " + type.name + "\t" + declaration; }
    bool in_ancestry(const std::string& name) const {
        return std::any_of(ancestry.begin(), ancestry.end(),
                           [&](const ApiObjectType* row) { return row->name == name; });
    }
    // Emits unless a wrapper of the same declaration was emitted for the type.
    bool emit_once(const std::string& w, const std::string& rt, const std::string& parameters, const std::string& body,
                   const std::string& kind, const std::string& declaration, bool factory) {
        if (!declaration_keys.insert(canonical_api_declaration(declaration, factory)).second) return false;
        g.emit(w, rt + " " + w + "(" + parameters + ") { " + body + " }", kind, descriptor(declaration));
        return true;
    }
};

bool property_mode() { return compiler_options().property_accessor_mode > 0; }

std::vector<const ApiObjectType*> ancestry_of(const ApiObjectType& type,
                                              const std::map<std::string, const ApiObjectType*>& by_name) {
    std::vector<const ApiObjectType*> list = {&type};
    for (size_t at = 0; at < list.size(); ++at)
        for (const std::string& base : list[at]->bases) {
            auto row = by_name.find(base);
            if (row != by_name.end() && std::find(list.begin(), list.end(), row->second) == list.end())
                list.push_back(row->second);
        }
    return list;
}

std::string factory_body(const ObjectPass& pass, const WrapperArguments& a) {
    return a.before_call + pass.type.name + "@ created = " + pass.type.name + "(" + a.call_arguments + "); " +
           a.after_call + "return __zoq_api_put_" + pass.c + "(created);";
}

bool wrappable_method_name(const std::string& name) {
    if (name.empty()) return false;
    if (name.size() == 1) return true;
    return !name.starts_with("op") && !name.starts_with("__") && !(name.size() >= 4 && name.starts_with("zoq_"));
}

void wrap_method(ObjectPass& pass, const ApiObjectType& owner, const ApiFunction& method, const std::string& w) {
    if (pass.g.is_excluded(w) || !wrappable_method_name(method.name)) return;
    bool constructor = method.name == last_name_component(owner.name);
    if (constructor && &owner != &pass.type) return;
    if (!constructor && method.kind == ApiFunction::plain && method.parameters.empty() &&
        pass.accessor_names.count("get_" + method.name))
        return;
    WrapperArguments a = decode_wrapper_arguments(method.parameters, pass.g.context, constructor ? "" : "uint64 self");
    if (!a.ok) return;
    std::string rt, body, declaration;
    if (constructor) {
        rt = "uint64";
        body = factory_body(pass, a);
        declaration = pass.type.name + "@ f(" + a.declared_parameters + ")";
    } else {
        bool accessor = method.kind == ApiFunction::property_accessor && property_mode() && method.name.size() >= 4;
        std::string property = method.name.size() >= 4 ? method.name.substr(4) : "";
        std::string call = pass.receiver + "." + method.name + "(" + a.call_arguments + ")";
        if (accessor && method.parameters.empty() && method.name.starts_with("get_"))
            call = pass.receiver + "." + property;
        if (accessor && method.parameters.size() == 1 && method.name.starts_with("set_")) {
            rt = "void";
            body = pass.receiver + "." + property + " = " + a.call_arguments + ";";
        } else if (!encode_wrapper_result(method.return_type, pass.g.context, rt, body, call, &a)) {
            return;
        }
        declaration = bridge_value_spelling(method.return_type, pass.g.context) + " " + method.name + "(" +
                      a.declared_parameters + ")" + (method.kind == ApiFunction::property_accessor ? " property" : "");
    }
    if (pass.emit_once(w, rt, a.parameters, body, constructor ? "factory" : "method", declaration, constructor))
        pass.emitted_methods.insert(method.name + "/" + std::to_string(method.parameters.size()));
}

// Fields of primitive, string and enum types become property accessors.
void wrap_fields(ObjectPass& pass, const ApiObjectType& owner, size_t& k) {
    for (const ApiField& field : owner.fields) {
        if (pass.accessor_names.count("get_" + field.name) || pass.accessor_names.count("set_" + field.name)) continue;
        BridgeTypeClass type = classify_bridge_type(field.type, pass.g.context, true);
        bool is_enum = type.kind == BridgeTypeKind::enum_value;
        if (type.kind != BridgeTypeKind::plain && !is_enum) continue;
        std::string v = is_enum ? "int" : type.text, read = pass.receiver + "." + field.name;
        std::string wg = "__zoq_api_c" + pass.c + "m" + std::to_string(k);
        std::string ws = "__zoq_api_c" + pass.c + "m" + std::to_string(k + 1);
        if (!pass.g.is_excluded(wg))
            pass.emit_once(wg, v, "uint64 self", "return " + (is_enum ? "int(" + read + ")" : read) + ";", "method",
                           type.text + " get_" + field.name + "() property", false);
        std::string trimmed(trim_blanks(field.type));
        bool read_only = trimmed.size() > 5 && trimmed.starts_with("const ");
        std::string value =
            is_enum && pass.g.context.registry_enum_types.count(type.text) ? type.text + "(value)" : "value";
        if (!read_only && !pass.g.is_excluded(ws))
            pass.emit_once(ws, "void", "uint64 self, " + v + " value", read + " = " + value + ";", "method",
                           "void set_" + field.name + "(" + type.text + " value) property", false);
        k += 2;
    }
}

void wrap_conversion(ObjectPass& pass, const ApiDeclaration& parsed, const std::string& w) {
    std::string x(trim_blanks(parsed.return_type));
    if (!strip_suffix(x, "@")) return;
    auto target = pass.g.context.pooled_types.find(x);
    if (target == pass.g.context.pooled_types.end() || pass.in_ancestry(x)) return;
    std::string value = parsed.name == "opCast" ? "cast<" + x + ">(" + pass.receiver + ")" : pass.receiver;
    pass.emit_once(w, "uint64", "uint64 self",
                   x + "@ converted = " + value + "; return __zoq_api_put_" + std::to_string(target->second) +
                       "(converted);",
                   "method", x + "@ " + parsed.name + "()" + (parsed.is_const ? " const" : ""), false);
}

// The call of a member-table row; empty when the row has none.
std::string member_call(const ObjectPass& pass, const ApiDeclaration& parsed, const WrapperArguments& a, bool& setter) {
    const std::string& name = parsed.name;
    size_t count = parsed.parameters.size();
    std::string method_call = pass.receiver + "." + name + "(" + a.call_arguments + ")";
    if (is_operator_name(name)) {
        if (count > 1) return "";
        std::string e = name == "opCmp"
                            ? ""
                            : operator_expression(name, pass.receiver, a.call_arguments,
                                                  bridge_value_spelling(parsed.return_type, pass.g.context));
        if (e.empty() && pass.method_names.count(name)) e = method_call;
        return e;
    }
    bool properties = parsed.is_property && compiler_options().property_accessor_mode >= 1;
    std::string x = name.size() >= 4 ? name.substr(4) : "";
    if (properties && count == 0 && name.starts_with("get_"))
        return pass.receiver + "." + x + (pass.plain_getters.count(x) ? "()" : "");
    if (properties && count == 1 && name.starts_with("set_")) {
        setter = true;
        return pass.plain_getters.count(x) ? "" : pass.receiver + "." + x + " = " + a.call_arguments;
    }
    return method_call;
}

void wrap_member_row(ObjectPass& pass, const ApiMemberRow& row, const std::string& w) {
    if (pass.g.is_excluded(w)) return;
    std::string d0 = qualify_identifiers(row.declaration);
    if (row.kind == "list_factory") {
        pass.g.emit(w, "void " + w + "() {}", "list_factory", pass.descriptor(d0));
        return;
    }
    if (row.kind == "property" || d0.find("?&") != std::string::npos || d0.find("...") != std::string::npos) return;
    ApiDeclaration parsed;
    parse_api_declaration(parsed, d0);
    if (!parsed.valid) return;
    const std::string& name = parsed.name;
    if (row.kind == "method" && !is_operator_name(name) &&
        pass.emitted_methods.count(name + "/" + std::to_string(parsed.parameters.size())))
        return;
    if ((name == "opImplCast" || name == "opCast") && parsed.parameters.empty())
        return wrap_conversion(pass, parsed, w);
    if (name == "opImplCast" || name == "opCast" || name == "opCall" || name == "opIndex" ||
        name.starts_with("opFor") || name.starts_with("__"))
        return;
    bool factory = row.kind == "factory";
    WrapperArguments a = decode_wrapper_arguments(parsed.parameters, pass.g.context, factory ? "" : "uint64 self");
    if (!a.ok) return;
    if (factory) {
        pass.emit_once(w, "uint64", a.parameters, factory_body(pass, a), "factory",
                       pass.type.name + "@ f(" + a.declared_parameters + ")", true);
        return;
    }
    bool setter = false;
    std::string e = member_call(pass, parsed, a, setter);
    if (e.empty()) return;
    std::string z(trim_blanks(parsed.return_type));
    bool reference = strip_suffix(z, "&");
    std::string rt, body;
    if (reference && pass.in_ancestry(z)) {
        rt = "uint64";
        body = e + "; return self;";
    } else if (!encode_wrapper_result(bridge_value_spelling(parsed.return_type, pass.g.context), pass.g.context, rt,
                                      body, e, &a)) {
        return;
    }
    size_t open = d0.find('(');
    std::string head_type, head_name;
    split_parameter(std::string_view(d0).substr(0, open), head_type, head_name);
    std::string result_type =
        reference ? std::string(trim_blanks(parsed.return_type)) : bridge_value_spelling(head_type, pass.g.context);
    pass.emit_once(w, rt, a.parameters, body, "method",
                   result_type + " " + head_name + (open == std::string::npos ? "" : d0.substr(open)), false);
}

void wrap_upcasts(ObjectPass& pass) {
    for (size_t i = 1; i < pass.ancestry.size(); ++i) {
        const std::string& base = pass.ancestry[i]->name;
        auto code = pass.g.context.pooled_types.find(base);
        if (code == pass.g.context.pooled_types.end()) continue;
        std::string cb = std::to_string(code->second), w = "__zoq_api_c" + pass.c + "cast" + cb;
        if (pass.g.is_excluded(w)) continue;
        pass.g.emit(w, "uint64 " + w + "(uint64 self) { return __zoq_api_put_" + cb + "(" + pass.receiver + "); }",
                    "method", pass.descriptor(base + "@ opImplCast()"));
    }
}

void run_pass(ObjectPass& pass) {
    for (const ApiObjectType* row : pass.ancestry)
        for (const ApiFunction& method : row->methods)
            if (method.kind == ApiFunction::property_accessor) pass.accessor_names.insert(method.name);
    size_t k = 0;
    for (const ApiObjectType* row : pass.ancestry) {
        for (const ApiFunction& method : row->methods)
            wrap_method(pass, *row, method, "__zoq_api_c" + pass.c + "m" + std::to_string(k++));
        wrap_fields(pass, *row, k);
    }
    for (const ApiObjectType* row : pass.ancestry)
        for (const ApiFunction& method : row->methods) {
            pass.method_names.insert(method.name);
            if (method.kind == ApiFunction::plain && method.parameters.empty()) pass.plain_getters.insert(method.name);
        }
    std::string own = unqualify_api_name(pass.type.name);
    size_t n = 0;
    for (const ApiMemberRow& row : api_object_members())
        if (row.type == own) wrap_member_row(pass, row, "__zoq_api_c" + pass.c + "n" + std::to_string(n++));
    wrap_upcasts(pass);
}

} // namespace

void emit_object_member_wrappers(BridgeGeneration& g) {
    std::map<std::string, const ApiObjectType*> by_name;
    for (const ApiObjectType& row : *g.object_types) by_name.emplace(row.name, &row);
    for (size_t p = 0; p < g.pooled_type_list.size(); ++p) {
        const ApiObjectType* type = g.pooled_type_list[p];
        if (!type) continue;
        const ApiTypeKindEntry* entry = find_api_type_kind(unqualify_api_name(type->name));
        if (!entry) throw std::out_of_range("unordered_map::at");
        std::string c = std::to_string(p + 1);
        ObjectPass pass{g,
                        *type,
                        c,
                        std::to_string(static_cast<uint32_t>(entry->access_mask)),
                        "__zoq_api_get_" + c + "(self)",
                        ancestry_of(*type, by_name)};
        run_pass(pass);
    }
}

} // namespace ZOQ::Compiler
