// The application's default error handler and the one round of pending
// events the page loop lets run.
#pragma once

#include <QString>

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

// Runs a handler as an event handler runs: an exception that leaves it goes
// to ShowError, and the program goes on.
void RunHandler(const std::function<void()>& handler);

// A slot that runs the window's handler through RunHandler:
// connect(button, &QPushButton::clicked, this, Guarded(this, &TForm2::AdvGlowButton2Click)).
template <typename Window>
auto Guarded(Window* window, void (Window::*handler)()) {
    return [window, handler] { RunHandler([window, handler] { (window->*handler)(); }); };
}

// The exception's message in the user's language (see TranslateMessage).
QString MessageOf(const std::exception& error);

// The platform's and the program's messages are English texts with the
// path, the numbers and the system's reason filled in; this finds the text
// a message was made from and gives its translation, filled the same way.
// A message of no known form stays as it is.
QString TranslateMessage(const QString& message);

}  // namespace app
