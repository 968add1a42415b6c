// pages_tests [CLASS [Qt Test arguments]]: the named test class, or all.
#include "PageTests.h"

#include <QGuiApplication>
#include <QtTest>

#include <cstring>
#include <memory>

namespace page_testing {

std::vector<std::pair<const char*, TestFactory>>& TestClasses() {
    // Registrations run before main, in no fixed order between source files; a local static exists
    // from the first call on.
    static std::vector<std::pair<const char*, TestFactory>> classes;
    return classes;
}

}  // namespace page_testing

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QStringList arguments = application.arguments();
    QString only;
    // Taken out so that Qt Test doesn't read the class name as a test function.
    if (arguments.size() > 1 && !arguments[1].startsWith('-')) only = arguments.takeAt(1);
    int failed = 0, ran = 0;
    for (const auto& [name, make] : page_testing::TestClasses()) {
        if (!only.isEmpty() && only != name) continue;
        const std::unique_ptr<QObject> tests(make());
        failed += QTest::qExec(tests.get(), arguments);
        ++ran;
    }
    if (ran == 0) {
        std::fprintf(stderr, "no test class %s\n", qPrintable(only));
        return 2;
    }
    // The count isn't returned itself, since an exit status of 256 can read as 0.
    return failed == 0 ? 0 : 1;
}
