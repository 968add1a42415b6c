#include "FileIO.h"

#include "FileNames.h"
#include "platform/Exceptions.h"

#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace app {

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

platform::EFOpenError NotReadable(const QString& fileName, const char* reason) {
    return platform::EFOpenError("Cannot open file \"" + fileName.toStdString() + "\". " + reason);
}

}  // namespace

QByteArray ReadFileBytes(const QString& fileName) {
    // Non-blocking, so a FIFO with no writer is refused below instead of
    // blocking the open for ever; no controlling terminal from a tty.
    const int fd = ::open(EncodeFileName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw platform::OpenFileError(fileName.toStdString(), errno);
    const FileCloser closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) throw platform::OpenFileError(fileName.toStdString(), errno);
    if (S_ISDIR(status.st_mode)) throw platform::OpenFileError(fileName.toStdString(), EISDIR);
    if (!S_ISREG(status.st_mode))
        throw NotReadable(fileName, "It is not a regular file (a FIFO, a device or a socket)");
    if (status.st_size > kMaxFileBytes)
        throw NotReadable(fileName, "It is larger than 256 MB, the most a file may have");
    // The size when opened, in one block; a file that grows meanwhile is cut there.
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw platform::OpenFileError(fileName.toStdString(), errno);
        if (n == 0) break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EACCES);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw platform::CreateFileError(fileName.toStdString(), errno ? errno : EIO);
}

}  // namespace app
