// What the document fuzz targets share: the readers build QTextDocuments,
// which need a GUI application (fonts); the offscreen platform gives one
// without a display.
#pragma once

#include <QGuiApplication>

#include <cstdlib>

namespace fuzz_support {

// Made once and never destroyed: the fuzzer ends the process with exit(),
// after Qt's own statics that the application's destructor would still use.
inline void EnsureGuiApplication() {
    static QGuiApplication* application = nullptr;
    if (application != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    application = new QGuiApplication(argc, argv);
}

}  // namespace fuzz_support
