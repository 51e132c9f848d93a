#pragma once

// What a link in a help article does (open an article, go to a place in the application, or
// open a web page or mail message), and the routes of the application's own URLs:
// scheme://app/..., scheme://settings/<pane>, scheme://help/<article>#<anchor>.

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace ostrel {

struct HelpRoute {
    enum class Kind { app, settings, help, quickCapture };
    enum class AppTarget { meetings, notes, tasks, tasksToday, tasksCalendar, archive };
    enum class SettingsPane { general, profile, accounts, appearance, meetings, calendars, notes, vocabulary };

    Kind kind = Kind::app;
    AppTarget app = AppTarget::meetings;
    SettingsPane settings = SettingsPane::general;
    QString article;
    std::optional<QString> anchor;

    friend bool operator==(const HelpRoute &a, const HelpRoute &b);

    static QString rawValue(AppTarget target);
    static std::optional<AppTarget> appTarget(const QString &raw);
    static QString rawValue(SettingsPane pane);
    static std::optional<SettingsPane> settingsPane(const QString &raw);

    static std::optional<QString> normalizedAnchor(const std::optional<QString> &text);
    static std::optional<HelpRoute> fromURL(const QUrl &url, const QSet<QString> &schemes);
};

// What clicking a link of an article does.
struct HelpLinkAction {
    enum class Kind { article, route, external };
    Kind kind = Kind::article;
    QString article;
    std::optional<QString> anchor;
    std::optional<HelpRoute> route;
    QUrl url;

    friend bool operator==(const HelpLinkAction &, const HelpLinkAction &) = default;
    // `currentArticle` holds the link; none: the link does nothing.
    static std::optional<HelpLinkAction> resolve(const QString &target, const QString &currentArticle);
};

} // namespace ostrel
