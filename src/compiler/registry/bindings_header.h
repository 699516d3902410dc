#pragma once

// The generated bindings of compiled programs: the runtime entry points that
// the registry's native names stand for, the SDK header that declares them and
// forwards the global functions to them, and the runtime unit that defines
// every entry point the engine runtime does not implement as a stub raising
// "<name> is not available in this runtime".

#include "registry/api_rows.h"
#include "registry/bindings_types.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace ZOQ::Compiler {

// One entry point of the engine runtime and the script name it serves first
// ("file_exists", "regexp::match").
struct RuntimeEntry {
    std::string native_name;
    std::string script_name;
};

// The distinct runtime entry points of the rows, in table order: native names
// starting with "zoq_" other than the SDK-bodied "zoq_bind_sdk_" and
// "zoq_vusk_" ones and other than names the hand-written SDK declares.
std::vector<RuntimeEntry> runtime_entries(const std::vector<ApiFunction>& functions,
                                          const std::vector<ApiObjectType>& types,
                                          const std::unordered_set<std::string>& sdk_names);

// The text of api/zoq_bindings.generated.hpp: the entry points, the engine types of `tables`
// and the global function forwarders.
std::string bindings_header_text(const std::vector<RuntimeEntry>& entries, const std::vector<ApiFunction>& functions,
                                 const std::unordered_set<std::string>& sdk_names, const BindingTables& tables = {});

// The runtime's C unit of stubs for the entries not in `implemented`.
std::string runtime_stubs_text(const std::vector<RuntimeEntry>& entries,
                               const std::unordered_set<std::string>& implemented);

// The names a runtime source defines with "ZOQ_RUNTIME_ENTRY(name)".
void collect_runtime_entry_definitions(std::string_view source, std::unordered_set<std::string>& names);

} // namespace ZOQ::Compiler
