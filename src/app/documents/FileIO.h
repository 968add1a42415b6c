// Whole-file reads and atomic writes, with the platform's error messages.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct stat;

namespace app {

// The largest file read whole: 256 MB, many times the longest novel.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

// Regular files only: a folder, a FIFO or a device is refused at once, as is
// a file above kMaxFileBytes. The name may hold bytes that are not UTF-8
// (see FileNames.h). Raises platform::EFOpenError naming the path and the
// reason.
QByteArray ReadFileBytes(const QString& fileName);

// The whole of an open regular file that `opened` is the fstat() of, read
// from its start; nothing when it changed meanwhile (its size or
// modification time differ after the read, or it holds more or fewer bytes
// than it had). Raises nothing: errno is set when a read failed.
std::optional<QByteArray> ReadUnchanged(int fd, const struct stat& opened);

// Writes through a temporary file renamed over the target (the system
// layer's atomic file), so a failed or interrupted write leaves an existing
// file as it was; a link at the name stays and its file is replaced. Raises
// platform::EFCreateError (the file cannot be made) or platform::EWriteError
// (it cannot be written), naming the path and the reason.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

}  // namespace app
