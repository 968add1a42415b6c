#include "Application.h"

#include <QMessageBox>

namespace app {

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar('.')) return message + '.';
    return message;
}

std::function<void(const QString&)> ShowError = [](const QString& message) {
    QMessageBox::critical(nullptr, kApplicationTitle, ErrorBoxText(message));
};

QString MessageOf(const std::exception& error) { return QString::fromUtf8(error.what()); }

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(MessageOf(error));
    }
}

}  // namespace app
