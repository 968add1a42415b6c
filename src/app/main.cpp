// Pagelux start-up: the application, the main window, the hidden settings
// window, and the message loop; or the batch conversion.
#include "Application.h"
#include "BatchMode.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* kHelp =
    "Usage:\n"
    "  pagelux [FILE]\n"
    "      Opens the editor, with FILE (.txt or .rtf) loaded when given. Format\n"
    "      the text, choose the page size, series name, folder and pause in the\n"
    "      settings window, and press \"Преобразовать\" to write the pages.\n"
    "  pagelux --convert FILE [--size 240x320|226x218|WxH|NAME] [--series NAME]\n"
    "                         [--folder DIR] [--delay MS]\n"
    "                         [--palette cube216|gray256|gray16|gray4|bw] [--crisp]\n"
    "                         [--margin PX] [--spacing PERCENT] [--hyphenate] [--cbz]\n"
    "      Converts FILE to numbered GIF pages without a person: 240 x 320 pages,\n"
    "      named after the file, in the current folder, with no pause, unless the\n"
    "      options say otherwise. config.ini is not touched. Prints each page file\n"
    "      and then the number of pages; exits 0, or 1 with the error.\n"
    "      --palette: the pages' colours (216-colour cube, 256, 16 or 4 greys, or\n"
    "      black and white); --crisp: text without antialiasing; --margin: pixels\n"
    "      kept clear on every side; --spacing: line height in percent;\n"
    "      --hyphenate: break Russian and English words with a hyphen; --cbz: also\n"
    "      SERIES.cbz, a comic-book archive of the pages.\n"
    "  pagelux --size list\n"
    "      Prints the device sizes --size takes by name.\n"
    "  pagelux --help\n"
    "\n"
    "Without a display the program uses Qt's offscreen platform by itself.\n";

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Writes pictures of both windows, for the README.
int Screenshots(const QString& folder) {
    QDir().mkpath(folder);
    app::ShowError = [](const QString&) {};  // a missing config.ini is of no interest here
    Form1->show();
    Form1->RichEdit1->setPlainText(QString::fromUtf8("Pagelux turns a text into GIF pages for a phone.\n\n"
                                                     "Текст превращается в страницы для телефона."));
    QCoreApplication::processEvents();
    const bool ok1 = Form1->grab().save(folder + "/main-window.png");
    Form2->show();
    QCoreApplication::processEvents();
    const bool ok2 = Form2->grab().save(folder + "/settings-window.png");
    Form2->AdvGlowButton4->setChecked(true);
    QCoreApplication::processEvents();
    const bool ok3 = Form2->grab().save(folder + "/settings-window-more.png");
    Form2->AdvGlowButton4->setChecked(false);
    return ok1 && ok2 && ok3 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0 && std::strcmp(argv[i + 1], "list") == 0) {
            std::fputs(app::DeviceSizeList().c_str(), stdout);
            return 0;
        }
    if (!HasDisplay() && std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    QApplication::setApplicationName(app::kApplicationTitle);
    QStringList arguments = QApplication::arguments().mid(1);

    // Batch mode needs no window.
    if (!arguments.isEmpty() && arguments.front() == "--convert") {
        app::BatchOptions options;
        const QString error = app::ParseBatchOptions(arguments.mid(1), options);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "pagelux: %s\nTry 'pagelux --help'.\n", error.toLocal8Bit().constData());
            return 2;
        }
        app::ShowError = [](const QString& message) {
            std::fprintf(stderr, "pagelux: %s\n", app::ErrorBoxText(message).toLocal8Bit().constData());
        };
        return app::RunBatch(options);
    }

    Form1 = new TForm1;
    Form2 = new TForm2;
    if (arguments.size() == 2 && arguments.front() == "--screenshots") return Screenshots(arguments[1]);
    if (arguments.size() > 1 || (!arguments.isEmpty() && arguments.front().startsWith("--"))) {
        std::fprintf(stderr, "pagelux: unexpected arguments\nTry 'pagelux --help'.\n");
        return 2;
    }

    Form1->show();
    if (!arguments.isEmpty()) app::RunHandler([&] { Form1->LoadDocument(arguments.front()); });
    const int status = application.exec();
    delete Form2;
    delete Form1;
    return status;
}
