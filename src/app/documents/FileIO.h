// Whole-file reads and atomic writes, with the platform's error messages.
#pragma once

#include <QByteArray>
#include <QString>

namespace app {

// Raises platform::EFOpenError naming the path and the system's reason.
QByteArray ReadFileBytes(const QString& fileName);

// Writes through a temporary file renamed over the target, so a failed or
// interrupted write leaves an existing file as it was. Raises
// platform::EFCreateError naming the path and the reason.
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

}  // namespace app
