/*
 * Ties the splitter around a pane to a stored divider state. apply() climbs from the pane to the
 * nearest splitter, loads the state when splitter or key differs from last time, reconnects the
 * saving slot and then sets which children may collapse. The object is a child of its pane and
 * goes with it, while the UserDefaults it refers to has to outlive it.
 */
#include "Ostrel/Design/SplitViewAutosave.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <QtWidgets/QSplitter>

namespace ostrel {

namespace {
const char *const kSidebarPane = "ostrel.sidebarPane";
}

SplitViewAutosave::SplitViewAutosave(QWidget *pane, UserDefaults &defaults) : QObject(pane), m_pane(pane), m_defaults(defaults) {}

void SplitViewAutosave::markSidebar(QWidget *pane)
{
    pane->setProperty(kSidebarPane, true);
}

void SplitViewAutosave::apply(const std::optional<QString> &name)
{
    QSplitter *splitter = nullptr;
    for (QWidget *w = m_pane; w && !splitter; w = w->parentWidget())
        splitter = qobject_cast<QSplitter *>(w);
    if (!splitter)
        return;
    if (name) {
        const QString wanted = keyFor(*name);
        if (splitter != m_splitter || m_autosaveName != wanted) {
            // The old connection has to go first: a splitter given a second name would otherwise
            // save twice on each move.
            QObject::disconnect(m_saving);
            m_splitter = splitter;
            m_autosaveName = wanted;
            if (const std::optional<QByteArray> saved = m_defaults.data(wanted)) {
                // Widths only: a state saved by another splitter brings its own divider width.
                const int handle = splitter->handleWidth();
                splitter->restoreState(*saved);
                splitter->setHandleWidth(handle);
            }
            m_saving = connect(splitter, &QSplitter::splitterMoved, this, [this] {
                if (m_splitter && m_autosaveName)
                    m_defaults.set(*m_autosaveName, m_splitter->saveState());
            });
        }
    }
    // Sidebars fold into the splitter; the window keeps its size.
    for (int i = 0; i < splitter->count(); ++i)
        splitter->setCollapsible(i, splitter->widget(i)->property(kSidebarPane).toBool());
}

} // namespace ostrel

#include "moc_SplitViewAutosave.cpp"
