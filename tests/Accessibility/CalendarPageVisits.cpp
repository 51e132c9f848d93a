#include "tests/Accessibility/PageVisits.h"

namespace ostrel::test {

std::vector<PageVisit> calendarPageVisits()
{
    return {};
}

} // namespace ostrel::test
