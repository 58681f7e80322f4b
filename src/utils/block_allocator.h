#pragma once
// An allocator for std::allocate_shared that takes one object at a time
// from a block of many (`Block::take(bytes)`, `Block::release()`): objects
// made by the thousand (a listing's records and entries) share the block's
// one allocation, which goes with the last of them. A larger object than
// `kMaxBytes` (another library's layout of the shared control block), or
// several at once, comes from the heap as usual.
#include <cstddef>
#include <new>

template <class T, class Block, std::size_t kMaxBytes>
struct BlockAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = BlockAllocator<U, Block, kMaxBytes>;
    };

    explicit BlockAllocator(Block* b) : block(b) {}
    template <class U>
    BlockAllocator(const BlockAllocator<U, Block, kMaxBytes>& o) : block(o.block) {}

    static constexpr bool fits() { return sizeof(T) <= kMaxBytes && alignof(T) <= alignof(std::max_align_t); }

    T* allocate(std::size_t n) {
        if constexpr (fits()) {
            if (n == 1) return static_cast<T*>(block->take(sizeof(T)));
        }
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if constexpr (fits()) {
            if (n == 1) {
                block->release();
                return;
            }
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const BlockAllocator<U, Block, kMaxBytes>& o) const {
        return block == o.block;
    }

    Block* block;
};
