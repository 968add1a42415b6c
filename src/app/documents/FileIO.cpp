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
    errno = 0;
    std::optional<QByteArray> bytes = ReadUnchanged(file.Get(), status);
    if (!bytes && errno != 0) throw platform::OpenFileError(name, errno);
    if (!bytes) throw messages::Error<platform::EFOpenError>(messages::Id::FileChanged, {name});
    return std::move(*bytes);
}

std::optional<QByteArray> ReadUnchanged(int fd, const struct stat& opened) {
    // The size when opened, in one block, and then one byte more: a file
    // that grew or shrank, or was rewritten in place, is not what was opened.
    QByteArray bytes(qsizetype(opened.st_size), Qt::Uninitialized);
    const int64_t done = platform::ReadFully(fd, bytes.data(), size_t(bytes.size()));
    if (done < 0) return std::nullopt;
    char more = 0;
    const int64_t extra = platform::ReadFully(fd, &more, 1);
    if (extra < 0) return std::nullopt;
    struct stat after {};
    if (::fstat(fd, &after) != 0) return std::nullopt;
    errno = 0;
    if (done != opened.st_size || extra != 0 || after.st_size != opened.st_size ||
        after.st_mtim.tv_sec != opened.st_mtim.tv_sec || after.st_mtim.tv_nsec != opened.st_mtim.tv_nsec)
        return std::nullopt;
    return bytes;
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    // An editor's save, config.ini, the preferences: a link at the name
    // stays and the file it points to is replaced.
    platform::WriteFileAtomically(EncodeFileName(fileName).toStdString(), bytes.constData(), size_t(bytes.size()),
                                  platform::TAtomicFile::Link::Follow);
}

}  // namespace app
