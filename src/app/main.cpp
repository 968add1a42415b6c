// Pagelux start-up: the command line, the language, then the application,
// the main window, the hidden settings window and the message loop; or the
// batch conversion.
#include "Application.h"
#include "BatchMode.h"
#include "CommandLine.h"
#include "Languages.h"
#include "documents/FileNames.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Mode = app::CommandLine::Mode;

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

void PrintError(const QString& message, bool named = true) {
    std::fprintf(stderr, "%s%s\n", named ? "pagelux: " : "", message.toLocal8Bit().constData());
}

// Batch mode prints its pages and its errors; the platform's chatter
// (window hints it cannot honour, a missing runtime folder) is not for the
// person reading them. Critical and fatal messages still go through.
QtMessageHandler qtDefaultHandler = nullptr;
void QuietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) qtDefaultHandler(type, context, message);
}

// Writes pictures of both windows, for the README.
int Screenshots(const QString& folder) {
    QDir().mkpath(folder);
    app::ShowError = [](const QString&) {};  // a missing config.ini is of no interest here
    Form1->show();
    Form1->RichEdit1->setPlainText(
        QString::fromUtf8("Pagelux turns a text into GIF pages for a phone.\n\n"
                          "Текст превращается в страницы для телефона."));
    QCoreApplication::processEvents();
    const bool ok1 = Form1->grab().save(folder + "/main-window.png");
    Form2->show();
    QCoreApplication::processEvents();
    const bool ok2 = Form2->grab().save(folder + "/settings-window.png");
    Form2->AdvGlowButton4->setChecked(true);  // the second page
    QCoreApplication::processEvents();
    const bool ok3 = Form2->grab().save(folder + "/settings-window-more.png");
    Form2->AdvGlowButton4->setChecked(false);
    return ok1 && ok2 && ok3 ? 0 : 1;
}

// Help, version and a wrong command line need no window and no display.
// What they print is checked: standard output that cannot be written is an
// error (exit status 1).
int WithoutWindows(int argc, char** argv, const app::CommandLine& line, const app::CommandLineError& error) {
    QCoreApplication core(argc, argv);
    const app::Translations translations(line.language.isEmpty() ? app::SystemLanguage() : line.language);
    if (error) {
        PrintError(app::TextOf(error.message));
        PrintError(app::TextOf(messages::Id::TryHelp), false);
        return 2;
    }
    try {
        if (line.mode == Mode::Version)
            app::PrintText(QString("pagelux %1\n").arg(PAGELUX_VERSION));
        else if (line.mode == Mode::SizeList)
            app::PrintText(QString::fromStdString(app::DeviceSizeList()));
        else
            app::PrintText(app::HelpText());
    } catch (const std::exception& failure) {
        PrintError(app::BatchErrorLine(failure), false);
        return 1;
    }
    return 0;
}

int Convert(const app::BatchOptions& options) {
    app::ShowError = [](const QString& message) { PrintError(app::ErrorBoxText(message)); };
    return app::RunBatch(options);  // it checks the options before it reads the file
}

}  // namespace

int main(int argc, char** argv) {
    // From argv itself: a file name that is not UTF-8 keeps its bytes.
    const QStringList arguments = app::DecodeArguments(argc, argv);
    app::CommandLine line;
    const app::CommandLineError error = app::ParseCommandLine(arguments, line);
    if (error || line.mode == Mode::Help || line.mode == Mode::Version || line.mode == Mode::SizeList)
        return WithoutWindows(argc, argv, line, error);

    if (line.mode == Mode::Convert) qtDefaultHandler = qInstallMessageHandler(QuietQtMessages);
    if (!HasDisplay() && std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName(app::kApplicationTitle);
    QApplication::setApplicationVersion(PAGELUX_VERSION);
    // The task bar finds the installed pagelux.desktop and its icon by this name.
    QGuiApplication::setDesktopFileName("pagelux");
    QApplication::setWindowIcon(QIcon(":/app/pagelux.png"));
    const app::Translations translations(line.language.isEmpty() ? app::SystemLanguage() : line.language);
    app::ReportWarnings();

    // Batch mode needs no window.
    if (line.mode == Mode::Convert) return Convert(line.batch);

    // Owned here, so every return below frees them (the settings window
    // first); wired to each other here, and nowhere else.
    const auto mainWindow = std::make_unique<TForm1>();
    Form1 = mainWindow.get();
    const auto settingsWindow = std::make_unique<TForm2>();
    Form2 = settingsWindow.get();
    app::ConnectWindows(*Form1, *Form2);
    int status = 0;
    if (line.mode == Mode::Screenshots) {
        status = Screenshots(line.folder);
    } else {
        Form1->show();
        if (!line.file.isEmpty()) app::RunHandler([&] { Form1->OpenFile(line.file); });
        status = application.exec();
    }
    return status;
}
