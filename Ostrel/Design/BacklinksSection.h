#pragma once

// The card under a note or a meeting that lists what links to it; a click opens the source.
// Hidden until there is something to show; expanded or not is one preference for all targets.

#include "OstrelKit/Models/BacklinkOut.h"
#include "OstrelKit/Server/ServerClient.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace ostrel {

class MotionProgress;
class NotificationCenter;
class UserDefaults;

class BacklinksModel : public QObject {
    Q_OBJECT
public:
    using Target = ServerClient::BacklinkTarget;
    using Fetch = std::function<QCoro::Task<std::vector<BacklinkOut>>(Target, QString)>;

    static constexpr auto kExpandedKey = "backlinksExpanded";
    static constexpr int kRefreshSeconds = 30;
    // Expanding and collapsing the card eases out over this long.
    static constexpr int kExpandMs = 150;

    BacklinksModel(Fetch fetch, UserDefaults &defaults, QObject *parent = nullptr);

    void setTarget(Target kind, const QString &id);
    // Nothing is asked while the program is inactive; becoming active loads at once.
    void setAppActive(bool active);
    void setRefreshAllowed(bool allowed);
    QCoro::Task<> load();

    Target targetKind() const { return m_kind; }
    const QString &targetID() const { return m_id; }
    const std::vector<BacklinkOut> &backlinks() const { return m_backlinks; }
    bool loadFailed() const { return m_loadFailed; }
    bool isShown() const { return !m_backlinks.empty() || m_loadFailed; }
    bool expanded() const;
    void setExpanded(bool expanded);

    // "ostrel://<kind>/<id>" with the id as one percent-encoded path segment.
    static QString openURL(const BacklinkOut &link);
    // A locked source's text stays hidden.
    static QString shownSnippet(const BacklinkOut &link);
    static QString shownTitle(const BacklinkOut &link);
    static QString symbol(const BacklinkOut &link);
    static QString tooltip(const BacklinkOut &link);
    // Posts the open request the main window handles.
    static void open(const BacklinkOut &link, NotificationCenter &center);

    QTimer &refreshTimer() { return m_refresh; }
    // One turn of the refresh, as its timer runs it.
    void refreshTick();

Q_SIGNALS:
    void changed();

private:
    void restart();
    QCoro::Task<> refreshOnce();
    bool refreshes() const;
    void updateRefresh();

    Fetch m_fetch;
    UserDefaults &m_defaults;
    Target m_kind = Target::note;
    QString m_id;
    bool m_appActive = true;
    bool m_refreshAllowed = true;
    std::vector<BacklinkOut> m_backlinks;
    bool m_loadFailed = false;
    std::optional<QString> m_loadedTargetID;
    std::uint64_t m_generation = 0;
    QTimer m_refresh;
    bool m_refreshing = false;
};

class BacklinksSection : public QWidget {
    Q_OBJECT
public:
    // Above the card in both of its hosts.
    static constexpr int kTopPadding = 18;

    explicit BacklinksSection(BacklinksModel &model, NotificationCenter &center, QWidget *parent = nullptr);
    // The section of the program: the service's backlinks, the application's active state and
    // the foreground gate of periodic reads; the model lives with the section.
    static BacklinksSection *make(NotificationCenter &center, QWidget *parent = nullptr);
    BacklinksModel &model() { return m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void clearBody();

    BacklinksModel &m_model;
    NotificationCenter &m_center;
    QAbstractButton *m_header = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    // How far the body is open, 0 to 1: eased when the header is clicked, at once otherwise.
    MotionProgress *m_reveal = nullptr;
    bool m_animateNext = false;
};

} // namespace ostrel
