#include "Ostrel/Shell/ShellPlaces.h"

#include "OstrelKit/Calendar/UpcomingEvent.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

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
    // A series is named by its UUID, kept in the upper-case form the sidebar writes, so a key
    // written in lower case names the same series; anything else is no series at all.
    if (key.startsWith(QLatin1String("series:"))) {
        const QUuid id = QUuid::fromString(QStringView(key).mid(7));
        const QString canonical = id.toString(QUuid::WithoutBraces);
        if (!id.isNull() && key.size() == 7 + canonical.size())
            return MeetingsCollection{Kind::series, canonical.toUpper()};
        return std::nullopt;
    }
    if (key.startsWith(QLatin1String("mac-series:")) && key.size() > 11)
        return MeetingsCollection{Kind::localSeries, canonicalSeriesKey(key.mid(11))};
    return std::nullopt;
}

} // namespace ostrel
