/*
 * Keeps one heap block, a counter and a constant text, behind a single pointer that copies share.
 * Copying raises the counter, destruction lowers it, and the last owner deletes the block. The
 * read functions go through str(), which gives a shared empty string when there is no block, so a
 * default-made name reads like "".
 */
#pragma once

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace ZOQ::Compiler {

// An immutable text that copies share, for the file names that every token,
// line origin and syntax-tree node carries and for the token texts the lexer
// interns: one allocation per text, a reference count, and the size of one
// pointer. Reads as a `std::string`.
class SharedName {
public:
    // Allocates nothing; the pointer stays null.
    SharedName() = default;
    SharedName(const char* text) : SharedName(std::string(text)) {}
    explicit SharedName(std::string text) : shared(new Shared{{1}, std::move(text)}) {}
    SharedName(const SharedName& other) noexcept : shared(other.shared) {
        // Relaxed order is enough: `other` already holds a reference, so the block cannot go away
        // during the copy.
        if (shared) shared->references.fetch_add(1, std::memory_order_relaxed);
    }
    SharedName(SharedName&& other) noexcept : shared(std::exchange(other.shared, nullptr)) {}
    // Taking the argument by value serves copy and move alike and makes self-assignment harmless:
    // after the swap, `other` holds the old block and releases it on return.
    SharedName& operator=(SharedName other) noexcept {
        std::swap(shared, other.shared);
        return *this;
    }
    SharedName& operator=(std::string text) { return *this = SharedName(std::move(text)); }
    SharedName& operator=(const char* text) { return *this = SharedName(text); }
    ~SharedName() {
        // fetch_sub returns the count before the subtraction, so 1 marks the last owner. The
        // acquire-release order makes the other threads' use of the text finish before the delete.
        if (shared && shared->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete shared;
    }

    // The reference is valid only while some name still holds this block; the same goes for views,
    // iterators and c_str().
    const std::string& str() const { return shared ? shared->text : empty_text(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return str().empty(); }
    operator std::string_view() const { return str(); }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    char operator[](size_t index) const { return str()[index]; }
    // Must not be called on an empty name, as with std::string.
    char back() const { return str().back(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return str().ends_with(suffix); }
    size_t find(std::string_view part, size_t from = 0) const { return str().find(part, from); }
    size_t find(char part, size_t from = 0) const { return str().find(part, from); }
    std::string substr(size_t from, size_t count = std::string::npos) const { return str().substr(from, count); }

    friend bool operator==(const SharedName& a, const SharedName& b) {
        // Equal pointers settle it without reading the text. Otherwise the texts decide, so names
        // made separately from the same text are equal, and a null name equals one made from "".
        return a.shared == b.shared || a.str() == b.str();
    }
    friend bool operator==(const SharedName& a, std::string_view b) { return a.str() == b; }
    friend bool operator==(const SharedName& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const SharedName& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const SharedName& b) { return std::string(a) + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const SharedName& name) { return out << name.str(); }

private:
    struct Shared {
        // Starts at 1, for the name that creates the block.
        std::atomic<uint32_t> references;
        // Constant, since copies on several threads may read it at once without a lock.
        const std::string text;
    };
    static const std::string& empty_text() {
        // A function-local static, built on first use, so names in other static objects can read
        // it during start-up.
        static const std::string empty;
        return empty;
    }

    Shared* shared = nullptr;
};

} // namespace ZOQ::Compiler
