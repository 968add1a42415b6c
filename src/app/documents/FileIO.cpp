#include "FileIO.h"

#include "FileNames.h"
#include "platform/Files.h"
#include "shared/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

namespace app {

QByteArray ReadFileBytes(const QString& fileName) {
    const std::string name = fileName.toStdString();
    // Non-blocking, so a FIFO with no writer is refused below instead of
    // blocking the open for ever; no controlling terminal from a tty.
    const platform::TFileDescriptor file =
        platform::OpenFile(EncodeFileName(fileName).toStdString(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (!file) throw platform::OpenFileError(name, errno);
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) throw platform::OpenFileError(name, errno);
    if (S_ISDIR(status.st_mode)) throw platform::OpenFileError(name, EISDIR);
    if (!S_ISREG(status.st_mode)) throw messages::Error<platform::EFOpenError>(messages::Id::NotRegularFile, {name});
    if (status.st_size > kMaxFileBytes)
        throw messages::Error<platform::EFOpenError>(messages::Id::FileTooLarge, {name});
    // The size when opened, in one block; a file that grows meanwhile is cut there.
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    const int64_t done = platform::ReadFully(file.Get(), bytes.data(), size_t(bytes.size()));
    if (done < 0) throw platform::OpenFileError(name, errno);
    bytes.truncate(qsizetype(done));
    return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    // An editor's save, config.ini, the preferences: a link at the name
    // stays and the file it points to is replaced.
    platform::WriteFileAtomically(EncodeFileName(fileName).toStdString(), bytes.constData(), size_t(bytes.size()),
                                  platform::TAtomicFile::Link::Follow);
}

}  // namespace app
