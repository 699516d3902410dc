// The host value converters and dictionary values that the scripting-API
// library writes of the bridge generator's paired functions.
#include "backend/cpp_string_literal.h"
#include "backend/host_glue/host_module.h"
#include "registry/bridge_tables.h"

namespace ZOQ::Compiler {
namespace {

const std::string prefix = "__zoq_api_";
const std::string value_type = "ZOQ_Scripting_Internal::script_value";
// This text closes one bracket more than it opens: the last one closes the constructor call that
// the caller leaves open, as in new T(first(number)). A signed script value is cast to uint64 on
// the way.
const std::string number_argument = "(value.kind == ZOQ_Scripting_Internal::value_uint64 ? value.unsigned_value : "
                                    "static_cast<uint64>(value.signed_value)));";
// Like number_argument, this closes one bracket of the caller's. Null data becomes an empty
// string.
const std::string text_argument = "(::string(value.data ? value.data : \"\", value.data ? value.size : 0)));";

// The call name of `name`; "" when the map lacks it.
std::string call_of(const ApiFunctionMap& functions, const std::string& name) {
    const auto found = functions.find(name);
    return found == functions.end() ? "" : found->second.call_name;
}

// The bridge function's return type names the C++ type of the entry. Decaying drops a reference or
// const, so that new and static_cast get the plain type.
std::string decayed(const ApiFunctionTexts& texts) { return "std::decay_t<" + texts.return_type + ">"; }

// Handle pools travel as numbers, value codecs as text.
std::string pair_converter(const std::string& type, const std::string& first, const std::string& partner, bool number) {
    // The function first turns the script value into the C++ object and partner does the reverse,
    // so one argument text serves both the constructing lambda and the assigning one at the end.
    const std::string argument = number ? number_argument : text_argument;
    std::string entry = "        {&typeid(" + type + "), [](const " + value_type + "& value) -> void* {\n" +
                        "            return new " + type + "(" + first + argument + "\n" +
                        "        }, [](void* object) { delete static_cast<" + type +
                        "*>(object); }, []() -> void* { return new " + type + "(); },\n" +
                        "        [](const void* object, " + value_type + "& value) {\n";
    const std::string held = "(*static_cast<const " + type + "*>(object));\n";
    // In the text form value.data only points at characters, so the string must outlive the
    // lambda. Being static thread_local, it stays valid until the same entry converts again on
    // that thread.
    if (number)
        entry += "            value.kind = ZOQ_Scripting_Internal::value_uint64;\n"
                 "            value.unsigned_value = " +
                 partner + held;
    else
        entry += "            static thread_local ::string text;\n"
                 "            text = " +
                 partner + held +
                 "            value.kind = ZOQ_Scripting_Internal::value_string;\n"
                 "            value.data = text.data();\n"
                 "            value.size = static_cast<unsigned int>(text.size());\n";
    return entry + "        }, nullptr, false, nullptr, [](void* object, const " + value_type + "& value) {\n" +
           "            *static_cast<" + type + "*>(object) = " + type + "(" + first + argument + "\n" +
           "        }},\n";
}

// Unlike pair_converter, this entry takes its default from host_default_value and stops after the
// writing lambda, with no assigning one. Its values travel as numbers.
std::string held_converter(const std::string& type, const std::string& first, const std::string& partner) {
    return "        {&typeid(" + type + "), [](const " + value_type + "& value) -> void* {\n" +
           "            return new " + type + "(" + first + number_argument + "\n" +
           "        }, [](void* object) { delete static_cast<" + type +
           "*>(object); }, &ZOQ_Scripting_Internal::host_default_value<" + type + ">,\n" +
           "        [](const void* object, " + value_type + "& value) {\n" +
           "            value.kind = ZOQ_Scripting_Internal::value_uint64;\n" +
           "            value.unsigned_value = " + partner + "(*static_cast<const " + type + "*>(object));\n" +
           "        }},\n";
}

// How a dictionary entry reaches the stored object: through a copy filled by zoq_retrieve, or
// through a pointer into what the any holds.
enum AccessForm { retrieve_access, any_cast_access };

// The generated reader runs encode after access, and encode can use object, value and storage. The
// generated writer runs decode, which can use output, key and value. Snippets passed in must keep
// to these names.
std::string dictionary_entry(AccessForm form, const std::string& type, const std::string& script_type,
                             const std::string& encode, const std::string& decode, GenerationContext& context) {
    // Both forms leave a pointer called object, and return false when they cannot get one. The
    // any_cast form tries a directly stored value first and then one behind a zoq_handle.
    const std::string access =
        form == retrieve_access
            ? type + " retrieved; if (!held.zoq_retrieve(retrieved)) return false; const auto* object = &retrieved; "
            : "const auto* object = std::any_cast<" + type +
                  ">(&held.native()); if (!object) if (const auto* stored = std::any_cast<zoq_handle<" + type +
                  ">>(&held.native())) object = stored->get(); if (!object) return false; ";
    return "        {&typeid(" + type + "), " + cpp_string_literal(script_type, context) + ", [](const ::any& held, " +
           value_type + "& value, std::string& storage) -> bool { (void)storage; " + access + encode +
           " return true; },\n" + "        [](::dictionary& output, const ::string& key, const " + value_type +
           "& value) { " + decode + " }},\n";
}

} // namespace

// Makes an entry where both directions of a type are present: __zoq_api_get_X needs
// __zoq_api_put_X, dec_ needs enc_, and hvalue_ needs hval_. A vsize_ function needs no partner.
// The result is grouped by form, with arrays last.
std::string api_converter_entries(const ApiFunctionMap& functions) {
    std::string pairs, helds, arrays;
    for (const auto& [name, texts] : functions) {
        if (!name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        const bool pool = rest.starts_with("get_");
        if (pool || rest.starts_with("dec_")) {
            // "get_" and "dec_" are both four characters long, so one substr(4) yields the part of
            // the name that the partner shares.
            const std::string partner = call_of(functions, prefix + (pool ? "put_" : "enc_") + rest.substr(4));
            if (!partner.empty()) pairs += pair_converter(decayed(texts), texts.call_name, partner, pool);
        } else if (rest.starts_with("hvalue_")) {
            const std::string partner = call_of(functions, prefix + "hval_" + rest.substr(7));
            if (!partner.empty()) helds += held_converter(decayed(texts), texts.call_name, partner);
        } else if (rest.starts_with("vsize_")) {
            arrays += "        ZOQ_Scripting_Internal::value_array_converter<" + decayed(texts) + ">(),\n";
        }
    }
    return pairs + helds + arrays;
}

// Unlike the converter walk, this one takes a function only when bridge_published_name gives it a
// script type name, which goes into the entry as a literal.
std::string api_dictionary_entries(const ApiFunctionMap& functions, GenerationContext& context) {
    const std::string release = call_of(functions, prefix + "release");
    std::string text;
    for (const auto& [name, texts] : functions) {
        const std::string script_type = bridge_published_name(name);
        if (script_type.empty() || !name.starts_with(prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        if (rest.size() < 4) continue;
        const std::string type = decayed(texts);
        const std::string& first = texts.call_name;
        if (rest.starts_with("get_")) {
            const std::string partner = call_of(functions, prefix + "put_" + rest.substr(4));
            if (partner.empty()) continue;
            text += dictionary_entry(
                retrieve_access, type, script_type,
                "value.kind = ZOQ_Scripting_Internal::value_uint64; value.unsigned_value = " + partner + "(*object);",
                "output.set(key, " + first + "(value.unsigned_value));", context);
        } else if (rest.starts_with("dec_")) {
            const std::string partner = call_of(functions, prefix + "enc_" + rest.substr(4));
            if (partner.empty()) continue;
            // The bracket and semicolon at the end of text_argument are cut, because the
            // output.set call around it closes itself. The text is left in storage, which belongs
            // to the caller, since the local retrieved ends with the lambda.
            text += dictionary_entry(
                retrieve_access, type, script_type,
                "storage = " + partner + "(*object); value.kind = ZOQ_Scripting_Internal::value_string;",
                "output.set(key, " + first + text_argument.substr(0, text_argument.size() - 2) + ");", context);
        } else if (rest.starts_with("hvalue_")) {
            const std::string partner = call_of(functions, prefix + "hval_" + rest.substr(7));
            if (partner.empty() || release.empty()) continue;
            // The value is copied out before release is called on its number, and the copy is what
            // gets stored. Without a release function the entry is left out.
            text += dictionary_entry(
                any_cast_access, type, script_type,
                "value.kind = ZOQ_Scripting_Internal::value_uint64; value.unsigned_value = " + partner + "(*object);",
                "auto copy = " + first + "(value.unsigned_value); " + release +
                    "(value.unsigned_value); output.set(key, copy);",
                context);
        } else if (rest.starts_with("vsize_")) {
            // The object travels as its raw bytes, which the static_assert allows for trivially
            // copyable types only. With null data or another size the memcpy is skipped and the
            // value-initialised copy is stored.
            text += dictionary_entry(
                any_cast_access, type, script_type,
                "storage.assign(reinterpret_cast<const char*>(object), sizeof(*object)); value.kind = "
                "ZOQ_Scripting_Internal::value_bytes;",
                "static_assert(std::is_trivially_copyable_v<" + type + ">); " + type +
                    " copy{}; if (value.data && value.size == sizeof(copy)) std::memcpy(static_cast<void*>(&copy), "
                    "value.data, sizeof(copy)); output.set(key, copy);",
                context);
            text += "        ZOQ_Scripting_Internal::value_array_dictionary_value<" + type + ">(" +
                    cpp_string_literal(script_type + "[]", context) + "),\n";
        }
    }
    return text;
}

} // namespace ZOQ::Compiler
