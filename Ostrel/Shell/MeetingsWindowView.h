#pragma once

// The main window's content: the rail beside the displayed section. It carries out the rail's
// actions, the menu commands and in-app targets on its state; sections whose pages are not in
// this build show a quiet state.

#include "Ostrel/Shell/AppRail.h"
#include "Ostrel/Shell/MeetingsWindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QScrollArea;
class QShortcut;
class QStackedWidget;

namespace ostrel {

class QuietStateView;
class WindowFrameRestorer;

class MeetingsWindowView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        MeetingsWindowState::Environment environment;
        AppRail::Remote railRemote;
        // Builds a section's page; none when the page is not in this build.
        std::function<QWidget *(AppSection)> makePage;
        std::function<void()> contactSupport;
        std::function<void()> signOut;
        NotificationCenter *center = nullptr;
    };

    explicit MeetingsWindowView(Options options, QWidget *parent = nullptr);
    ~MeetingsWindowView() override;

    MeetingsWindowState &state() { return *m_state; }
    AppRail &rail() { return *m_rail; }
    QScrollArea *railScroll() const { return m_railScroll; }
    // The widget shown for a section, page or quiet state.
    QWidget *sectionWidget(AppSection section) const;
    QWidget *helpWidget() const { return m_help; }
    QWidget *currentWidget() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QWidget *pageFor(AppSection section);

    Options m_options;
    MeetingsWindowState *m_state = nullptr;
    AppRail *m_rail = nullptr;
    QScrollArea *m_railScroll = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_help = nullptr;
    std::map<AppSection, QWidget *> m_pages;
    std::vector<ScopedObserver> m_observers;
    WindowFrameRestorer *m_restorer = nullptr;
    QShortcut *m_closeHelp = nullptr;
    bool m_shown = false;
};

} // namespace ostrel
