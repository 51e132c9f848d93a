#pragma once

// The main window's content: the rail beside the displayed section. It carries out the rail's
// actions, the menu commands and in-app targets on its state; sections whose pages are not in
// this build show a quiet state.

#include "Ostrel/Invites/InvitesModel.h"
#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Shell/SyncStatusViews.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <vector>


class QScrollArea;
class QShortcut;
class QStackedLayout;

namespace ostrel {

class ImportCompletionOverlay;
class MediaPreviewModel;
class MeetingsSection;
class QuietStateView;
class WindowFrameRestorer;
namespace app {
class AppSections;
}

class WindowContent : public QWidget {
    Q_OBJECT
public:
    struct Options {
        WindowState::Environment environment;
        AppRail::Remote railRemote;
        // Where the rail's account item reads the photo; without it the initials show.
        AppRail::Account railAccount;
        // Builds a section's page; none when the page is not in this build.
        std::function<QWidget *(AppSection)> makePage;
        std::function<void()> contactSupport;
        std::function<void()> signOut;
        NotificationCenter *center = nullptr;
        // Where the rail's sync item reads the queues and the connection; no item without it.
        std::function<SyncStatusRailItem::Sources(NotificationCenter &)> syncStatus;
        // The invitations sheet's service calls; without them the invite item opens nothing.
        std::function<InvitesModel::Services()> invites;
        // The sign-in screen, made each time it takes the window's place; without it the window
        // always shows its sections.
        std::function<QWidget *()> makeSignInScreen;
        // While signed in: the account whose first-run setup takes the window's place, none when
        // it is finished; and that setup's pages, made for it.
        std::function<std::optional<QString>()> onboardingOwner;
        std::function<QWidget *(const QString &owner)> makeOnboarding;
        // The attachment preview whose opening closes quick open; the shared one when none.
        MediaPreviewModel *mediaPreview = nullptr;
    };

    explicit WindowContent(Options options, QWidget *parent = nullptr);
    ~WindowContent() override;

    WindowState &state() { return *m_state; }
    // The meetings section's state and work; its services come with the meetings page.
    MeetingsSection &meetings() { return *m_meetings; }
    AppRail &rail() { return *m_rail; }
    QScrollArea *railScroll() const { return m_railScroll; }
    QScrollArea *contentScroll() const { return m_contentScroll; }
    // The widget shown for a section, page or quiet state; none before the section was first shown.
    QWidget *sectionWidget(AppSection section) const;
    // The help page; none before help was first shown.
    QWidget *helpWidget() const { return m_help; }
    QWidget *currentWidget() const;
    SyncStatusRailItem *syncStatusItem() const { return m_sync; }
    // A section shown before its page could be made (its maker needs this window): made again now.
    void remakeFallbackPage(AppSection section);
    // The invitations sheet while it is open.
    QDialog *invitesSheet() const { return m_invites; }
    // The sign-in screen or the first-run setup while it shows.
    QWidget *signInScreen() const { return m_signIn; }
    // Looks again whether the sign-in screen or the sections show (sign-in, sign-out, reset).
    void refreshGate();
    // The sections and the sign-in or setup pages take input; a card laid over them is apart.
    void setContentEnabled(bool enabled);
    // A sign-out step other than idle closes quick open and the recording controls' popovers
    // (the toolbar's and the sidebar's); back to idle reopens nothing.
    void signOutPhaseChanged(bool running);

Q_SIGNALS:
    // The sign-in screen or the first-run setup came or went.
    void gateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    // Asks the rail for the account's order, remembering the account epoch it is asked for.
    void loadRailOrder();
    // The section's page, made on the first call.
    QWidget *pageFor(AppSection section);
    QWidget *helpPage();
    // While nobody is signed in, the notes section is one state that says to sign in (its page,
    // with its list and detail, is made once someone is).
    QWidget *signedOutPage(AppSection section);
    // The shown section's page keeps its divider positions under the section's own name.
    void keepSplitPositions();
    // Hands the pages made so far to the section host, showing `selection`.
    void applySections(const QString &selection);
    // Below the width the shown section needs, its sidebar collapses first (and comes back once
    // there is room, unless the person changed it meanwhile); what still does not fit scrolls.
    void fitSidebarToWidth();

    Options m_options;
    WindowState *m_state = nullptr;
    MeetingsSection *m_meetings = nullptr;
    AppRail *m_rail = nullptr;
    // The account epoch when the rail was last asked for its order.
    int m_railOrderEpoch = 0;
    QScrollArea *m_railScroll = nullptr;
    app::AppSections *m_host = nullptr;
    QWidget *m_sections = nullptr;
    QStackedLayout *m_gate = nullptr;
    QWidget *m_signIn = nullptr;
    // What takes the sections' place: "", "signIn" or "onboarding|<owner>".
    QString m_gateKey;
    QScrollArea *m_contentScroll = nullptr;
    std::set<AppSection> m_narrowCollapsed;
    std::optional<AppSection> m_fittedSection;
    QPointer<QWidget> m_help;
    bool m_helpShown = false;
    QWidget *m_signedOutNotes = nullptr;
    std::map<AppSection, QWidget *> m_pages;
    std::set<AppSection> m_fallbackPages;
    std::set<AppSection> m_splitsKept;
    std::vector<ScopedObserver> m_observers;
    WindowFrameRestorer *m_restorer = nullptr;
    SyncStatusRailItem *m_sync = nullptr;
    QPointer<QDialog> m_invites;
    QShortcut *m_closeHelp = nullptr;
    QShortcut *m_findKey = nullptr;
    bool m_shown = false;
};

// A finished import's notice shows only while the sections do, not over the sign-in screen or
// the first-run setup.
void keepWithSections(ImportCompletionOverlay &notices, WindowContent &shell);

} // namespace ostrel
