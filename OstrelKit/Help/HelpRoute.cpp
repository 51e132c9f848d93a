/*
 * Turns link text into something the app can act on. HelpLinkAction::resolve() takes a raw
 * Markdown target and tries the in-page, article file and URL forms in that order, handing the
 * app's own schemes to HelpRoute::fromURL(). Article links of each form pass through
 * HelpInventory::destination(), so old topic links reach their replacements. A target that fits no
 * form gives nullopt, not a guess.
 */
#include "OstrelKit/Help/HelpRoute.h"

#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Help/URLSchemes.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QStringList>

#include <array>

namespace ostrel {

namespace {

// The position in each table is the enum value: rawValue() indexes with it and the lookups cast
// the index back, so order and length must follow the enums.
constexpr std::array<const char *, 6> kAppTargets{"meetings", "notes", "tasks", "tasksToday", "tasksCalendar", "archive"};
constexpr std::array<const char *, 8> kPanes{"general", "profile", "accounts", "appearance", "meetings", "calendars", "notes", "vocabulary"};

HelpRoute appRoute(HelpRoute::AppTarget target)
{
    HelpRoute r;
    r.kind = HelpRoute::Kind::app;
    r.app = target;
    return r;
}

} // namespace

// Compares only the fields that belong to the kind, so leftovers in the others do not matter.
bool operator==(const HelpRoute &a, const HelpRoute &b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case HelpRoute::Kind::app: return a.app == b.app;
    case HelpRoute::Kind::settings: return a.settings == b.settings;
    case HelpRoute::Kind::help: return a.article == b.article && a.anchor == b.anchor;
    case HelpRoute::Kind::quickCapture: return true;
    }
    return false;
}

QString HelpRoute::rawValue(AppTarget target) { return QString::fromLatin1(kAppTargets[std::size_t(target)]); }
QString HelpRoute::rawValue(SettingsPane pane) { return QString::fromLatin1(kPanes[std::size_t(pane)]); }

std::optional<HelpRoute::AppTarget> HelpRoute::appTarget(const QString &raw)
{
    for (std::size_t i = 0; i < kAppTargets.size(); ++i) {
        if (raw == QLatin1String(kAppTargets[i]))
            return AppTarget(i);
    }
    return std::nullopt;
}

std::optional<HelpRoute::SettingsPane> HelpRoute::settingsPane(const QString &raw)
{
    for (std::size_t i = 0; i < kPanes.size(); ++i) {
        if (raw == QLatin1String(kPanes[i]))
            return SettingsPane(i);
    }
    return std::nullopt;
}

// An unfit anchor is refused whole, not cleaned: "Set-Up" gives "set-up", but "set_up" gives
// nullopt. The callers then still open the article, without an anchor. The limit of 120 counts
// code points, not UTF-16 units.
std::optional<QString> HelpRoute::normalizedAnchor(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::u32string scalars = text->toLower().toStdU32String();
    if (scalars.size() > 120)
        return std::nullopt;
    for (const char32_t c : scalars) {
        if (!QChar::isLetterOrNumber(c) && c != U'-')
            return std::nullopt;
    }
    return text->toLower();
}

// The host picks the area and the path the target: host "app" with path "/tasks/today" gives
// tasksToday. Host and path ignore case and stray slashes, but an extra segment is refused. The
// set in schemes must be lower case, since the URL's scheme is lowered before the lookup.
std::optional<HelpRoute> HelpRoute::fromURL(const QUrl &url, const QSet<QString> &schemes)
{
    if (url.scheme().isEmpty() || !schemes.contains(url.scheme().toLower()) || url.host().isEmpty())
        return std::nullopt;
    const QString host = url.host().toLower();
    QStringList segments;
    for (const QString &piece : url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << piece.toLower();
    if (host == QLatin1String("app")) {
        if (segments == QStringList{QStringLiteral("meetings")})
            return appRoute(AppTarget::meetings);
        if (segments == QStringList{QStringLiteral("notes")})
            return appRoute(AppTarget::notes);
        if (segments == QStringList{QStringLiteral("tasks")})
            return appRoute(AppTarget::tasks);
        if (segments == QStringList{QStringLiteral("tasks"), QStringLiteral("today")})
            return appRoute(AppTarget::tasksToday);
        if (segments == QStringList{QStringLiteral("tasks"), QStringLiteral("calendar")})
            return appRoute(AppTarget::tasksCalendar);
        if (segments == QStringList{QStringLiteral("capture")}) {
            HelpRoute r;
            r.kind = Kind::quickCapture;
            return r;
        }
        return std::nullopt;
    }
    if (host == QLatin1String("settings")) {
        if (segments.size() != 1)
            return std::nullopt;
        // The segment is already lower case, so a pane can be reached by link only if its name in
        // kPanes is lower case too.
        const auto pane = settingsPane(segments.first());
        if (!pane)
            return std::nullopt;
        HelpRoute r;
        r.kind = Kind::settings;
        r.settings = *pane;
        return r;
    }
    if (host == QLatin1String("help")) {
        HelpRoute r;
        r.kind = Kind::help;
        if (segments.isEmpty()) {
            // A bare help link opens the first inventory article and drops its fragment; front()
            // needs the inventory to be non-empty.
            r.article = HelpInventory::allIDs().front();
            return r;
        }
        if (segments.size() != 1 || !HelpInventory::contains(segments.first()))
            return std::nullopt;
        // Normalized before the redirect lookup, so destination() sees a lower-case anchor or
        // none.
        const auto anchor = normalizedAnchor(url.hasFragment() ? std::optional<QString>(url.fragment()) : std::nullopt);
        const HelpDestination d = HelpInventory::destination(segments.first(), anchor);
        r.article = d.article;
        r.anchor = d.anchor;
        return r;
    }
    return std::nullopt;
}

std::optional<HelpLinkAction> HelpLinkAction::resolve(const QString &rawTarget, const QString &currentArticle)
{
    const QString target = trimmedBlanks(rawTarget);
    if (target.isEmpty())
        return std::nullopt;
    const auto articleAction = [](const HelpDestination &d) {
        HelpLinkAction a;
        a.kind = Kind::article;
        a.article = d.article;
        a.anchor = d.anchor;
        return a;
    };
    // Stays in the current article unless a redirect applies; a lone "#" gives no anchor.
    if (target.startsWith(QLatin1Char('#')))
        return articleAction(HelpInventory::destination(currentArticle, HelpRoute::normalizedAnchor(target.mid(1))));
    // "./Tasks.md#Due" splits into path "tasks.md" and fragment "Due", then gives article "tasks"
    // with anchor "due". The name must be in the inventory.
    if (target.toLower().contains(QLatin1String(".md"))) {
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        QString path = hash < 0 ? target : target.left(hash);
        const std::optional<QString> fragment = hash < 0 ? std::nullopt : std::optional<QString>(target.mid(hash + 1));
        path = path.remove(QLatin1String("./")).toLower();
        if (!path.endsWith(QLatin1String(".md")))
            return std::nullopt;
        const QString name = path.left(path.size() - 3);
        if (!HelpInventory::contains(name))
            return std::nullopt;
        return articleAction(HelpInventory::destination(name, HelpRoute::normalizedAnchor(fragment)));
    }
    // Strict mode makes a malformed address invalid, where the tolerant mode would try to repair
    // it.
    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Tested before the web schemes, so an app link with an unknown target ends as nullopt and is
    // not passed on as external.
    if (URLSchemes::all().contains(scheme)) {
        const auto route = HelpRoute::fromURL(url, URLSchemes::all());
        if (!route)
            return std::nullopt;
        // Help routes become article actions, so callers handle them just like ".md" links;
        // fromURL() has already applied the redirect.
        if (route->kind == HelpRoute::Kind::help)
            return articleAction(HelpDestination{route->article, route->anchor});
        HelpLinkAction a;
        a.kind = Kind::route;
        a.route = route;
        return a;
    }
    // Only these three schemes leave the app; others, such as "file", give nullopt.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
        HelpLinkAction a;
        a.kind = Kind::external;
        a.url = url;
        return a;
    }
    return std::nullopt;
}

} // namespace ostrel
