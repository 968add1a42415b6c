// Large working tables whose allocation may fail: a failure is the
// platform's "Out of memory" error, not std::bad_alloc.
#pragma once

#include "platform/Exceptions.h"

#include <cstddef>
#include <memory>
#include <new>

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

template <typename T>
std::unique_ptr<T> Allocate() {
    try {
        return std::make_unique<T>();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory("Out of memory");
    }
}

}  // namespace platform
