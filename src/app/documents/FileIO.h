// Whole-file reads and atomic writes, with the platform's error messages.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// The largest file read whole: 256 MB, many times the longest novel.
constexpr qint64 kMaxFileBytes = qint64(256) << 20;

// Regular files only: a folder, a FIFO or a device is refused at once, as is
// a file above kMaxFileBytes. The name may hold bytes that are not UTF-8
// (see FileNames.h). Raises platform::EFOpenError naming the path and the
// reason.
QByteArray ReadFileBytes(const QString& fileName);

// Writes through a temporary file renamed over the target (the system
// layer's atomic file), so a failed or interrupted write leaves an existing
// file as it was; a link at the name stays and its file is replaced. Raises
// platform::EFCreateError (the file cannot be made) or platform::EWriteError
// (it cannot be written), naming the path and the reason.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

}  // namespace app
