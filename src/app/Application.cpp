/*
 * Turns messages and exceptions into text in the user's language and shows it in a dialog or
 * writes it to standard error. An exception passes from RunHandler or BatchErrorLine through
 * MessageOf to TextOf, which looks up the user's language at each call. Ask and ShowError are
 * replaceable function objects shared by the whole program.
 */
#include "Application.h"

#include "Languages.h"
#include "documents/DocumentWarnings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <new>

namespace app {

QString ErrorBoxText(const QString& message) {
    // Letters sort after the full stop, so "Not found" gains one, while "Not found." and "Failed
    // (5)" stay as they are.
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

std::function<QMessageBox::StandardButton(const QString&, QMessageBox::StandardButtons, const ButtonNames&)> Ask =
    [](const QString& text, QMessageBox::StandardButtons buttons, const ButtonNames& names) {
        QMessageBox box(QMessageBox::Question, kApplicationTitle, text, buttons, QApplication::activeWindow());
        // button() gives null for a button the box does not have, so a name for such a button is
        // ignored.
        for (const auto& [button, name] : names)
            if (QAbstractButton* b = box.button(button)) b->setText(name);
        return QMessageBox::StandardButton(box.exec());
    };

std::function<void(const QString&)> ShowError = [](const QString& message) {
    QMessageBox::critical(nullptr, kApplicationTitle, ErrorBoxText(message));
};

QString TextOf(const platform::TMessage& message) {
    return QString::fromStdString(messages::Text(message, UserLanguage()));
}

QString TextOf(messages::Id id, std::vector<platform::TMessage> args) {
    return TextOf(messages::Message(id, std::move(args)));
}

QString MessageOf(const std::exception& error) {
    using messages::Id;
    // A message the exception carries wins; with Id 0 the exception's type decides, and what() is
    // the last resort.
    if (const auto* raised = dynamic_cast<const platform::Exception*>(&error)) {
        if (raised->Raised.Id != 0) return TextOf(raised->Raised);
        if (dynamic_cast<const platform::EOutOfMemory*>(raised) != nullptr) return TextOf(Id::OutOfMemory);
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) return TextOf(Id::OutOfMemory);
    return TextOf(Id::Unexpected, {error.what()});
}

void ReportWarnings() {
    SetWarningSink([](Warning warning, const QString& subject) {
        std::fprintf(stderr, "pagelux: %s\n", TextOf(WarningMessage(warning, subject)).toLocal8Bit().constData());
    });
}

QString BatchErrorLine(const std::exception& error) { return "pagelux: " + ErrorBoxText(MessageOf(error)); }

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(MessageOf(error));
    }
}

}  // namespace app
