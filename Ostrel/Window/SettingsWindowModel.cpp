/*
 * Turns requests for a category or a row into changes of the page state, each followed by a
 * signal. Requests arrive by signal while the model lives, and through appeared() when they were
 * made earlier. A reveal waits in the state until its row is reported as laid out, then asks for
 * the scroll and starts the highlight timer, whose timeout ends it. Toasts run beside this, each
 * with its own timeout. The shown values live in SettingsPageState, so a new model on the same
 * state carries on from them.
 */
#include "Ostrel/Window/SettingsWindowModel.h"

#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

using Strings::TextLookup;

SettingsWindowModel::SettingsWindowModel(app::SettingsPageState &state, QObject *parent) : QObject(parent), m_state(state)
{
    m_highlight.setSingleShot(true);
    m_highlight.setInterval(kHighlightMilliseconds);
    connect(&m_highlight, &QTimer::timeout, this, [this] {
        // The ids are compared so that a timeout started for an earlier reveal does not end a
        // newer one that has not been highlighted yet.
        if (m_state.reveal && m_state.highlightedRequestID == m_state.reveal->id)
            setReveal(std::nullopt);
    });
    observeRequests();
}

void SettingsWindowModel::observeRequests()
{
    app::WindowRequests *requests = m_state.requests();
    if (!requests)
        return;
    connect(requests, &app::WindowRequests::settingsRevealRequestChanged, this, [this, requests] {
        // Taking a request sets it back to none, so a change that leaves it empty has nothing to
        // apply.
        if (const auto request = requests->settingsRevealRequest())
            applyRevealRequest(*request);
    });
    connect(requests, &app::WindowRequests::settingsCategoryChanged, this, [this, requests] {
        if (const auto category = requests->settingsCategory())
            takeCategoryRequest(*category);
    });
}

QString SettingsWindowModel::scrollKey() const
{
    return QStringLiteral("settings:category:") + SettingsCatalog::pageKey(category());
}

void SettingsWindowModel::setCategory(SettingsCategory category)
{
    // Mapped before the comparison, so asking for accounts while calendars is shown changes
    // nothing and keeps the toast.
    if (category == SettingsCategory::accounts)
        category = SettingsCategory::calendars;
    if (m_state.category == category)
        return;
    // Stored before any signal goes out, so a listener to the toast or reveal change already reads
    // the new category.
    m_state.category = category;
    dismissToast();
    // A reveal that points into the new category survives the switch; one for another page could
    // not find its row any more.
    if (m_state.reveal && SettingsCatalog::category(m_state.reveal->destination) != category)
        setReveal(std::nullopt);
    emit categoryChanged();
}

void SettingsWindowModel::select(SettingsCategory category)
{
    setCategory(category);
}

void SettingsWindowModel::setReveal(std::optional<SettingsRevealRequest> reveal)
{
    if (m_state.reveal == reveal)
        return;
    // Only a different request looks for its row at once. The same id with other contents is
    // stored and announced, but does not start a second scroll.
    const bool newID = !m_state.reveal || !reveal || m_state.reveal->id != reveal->id;
    m_state.reveal = std::move(reveal);
    emit revealChanged();
    if (newID)
        revealIfMounted(m_state.mountedDestinations);
}

void SettingsWindowModel::applyRevealRequest(const SettingsRevealRequest &request)
{
    // The category comes first: switching drops an old reveal of another page, and the new page
    // has to be laid out before the row can be reported.
    setCategory(SettingsCatalog::category(request.destination));
    if (SettingsCatalog::pageCategory(request.destination) && m_state.sidebarCollapsed()) {
        m_state.setSidebarCollapsed(false);
        emit sidebarCollapsedChanged();
    }
    setReveal(request);
    if (app::WindowRequests *requests = m_state.requests()) {
        // Both requests are used up here. A category request left behind would be taken next by
        // appeared() and could switch away from the page just revealed.
        requests->setSettingsRevealRequest(std::nullopt);
        if (requests->settingsCategory())
            requests->setSettingsCategory(std::nullopt);
    }
}

void SettingsWindowModel::takeCategoryRequest(SettingsCategory category)
{
    setCategory(category);
    if (app::WindowRequests *requests = m_state.requests(); requests && requests->settingsCategory())
        requests->setSettingsCategory(std::nullopt);
}

void SettingsWindowModel::appeared()
{
    app::WindowRequests *requests = m_state.requests();
    if (!requests)
        return;
    if (const auto request = requests->settingsRevealRequest())
        applyRevealRequest(*request);
    if (const auto category = requests->settingsCategory())
        takeCategoryRequest(*category);
}

void SettingsWindowModel::disappeared()
{
    dismissToast();
    setReveal(std::nullopt);
}

void SettingsWindowModel::leftWindow()
{
    // The reveal and toast go before the category is reset, so the change to general finds nothing
    // left to drop.
    disappeared();
    m_state.mountedDestinations.clear();
    m_state.highlightedRequestID.reset();
    setCategory(SettingsCategory::general);
}

void SettingsWindowModel::authChanged()
{
    dismissToast();
    setReveal(std::nullopt);
}

void SettingsWindowModel::anchorsReported(const QSet<SettingsDestination> &mounted, SettingsCategory laidOut)
{
    m_state.mountedDestinations = mounted;
    // Only a report from the reveal's own page may end it. A late report from the page being left
    // lacks the row too, but its category differs, so the reveal goes on waiting. Accounts is
    // compared as calendars, matching what setCategory() shows.
    if (m_state.reveal && !mounted.contains(m_state.reveal->destination) &&
        SettingsCatalog::category(m_state.reveal->destination) == (laidOut == SettingsCategory::accounts ? SettingsCategory::calendars : laidOut)) {
        setReveal(std::nullopt);
        return;
    }
    revealIfMounted(mounted);
}

void SettingsWindowModel::revealIfMounted(const QSet<SettingsDestination> &mounted)
{
    if (!m_state.reveal || !mounted.contains(m_state.reveal->destination))
        return;
    // One turn of the event loop first, so the row's layout is settled before the scroll.
    QTimer::singleShot(0, this, [this, request = *m_state.reveal] {
        // The reveal may have been ended or replaced during that turn; the copied request then no
        // longer matches and nothing scrolls.
        if (!m_state.reveal || m_state.reveal->id != request.id)
            return;
        emit scrollRequested(request.destination);
        m_state.highlightedRequestID = request.id;
        // Starting a running timer restarts it, so a reveal that follows closely gets its full 1.8
        // seconds.
        m_highlight.start();
    });
}

void SettingsWindowModel::presentToast(const NotificationCardContent &content, int seconds)
{
    // A failure is not pushed away by a success.
    if (m_state.syncToast && m_state.syncToast->content.tone == ActionTone::destructive && content.tone != ActionTone::destructive)
        return;
    // The id ties each timeout to its own toast. If a 5-second success is replaced at second 3 by
    // an 8-second failure, the timeout at second 5 finds another id and does nothing, and the
    // failure closes at second 11.
    const QUuid id = QUuid::createUuid();
    setToast(app::SettingsPageState::SyncToast{id, content}, true);
    QTimer::singleShot(seconds * 1000, this, [this, id] {
        if (m_state.syncToast && m_state.syncToast->id == id)
            setToast(std::nullopt, true);
    });
}

void SettingsWindowModel::dismissToast()
{
    if (m_state.syncToast)
        setToast(std::nullopt, false);
}

void SettingsWindowModel::setToast(std::optional<app::SettingsPageState::SyncToast> toast, bool animated)
{
    m_state.syncToast = std::move(toast);
    // Set before the signal, because listeners read toastChangeAnimated() while handling it.
    m_toastAnimated = animated;
    emit toastChanged();
}

void SettingsWindowModel::showCalendarSynced(const QString &text, bool plural)
{
    NotificationCardContent content;
    content.headline = TextLookup::localizedText(plural ? "Calendars synced" : "Calendar synced");
    content.context = text;
    content.symbol = QStringLiteral("checkmark.circle");
    content.tone = ActionTone::success;
    presentToast(content, 5);
}

void SettingsWindowModel::showConnectionFailed(const QString &text)
{
    NotificationCardContent content;
    content.headline = TextLookup::localizedText("Couldn\u2019t connect calendar");
    content.context = text;
    content.symbol = QStringLiteral("exclamationmark.triangle");
    content.tone = ActionTone::destructive;
    presentToast(content, 8);
}

} // namespace ostrel

#include "moc_SettingsWindowModel.cpp"
