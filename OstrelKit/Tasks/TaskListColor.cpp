#include "OstrelKit/Tasks/TaskListColor.h"

namespace ostrel::TaskListColors {

const std::array<TaskListColor, 5> &allCases()
{
    static const std::array<TaskListColor, 5> cases{TaskListColor::red, TaskListColor::amber, TaskListColor::green,
                                                    TaskListColor::blue, TaskListColor::purple};
    return cases;
}

QString rawValue(TaskListColor color)
{
    switch (color) {
    case TaskListColor::red: return QStringLiteral("red");
    case TaskListColor::amber: return QStringLiteral("amber");
    case TaskListColor::green: return QStringLiteral("green");
    case TaskListColor::blue: return QStringLiteral("blue");
    case TaskListColor::purple: return QStringLiteral("purple");
    }
    return {};
}

std::optional<TaskListColor> fromRaw(const QString &raw)
{
    for (TaskListColor c : allCases()) {
        if (raw == rawValue(c))
            return c;
    }
    return std::nullopt;
}

std::int64_t rgb(TaskListColor color)
{
    switch (color) {
    case TaskListColor::red: return 0xB0453A;
    case TaskListColor::amber: return 0x8A5A12;
    case TaskListColor::green: return 0x2F7A4E;
    case TaskListColor::blue: return 0x3C63B4;
    case TaskListColor::purple: return 0x7A4CA8;
    }
    return 0;
}

QString hex(TaskListColor color)
{
    return QStringLiteral("#%1").arg(rgb(color), 6, 16, QLatin1Char('0')).toUpper();
}

std::vector<std::optional<QString>> choices()
{
    std::vector<std::optional<QString>> out{std::nullopt};
    for (TaskListColor c : allCases())
        out.push_back(hex(c));
    return out;
}

std::optional<std::int64_t> rgb(const QString &hexText)
{
    qsizetype from = 0, to = hexText.size();
    while (from < to && hexText[from] == u'#')
        ++from;
    while (to > from && hexText[to - 1] == u'#')
        --to;
    if (to - from != 6)
        return std::nullopt;
    std::int64_t value = 0;
    for (qsizetype i = from; i < to; ++i) {
        const int digit = QChar(hexText[i]).isDigit() && hexText[i].unicode() < 0x80 ? hexText[i].unicode() - '0'
                          : (hexText[i] >= u'a' && hexText[i] <= u'f') ? hexText[i].unicode() - 'a' + 10
                          : (hexText[i] >= u'A' && hexText[i] <= u'F') ? hexText[i].unicode() - 'A' + 10
                                                                       : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace ostrel::TaskListColors
