// Memory streams of saved module bytecode: the engine's own format, no framing.
#pragma once

#include <angelscript.h>

#include <cstring>
#include <string>

namespace zoq_subscripts {

// The C interface's stream: a read past the end fails and copies nothing.
class BytecodeStream : public asIBinaryStream {
public:
    BytecodeStream() = default;
    explicit BytecodeStream(std::string bytes) : buffer_(std::move(bytes)) {}

    int Write(const void* source, asUINT size) override {
        if (source == nullptr && size != 0) return -1;
        buffer_.append(static_cast<const char*>(source), size);
        return int(size);
    }

    int Read(void* destination, asUINT size) override {
        if ((destination == nullptr && size != 0) || position_ + size > buffer_.size()) return -1;
        if (size != 0) std::memcpy(destination, buffer_.data() + position_, size);
        position_ += size;
        return int(size);
    }

    std::string& buffer() { return buffer_; }

private:
    std::string buffer_;
    unsigned long long position_ = 0;
};

// The script-level stream of the module type: a read near the end returns
// what is left, a read at the end fails.
class ScriptModuleBytecodeStream : public asIBinaryStream {
public:
    ScriptModuleBytecodeStream() = default;
    explicit ScriptModuleBytecodeStream(std::string bytes) : buffer_(std::move(bytes)) {}

    int Write(const void* source, asUINT size) override {
        buffer_.append(static_cast<const char*>(source), size);
        return int(size);
    }

    int Read(void* destination, asUINT size) override {
        if (position_ < 0 || size_t(position_) >= buffer_.size()) return -1;
        const size_t count = std::min<size_t>(size, buffer_.size() - size_t(position_));
        std::memcpy(destination, buffer_.data() + position_, count);
        position_ += int(count);
        return int(count);
    }

    std::string& buffer() { return buffer_; }

private:
    std::string buffer_;
    int position_ = 0;
};

} // namespace zoq_subscripts
