#include "FuzzSupport.h"

#include "documents/DocumentWarnings.h"

#include <QGuiApplication>

#include <cstdlib>

void StartGuiApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication application(argc, argv);
    // A book's warnings (a picture left out) are no finding, and would drown the log.
    static const bool quiet = [] {
        app::SetWarningSink([](app::Warning, const QString&) {});
        return true;
    }();
    (void)quiet;
}
