/*
 * Keeps a ditherer's error cells in one zeroed allocation and cycles the rows by reordering
 * pointers, so no cells are copied.
 */
#include "gif/Ditherers.h"

#include "platform/Exceptions.h"

#include <new>

namespace gif {

TErrorRows::TErrorRows(int width, int rows, int guard) : stride_(3 * size_t(width + 2 * guard)), guard_(guard) {
    try {
        cells_.assign(stride_ * size_t(rows), 0);
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory("Out of memory");
    }
    // Each pointer skips the left guard, so columns down to -guard stay inside the row.
    for (int row = 0; row < rows; ++row) rows_.push_back(cells_.data() + stride_ * size_t(row) + 3 * size_t(guard));
}

void TErrorRows::Rotate() {
    int32_t* first = rows_.front() - 3 * guard_;
    std::fill(first, first + stride_, 0);
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
}

}  // namespace gif
