#include "Ostrel/Shell/ShellPlaces.h"

#include <QtCore/QRegularExpression>

namespace ostrel {

QString TaskListSelection::key() const
{
    switch (kind) {
    case Kind::today: return QStringLiteral("today");
    case Kind::calendar: return QStringLiteral("calendar");
    case Kind::list: return QStringLiteral("list:") + QString::number(listID);
    case Kind::tag: return QStringLiteral("tag:") + tag;
    }
    return {};
}

std::optional<TaskListSelection> TaskListSelection::fromKey(const QString &key)
{
    if (key == QLatin1String("today"))
        return today();
    if (key == QLatin1String("calendar"))
        return calendar();
    if (key.startsWith(QLatin1String("list:"))) {
        // Anchored whole: "$" alone would also match before a final line break ("list:12\n").
        static const QRegularExpression decimal(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
        const QString rest = key.mid(5);
        bool ok = false;
        const qlonglong id = rest.toLongLong(&ok);
        if (ok && decimal.match(rest).hasMatch())
            return list(id);
    }
    if (key.startsWith(QLatin1String("tag:")))
        return tagged(key.mid(4));
    return std::nullopt;
}

QString MeetingsCollection::key() const
{
    switch (kind) {
    case Kind::all: return QStringLiteral("all");
    case Kind::upcoming: return QStringLiteral("upcoming");
    case Kind::series: return QStringLiteral("series:") + id;
    case Kind::localSeries: return QStringLiteral("mac-series:") + id;
    }
    return {};
}

std::optional<MeetingsCollection> MeetingsCollection::fromKey(const QString &key)
{
    if (key == QLatin1String("all"))
        return MeetingsCollection{};
    if (key == QLatin1String("upcoming"))
        return MeetingsCollection{Kind::upcoming, {}};
    if (key.startsWith(QLatin1String("series:")) && key.size() > 7)
        return MeetingsCollection{Kind::series, key.mid(7)};
    if (key.startsWith(QLatin1String("mac-series:")) && key.size() > 11)
        return MeetingsCollection{Kind::localSeries, key.mid(11)};
    return std::nullopt;
}

} // namespace ostrel
