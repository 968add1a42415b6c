#include "FileIO.h"

#include "platform/Exceptions.h"

#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace app {

QByteArray ReadFileBytes(const QString& fileName) {
    const QByteArray name = fileName.toLocal8Bit();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(name.constData(), "rb"), std::fclose);
    if (!file) throw platform::OpenFileError(fileName.toStdString(), errno);
    QByteArray bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, qsizetype(n));
    if (std::ferror(file.get())) throw platform::OpenFileError(fileName.toStdString(), errno);
    return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EACCES);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EIO);
}

}  // namespace app
