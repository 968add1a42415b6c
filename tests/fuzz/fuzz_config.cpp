// The config.ini reader on arbitrary file contents, and the whole-number
// reading of each line.
#include "FuzzSupport.h"
#include "platform/Exceptions.h"
#include "ui/ConfigFile.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory regular file for the run, opened again by name each time.
int MemoryFile() {
    static const int fd = memfd_create("config.ini", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = MemoryFile();
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, data, size, 0) == ssize_t(size));
    const QStringList lines = app::ReadConfigLines(QString("/proc/self/fd/%1").arg(fd));
    FUZZ_CHECK(size == 0 || !lines.isEmpty());
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains('\n') && !line.contains('\r'));
        try {
            app::StrToInt(line);
        } catch (const platform::EConvertError&) {
        }
    }
    return 0;
}
