/*
 * Makes the errors for files that cannot be created, opened or written: three functions share one
 * template, which joins a translatable message with its finished English sentence.
 */
#include "platform/Exceptions.h"

#include <locale.h>
#include <clocale>
#include <cstring>

namespace platform {

std::string SystemReason(int error) {
    // The C locale's messages are English; made once, never freed.
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    // Without the C locale a reason still comes, but in the language of the process's locale.
    if (english == locale_t(0)) return std::strerror(error);
    return ::strerror_l(error, english);
}

namespace {

template <typename Error>
Error FileError(TPlatformMessage id, const char* verb, const std::string& path, int error) {
    // The path and errno travel bare in the TMessage, so the sentence can be built again in
    // another language.
    return Error(TMessage{id, {path}, error},
                 std::string("Cannot ") + verb + " file \"" + path + "\". " + SystemReason(error));
}

}  // namespace

EFCreateError CreateFileError(const std::string& path, int error) {
    return FileError<EFCreateError>(mCannotCreateFile, "create", path, error);
}

EFOpenError OpenFileError(const std::string& path, int error) {
    return FileError<EFOpenError>(mCannotOpenFile, "open", path, error);
}

EWriteError WriteFileError(const std::string& path, int error) {
    return FileError<EWriteError>(mCannotWriteFile, "write", path, error);
}

}  // namespace platform
