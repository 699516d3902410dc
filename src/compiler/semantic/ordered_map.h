#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

namespace ZOQ::Compiler {

// A hash map that iterates in the order its keys were first inserted, so that
// passes walking it report in the same order on every run.
template <class Key, class Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    Value& operator[](const Key& key) {
        const auto [found, inserted] = positions.try_emplace(key, entries.size());
        if (inserted) entries.emplace_back(key, Value{});
        return entries[found->second].second;
    }

    const Value* find(const Key& key) const {
        const auto found = positions.find(key);
        return found == positions.end() ? nullptr : &entries[found->second].second;
    }

    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }
    typename std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries.end(); }

private:
    std::vector<Entry> entries;
    std::unordered_map<Key, size_t> positions;
};

} // namespace ZOQ::Compiler
