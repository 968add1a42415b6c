// Exception classes of the platform layer. Every error of the GIF library and
// of the program travels as one of these; the message is what the user sees.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A message as it was raised: which message, what fills its %1, %2, ...,
// and the system's error number whose reason ends it (its last argument).
// The program keeps one table of its messages in every language (the numbers
// are their identities) and makes the text from this at the edge, in the
// user's language. An argument is a plain text (a path, a number: Id 0) or a
// message of its own (a file's kind, a reader's reason). The platform
// layer's own file messages have the first numbers.
struct TMessage {
    TMessage() = default;
    TMessage(std::string text) : Text(std::move(text)) {}  // a plain argument
    TMessage(const char* text) : Text(text) {}
    TMessage(int id, std::vector<TMessage> args, int systemError = 0)
        : Id(id), Args(std::move(args)), SystemError(systemError) {}

    int Id = 0;        // 0: a plain text, Text
    std::string Text;  // UTF-8
    std::vector<TMessage> Args;
    int SystemError = 0;  // errno, 0 for none
};

// The platform layer's messages, by number.
enum TPlatformMessage : int {
    mCannotCreateFile = 1,  // Cannot create file "%1". %2
    mCannotOpenFile = 2,    // Cannot open file "%1". %2
    mCannotWriteFile = 3,   // Cannot write file "%1". %2
    mFirstProgramMessage = 4,
};

class Exception : public std::exception {
public:
    // A fixed text of its own, such as the GIF library's.
    explicit Exception(std::string message) : Message(std::move(message)) {}
    // A message with an identity; english is its text in English, as what()
    // gives it.
    Exception(TMessage raised, std::string english) : Message(std::move(english)), Raised(std::move(raised)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }

    std::string Message;
    TMessage Raised;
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

// The system's reason for errno in English, whatever the process's locale
// ("No such file or directory").
std::string SystemReason(int error);

// "Cannot create file "<path>". <reason>" and its open and write twins, with
// the system's own reason for errno.
EFCreateError CreateFileError(const std::string& path, int error);
EFOpenError OpenFileError(const std::string& path, int error);
EWriteError WriteFileError(const std::string& path, int error);

}  // namespace platform
