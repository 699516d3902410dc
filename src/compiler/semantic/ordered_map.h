#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZOQ::Compiler {

// A map from syntax nodes that iterates in the order its keys were first
// inserted, so that passes walking it report in the same order on every run.
// The first map to take a node writes the entry's position into the node's
// result_slot, so that finding it costs no hashing; a node another map took
// first (another analysis of the same tree), or null, is found through
// `positions`.
// Entries are checked against their key, so a slot never gives a wrong one.
template <class Key, class Value>
class OrderedMap {
public:
    using Entry = std::pair<Key, Value>;

    Value& operator[](const Key& key) {
        if (Value* found = find_entry(key)) return *found;
        const size_t position = entries.size();
        if (key && key->result_slot == 0 && position < UINT32_MAX)
            key->result_slot = static_cast<uint32_t>(position + 1);
        else
            positions.emplace(key, position);
        return entries.emplace_back(key, Value{}).second;
    }

    const Value* find(const Key& key) const { return const_cast<OrderedMap*>(this)->find_entry(key); }

    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }
    typename std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries.end(); }

private:
    Value* find_entry(const Key& key) {
        const size_t slot = key ? key->result_slot : 0;
        if (slot != 0 && slot <= entries.size() && entries[slot - 1].first == key) return &entries[slot - 1].second;
        if (positions.empty()) return nullptr;
        const auto found = positions.find(key);
        return found == positions.end() ? nullptr : &entries[found->second].second;
    }

    std::vector<Entry> entries;
    std::unordered_map<Key, size_t> positions;
};

} // namespace ZOQ::Compiler
