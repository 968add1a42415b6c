// Exception classes of the platform layer. Every error of the GIF library and
// of the program travels as one of these; the message is what the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

    std::string Message;
};

#define PLATFORM_EXCEPTION(Name, Base)                           \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char* ClassName() const override { return #Name; } \
    };

PLATFORM_EXCEPTION(EConvertError, Exception)
PLATFORM_EXCEPTION(EInvalidGraphicOperation, Exception)
PLATFORM_EXCEPTION(EInvalidGraphic, Exception)
PLATFORM_EXCEPTION(EOutOfMemory, Exception)
PLATFORM_EXCEPTION(EStreamError, Exception)
PLATFORM_EXCEPTION(EWriteError, EStreamError)
PLATFORM_EXCEPTION(EReadError, EStreamError)
PLATFORM_EXCEPTION(EFileStreamError, EStreamError)
PLATFORM_EXCEPTION(EFCreateError, EFileStreamError)
PLATFORM_EXCEPTION(EFOpenError, EFileStreamError)

#undef PLATFORM_EXCEPTION

// "Cannot create file "<path>". <reason>" and its open and write twins, with
// the system's own reason for errno.
EFCreateError CreateFileError(const std::string& path, int error);
EFOpenError OpenFileError(const std::string& path, int error);
EWriteError WriteFileError(const std::string& path, int error);

}  // namespace platform
