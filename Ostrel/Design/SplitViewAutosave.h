#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QSplitter>
#include <optional>

namespace ostrel {

class UserDefaults;

// Keeps the divider positions of the splitter a pane sits in under "ostrel-split-<name>" in the
// user defaults: restored when the name is first given, saved whenever a divider moves. Panes
// marked as sidebars (markSidebar) collapse into their neighbours instead of resizing the window.
class SplitViewAutosave : public QObject {
    Q_OBJECT
public:
    SplitViewAutosave(QWidget *pane, UserDefaults &defaults);

    // Finds the nearest splitter (the pane itself first, then its ancestors) and applies the name;
    // the same name again changes nothing.
    void apply(const std::optional<QString> &name);
    QSplitter *splitter() const { return m_splitter; }
    std::optional<QString> autosaveName() const { return m_autosaveName; }

    static QString keyFor(const QString &name) { return QStringLiteral("ostrel-split-") + name; }
    static void markSidebar(QWidget *pane);

private:
    QPointer<QWidget> m_pane;
    UserDefaults &m_defaults;
    QPointer<QSplitter> m_splitter;
    std::optional<QString> m_autosaveName;
    QMetaObject::Connection m_saving;
};

} // namespace ostrel
