#pragma once

#include <cstdint>

namespace ostrel {

// Where a call was made, for failure reports. std::source_location needs a compiler builtin that
// Clang 14 lacks; these builtins, as default arguments, give the outermost call site on both.
class SourceLocation
{
public:
    static constexpr SourceLocation current(const char *file = __builtin_FILE(),
                                            std::uint_least32_t line = __builtin_LINE()) noexcept
    {
        SourceLocation where;
        where.m_file = file;
        where.m_line = line;
        return where;
    }

    constexpr const char *file_name() const noexcept { return m_file; }
    constexpr std::uint_least32_t line() const noexcept { return m_line; }

private:
    const char *m_file = "";
    std::uint_least32_t m_line = 0;
};

} // namespace ostrel
