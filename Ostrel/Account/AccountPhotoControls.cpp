/*
 * Builds a round 48-pixel button out of stacked layers: the button paints the filled circle, the
 * avatar child draws the picture, an overlay adds veil, focus ring and pencil badge, and the
 * spinner lies on top. setState() stores the values and refresh() derives enabled state,
 * accessible name and spinner from them. A press by mouse, key or accessibility ends in the
 * clicked signal and the choose callback. Removal from the menu or from accessibility goes through
 * triggerRemove(), which checks whether it is allowed. Hover, focus and enabled changes repaint
 * the children, since the overlay keeps no state of its own.
 */
#include "Ostrel/Account/AccountPhotoControls.h"

#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QMenu>

namespace ostrel {

using Strings::TextLookup;

// The badge and the veil lie over the picture, so they are painted by a child drawn last.
namespace {
// Asks the editor for busy, focus and badge state at paint time, so the editor has to repaint it
// when one of these changes. The editor is also its parent, so the pointer stays valid for the
// overlay's life.
class AvatarOverlay : public QWidget {
public:
    explicit AvatarOverlay(AccountAvatarEditor *editor) : QWidget(editor), m_editor(editor)
    {
        // Without this the overlay, which covers the whole button, would take the clicks and hover
        // meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        const QColor background = SystemColors::color(SystemColor::textBackground, appearance);
        if (m_editor->busy()) {
            QColor veil = background;
            veil.setAlphaF(0.75);
            p.setPen(Qt::NoPen);
            p.setBrush(veil);
            p.drawEllipse(QRectF(rect()));
        }
        // Over the picture, so drawn here: the ring of the keyboard's focus around the circle, under
        // the pencil badge that sits on its corner.
        if (m_editor->hasFocus()) {
            // One pixel in on each side makes a circle 46 wide with a radius of 23.
            const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
            FocusRing::paint(p, m_editor, circle, circle.width() / 2);
        }
        if (m_editor->badgeVisible()) {
            // Sits in the lower right corner, from 30 to 48 on both axes. The inset of 4 below
            // leaves 10 by 10, the size asked of the pencil pixmap.
            const QRectF badge(30, 30, 18, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(background);
            p.drawEllipse(badge);
            const QColor ink = ContrastForeground::color(m_editor, true);
            p.drawPixmap(badge.adjusted(4, 4, -4, -4).toRect(), Icons::pixmap(QStringLiteral("pencil"), 10, ink, false, devicePixelRatioF()));
        }
    }

private:
    AccountAvatarEditor *m_editor;
};

// The button's press, and "Remove photo" while a photo is stored (run only when it may).
class AvatarEditorAccessible : public QAccessibleWidget {
public:
    explicit AvatarEditorAccessible(AccountAvatarEditor *editor) : QAccessibleWidget(editor, QAccessible::Button) {}
    // The cast holds because the constructor takes nothing but an AccountAvatarEditor.
    AccountAvatarEditor *editor() const { return static_cast<AccountAvatarEditor *>(widget()); }
    static QString removeAction() { return TextLookup::localizedText("Remove photo"); }
    QStringList actionNames() const override
    {
        // Removal is listed whenever a photo is stored, even while it may not run; doAction()
        // leaves that decision to triggerRemove().
        QStringList names{pressAction()};
        if (editor()->offersRemove())
            names << removeAction();
        return names;
    }
    QString localizedActionDescription(const QString &name) const override
    {
        // The action's name is already the localized text, so it serves as its own description.
        return name == removeAction() ? name : QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString &name) override
    {
        // The press is checked against the enabled state here, whereas removal needs no check
        // because triggerRemove() makes its own.
        if (name == pressAction() && editor()->isEnabled())
            editor()->click();
        else if (name == removeAction())
            editor()->triggerRemove();
    }
};

QAccessibleInterface *editorAccessible(const QString &className, QObject *object)
{
    // Qt passes the meta-object's class name, namespace included, so renaming or moving the class
    // must be matched here. A null answer leaves other widgets to the remaining factories.
    if (className == QLatin1String("ostrel::AccountAvatarEditor"))
        return new AvatarEditorAccessible(static_cast<AccountAvatarEditor *>(object));
    return nullptr;
}
} // namespace

AccountAvatarEditor::AccountAvatarEditor(ProfileAvatarWidget *avatar, QWidget *parent)
    : QAbstractButton(parent), m_avatar(avatar ? avatar : new ProfileAvatarWidget(this)), m_spinner(new DelayedProgressView({}, true, this))
{
    // The factory serves the whole program. A function-local static installs it once, however many
    // editors are made.
    static const bool accessible = (QAccessible::installFactory(editorAccessible), true);
    (void)accessible;
    setObjectName(QStringLiteral("ostrel.account.change-photo"));
    setFixedSize(48, 48);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Reparenting hands an avatar passed in by the caller to the editor, which then deletes it
    // along with its other children.
    m_avatar->setParent(this);
    m_avatar->setGeometry(0, 0, 48, 48);
    m_avatar->setInitialsFont(Typography::font(16, QFont::Medium));
    // Clicks on the picture are the button's.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->setGeometry(16, 16, 16, 16);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    // Siblings paint in stacking order. The overlay is created after the avatar is in place and so
    // covers it, and raising the spinner then lifts it above the veil. The overlay is owned
    // through its parent, so no pointer is kept.
    new AvatarOverlay(this);
    m_spinner->raise();
    setToolTip(TextLookup::localizedText("Change photo"));
    // The callback is looked up at click time, so setActions() may come after construction; until
    // then a click does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_choose)
            m_choose();
    });
    // Availability starts out false, so the button is disabled until setState() says otherwise.
    refresh();
}

// The fields are stored before refresh(), which reads them. The key also decides whether removal
// is offered.
void AccountAvatarEditor::setState(const QString &name, const std::optional<QString> &key, bool busy, bool available)
{
    m_avatar->setName(name);
    m_avatar->setKey(key);
    m_key = key;
    m_busy = busy;
    m_available = available;
    refresh();
}

void AccountAvatarEditor::setActions(std::function<void()> choose, std::function<void()> remove)
{
    m_choose = std::move(choose);
    m_remove = std::move(remove);
}

bool AccountAvatarEditor::editHint(bool hovered, bool focused, bool enabled, bool available, bool busy)
{
    return (hovered || focused) && enabled && available && !busy;
}

// A button without a parent counts its container as enabled. Its own flag would be no use for the
// container's state, since refresh() clears it for reasons that are tested separately.
bool AccountAvatarEditor::badgeVisible() const
{
    // Enabled here is the container's flag: the button disables itself while busy or unavailable.
    const bool containerEnabled = !parentWidget() || parentWidget()->isEnabled();
    return editHint(m_hovered, hasFocus(), containerEnabled, m_available, m_busy);
}

// Checks again at the moment of use, because the state may have changed while the context menu was
// open.
void AccountAvatarEditor::triggerRemove()
{
    if (removeEnabled() && m_remove)
        m_remove();
}

void AccountAvatarEditor::refresh()
{
    setEnabled(!m_busy && m_available);
    setAccessibleName(m_busy ? TextLookup::localizedText("Saving photo\u2026") : TextLookup::localizedText("Change photo"));
    // The ink is resolved for the current appearance on each refresh and is not looked up again by
    // the paint code here.
    m_avatar->setForegroundColor(SystemAppearance::resolvedColor(ColorTokens::avatarInk(), Environment::appearance(this)));
    m_spinner->setVisible(m_busy);
    update();
}

void AccountAvatarEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemAppearance::resolvedColor(ColorTokens::avatarFill(), appearance));
    p.drawEllipse(QRectF(rect()));
}


void AccountAvatarEditor::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The badge depends on this flag. The overlay ignores the mouse and gets no hover events
    // itself, so the button repaints its direct children.
    m_hovered = true;
    update();
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->update();
}

void AccountAvatarEditor::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->update();
}

// Focus decides both the ring and the badge, and both are drawn by a child.
void AccountAvatarEditor::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->update();
}

void AccountAvatarEditor::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->update();
}

void AccountAvatarEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a stored photo there is nothing to offer, so no menu opens.
    if (!m_key)
        return;
    QMenu menu(this);
    QAction *remove = menu.addAction(TextLookup::localizedText("Remove photo"));
    remove->setEnabled(removeEnabled());
    connect(remove, &QAction::triggered, this, [this] { triggerRemove(); });
    // Blocks in its own event loop until the menu closes, which is why a menu on the stack is
    // enough and why setState() can run meanwhile.
    menu.exec(event->globalPos());
}

void AccountAvatarEditor::keyPressEvent(QKeyEvent *event)
{
    // Keys that clickOnReturn() does not take go to the base class, which handles Space.
    if (!clickOnReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

void AccountAvatarEditor::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // This can also come from an ancestor being disabled, which badgeVisible() takes into account.
    if (event->type() == QEvent::EnabledChange)
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->update();
}

} // namespace ostrel

#include "moc_AccountPhotoControls.cpp"
