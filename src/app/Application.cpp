#include "Application.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QRegularExpression>

#include <iterator>

namespace app {

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

std::function<void(const QString&)> ShowError = [](const QString& message) {
    QMessageBox::critical(nullptr, kApplicationTitle, ErrorBoxText(message));
};

namespace {

// The system's reasons for a file error, as strerror gives them in English.
[[maybe_unused]] const char* const kReasons[] = {
    QT_TRANSLATE_NOOP("Messages", "No such file or directory"),
    QT_TRANSLATE_NOOP("Messages", "Permission denied"),
    QT_TRANSLATE_NOOP("Messages", "Is a directory"),
    QT_TRANSLATE_NOOP("Messages", "Not a directory"),
    QT_TRANSLATE_NOOP("Messages", "No space left on device"),
    QT_TRANSLATE_NOOP("Messages", "Read-only file system"),
    QT_TRANSLATE_NOOP("Messages", "Input/output error"),
    QT_TRANSLATE_NOOP("Messages", "File name too long"),
    QT_TRANSLATE_NOOP("Messages", "Disk quota exceeded"),
};

QString Part(const QString& text) {
    const QString reason = QCoreApplication::translate("Messages", text.toUtf8().constData());
    const QString kind = QCoreApplication::translate("FileKind", text.toUtf8().constData());
    return reason != text ? reason : kind;
}

// Each form: its pattern, its source text; the captures fill %1, %2, ...
// and are themselves translated where they are a reason or a file kind.
struct MessageForm {
    const char* pattern;
    const char* text;
};

const MessageForm kForms[] = {
    {"^Cannot open file \"(.*)\"\\. It is (.*), not a text Pagelux reads$",
     QT_TRANSLATE_NOOP("Messages", "Cannot open file \"%1\". It is %2, not a text Pagelux reads")},
    {"^Cannot open file \"(.*)\"\\. (.*)$", QT_TRANSLATE_NOOP("Messages", "Cannot open file \"%1\". %2")},
    {"^Cannot create file \"(.*)\"\\. (.*)$", QT_TRANSLATE_NOOP("Messages", "Cannot create file \"%1\". %2")},
    {"^'(.*)' is not a valid integer value$", QT_TRANSLATE_NOOP("Messages", "'%1' is not a valid integer value")},
    {"^The page size (-?\\d+) x (-?\\d+) cannot be converted: width and height must be from 1 to 65535 pixels$",
     QT_TRANSLATE_NOOP("Messages",
                       "The page size %1 x %2 cannot be converted: width and height must be from 1 to "
                       "65535 pixels")},
    {"^The series name \"(.*)\" cannot start a file name: it must not contain \"/\"$",
     QT_TRANSLATE_NOOP("Messages", "The series name \"%1\" cannot start a file name: it must not contain \"/\"")},
    {"^No file manager could show the folder \"(.*)\"$",
     QT_TRANSLATE_NOOP("Messages", "No file manager could show the folder \"%1\"")},
};

}  // namespace

QString TranslateMessage(const QString& message) {
    for (const MessageForm& form : kForms) {
        const QRegularExpressionMatch m = QRegularExpression(form.pattern).match(message);
        if (!m.hasMatch()) continue;
        const QString translated = QCoreApplication::translate("Messages", form.text);
        // Filled in one pass, so a path holding "%2" stays as it is.
        if (m.lastCapturedIndex() == 1) return translated.arg(m.captured(1));
        return translated.arg(m.captured(1), Part(m.captured(2)));
    }
    return QCoreApplication::translate("Messages", message.toUtf8().constData());
}

QString MessageOf(const std::exception& error) { return TranslateMessage(QString::fromUtf8(error.what())); }

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(MessageOf(error));
    }
}

}  // namespace app
