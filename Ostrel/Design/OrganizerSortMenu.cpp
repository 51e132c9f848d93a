#include "Ostrel/Design/OrganizerSortMenu.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/OrganizerOrdering.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QActionGroup>
#include <QtGui/QUndoStack>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include <utility>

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
    // A click takes the keyboard too; otherwise the list the button stands in would take it.
    setFocusPolicy(Qt::StrongFocus);
    setMenu(new QMenu(this));
    // One mark at a time: choosing the sort already in effect keeps its mark.
    m_marks = new QActionGroup(this);
    m_marks->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    connect(menu(), &QMenu::aboutToShow, this, [this] {
        m_keyboardBeforeMenu = hasFocus();
        m_showing = true;
        update();
    });
    connect(menu(), &QMenu::aboutToHide, this, [this] {
        m_showing = false;
        // The open menu took the pointer: no leave may have come meanwhile.
        m_hovered = rect().contains(mapFromGlobal(QCursor::pos()));
        update();
    });
    refresh();
}

OrganizerSortMenu::Look OrganizerSortMenu::look() const
{
    if (!isEnabled())
        return {0.45, std::nullopt};
    if (m_showing)
        return {1, 0.14};
    if (m_hovered || m_focused)
        return {1, 0.11};
    return {1, std::nullopt};
}

void OrganizerSortMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look now = look();
    const QColor label = SystemColors::color(SystemColor::label, AppearanceMonitor::shared().current());
    const QRectF frame(rect());
    if (now.highlight) {
        QColor fill = label;
        fill.setAlphaF(float(label.alphaF() * *now.highlight));
        QPainterPath shape;
        shape.addRoundedRect(frame, 8, 8);
        painter.fillPath(shape, fill);
    }
    QColor tint = label;
    tint.setAlphaF(float(label.alphaF() * 0.85));
    const QPixmap glyph = Icons::pixmap(QStringLiteral("organizer.sort"), 12, tint, false, devicePixelRatioF());
    const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    painter.setOpacity(now.iconOpacity);
    painter.drawPixmap(QPointF(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2), glyph);
    // The highlight alone reads as the hover: the keyboard's place needs the ring too.
    FocusRing::paintIfFocused(painter, this, frame, 8);
}

void OrganizerSortMenu::showEvent(QShowEvent *event)
{
    QToolButton::showEvent(event);
    if (!std::exchange(m_takeKeyboardWhenShown, false))
        return;
    // Unless the keyboard went somewhere else than the button this one replaces.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !focused->isVisible() || focused->window() != window()
        || (qobject_cast<OrganizerSortMenu *>(focused) && focused->objectName() == objectName()))
        setFocus(Qt::OtherFocusReason);
}

void OrganizerSortMenu::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void OrganizerSortMenu::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void OrganizerSortMenu::focusInEvent(QFocusEvent *event)
{
    m_focused = true;
    update();
    QToolButton::focusInEvent(event);
}

void OrganizerSortMenu::focusOutEvent(QFocusEvent *event)
{
    m_focused = false;
    update();
    QToolButton::focusOutEvent(event);
}

void OrganizerSortMenu::refresh()
{
    if (!m_preferences)
        return;
    const OrganizerSort current = m_preferences->order(m_section).sort;
    // The icon is painted here (see paintEvent); the action's icon serves menus and accessibility.
    setIcon(Icons::symbolIcon(QStringLiteral("organizer.sort")));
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
        m_marks->addAction(action);
        connect(action, &QAction::triggered, this, [this, choice, key] {
            if (!m_preferences)
                return;
            const bool keyboard = hasFocus() || m_keyboardBeforeMenu;
            // The header holding the button, or the button's own host when it stands alone.
            QWidget *parent = parentWidget();
            QPointer<QWidget> host = parent && parent->parentWidget() ? parent->parentWidget() : parent;
            QPointer<OrganizerSortMenu> chosenOn(this);
            const QString name = objectName();
            m_preferences->chooseSort(choice, m_section, key, m_undo);
            // A host that draws its header anew for the new order drops this button with the
            // keyboard on it: the keyboard goes on to the button drawn in its place.
            if (keyboard && host)
                QMetaObject::invokeMethod(host, [host, name, chosenOn] {
                    for (auto *successor : host->findChildren<OrganizerSortMenu *>(name)) {
                        if (successor == chosenOn)
                            continue;
                        if (successor->isVisible())
                            successor->setFocus(Qt::OtherFocusReason);
                        else   // a list places the widgets of its rows at its next layout pass
                            successor->m_takeKeyboardWhenShown = true;
                        return;
                    }
                }, Qt::QueuedConnection);
        });
    }
}

void OrganizerMoveActions::add(QMenu *menu, OrganizerPreferences &preferences, const QString &id, const QString &section,
                               const std::vector<OrganizerItem> &items, QUndoStack *undo)
{
    const auto moves = preferences.moveCommands(id, section, items, undo);
    for (size_t i = 0; i < moves.size(); ++i) {
        QAction *move = menu->addAction(moves[i].title, menu, moves[i].run);
        if (const std::optional<QIcon> icon = Icons::menuIconImage(moves[i].icon))
            move->setIcon(*icon);
        move->setObjectName(i == 0 ? QStringLiteral("moveUp") : QStringLiteral("moveDown"));
        move->setEnabled(moves[i].enabled);
    }
}

} // namespace ostrel

#include "moc_OrganizerSortMenu.cpp"
