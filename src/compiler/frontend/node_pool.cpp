#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "frontend/ast_node.h"

namespace ZOQ::Compiler {
namespace {

// Syntax-tree nodes come from blocks carved in steps of eight bytes, without
// the per-allocation header and rounding of the general heap; a freed node's
// slot goes on the free list of its size. When the last node is freed, the
// blocks go back to the heap.
class NodePool {
public:
    static constexpr size_t largest = 512; // bigger nodes use the general heap

    void* take(size_t size) {
        const std::lock_guard<std::mutex> hold(lock);
        ++live;
        const size_t slot = (size + 7) / 8;
        if (FreeSlot* free = free_slots[slot]) {
            free_slots[slot] = free->next;
            return free;
        }
        const size_t bytes = slot * 8;
        if (size_t(end - cursor) < bytes) {
            blocks.push_back(static_cast<char*>(::operator new(block_size)));
            cursor = blocks.back();
            end = cursor + block_size;
        }
        void* node = cursor;
        cursor += bytes;
        return node;
    }

    void give_back(void* node, size_t size) {
        const std::lock_guard<std::mutex> hold(lock);
        const size_t slot = (size + 7) / 8;
        free_slots[slot] = new (node) FreeSlot{free_slots[slot]};
        if (--live == 0) release();
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    static constexpr size_t block_size = 256 * 1024;

    void release() {
        for (char* block : blocks) ::operator delete(block);
        blocks.clear();
        cursor = end = nullptr;
        for (FreeSlot*& free : free_slots) free = nullptr;
    }

    std::mutex lock;
    size_t live = 0;
    std::vector<char*> blocks;
    char* cursor = nullptr;
    char* end = nullptr;
    FreeSlot* free_slots[largest / 8 + 1] = {};
};

NodePool& node_pool() {
    static NodePool* pool = new NodePool; // outlives every node, also those freed at exit
    return *pool;
}

} // namespace

void* ASTNode::operator new(size_t size) {
    return size > NodePool::largest ? ::operator new(size) : node_pool().take(size);
}

void ASTNode::operator delete(void* node, size_t size) noexcept {
    if (size > NodePool::largest)
        ::operator delete(node);
    else
        node_pool().give_back(node, size);
}

} // namespace ZOQ::Compiler
