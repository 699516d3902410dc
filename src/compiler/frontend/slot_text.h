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
    SlotText& operator=(std::string value) {
        if (value.empty())
            text.reset();
        else if (text)
            *text = std::move(value);
        else
            text = std::make_unique<std::string>(std::move(value));
        return *this;
    }
    SlotText& operator=(const char* value) { return *this = std::string(value); }

    const std::string& str() const {
        static const std::string none;
        return text ? *text : none;
    }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text; }
    void clear() { text.reset(); }
    friend bool operator==(const SlotText& slot, std::string_view other) {
        return std::string_view(slot.str()) == other;
    }

private:
    std::unique_ptr<std::string> text;
};

} // namespace ZOQ::Compiler
