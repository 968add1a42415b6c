// Runs a function when the scope ends, normally or by an exception.
#pragma once

#include <utility>

namespace platform {

template <typename Function>
class ScopeGuard {
public:
    explicit ScopeGuard(Function function) : function_(std::move(function)) {}
    ~ScopeGuard() { function_(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

private:
    Function function_;
};

}  // namespace platform
