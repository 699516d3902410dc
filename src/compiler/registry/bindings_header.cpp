#include "registry/bindings_header.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace ZOQ::Compiler {

namespace {

bool is_runtime_native(const std::string& name, const std::unordered_set<std::string>& sdk_names) {
    return name.starts_with("zoq_") && !name.starts_with("zoq_bind_sdk_") && !name.starts_with("zoq_vusk_") &&
           !sdk_names.contains(name);
}

// C library functions that the SDK's standard headers declare with a script
// function's own signature: their script rows need SDK code of their own.
bool is_c_library_name(const std::string& name) { return name == "exit"; }

const char* const header_prologue =
    R"(// ZOQ SDK: the engine API over the runtime's C interface. Generated from the script API
// registry when the tool is built; do not edit.
//
// Every entry point takes the argument count, the argument addresses and the result's address,
// and returns 0, 1 when this runtime lacks the service, or -1 with the message of
// zoq_runtime_last_error(). Text crosses as
// zoq_bind_text; text results are allocated by the runtime and released with zoq_runtime_free().
#pragma once

extern "C" {
const char* zoq_runtime_last_error(void);
)";

const char* const header_helpers = R"(}

inline void zoq_bind_call(int status, const char* script_name) {
    if (status == 1) zoq_raise(std::string(script_name) + " is not available in this runtime");
    if (status != 0) zoq_raise(zoq_runtime_last_error());
}
inline zoq_bind_text zoq_bind_in(const string& text) { return {text.str().data(), text.str().size()}; }
template <class T>
void* zoq_bind_arg(const T& value) {
    return const_cast<void*>(static_cast<const void*>(&value));
}

inline void* zoq_bind_self(const zoq_engine_object* self) { return zoq_bind_arg(*self); }
template <class T>
T zoq_bind_result() {
    if constexpr (std::is_constructible_v<T, zoq_engine_tag>)
        return T(zoq_engine_tag{});
    else
        return T{};
}
inline string zoq_bind_take_text(zoq_bind_text_result& text) {
    string result(text.data ? text.data : "", text.size);
    zoq_runtime_free(text.data);
    return result;
}

)";

} // namespace

std::vector<RuntimeEntry> runtime_entries(const std::vector<ApiFunction>& functions,
                                          const std::vector<ApiObjectType>& types,
                                          const std::unordered_set<std::string>& sdk_names) {
    std::vector<RuntimeEntry> entries;
    std::unordered_set<std::string> seen;
    auto add = [&](const ApiFunction& row, const std::string& script_name) {
        if (is_runtime_native(row.native_name, sdk_names) && seen.insert(row.native_name).second)
            entries.push_back({row.native_name, script_name});
    };
    for (const ApiFunction& row : functions) add(row, row.name);
    for (const ApiObjectType& type : types)
        for (const ApiFunction& row : type.methods) add(row, type.name + "::" + row.name);
    return entries;
}

std::string bindings_header_text(const std::vector<RuntimeEntry>& entries, const std::vector<ApiFunction>& functions,
                                 const std::unordered_set<std::string>& sdk_names, const BindingTables& tables) {
    std::string text = header_prologue;
    std::unordered_set<std::string> runtime_names;
    for (const RuntimeEntry& entry : entries) {
        text += "    int " + entry.native_name + "(size_t count, void* const* args, void* result);\n";
        runtime_names.insert(entry.native_name);
    }
    text += header_helpers;
    const KnownTypes known = known_types(tables);
    text += bindings_types_text(tables, known, sdk_names, runtime_names) + "\n// Engine global functions.\n";
    std::set<std::string> signatures;
    // Rows the SDK implements itself and does not (yet) declare raise "not available".
    for (const ApiFunction& row : functions) {
        const bool runtime = runtime_names.contains(row.native_name);
        const bool sdk_bodied =
            row.native_name.starts_with("zoq_bind_sdk_") || row.native_name.starts_with("zoq_vusk_");
        if ((runtime || sdk_bodied) && !sdk_names.contains(row.name) && !is_c_library_name(row.name))
            if (std::optional<ForwardedFunction> function = forward_function(row, nullptr, known, signatures, runtime))
                text += function->declaration;
    }
    return text;
}

std::string runtime_stubs_text(const std::vector<RuntimeEntry>& entries,
                               const std::unordered_set<std::string>& implemented) {
    std::string text = "/* The engine API entry points this runtime does not implement. Generated from the script\n"
                       "   API registry when the tool is built; do not edit. */\n#include \"zoq_runtime.h\"\n\n";
    for (const RuntimeEntry& entry : entries)
        if (!implemented.contains(entry.native_name))
            text += "ZOQ_RUNTIME_STUB(" + entry.native_name + ", \"" + entry.script_name + "\")\n";
    return text;
}

void collect_runtime_entry_definitions(std::string_view source, std::unordered_set<std::string>& names) {
    static constexpr std::string_view marker = "\nZOQ_RUNTIME_ENTRY(";
    for (size_t at = source.find(marker); at != std::string_view::npos; at = source.find(marker, at + 1)) {
        const size_t begin = at + marker.size();
        const size_t end = source.find(')', begin);
        if (end != std::string_view::npos) names.emplace(source.substr(begin, end - begin));
    }
}

} // namespace ZOQ::Compiler
