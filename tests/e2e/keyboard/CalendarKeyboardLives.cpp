#include "tests/e2e/keyboard/KeyboardLives.h"

namespace ostrel::test {

std::vector<KeyboardLife> calendarKeyboardLives()
{
    return {};
}

} // namespace ostrel::test
