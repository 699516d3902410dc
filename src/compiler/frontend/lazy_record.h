#pragma once

#include <memory>

namespace ZOQ::Compiler {

// A record of node fields that few nodes fill, made on the first write, so
// that a node pays one pointer until then. Reading never allocates: an absent
// record reads as an empty one (`node.slot->field`); writing goes through
// `node.slot.write().field`. Copies are deep.
template <class Record>
class LazyRecord {
public:
    LazyRecord() = default;
    LazyRecord(const LazyRecord& other) : record(other.record ? std::make_unique<Record>(*other.record) : nullptr) {}
    LazyRecord(LazyRecord&&) noexcept = default;
    LazyRecord& operator=(const LazyRecord& other) { return *this = LazyRecord(other); }
    LazyRecord& operator=(LazyRecord&&) noexcept = default;

    const Record& operator*() const { return record ? *record : empty(); }
    const Record* operator->() const { return &**this; }
    Record& write() {
        if (!record) record = std::make_unique<Record>();
        return *record;
    }
    bool made() const { return record != nullptr; }

private:
    static const Record& empty() {
        static const Record none;
        return none;
    }
    std::unique_ptr<Record> record;
};

} // namespace ZOQ::Compiler
