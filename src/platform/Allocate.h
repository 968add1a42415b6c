// Large working tables whose allocation may fail: a failure is the
// platform's "Out of memory" error, not std::bad_alloc.
#pragma once

#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// n values, zeroed.
template <typename T>
std::unique_ptr<T[]> AllocateArray(size_t n) {
    try {
        return std::make_unique<T[]>(n);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using ZeroedArray = std::unique_ptr<T[], FreeDeleter>;

// n plain values, zeroed by the system: a large block comes as fresh zero
// pages, so it is not written over first and the parts never used are
// never touched.
template <typename T>
ZeroedArray<T> AllocateZeroed(size_t n) {
    static_assert(std::is_trivial_v<T>);
    void* block = std::calloc(n, sizeof(T));
    if (block == nullptr) throw EOutOfMemory("Out of memory");
    return ZeroedArray<T>(static_cast<T*>(block));
}

template <typename T>
std::unique_ptr<T> Allocate() {
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

// An allocator whose resize leaves new bytes as they come: for buffers that
// are filled whole right after (a file's rows read in), where zeroing first
// would only cost a second pass over a large block.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Bytes that start undefined on resize; assign(n, 0) still zeroes.
using ByteBlock = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

}  // namespace platform
