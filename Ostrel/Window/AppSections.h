#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QSplitter;
class QStackedWidget;
class QVariantAnimation;

namespace ostrel {
class UserDefaults;
}

namespace ostrel::app {

// One row of panes a page is built from: an optional sidebar, a content pane that shows one of
// several sections (each kept alive while hidden), and an inspector. Pane widths can be kept per
// section and saved under a name; the user collapsing a side pane is reported back; keyboard
// focus returns to where it was when a section or the inspector comes back. Sections that are
// not shown, and a hidden inspector, read `Environment::appActive` false; the shown one reads
// the value around the row, so rows nested in a hidden section are inactive too. Main thread only.
class AppSections : public QWidget {
    Q_OBJECT
public:
    struct Section {
        QString id;
        // Builds the section's widget the first time the section is listed.
        std::function<QWidget *()> make;
    };
    struct Sidebar {
        bool presented = true;
        std::function<QWidget *()> make;
        int minimumWidth = 220;
        int maximumWidth = 500;
        int preferredWidth = 260;
    };
    struct Configuration {
        QString selection;
        std::vector<Section> sections;
        bool inspectorPresented = false;
        int minimumContentWidth = 360;
        int maximumContentWidth = QWIDGETSIZE_MAX;
        std::optional<int> preferredContentWidth;
        // Of the panes, those holding their width least take the row's spare width first.
        int contentHoldingPriority = 250;
        // A content-list sidebar holds its width just over the content's; a plain one at 250.
        bool sidebarIsContentList = false;
        bool preservesContentWidth = false;
        bool contentPresented = true;
        std::optional<QString> autosaveName;
        int inspectorMinimumWidth = 380;
        int inspectorMaximumWidth = 380;
        bool inspectorCanCollapse = true;
        std::optional<Sidebar> sidebar;
        std::function<QWidget *()> inspector;
    };

    // Widths are saved in `defaults`, the standard ones when none are given.
    explicit AppSections(QWidget *parent = nullptr, UserDefaults *defaults = nullptr);

    // Applies a configuration; section widgets already made are kept, those no longer listed
    // are destroyed. Showing or hiding a side pane slides it over kPaneMotionMilliseconds while
    // the window is on screen, at once under reduce motion.
    void apply(const Configuration &configuration);

    static constexpr int kPaneMotionMilliseconds = 250;
    // Side-pane slides under way.
    int presentationAnimations() const { return m_presentationAnimations; }

    // Called when the user collapsed or expanded a side pane.
    std::function<void(bool)> onSidebarPresentedChange;
    std::function<void(bool)> onInspectorPresentedChange;

    QWidget *sectionWidget(const QString &id) const;
    // The section widget on show; none before the first section was listed.
    QWidget *currentWidget() const;
    QString selection() const { return m_selected; }
    bool sidebarShown() const;
    bool inspectorShown() const;
    QSplitter *splitter() const { return m_splitter; }
    // Whether a section is the visible one (a page's "active" state).
    bool isActive(const QString &id) const { return id == m_selected && isVisible(); }
    // The key under which the widths of an autosave name are kept.
    static QString autosaveKey(const QString &name);
    // Widths saved under an earlier name serve a name that has none of its own yet.
    static void adoptSavedLayout(UserDefaults &defaults, const QString &earlierName, const QString &name);

Q_SIGNALS:
    void activeSectionChanged(const QString &id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Pane { sidebar, inspector };
    // Widths waiting for the section to be laid out: the ones it had when it was left, or a new
    // layout's first widths.
    struct PendingWidths {
        QString section;
        int width = 0;
        std::optional<int> sidebarWidth;
    };
    struct PendingSeed {
        int sidebar = 0;
        std::optional<int> content;
    };
    void rememberFocus(const QString &section);
    // After a switch: focus goes back where it was in the section, unless the person put it
    // elsewhere (the rail, a toolbar) meanwhile.
    void restoreSectionFocus(const QString &section, bool focusWasInLeftSection);
    void markActive();
    // The keyboard's place in the inspector as it hides, and in the shown section as the
    // inspector shows; each given back when the pane has settled the other way.
    void captureInspectorFocus();
    void captureContentFocus();
    void restoreInspectorFocus();
    void restoreContentFocus();
    void setPaneVisible(QWidget *host, bool shown);
    UserDefaults &defaults() const;
    void saveLayout();
    void userMovedSplitter();
    bool laidOut() const;
    void presentPane(Pane pane, bool shown, bool animated);
    void paneSettled(Pane pane, bool shown);
    // Ends a pane's slide where it stands; false when none ran.
    bool stopPaneMotion(Pane pane);
    void applyPendingWidths();
    void scheduleSeed();
    void seed();

    UserDefaults *m_defaults = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebarHost = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_inspectorHost = nullptr;
    QPointer<QWidget> m_sidebarWidget;
    QPointer<QWidget> m_inspectorWidget;
    std::map<QString, QPointer<QWidget>> m_hosts;
    std::map<QString, QPointer<QWidget>> m_focus;
    std::map<QString, int> m_contentWidths;
    std::map<QString, int> m_sidebarWidths;
    std::optional<PendingWidths> m_pendingWidths;
    // The widths of the content and sidebar when the content was hidden, to come back to.
    std::optional<PendingWidths> m_hiddenContentWidths;
    std::optional<PendingSeed> m_pendingSeed;
    bool m_seedScheduled = false;
    // Full autosave names this row has configured: each layout is seeded at most once.
    std::set<QString> m_initializedLayouts;
    QPointer<QVariantAnimation> m_sidebarMotion;
    QPointer<QVariantAnimation> m_inspectorMotion;
    int m_presentationAnimations = 0;
    int m_sidebarMinimum = 220;
    int m_inspectorMinimum = 380;
    int m_sidebarPreferred = 260;
    int m_sidebarLastWidth = 0;
    int m_inspectorLastWidth = 0;
    QPointer<QWidget> m_inspectorFocus;
    QPointer<QWidget> m_contentFocus;
    std::optional<QString> m_contentFocusSection;
    QPointer<QWidget> m_focusLeftInspector;
    QString m_selected;
    // The full name the widths are saved under now.
    std::optional<QString> m_autosave;
    bool m_requestedSidebar = false;
    bool m_requestedInspector = false;
    bool m_hasSidebar = false;
    bool m_preserves = false;
    bool m_updating = false;
    bool m_inspectorCanCollapse = true;
    // While the shown section changes with the keyboard in the one that leaves.
    bool m_handingOverFocus = false;
};

} // namespace ostrel::app
