/*
 * Maps sections to their identifiers, titles, symbols and colours, and repairs the stored rail
 * order. Stored text passes through split, then visible, which calls normalized; only then are the
 * identifiers turned into sections. normalized drops unknown and repeated identifiers and adds
 * missing ones, so the later lookups can rely on a match. The sign-in landing picks from that same
 * repaired order.
 */
#include "Ostrel/Shell/AppSection.h"

#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

const std::array<AppSection, 6> &AppSections::all()
{
    static const std::array<AppSection, 6> sections{AppSection::meetings, AppSection::tasks, AppSection::notes,
                                                    AppSection::calendar, AppSection::archive, AppSection::settings};
    return sections;
}

// These spellings tie the rest together: fromRaw compares against them, and defaultIds must repeat
// four of them exactly. With a changed spelling, normalized would drop that piece of an order
// stored earlier and add the section again in default order.
QString AppSections::rawValue(AppSection section)
{
    switch (section) {
    case AppSection::meetings: return QStringLiteral("meetings");
    case AppSection::tasks: return QStringLiteral("tasks");
    case AppSection::notes: return QStringLiteral("notes");
    case AppSection::calendar: return QStringLiteral("calendar");
    case AppSection::archive: return QStringLiteral("archive");
    case AppSection::settings: return QStringLiteral("settings");
    }
    return {};
}

std::optional<AppSection> AppSections::fromRaw(const QString &raw)
{
    for (AppSection s : all())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QString AppSections::menuTitle(AppSection section)
{
    switch (section) {
    case AppSection::meetings: return QStringLiteral("Meetings");
    case AppSection::tasks: return QStringLiteral("Tasks");
    case AppSection::notes: return QStringLiteral("Notes");
    case AppSection::calendar: return Strings::App::calendar();
    case AppSection::archive: return Strings::TextLookup::localizedText("Archive");
    case AppSection::settings: return QStringLiteral("Settings");
    }
    return {};
}

QString AppSections::symbol(AppSection section)
{
    switch (section) {
    case AppSection::meetings: return QStringLiteral("app.meetings");
    case AppSection::tasks: return QStringLiteral("checklist");
    case AppSection::notes: return QStringLiteral("list.bullet");
    case AppSection::calendar: return QStringLiteral("calendar");
    case AppSection::archive: return QStringLiteral("archivebox");
    case AppSection::settings: return QStringLiteral("gearshape");
    }
    return {};
}

std::optional<AppColorIdentity> AppSections::colorIdentity(AppSection section)
{
    switch (section) {
    case AppSection::meetings: return AppColorIdentity::meetings;
    case AppSection::tasks: return AppColorIdentity::tasks;
    case AppSection::notes: return AppColorIdentity::notes;
    case AppSection::calendar: return AppColorIdentity::calendar;
    case AppSection::archive:
    case AppSection::settings: return std::nullopt;
    }
    return std::nullopt;
}

const QStringList &RailOrder::defaultIds()
{
    static const QStringList ids{QStringLiteral("meetings"), QStringLiteral("notes"), QStringLiteral("tasks"),
                                 QStringLiteral("calendar")};
    return ids;
}

QStringList RailOrder::split(const QString &stored)
{
    return stored.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString RailOrder::join(const std::vector<AppSection> &order)
{
    QStringList ids;
    for (AppSection s : order)
        ids << AppSections::rawValue(s);
    return ids.join(QLatin1Char(','));
}

QStringList RailOrder::normalized(const QStringList &stored)
{
    QStringList out;
    const auto keep = [&out](const QString &id) {
        // For example, "tasks,foo,tasks" keeps one tasks, drops foo, and the second pass below
        // then adds meetings, notes and calendar.
        if (defaultIds().contains(id) && !out.contains(id))
            out << id;
    };
    for (const QString &id : stored)
        keep(id);
    for (const QString &id : defaultIds())
        keep(id);
    return out;
}

QStringList RailOrder::visible(const QStringList &stored, bool calendarEnabled)
{
    QStringList out = normalized(stored);
    // Taken out after the repair, since normalized would put a missing calendar back.
    if (!calendarEnabled)
        out.removeAll(QStringLiteral("calendar"));
    return out;
}

std::vector<AppSection> RailOrder::decode(const QStringList &ids)
{
    std::vector<AppSection> out;
    // The dereference needs no check: normalized returns only identifiers from defaultIds, and
    // fromRaw knows all four.
    for (const QString &id : normalized(ids))
        out.push_back(*AppSections::fromRaw(id));
    return out;
}

std::vector<AppSection> RailOrder::defaultSections()
{
    // With nothing stored, the second pass of normalized supplies the whole default order.
    return decode({});
}

std::vector<AppSection> RailOrder::storedSections(const UserDefaults &defaults, bool calendarEnabled)
{
    std::vector<AppSection> out;
    // A missing value becomes empty text, which split turns into no pieces, so the default order
    // results.
    const QStringList ids = visible(split(defaults.string(QString::fromLatin1(kDefaultsKey)).value_or(QString())),
                                    calendarEnabled);
    for (const QString &id : ids)
        out.push_back(*AppSections::fromRaw(id));
    return out;
}

QString SignInLanding::begin(const QStringList &storedOrder)
{
    QString chosen = QStringLiteral("meetings");
    // "calendar,tasks" lands on tasks. Even an empty order gives a result, as normalized contains
    // three sections besides the calendar.
    for (const QString &id : RailOrder::normalized(storedOrder)) {
        if (id != QLatin1String("calendar")) {
            chosen = id;
            break;
        }
    }
    section = chosen;
    return chosen;
}

} // namespace ostrel
