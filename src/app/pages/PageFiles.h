// Page files on disk: each written whole or not at all, a series held by one
// conversion at a time, and the checks made before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"

// Raises an error stating the real limit unless the page is at least 1 x 1
// and within the platform bitmap's limits (65535 a side, 256 megapixels).
void CheckPageSize(int width, int height);

// Raises an error unless the name keeps page files in their folder: no "/",
// NUL or other control character, and not "." or "..". Empty is allowed (the
// files are then named by their numbers alone).
void CheckSeriesName(const std::string& name);

// Writes the bytes through an atomic file (platform/Files.h): a failure
// raises an error naming the target and the system's reason, and the target
// is then as it was. A link at the target's name is replaced, not followed.
void WritePageFile(const std::string& path, const std::vector<uint8_t>& bytes);

// An advisory lock on FOLDER/.SERIES.lock for as long as the object lives.
// A second holder of the same series in the same folder, in this process or
// another, is refused at once with an error. A folder that is missing, is
// no folder or cannot be written is refused naming the folder.
class SeriesLock {
public:
    SeriesLock(const std::string& folder, const std::string& series);

private:
    platform::TFileDescriptor fd_;
};

// Removes the temporary files a killed conversion of the series left in the
// folder (".SERIES<number>.gif.XXXXXX", and the book's ".SERIES.cbz.XXXXXX").
// Only the lock's holder may call it.
void RemoveLeftTemporaries(const std::string& folder, const std::string& series);

// Size in bytes of the file at path, -1 when it cannot be opened (missing,
// a folder, locked by another program, access denied). Raises nothing.
int32_t FileSizeOf(const std::string& path);
