// ZOQ SDK: Sound members that need SDK types, and the global sound functions.
#pragma once

// A view of `size` elements of a primitive type at a native address (the frames of an audio
// callback): indexing reaches an element in place; the conversion to an array copies the
// elements; assigning an array copies as many as both hold, and a null array zeroes the view.
// Copies of the view share its memory.
template <class T>
class memory_buffer {
public:
    memory_buffer() = default;
    memory_buffer(uint64 address, uint64 size) : address(address), size(size) {}
    T& opIndex(uint64 index) const {
        if (address == 0) zoq_raise("memory buffer null pointer access");
        if (index >= size) zoq_raise("index out of bounds");
        return reinterpret_cast<T*>(static_cast<uintptr_t>(address))[index];
    }
    T& operator[](uint64 index) const { return opIndex(index); }
    zoq_handle<zoq_array<T>> opImplConv() const {
        auto items = zoq_make_handle<zoq_array<T>>();
        for (uint64 i = 0; i < size; ++i) items->insert_last(opIndex(i));
        return items;
    }
    operator zoq_handle<zoq_array<T>>() const { return opImplConv(); }
    memory_buffer& opAssign(const zoq_handle<zoq_array<T>>& items) {
        if (!items) {
            if (address != 0)
                std::memset(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), 0, size * sizeof(T));
            return *this;
        }
        for (uint64 i = 0; i < size && i < items->length(); ++i) opIndex(i) = (*items)[static_cast<uint>(i)];
        return *this;
    }
    memory_buffer& operator=(const zoq_handle<zoq_array<T>>& items) { return opAssign(items); }
    int get_element_size() const { return static_cast<int>(sizeof(T)); }

    uint64 address = 0;
    uint64 size = 0;
};
