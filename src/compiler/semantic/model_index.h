#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;

// Hashes string keys so that maps can be searched with a string_view.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using NameMap = std::pmr::unordered_map<std::pmr::string, Value, NameHash, std::equal_to<>>;

// Positions of records, in record order.
using PositionList = std::pmr::vector<size_t>;

// The outcome of one scoped type lookup: the position of the record found
// (none: no_record) and how many class records there were when it was made.
struct ScopedLookup {
    static constexpr size_t no_record = ~size_t(0);
    size_t position = no_record;
    size_t classes_seen = 0;
};

// Positions of a model's records by the keys that lookups compare, each list
// in record order. The records are only ever appended; each query first
// indexes what was appended since the last one. The tables live in an arena
// of their own, released in one piece; a copy starts empty and indexes the
// copied records on its first query.
struct ModelIndex {
    struct Tables {
        std::pmr::monotonic_buffer_resource arena;
        size_t classes_indexed = 0;
        size_t functions_indexed = 0;
        size_t globals_indexed = 0;
        NameMap<PositionList> classes_by_name{&arena};
        NameMap<PositionList> classes_by_last_component{&arena};
        NameMap<PositionList> classes_by_namespace{&arena};
        NameMap<PositionList> functions_by_name{&arena};
        NameMap<PositionList> functions_by_owner{&arena};
        NameMap<PositionList> functions_by_last_component{&arena};
        NameMap<PositionList> globals_by_name{&arena};
        // Scoped type lookups by scope, "\n", name; see remembered_lookup.
        NameMap<ScopedLookup> scoped_lookups{&arena};
        std::pmr::string lookup_key; // scratch for building those keys
    };

    ModelIndex() = default;
    ModelIndex(const ModelIndex&) {}
    ModelIndex& operator=(const ModelIndex&) {
        tables.reset();
        return *this;
    }
    ModelIndex(ModelIndex&&) = default;
    ModelIndex& operator=(ModelIndex&&) = default;

    std::unique_ptr<Tables> tables; // made by the first query
};

// Indices into model.classes of the records with that qualified name.
const PositionList& classes_named(const CompilationModel& model, std::string_view name);

// Indices of the records whose name after the last "::" is `last`.
const PositionList& classes_with_last_component(const CompilationModel& model, std::string_view last);

// Indices of the records declared directly in a namespace ("" global).
const PositionList& classes_in_namespace(const CompilationModel& model, std::string_view scope);

// The first class record of that qualified name, or null.
const struct ClassInfo* first_class_named(const CompilationModel& model, std::string_view name);

// Indices into model.functions by qualified name, and by owner class.
const PositionList& functions_named(const CompilationModel& model, std::string_view name);
const PositionList& functions_owned_by(const CompilationModel& model, std::string_view owner);
const PositionList& functions_with_last_component(const CompilationModel& model, std::string_view last);

// Indices into model.globals by qualified name.
const PositionList& globals_named(const CompilationModel& model, std::string_view name);

// The slot for the lookup of `name` from `scope`. A lookup reads only the
// records whose last name component is that of `name` (`candidates`, from
// classes_with_last_component), so the slot's outcome holds while no such
// record was added after it was made: the slot is then returned as it was,
// else reset to classes_seen 0 for the caller to fill.
ScopedLookup& remembered_lookup(const CompilationModel& model, std::string_view scope, std::string_view name,
                                const PositionList& candidates);

} // namespace ZOQ::Compiler
