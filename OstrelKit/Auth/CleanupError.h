#pragma once

#include <stdexcept>

namespace ostrel::PurgeExecutor {

// An item of the account's local data could not be removed.
class CleanupError : public std::runtime_error {
public:
    enum class Kind { Incomplete };
    CleanupError() : std::runtime_error("local account data could not be removed completely") {}
    Kind kind() const { return Kind::Incomplete; }
};

} // namespace ostrel::PurgeExecutor
