#pragma once

#include "registry/api_rows.h"
#include "registry/module_namespaces.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace ZOQ::Compiler {

// A process-wide table, filled by `build` on first use. A build that throws
// leaves it unbuilt, and the next call builds again.
template <class Row, void (*build)(std::vector<Row>&)>
const std::vector<Row>& process_table() {
    static const std::vector<Row> table = [] {
        std::vector<Row> rows;
        build(rows);
        return rows;
    }();
    return table;
}

// A thread's re-qualified copy of one process-wide table and the module-map
// signature it was made under.
template <class Row>
struct QualifiedTableEntry {
    std::string signature;
    TableView<Row> table;
};

// Keyed by the address of the process-wide table. Each accessor keeps its
// own thread_local cache.
template <class Row>
using QualifiedTableCache = std::unordered_map<const void*, QualifiedTableEntry<Row>>;

// The view of `table` for the calling thread: the table itself (not owned)
// while the module map signature is empty, else the cached copy with every
// row passed through `qualify`, remade whenever the signature changes.
template <class Row, class Qualify>
TableView<Row> thread_view(const std::vector<Row>& table, QualifiedTableCache<Row>& cache, Qualify qualify) {
    std::string signature = module_namespaces_signature();
    if (signature.empty()) return TableView<Row>(TableView<Row>(), &table);
    QualifiedTableEntry<Row>& entry = cache[&table];
    if (!entry.table || entry.signature != signature) {
        auto copy = std::make_shared<std::vector<Row>>(table);
        for (Row& row : *copy) qualify(row);
        entry.table = std::move(copy);
        entry.signature = std::move(signature);
    }
    return entry.table;
}

} // namespace ZOQ::Compiler
