#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace ZOQ::Compiler {

struct CompilationModel;

// Positions of a model's records by the keys that lookups compare, each list
// in record order. The records are only ever appended; each query first
// indexes what was appended since the last one.
struct ModelIndex {
    size_t classes_indexed = 0;
    size_t functions_indexed = 0;
    size_t globals_indexed = 0;
    std::unordered_map<std::string, std::vector<size_t>> classes_by_name;
    std::unordered_map<std::string, std::vector<size_t>> classes_by_last_component;
    std::unordered_map<std::string, std::vector<size_t>> classes_by_namespace;
    std::unordered_map<std::string, std::vector<size_t>> functions_by_name;
    std::unordered_map<std::string, std::vector<size_t>> functions_by_owner;
    std::unordered_map<std::string, std::vector<size_t>> functions_by_last_component;
    std::unordered_map<std::string, std::vector<size_t>> globals_by_name;
};

// Indices into model.classes of the records with that qualified name.
const std::vector<size_t>& classes_named(const CompilationModel& model, const std::string& name);

// Indices of the records whose name after the last "::" is `last`.
const std::vector<size_t>& classes_with_last_component(const CompilationModel& model, const std::string& last);

// Indices of the records declared directly in a namespace ("" global).
const std::vector<size_t>& classes_in_namespace(const CompilationModel& model, const std::string& scope);

// The first class record of that qualified name, or null.
const struct ClassInfo* first_class_named(const CompilationModel& model, const std::string& name);

// Indices into model.functions by qualified name, and by owner class.
const std::vector<size_t>& functions_named(const CompilationModel& model, const std::string& name);
const std::vector<size_t>& functions_owned_by(const CompilationModel& model, const std::string& owner);
const std::vector<size_t>& functions_with_last_component(const CompilationModel& model, const std::string& last);

// Indices into model.globals by qualified name.
const std::vector<size_t>& globals_named(const CompilationModel& model, const std::string& name);

} // namespace ZOQ::Compiler
