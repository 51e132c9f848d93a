#pragma once

#include <functional>

namespace ostrel::app {

// A two-way binding to a flag that another object owns (a page's collapsed sidebar is the
// window's). Empty when the holder keeps a flag of its own.
struct FlagBinding {
    std::function<bool()> read;
    std::function<void(bool)> write;
    explicit operator bool() const { return read && write; }
};

} // namespace ostrel::app
