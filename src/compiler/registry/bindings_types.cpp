#include "registry/bindings_types.h"

#include <algorithm>
#include <array>
#include <functional>
#include <regex>

#include "base/cpp_keywords.h"

namespace ZOQ::Compiler {

namespace {

std::string without_blanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    return text;
}

bool is_primitive(const std::string& type) {
    static const std::array<std::string_view, 14> names = {"bool",   "int8",  "uint8",  "int16",  "uint16",
                                                           "int",    "int32", "uint",   "uint32", "int64",
                                                           "uint64", "float", "double", "size_t"};
    return std::find(names.begin(), names.end(), type) != names.end();
}

// SDK types of the language core that engine rows name.
bool is_core_type(const std::string& type) {
    return type == "any" || type == "dictionary" || type == "var" || type == "ref";
}

std::string short_name(const std::string& name) {
    const size_t at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

std::string namespace_of(const std::string& name) {
    const size_t at = name.rfind("::");
    return at == std::string::npos ? std::string() : name.substr(0, at);
}

// Wraps text in the namespace of a qualified name.
std::string in_namespace(const std::string& space, const std::string& text) {
    return space.empty() ? text : "namespace " + space + " {\n" + text + "} // namespace " + space + "\n";
}

// The C++ spelling of a type without const and reference.
std::optional<std::string> spell(const std::string& type, const KnownTypes& known) {
    auto wrapped = [&](const std::string& inner, const char* wrapper) -> std::optional<std::string> {
        std::optional<std::string> spelled = spell(inner, known);
        if (!spelled) return std::nullopt;
        return std::string(wrapper) + "<" + *spelled + ">";
    };
    if (type.ends_with("@+")) return wrapped(type.substr(0, type.size() - 2), "zoq_handle");
    if (type.ends_with("@")) return wrapped(type.substr(0, type.size() - 1), "zoq_handle");
    if (type.ends_with("[]")) return wrapped(type.substr(0, type.size() - 2), "zoq_array");
    if (type.starts_with("array<") && type.ends_with(">")) return wrapped(type.substr(6, type.size() - 7), "zoq_array");
    if (type.starts_with("memory_buffer<") && type.ends_with(">"))
        return wrapped(type.substr(14, type.size() - 15), "memory_buffer");
    if (is_primitive(type) || type == "string") return type;
    if (is_core_type(type) || known.classes.contains(type) || known.enums.contains(type) ||
        known.funcdefs.contains(type))
        return "::" + type;
    return std::nullopt;
}

enum class Reference { none, in, out };

struct SplitType {
    bool is_const = false;
    Reference reference = Reference::none;
    std::string core;
};

SplitType split_type(const std::string& script_type) {
    SplitType result;
    std::string text = script_type;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.erase(0, 1);
    if (text.starts_with("const ") || text.starts_with("const\t")) {
        result.is_const = true;
        text.erase(0, 6);
    }
    text = without_blanks(text);
    for (auto [suffix, reference] : {std::pair{"&inout", Reference::out}, std::pair{"&out", Reference::out},
                                     std::pair{"&in", Reference::in}, std::pair{"&", Reference::out}})
        if (text.ends_with(suffix)) {
            text.resize(text.size() - std::string_view(suffix).size());
            result.reference = result.is_const && reference == Reference::out ? Reference::in : reference;
            break;
        }
    result.core = text;
    return result;
}

struct Parameter {
    CppParameter cpp;
    bool is_enum = false;
};

std::optional<Parameter> parameter(const std::string& script_type, const KnownTypes& known) {
    const SplitType type = split_type(script_type);
    const std::optional<std::string> spelled = spell(type.core, known);
    if (!spelled || *spelled == "void") return std::nullopt;
    const bool is_enum = known.enums.contains(type.core);
    const bool is_handle = type.core.ends_with("@") || type.core.ends_with("@+");
    Parameter result{{*spelled, Passing::value, is_handle}, is_enum};
    const bool out = type.reference == Reference::out;
    if (is_primitive(type.core) || is_enum) {
        result.cpp.passing = out ? Passing::reference : Passing::value;
        if (out) result.cpp.cpp_type += "&";
    } else if (type.core == "string" && !out) {
        result.cpp = {"const string&", Passing::text};
    } else {
        result.cpp.passing = Passing::object;
        result.cpp.cpp_type = out ? *spelled + "&" : is_handle ? *spelled : "const " + *spelled + "&";
    }
    return result;
}

bool is_simple_default(const Parameter& parameter, const std::string& text, const KnownTypes& known) {
    static const std::regex number("-?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?[fFuU]?|true|false");
    static const std::regex literal("\"[^\"\\\\]*\"");
    switch (parameter.cpp.passing) {
    case Passing::value:
        // An enumerator converts to the integer parameters that name one as their default.
        return std::regex_match(text, number) || known.enum_members.contains(text);
    case Passing::text:
        return std::regex_match(text, literal);
    case Passing::object:
        return parameter.cpp.is_handle && text == "null";
    case Passing::reference:
        return false;
    }
    return false;
}

std::string default_text(const Parameter& parameter, const std::string& text, const KnownTypes& known) {
    if (text == "null") return "nullptr";
    if (parameter.is_enum && !known.enum_members.contains(text))
        return "static_cast<" + parameter.cpp.cpp_type + ">(" + text + ")";
    return text;
}

std::optional<std::string> funcdef_text(const ApiFunction& funcdef, const KnownTypes& known);

} // namespace

KnownTypes known_types(const BindingTables& tables) {
    KnownTypes known;
    for (const ApiObjectType& type : tables.types) known.classes.insert(type.name);
    for (const ApiEnum& type : tables.enums) {
        known.enums.insert(type.name);
        for (const ApiEnumValue& value : type.values) known.enum_members.insert(value.name);
    }
    for (const ApiFunction& funcdef : tables.funcdefs) known.funcdefs.insert(funcdef.name);
    // A funcdef whose signature the bindings cannot spell is unknown, and so are those naming it.
    for (bool changed = true; changed;) {
        changed = false;
        for (const ApiFunction& funcdef : tables.funcdefs)
            if (known.funcdefs.contains(funcdef.name) && !funcdef_text(funcdef, known)) {
                known.funcdefs.erase(funcdef.name);
                changed = true;
            }
    }
    return known;
}

std::optional<CppParameter> cpp_parameter(const std::string& script_type, const KnownTypes& known) {
    std::optional<Parameter> result = parameter(script_type, known);
    if (!result) return std::nullopt;
    return result->cpp;
}

std::optional<std::string> cpp_result(const std::string& script_type, const KnownTypes& known) {
    const SplitType type = split_type(script_type);
    if (type.core == "void")
        return type.reference == Reference::none ? std::optional<std::string>("void") : std::nullopt;
    if (type.reference == Reference::out || (type.reference == Reference::in && !type.is_const)) return std::nullopt;
    return spell(type.core, known);
}

std::optional<ForwardedFunction> forward_function(const ApiFunction& row, const ApiObjectType* owner,
                                                  const KnownTypes& known, std::set<std::string>& signatures,
                                                  bool runtime_entry) {
    const std::string name = row.name == "delete" ? "delete_key" : row.name;
    if (is_cpp_keyword(name) || row.native_name.empty()) return std::nullopt;
    const bool constructor = owner && row.name == short_name(owner->name) && without_blanks(row.return_type) == "void";
    const std::optional<std::string> result =
        constructor ? std::optional<std::string>("") : cpp_result(row.return_type, known);
    if (!result) return std::nullopt;
    std::vector<Parameter> parameters;
    for (const ApiParameter& p : row.parameters) {
        std::optional<Parameter> forwarded = parameter(p.type, known);
        if (!forwarded) return std::nullopt;
        parameters.push_back(*forwarded);
    }
    std::string signature = (owner ? owner->name + "::" : std::string()) + name;
    for (const Parameter& p : parameters) signature += "," + p.cpp.cpp_type;
    if (!signatures.insert(signature).second) return std::nullopt;

    // Defaults only on the longest suffix of parameters whose defaults C++ can write as they stand.
    size_t first_default = parameters.size();
    while (first_default > 0 && row.parameters[first_default - 1].has_default &&
           is_simple_default(parameters[first_default - 1], row.parameters[first_default - 1].default_value, known))
        --first_default;

    std::string head, defaults_head, setup, arguments = owner ? "zoq_bind_self(this)" : "";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string argument = "a" + std::to_string(i);
        // A body that only raises names no parameter.
        const std::string declared =
            (i ? ", " : "") + parameters[i].cpp.cpp_type + (runtime_entry ? " " + argument : std::string());
        head += declared;
        defaults_head += declared;
        if (i >= first_default)
            defaults_head += " = " + default_text(parameters[i], row.parameters[i].default_value, known);
        if (!arguments.empty()) arguments += ", ";
        if (parameters[i].cpp.passing == Passing::text) {
            setup += "    zoq_bind_text t" + std::to_string(i) + " = zoq_bind_in(" + argument + ");\n";
            arguments += "&t" + std::to_string(i);
        } else if (parameters[i].cpp.passing == Passing::object) {
            arguments += "zoq_bind_arg(" + argument + ")";
        } else {
            arguments += "&" + argument;
        }
    }
    if (row.variadic) {
        head += std::string(parameters.empty() ? "" : ", ") + "ZoqMore&&...";
        defaults_head += std::string(parameters.empty() ? "" : ", ") + "ZoqMore&&...";
    }
    const std::string script_name = owner ? owner->name + "::" + row.name : row.name;
    const std::string count = std::to_string(parameters.size() + (owner ? 1 : 0));
    std::string body = setup + (arguments.empty() ? "    void* const* zoq_args = nullptr;\n"
                                                  : "    void* zoq_args[] = {" + arguments + "};\n");
    const std::string call = row.native_name + "(" + count + ", zoq_args, ";
    if (!runtime_entry) {
        body = "    zoq_raise(\"" + script_name + " is not available in this runtime\");\n";
    } else if (result->empty() || *result == "void") {
        body += "    zoq_bind_call(" + call + "nullptr), \"" + script_name + "\");\n";
    } else if (*result == "string") {
        body += "    zoq_bind_text_result zoq_result{};\n    zoq_bind_call(" + call + "&zoq_result), \"" + script_name +
                "\");\n    return zoq_bind_take_text(zoq_result);\n";
    } else {
        body += "    " + *result + " zoq_result = zoq_bind_result<" + *result + ">();\n    zoq_bind_call(" + call +
                "&zoq_result), \"" + script_name + "\");\n    return zoq_result;\n";
    }
    const std::string templated = row.variadic ? "template <class... ZoqMore>\n" : "";
    ForwardedFunction forwarded;
    if (!owner) {
        forwarded.declaration =
            in_namespace(namespace_of(name), templated + "inline " + *result + " " + short_name(name) + "(" +
                                                 defaults_head + ") {\n" + body + "}\n");
        return forwarded;
    }
    // Members are const: the engine object's state lives in the runtime.
    const std::string owner_short = short_name(owner->name);
    if (constructor) {
        forwarded.declaration = "    " + templated + owner_short + "(" + defaults_head + ");\n";
        forwarded.definition = templated + "inline " + owner->name + "::" + owner_short + "(" + head + ")";
    } else {
        forwarded.declaration = "    " + templated + *result + " " + name + "(" + defaults_head + ") const;\n";
        forwarded.definition =
            templated + "inline auto " + owner->name + "::" + name + "(" + head + ") const -> " + *result;
    }
    forwarded.definition += " {\n" + body + "}\n";
    return forwarded;
}

namespace {

// The C library declares the floating-point classes itself, as global enumerators.
bool is_c_library_member(const std::string& name) {
    return name == "FP_NORMAL" || name == "FP_SUBNORMAL" || name == "FP_ZERO" || name == "FP_INFINITE" ||
           name == "FP_NAN";
}

std::string enum_text(const ApiEnum& type, std::set<std::string>& members) {
    bool wide = false;
    for (const ApiEnumValue& value : type.values) wide = wide || value.value < INT32_MIN || value.value > INT32_MAX;
    std::string text = "enum " + short_name(type.name) + (wide ? " : int64 {\n" : " : int32 {\n");
    const std::string space = namespace_of(type.name);
    for (const ApiEnumValue& value : type.values)
        if (!is_c_library_member(value.name) && members.insert(space + "::" + value.name).second)
            text += "    " + value.name + " = " + std::to_string(value.value) + (value.value == INT64_MIN ? "ll" : "") +
                    ",\n";
    return in_namespace(space, text + "};\n");
}

std::optional<std::string> funcdef_text(const ApiFunction& funcdef, const KnownTypes& known) {
    const std::optional<std::string> result = cpp_result(funcdef.return_type, known);
    if (!result) return std::nullopt;
    std::string parameters;
    for (const ApiParameter& p : funcdef.parameters) {
        std::optional<CppParameter> forwarded = cpp_parameter(p.type, known);
        if (!forwarded) return std::nullopt;
        parameters += (parameters.empty() ? "" : ", ") + forwarded->cpp_type;
    }
    return in_namespace(namespace_of(funcdef.name), "using " + short_name(funcdef.name) + " = std::function<" +
                                                        *result + "(" + parameters + ")>;\n");
}

// Object types with their bases and by-value field types first.
std::vector<const ApiObjectType*> class_order(const std::vector<ApiObjectType>& types, const KnownTypes& known) {
    std::unordered_map<std::string, const ApiObjectType*> by_name;
    for (const ApiObjectType& type : types) by_name.emplace(type.name, &type);
    std::vector<const ApiObjectType*> order;
    std::unordered_map<std::string, int> state; // 1 visiting, 2 placed
    std::function<void(const ApiObjectType&)> visit = [&](const ApiObjectType& type) {
        int& mark = state[type.name];
        if (mark) return;
        mark = 1;
        auto depend = [&](const std::string& name) {
            const auto found = by_name.find(name);
            if (found != by_name.end() && state[name] != 1) visit(*found->second);
        };
        for (const std::string& base : type.bases) depend(base);
        for (const ApiField& field : type.fields) {
            const SplitType split = split_type(field.type);
            if (known.classes.contains(split.core)) depend(split.core);
        }
        state[type.name] = 2;
        order.push_back(&type);
    };
    for (const ApiObjectType& type : types) visit(type);
    return order;
}

struct ClassText {
    std::string definition, members;
};

// `defined` holds the classes written so far and those the SDK declares itself.
// The C++ operator through which generated code reaches an operator method: [] and () forward to
// opIndex and opCall, conversions to opImplConv (implicit) and opConv (explicit).
std::optional<std::string> operator_text(const ApiFunction& row, const KnownTypes& known) {
    if (row.name == "opIndex")
        return "    template <class A>\n    decltype(auto) operator[](A&& a) const { return "
               "opIndex(std::forward<A>(a)); }\n";
    if (row.name == "opCall")
        return "    template <class... A>\n    decltype(auto) operator()(A&&... a) const { return "
               "opCall(std::forward<A>(a)...); }\n";
    if ((row.name != "opImplConv" && row.name != "opConv") || !row.parameters.empty()) return std::nullopt;
    const std::optional<std::string> result = cpp_result(row.return_type, known);
    if (!result || *result == "void") return std::nullopt;
    return "    " + std::string(row.name == "opConv" ? "explicit " : "") + "operator " + *result +
           "() const { return " + row.name + "(); }\n";
}

ClassText class_text(const ApiObjectType& type, const KnownTypes& known, std::unordered_set<std::string>& defined,
                     std::set<std::string>& signatures, const std::unordered_set<std::string>& runtime_names) {
    const std::string name = short_name(type.name);
    std::vector<std::string> bases;
    for (const std::string& base : type.bases)
        if (defined.contains(base)) bases.push_back("::" + base);
    std::string head = "class " + name + " : public virtual ::zoq_managed_object, public virtual ::zoq_engine_object";
    std::string base_init;
    for (const std::string& base : bases) {
        head += ", public " + base;
        base_init += (base_init.empty() ? " : " : ", ") + base + "(::zoq_engine_tag{})";
    }
    std::string declarations, members;
    bool default_constructible = false;
    std::unordered_set<std::string> method_names;
    std::set<std::string> operators;
    for (const ApiFunction& row : type.methods) {
        std::optional<ForwardedFunction> forwarded =
            forward_function(row, &type, known, signatures, runtime_names.contains(row.native_name));
        if (!forwarded) continue;
        const bool constructor = row.name == name && without_blanks(row.return_type) == "void";
        if (constructor) {
            default_constructible =
                default_constructible || std::all_of(row.parameters.begin(), row.parameters.end(),
                                                     [](const ApiParameter& p) { return p.has_default; });
            // Bases are made by their tag constructor: their own constructors call the runtime.
            const size_t brace = forwarded->definition.find(" {\n");
            forwarded->definition.insert(brace, base_init);
        } else {
            method_names.insert(row.name == "delete" ? "delete_key" : row.name);
            if (std::optional<std::string> text = operator_text(row, known)) operators.insert(*text);
        }
        declarations += forwarded->declaration;
        members += forwarded->definition;
    }
    std::string fields;
    for (const ApiField& field : type.fields) {
        const std::optional<std::string> spelled = spell(split_type(field.type).core, known);
        if (spelled && !method_names.contains(field.name) && !is_cpp_keyword(field.name))
            fields += "    " + *spelled + " " + field.name + "{};\n";
    }
    std::string text = head + " {\npublic:\n    explicit " + name + "(::zoq_engine_tag)" + base_init + " {}\n";
    if (!default_constructible) text += "    " + name + "()" + base_init + " {}\n";
    for (const std::string& text_of_operator : operators) {
        // An implicit conversion serves for the explicit one to the same type too.
        const std::string implicit = "    " + text_of_operator.substr(13, text_of_operator.find("() const") - 11);
        const bool served = text_of_operator.starts_with("    explicit ") &&
                            std::any_of(operators.begin(), operators.end(),
                                        [&](const std::string& other) { return other.starts_with(implicit); });
        if (!served) declarations += text_of_operator;
    }
    text += declarations + fields + "};\n";
    defined.insert(type.name);
    return {in_namespace(namespace_of(type.name), text), members};
}

// Member definitions stand indented, so that the identifier sets of the SDK texts do not take
// method names for global declarations.
std::string indented(const std::string& text) {
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        result += (line.empty() ? "" : "    ") + line + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return result;
}

} // namespace

std::string bindings_types_text(const BindingTables& tables, const KnownTypes& known,
                                const std::unordered_set<std::string>& sdk_names,
                                const std::unordered_set<std::string>& runtime_names) {
    std::set<std::string> members, enums;
    std::string enum_texts;
    for (const ApiEnum& type : tables.enums)
        if (!sdk_names.contains(type.name) && enums.insert(type.name).second) enum_texts += enum_text(type, members);
    // The Windows headers define some member names as macros.
    std::string text = "// Engine enums.\n#ifdef _WIN32\n";
    for (const std::string& member : members) text += "#undef " + member.substr(member.rfind("::") + 2) + "\n";
    text += "#endif\n" + enum_texts;
    text += "\n// Engine object types.\n";
    for (const ApiObjectType& type : tables.types)
        if (!sdk_names.contains(type.name))
            text += in_namespace(namespace_of(type.name), "class " + short_name(type.name) + ";\n");
    text += "\n// Engine function types.\n";
    for (const ApiFunction& funcdef : tables.funcdefs)
        if (std::optional<std::string> alias = funcdef_text(funcdef, known)) text += *alias;
    text += "\n";
    std::unordered_set<std::string> defined;
    for (const ApiObjectType& type : tables.types)
        if (sdk_names.contains(type.name)) defined.insert(type.name);
    std::set<std::string> signatures;
    std::string definitions;
    for (const ApiObjectType* type : class_order(tables.types, known)) {
        if (sdk_names.contains(type->name)) continue;
        ClassText written = class_text(*type, known, defined, signatures, runtime_names);
        text += written.definition;
        definitions += written.members;
    }
    // With the SDK object the properties are defined there, set up before the program's globals.
    std::string defined_here, declared;
    for (const ApiConstant& property : tables.properties) {
        const SplitType type = split_type(property.declaration_type);
        const std::optional<std::string> spelled = spell(type.core, known);
        if (!spelled || type.is_const || sdk_names.contains(property.name)) continue;
        const std::string name = short_name(property.name), space = namespace_of(property.name);
        const bool scalar = is_primitive(type.core) || known.enums.contains(type.core);
        const char* attributes = scalar ? " [[gnu::used]] " : " [[gnu::used, gnu::init_priority(101)]] ";
        defined_here += in_namespace(space, "inline " + *spelled + " " + name + attributes + "{};\n");
        declared += in_namespace(space, "extern " + *spelled + " " + name + ";\n");
    }
    text += "\n// Engine global properties.\n#if !defined(ZOQ_STATIC_RUNTIME) || ZOQ_STATIC_RUNTIME != 2\n" +
            defined_here + "#else\n" + declared + "#endif\n";
    return text + "\n// Engine object members.\n" + indented(definitions);
}

} // namespace ZOQ::Compiler
