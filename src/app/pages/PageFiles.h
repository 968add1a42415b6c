// Page files on disk: each written whole or not at all, a series held by one
// conversion at a time, and the checks made before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ConversionRequest.h"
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
// The temporary file is named temporaryName plus six random characters in
// the target's folder (empty: the atomic file's own ".NAME.").
void WritePageFile(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& temporaryName = {});

// The temporary files of a series' page n and of its book, before their six
// random characters: ".SERIES~n.gif." and ".SERIES~cbz.". The '~' after the
// series is the last one in the name (what follows it holds none), so a
// name tells its series exactly, whatever other series' names begin with.
std::string PageTemporaryName(const std::string& series, int32_t n);
std::string BookTemporaryName(const std::string& series);
// Whether a file name in the folder is one of those of the series.
bool IsTemporaryOf(const std::string& name, const std::string& series);

// An advisory lock (flock) on FOLDER/.SERIES.lock for as long as the object
// lives; the file is removed before the lock is let go, so none stays after
// a conversion (one a killed holder left is taken over and removed by the
// next). A taker whose file was removed meanwhile takes the lock again at
// the new file. A second holder of the same series in the same folder, in
// this process or another, is refused at once with an error. A folder that
// is missing, is no folder or cannot be written is refused naming the folder.
class SeriesLock {
public:
    SeriesLock(const std::string& folder, const std::string& series);
    ~SeriesLock();
    SeriesLock(const SeriesLock&) = delete;
    SeriesLock& operator=(const SeriesLock&) = delete;

private:
    std::string path_;
    platform::TFileDescriptor fd_;
};

// Removes the temporary files a killed conversion of the series left in the
// folder (IsTemporaryOf), leaving any a live writer holds locked. Only the
// lock's holder may call it.
void RemoveLeftTemporaries(const std::string& folder, const std::string& series);

// Page files an earlier conversion of the series left after a closing page:
// the run of regular files SERIES<n>.gif numbered on from `from` without a
// gap (a page further on cannot be told from another series' page: "m" +
// "11600" and "m1" + "1600" name the same file). Count 0 when there is none.
struct LaterPages {
    int32_t First = 0, Last = -1;
    int32_t Count() const { return Last >= First ? Last - First + 1 : 0; }
};
LaterPages FindLaterPages(const ConversionRequest& request, int32_t from);
// Removes those files, each only while it is still a regular file.
void RemoveLaterPages(const ConversionRequest& request, const LaterPages& pages);

// Size in bytes of the file at path, -1 when it cannot be opened (missing,
// a folder, locked by another program, access denied). Raises nothing.
int32_t FileSizeOf(const std::string& path);
