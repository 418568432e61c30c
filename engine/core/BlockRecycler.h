// Keeps freed blocks of one size for the next allocation of that size, so that what a frame makes and frees again
// (splashes, sparks, their slot arrays) reaches the process heap only until enough blocks exist.
#pragma once

#include <cstddef>
#include <mutex>
#include <new>

class BlockRecycler
{
public:
    // Blocks of blockSize bytes; at most keep of them are held once freed, the rest go back to the heap.
    constexpr BlockRecycler(size_t blockSize, size_t keep)
        : size_(blockSize < sizeof(Node) ? sizeof(Node) : blockSize), keep_(keep)
    {
    }
    ~BlockRecycler()
    {
        while (Node* n = free_) {
            free_ = n->next;
            ::operator delete(n);
        }
    }
    BlockRecycler(const BlockRecycler&) = delete;
    BlockRecycler& operator=(const BlockRecycler&) = delete;

    size_t BlockSize() const { return size_; }

    // A block of BlockSize() bytes, or null when the heap has none.
    void* Take() noexcept
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (Node* n = free_) {
                free_ = n->next;
                --held_;
                return n;
            }
        }
        return ::operator new(size_, std::nothrow);
    }

    void Give(void* block) noexcept
    {
        if (!block) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (held_ < keep_) {
                free_ = new (block) Node{free_};
                ++held_;
                return;
            }
        }
        ::operator delete(block);
    }

private:
    struct Node
    {
        Node* next;
    };
    size_t size_;
    size_t keep_;
    std::mutex mutex_;
    Node* free_ = nullptr;
    size_t held_ = 0;
};
