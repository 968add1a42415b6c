// A wrong command line, kept as its untranslated text and arguments so it
// can be parsed before the translations are loaded and shown after.
#pragma once

#include <QCoreApplication>
#include <QStringList>

namespace app {

struct CommandLineError {
    const char* text = nullptr;  // a QT_TRANSLATE_NOOP("CommandLine", ...) source, %1... for the arguments
    QStringList arguments;       // at most two

    explicit operator bool() const { return text != nullptr; }
    QString Message() const {
        const QString message = QCoreApplication::translate("CommandLine", text);
        // Filled in one pass, so an argument holding "%2" stays as it is.
        if (arguments.size() == 1) return message.arg(arguments[0]);
        if (arguments.size() == 2) return message.arg(arguments[0], arguments[1]);
        return message;
    }
};

}  // namespace app
