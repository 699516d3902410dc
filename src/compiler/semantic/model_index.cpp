/*
 * Answers name queries on a compilation model from hash tables that hold positions in its record
 * lists. Every query passes through current_index, which first brings the tables up to date with
 * records appended since the last one. Positions are used rather than pointers because the record
 * vectors may move their elements when they grow. The memory of scoped lookups lives in the same
 * tables and is dropped together with the class positions it refers to.
 */
#include "semantic/model_index.h"

#include "semantic/compilation_model.h"

namespace ZOQ::Compiler {
namespace {

// Shared by all misses, so that a query can return a reference even for an unknown key.
const PositionList no_positions;

std::string_view namespace_part(std::string_view name) {
    const size_t cut = name.rfind("::");
    return cut == std::string_view::npos ? std::string_view() : name.substr(0, cut);
}

// "a::b::C" gives "C"; a name without "::" is returned whole.
std::string_view last_component(std::string_view name) {
    const size_t cut = name.rfind("::");
    return cut == std::string_view::npos ? name : name.substr(cut + 2);
}

// The list of `key`, made empty when new.
PositionList& list_of(NameMap<PositionList>& map, std::string_view key) {
    // Searching with the view first means that a key string is built only for a name not met
    // before.
    const auto found = map.find(key);
    return found != map.end() ? found->second : map.try_emplace(std::pmr::string(key)).first->second;
}

// A list that shrank was replaced: index it again from its start.
template <class Record>
bool restart(const std::vector<Record>& records, size_t& indexed) {
    // With 10 records indexed and 7 present, indexing starts over at 0. A change that doesn't
    // shrink the list goes unnoticed, so the name or owner of an indexed record must stay as it
    // is.
    if (records.size() >= indexed) return false;
    indexed = 0;
    return true;
}

// Writes to the index although the model is const, so queries on one model must not run in several
// threads at once.
ModelIndex::Tables& current_index(const CompilationModel& model) {
    if (!model.index.tables) model.index.tables = std::make_unique<ModelIndex::Tables>();
    ModelIndex::Tables& index = *model.index.tables;
    if (restart(model.classes, index.classes_indexed)) {
        index.classes_by_name.clear();
        index.classes_by_last_component.clear();
        index.classes_by_namespace.clear();
        // These slots hold class positions, which mean nothing once the class list was replaced.
        index.scoped_lookups.clear();
    }
    for (; index.classes_indexed < model.classes.size(); ++index.classes_indexed) {
        const std::string& name = model.classes[index.classes_indexed].name;
        // Positions are appended in rising order, so front is the earliest record and back the
        // latest; first_class_named and remembered_lookup rely on this.
        list_of(index.classes_by_name, name).push_back(index.classes_indexed);
        list_of(index.classes_by_last_component, last_component(name)).push_back(index.classes_indexed);
        list_of(index.classes_by_namespace, namespace_part(name)).push_back(index.classes_indexed);
    }
    if (restart(model.functions, index.functions_indexed)) {
        index.functions_by_name.clear();
        index.functions_by_owner.clear();
        index.functions_by_last_component.clear();
    }
    for (; index.functions_indexed < model.functions.size(); ++index.functions_indexed) {
        const FunctionInfo& record = model.functions[index.functions_indexed];
        list_of(index.functions_by_name, record.name).push_back(index.functions_indexed);
        // Functions without an owner are collected under the empty key.
        list_of(index.functions_by_owner, record.owner).push_back(index.functions_indexed);
        list_of(index.functions_by_last_component, last_component(record.name)).push_back(index.functions_indexed);
    }
    if (restart(model.globals, index.globals_indexed)) index.globals_by_name.clear();
    for (; index.globals_indexed < model.globals.size(); ++index.globals_indexed)
        list_of(index.globals_by_name, model.globals[index.globals_indexed].name).push_back(index.globals_indexed);
    return index;
}

// The list returned is the table's own, so a later query can extend it if records were added
// meanwhile. Don't append records while iterating over it.
const PositionList& positions(const NameMap<PositionList>& map, std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? no_positions : found->second;
}

} // namespace

const PositionList& classes_named(const CompilationModel& model, std::string_view name) {
    return positions(current_index(model).classes_by_name, name);
}

const PositionList& classes_with_last_component(const CompilationModel& model, std::string_view last) {
    return positions(current_index(model).classes_by_last_component, last);
}

const PositionList& classes_in_namespace(const CompilationModel& model, std::string_view scope) {
    return positions(current_index(model).classes_by_namespace, scope);
}

const ClassInfo* first_class_named(const CompilationModel& model, std::string_view name) {
    const PositionList& found = classes_named(model, name);
    return found.empty() ? nullptr : &model.classes[found.front()];
}

const PositionList& functions_named(const CompilationModel& model, std::string_view name) {
    return positions(current_index(model).functions_by_name, name);
}

const PositionList& functions_owned_by(const CompilationModel& model, std::string_view owner) {
    return positions(current_index(model).functions_by_owner, owner);
}

const PositionList& functions_with_last_component(const CompilationModel& model, std::string_view last) {
    return positions(current_index(model).functions_by_last_component, last);
}

const PositionList& globals_named(const CompilationModel& model, std::string_view name) {
    return positions(current_index(model).globals_by_name, name);
}

ScopedLookup& remembered_lookup(const CompilationModel& model, std::string_view scope, std::string_view name,
                                const PositionList& candidates) {
    ModelIndex::Tables& index = current_index(model);
    // The newline keeps the two parts apart: "a" with "bc" and "ab" with "c" would otherwise share
    // a key.
    index.lookup_key.assign(scope).append(1, '\n').append(name);
    const auto [found, inserted] = index.scoped_lookups.try_emplace(index.lookup_key);
    ScopedLookup& slot = found->second;
    // A slot made with 12 classes has seen positions 0 to 11. A last candidate at 11 leaves it
    // valid, while one at 12 is new and resets it. Only the last candidate needs testing because
    // the list is in rising order.
    if (!inserted && !candidates.empty() && candidates.back() >= slot.classes_seen) slot = ScopedLookup{};
    return slot;
}

} // namespace ZOQ::Compiler
