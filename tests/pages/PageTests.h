// The page tests are one binary of several Qt Test classes: each registers
// itself, and main runs the one named on the command line (ctest runs each
// as a test of its own), or all of them.
#pragma once

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

namespace page_testing {

using TestFactory = std::function<QObject*()>;

std::vector<std::pair<const char*, TestFactory>>& TestClasses();

struct Registration {
    Registration(const char* name, TestFactory factory) { TestClasses().emplace_back(name, std::move(factory)); }
};

}  // namespace page_testing

#define PAGE_TESTS(Class)                                               \
    static const page_testing::Registration registration##Class(#Class, \
                                                                [] { return static_cast<QObject*>(new Class); });
