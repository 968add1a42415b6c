// The application's default error handler, and the edge where a message
// becomes text in the user's language.
#pragma once

#include "shared/Messages.h"

#include <QMessageBox>
#include <QString>

#include <map>

#include <exception>
#include <functional>

namespace app {

// "Pagelux": the task bar title and the caption of error boxes.
inline const char* const kApplicationTitle = "Pagelux";

// The message as the error box shows it: a full stop is added when the
// message does not end with one and its last character sorts after it.
QString ErrorBoxText(const QString& message);

// Shows the message in a modal error box captioned "Pagelux". Tests and the
// batch mode replace it.
extern std::function<void(const QString&)> ShowError;

// A question with the given buttons (some given names of their own, in the
// user's language), answered by the one returned. Tests replace it.
using ButtonNames = std::map<QMessageBox::StandardButton, QString>;
extern std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons,
                                                 const ButtonNames& names)>
    Ask;

// Runs a handler as an event handler runs: an exception that leaves it goes
// to ShowError, and the program goes on.
void RunHandler(const std::function<void()>& handler);

// A slot that runs the window's handler through RunHandler:
// connect(button, &QPushButton::clicked, this, Guarded(this, &TForm2::AdvGlowButton2Click)).
template <typename Window>
auto Guarded(Window* window, void (Window::*handler)()) {
    return [window, handler] { RunHandler([window, handler] { (window->*handler)(); }); };
}

// A message in the user's language (Languages.h).
QString TextOf(const platform::TMessage& message);
QString TextOf(messages::Id id, std::vector<platform::TMessage> args = {});

// The exception's message in the user's language: the message it was
// raised with; not enough memory for std::bad_alloc and the platform's
// EOutOfMemory; any other text (the GIF library's fixed English ones, which
// a working program never shows) as an unexpected error.
QString MessageOf(const std::exception& error);

// From now on the readers' warnings (a book's picture or stylesheet left
// out) go to standard error in the user's language: "pagelux: warning: ...".
void ReportWarnings();

// The line batch mode writes to standard error for an error:
// "pagelux: MESSAGE" (with the error box's full stop).
QString BatchErrorLine(const std::exception& error);

}  // namespace app
