/*
 * Maps the fixed palette to raw names, numbers and "#RRGGBB" texts, and reads stored colour texts
 * back into numbers. `allCases` sets the order that name lookup and both choice lists follow, and
 * `hex` is derived from `rgb`, so a colour's number is set in one place. An empty optional in a
 * choice list stands for no colour.
 */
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
    // The match is exact, so "Red" finds nothing.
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
    // Padded to six digits because the text reader requires six characters; `arg` writes lowercase
    // hexadecimal, hence `toUpper`.
    return QStringLiteral("#%1").arg(rgb(color), 6, 16, QLatin1Char('0')).toUpper();
}

std::vector<std::optional<QString>> choices()
{
    std::vector<std::optional<QString>> out;
    for (TaskListColor c : allCases())
        out.push_back(hex(c));
    out.push_back(std::nullopt);
    return out;
}

std::vector<std::optional<QString>> pickerOptions()
{
    // The braces make a list holding one empty entry, not an empty list.
    std::vector<std::optional<QString>> out{std::nullopt};
    for (TaskListColor c : allCases())
        out.push_back(hex(c));
    return out;
}

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // A negative result marks a character that is no digit; callers test for it before using the
    // value.
    return -1;
}
} // namespace

std::optional<std::int64_t> rgb(const QString &hexText)
{
    qsizetype from = 0, to = hexText.size();
    while (from < to && hexText[from] == u'#')
        ++from;
    while (to > from && hexText[to - 1] == u'#')
        --to;
    // Length is checked before blanks and "0x" are skipped, so these count towards the six:
    // "0x12AB" passes and reads as 0x12AB, 4779.
    if (to - from != 6)
        return std::nullopt;
    const QStringView text = QStringView(hexText).mid(from, to - from);
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // "0x" followed by no digit reads as the number 0, as a scanner reads it.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        // "0xZZZZ" therefore gives 0, while "ZZZZZZ" gives no value.
        if (i + 2 >= text.size() || hexDigit(text[i + 2]) < 0)
            return 0;
        i += 2;
    }
    if (i >= text.size() || hexDigit(text[i]) < 0)
        return std::nullopt;
    std::int64_t value = 0;
    // Stops at the first other character: "12G456" gives 0x12, 18. With at most six digits the
    // value cannot exceed 0xFFFFFF.
    for (; i < text.size() && hexDigit(text[i]) >= 0; ++i)
        value = value * 16 + hexDigit(text[i]);
    return value;
}

} // namespace ostrel::TaskListColors
