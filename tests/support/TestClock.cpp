#include "tests/support/TestClock.h"

#include "OstrelKit/Base/ProgramClock.h"

#include <QtCore/QDateTime>

#include <cstdio>
#include <cstdlib>

namespace ostrel::test {

TestClock::TestClock(Date instant) : m_previousShift(ProgramClock::shiftMicroseconds())
{
    ProgramClock::runFrom(instant);
}

TestClock::~TestClock()
{
    ProgramClock::runFrom(Date::fromUnixMicroseconds(Date::now().unixMicroseconds() - ProgramClock::shiftMicroseconds() + m_previousShift));
}

Date TestClock::midday()
{
    return Date::fromQDateTime(QDateTime(Date::now().toQDateTime().date(), QTime(12, 0), Qt::UTC));
}

std::optional<Date> TestClock::parse(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return Date::fromQDateTime(t);
}

void TestClock::startFromEnvironment()
{
    const QString value = qEnvironmentVariable(kVariable);
    if (value.isEmpty())
        return;
    const auto instant = parse(value);
    if (!instant) {
        std::fprintf(stderr, "%s=%s is no ISO-8601 instant\n", kVariable, qPrintable(value));
        std::exit(2);
    }
    ProgramClock::runFrom(*instant);
    std::fprintf(stderr, "The program's clock runs from %s\n", qPrintable(instant->toQDateTime().toLocalTime().toString(Qt::ISODateWithMs)));
}

void TestClock::passTo(QProcessEnvironment &environment)
{
    if (ProgramClock::shiftMicroseconds() == 0)
        return;
    const QDateTime now = Date::now().toQDateTime().toOffsetFromUtc(0);
    environment.insert(QString::fromLatin1(kVariable), now.toString(Qt::ISODateWithMs));
}

} // namespace ostrel::test
