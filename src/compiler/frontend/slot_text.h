/*
 * Keeps a text behind a unique_ptr that is null exactly when the text is empty. Copies and
 * assignments from strings and literals all pass through operator=(std::string), which upholds
 * that rule, and str() turns the null pointer back into an empty string for readers.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace ZOQ::Compiler {

// A text slot that costs one pointer while it is empty, for node fields that
// the analysis fills on few nodes. It reads as a const std::string&.
class SlotText {
public:
    SlotText() = default;
    SlotText(const SlotText& other) { *this = other.str(); }
    SlotText(SlotText&&) noexcept = default;
    SlotText& operator=(const SlotText& other) { return *this = other.str(); }
    SlotText& operator=(SlotText&&) noexcept = default;
    // Taking the value by copy means assigning a slot to itself still works: the text is copied
    // before the pointer is reset.
    SlotText& operator=(std::string value) {
        if (value.empty())
            text.reset();
        else if (text)
            *text = std::move(value);
        else
            text = std::make_unique<std::string>(std::move(value));
        return *this;
    }
    // The pointer must not be null, as std::string is built from it.
    SlotText& operator=(const char* value) { return *this = std::string(value); }

    const std::string& str() const {
        // One shared string serves all empty slots. A reference to a filled slot's text ends when
        // the slot is cleared or destroyed.
        static const std::string none;
        return text ? *text : none;
    }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return !text; }
    size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }
    bool starts_with(std::string_view prefix) const { return str().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return str().ends_with(suffix); }
    friend std::string operator+(const SlotText& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const SlotText& b) { return std::string(a) + b.str(); }
    void clear() { text.reset(); }
    friend bool operator==(const SlotText& slot, std::string_view other) {
        return std::string_view(slot.str()) == other;
    }

private:
    std::unique_ptr<std::string> text;
};

} // namespace ZOQ::Compiler
