#include "Ostrel/Design/OrganizerSortMenu.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QUndoStack>
#include <QtWidgets/QMenu>

namespace ostrel {

namespace {

QString sortIcon(OrganizerSort sort)
{
    switch (sort) {
    case OrganizerSort::custom: return QStringLiteral("line.3.horizontal");
    case OrganizerSort::alphabetical: return QStringLiteral("textformat.abc");
    case OrganizerSort::created: return QStringLiteral("calendar");
    case OrganizerSort::updated: return QStringLiteral("clock.arrow.circlepath");
    }
    return {};
}

} // namespace

OrganizerSortMenu::OrganizerSortMenu(OrganizerPreferences &preferences, QString section, QUndoStack *undo, QWidget *parent)
    : QToolButton(parent)
    , m_preferences(&preferences)
    , m_section(std::move(section))
    , m_undo(undo)
{
    setObjectName(QStringLiteral("organizer.sort.") + m_section);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedSize(30, 30);
    setAccessibleName(Strings::App::sort());
    setMenu(new QMenu(this));
    refresh();
}

void OrganizerSortMenu::refresh()
{
    if (!m_preferences)
        return;
    const OrganizerSort current = m_preferences->order(m_section).sort;
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(0.85f);
    setIcon(QIcon(Icons::pixmap(QStringLiteral("organizer.sort"), 12, tint, false, devicePixelRatioF())));
    setToolTip(Strings::App::sort() + QStringLiteral(" · ") + OrganizerSorts::title(current));
    QMenu *commands = menu();
    commands->clear();
    // The key of now: a choice made after the account changed is not this list's any more.
    const QString key = m_preferences->storageKey(m_section);
    for (OrganizerSort choice : OrganizerSorts::all) {
        QAction *action = commands->addAction(Icons::symbolIcon(sortIcon(choice)), OrganizerSorts::title(choice));
        action->setObjectName(OrganizerSorts::stored(choice));
        action->setCheckable(true);
        action->setChecked(choice == current);
        connect(action, &QAction::triggered, this, [this, choice, key] {
            if (m_preferences)
                m_preferences->chooseSort(choice, m_section, key, m_undo);
        });
    }
}

void OrganizerMoveActions::add(QMenu *menu, OrganizerPreferences &preferences, const QString &id, const QString &section,
                               const std::vector<OrganizerItem> &items, QUndoStack *undo)
{
    const auto moves = preferences.moveCommands(id, section, items, undo);
    for (size_t i = 0; i < moves.size(); ++i) {
        QAction *move = menu->addAction(moves[i].title, menu, moves[i].run);
        move->setObjectName(i == 0 ? QStringLiteral("moveUp") : QStringLiteral("moveDown"));
        move->setEnabled(moves[i].enabled);
    }
}

} // namespace ostrel
