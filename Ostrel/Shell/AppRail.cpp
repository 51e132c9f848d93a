/*
 * Draws and runs the narrow column of section buttons, status items, Invite, Archive and the
 * account item. Choosing a section emits selectionRequested; the look changes once the owner
 * answers with setSelection. State changes meet in layoutItems, which places, checks, stacks and
 * repaints the section buttons from the order, selection, hover and drag. A drag runs through
 * dragChanged and dragEnded, after which persistOrder stores the new order locally and remotely.
 * While the rail is shown, an event filter on the application follows Ctrl for the digit badges
 * and tells keyboard focus from pointer focus.
 */
#include "Ostrel/Shell/AppRail.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/RailChrome.h"
#include "Ostrel/Shell/RailItemFace.h"
#include "OstrelKit/Auth/AvatarSettingsModel.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
// The gap between two section items, which rebuildButtons takes off after the last one.
constexpr int kItemSpacing = 8;
constexpr int kBrandHeight = 58;
// The pointer must travel more than this, across plus down, before a press becomes a drag.
constexpr double kDragThreshold = 5;

Appearance railAppearance()
{
    return AppearanceMonitor::shared().current();
}

QString railTitle(AppSection section)
{
    return AppSections::menuTitle(section);
}

QPixmap railIcon(const QString &symbol, const QColor &color, const QWidget *widget)
{
    return Icons::pixmap(symbol, 18, color, true, widget->devicePixelRatioF());
}

// The label colour at 85% of its own alpha, worked out anew for the appearance it is resolved in:
// an alpha of 0.8 becomes 0.68.
DynamicColor labelAt85()
{
    return DynamicColor([](const Appearance &a) {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(c.alphaF() * 0.85);
        return c;
    });
}
} // namespace

// ---- Section button ------------------------------------------------------------------------

RailSectionButton::RailSectionButton(AppRail &rail, AppSection section, QWidget *parent)
    : QAbstractButton(parent), m_rail(rail), m_section(section)
{
    setObjectName(QStringLiteral("ostrel.rail.") + AppSections::rawValue(section));
    setText(railTitle(section));
    setAccessibleName(railTitle(section));
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    // The rail is the window's page tabs: the selected one is the section shown.
    DesignAccessibility::setRole(this, QAccessible::PageTab);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    // The accessibility press action and click() select, like a click of the pointer.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A click has already toggled the checkable button by the time this runs. The check is put
        // back to the real selection first and changes with setSelection, so a request the owner
        // turns down leaves no wrong check mark.
        setChecked(m_rail.isSelected(m_section));
        m_rail.select(m_section);
    });
}

QSize RailSectionButton::sizeHint() const
{
    return {RailItemFace::kWidth, RailItemFace::kHeight};
}

// The button keeps little state of its own: selection, highlight, drag, lift and badge fade are
// read from the rail at each paint. A change in the rail therefore shows once this button is
// repainted.
void RailSectionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance a = railAppearance();
    const bool selected = m_rail.isSelected(m_section);
    const bool dragged = m_rail.drag().dragging == m_section;
    RailItemInput in;
    in.selected = selected;
    in.highlighted = m_rail.isHighlighted(m_section);
    in.enabled = isEnabled();
    in.reduceMotion = a.reduceMotion;
    in.tint = selected ? AppPrimaryColor::shared().accentColor() : DynamicColor([](const Appearance &ap) {
        return SystemColors::color(SystemColor::label, ap);
    });
    // The press is passed as false and added by shownLook, because a section item dims differently
    // from the utility buttons.
    RailItemLook look = shownLook(m_motion.look(in, a, false));
    const QRectF cell = rect();
    if (dragged) {
        // Lifted: larger, shadowed, slightly transparent, eased in as the drag begins.
        const double lifted = m_rail.lift().value();
        // Lift runs from 0 to 1. Fully lifted, the item is 1.07 * 1.08 = 1.1556 times its size and
        // 90% opaque; halfway it is about 1.078 times and 95%.
        look.scale *= 1 + (1.07 * 1.08 - 1) * lifted;
        painter.setOpacity(1 - 0.1 * lifted);
        QPainterPath shadow;
        shadow.addRoundedRect(cell.adjusted(8, 6, -8, 0).translated(0, 3), 10, 10);
        // At full lift the alpha is 0.28 * 255 * 0.4 = 28.56, cut to 28.
        painter.fillPath(shadow, QColor(0, 0, 0, int(0.28 * 255 * 0.4 * lifted)));
    }
    RailItemFace::paint(painter, cell, look, RailAppArtwork::pixmap(m_section, selected, a, devicePixelRatioF()), text());
    // The digit is the item's place in the visible order, counted from 1, so it changes with a
    // reorder. It is drawn while the fade is above 0, which covers the fading out as well.
    if (const double fade = m_rail.hintFade().value(); fade > 0) {
        const auto visible = m_rail.visibleOrder();
        const auto it = std::find(visible.begin(), visible.end(), m_section);
        painter.setOpacity(fade);
        if (it != visible.end())
            RailItemFace::paintBadge(painter, cell, QString::number(int(it - visible.begin()) + 1), a,
                                    ContrastForeground::color(this, false));
    }
}

RailItemLook RailSectionButton::shownLook(RailItemLook look) const
{
    // A section item is a reorder target, not a button: a press dims its face less than a button's.
    if (isEnabled() && isDown())
        look.opacity = kPressedOpacity;
    return look;
}

void RailSectionButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_rail.setHovered(m_section, true);
    QAbstractButton::enterEvent(event);
}

void RailSectionButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_rail.setHovered(m_section, false);
    QAbstractButton::leaveEvent(event);
}

// The base class is not called, so a pointer click does not go through clicked(): the release
// below decides between a drag's end and a selection. Other buttons are ignored and pass on to the
// parent.
void RailSectionButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Kept in screen coordinates, because the button moves under the pointer during a drag. Local
    // coordinates would shift with it and distort the distance.
    m_pressAt = event->globalPosition();
    m_didDrag = false;
    setDown(true);
}

void RailSectionButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    const QPointF moved = event->globalPosition() - *m_pressAt;
    // 3 across and 2 down make 5, still a click; 3 and 3 make 6 and start a drag. Once set, the
    // flag stays for the whole press, so bringing the pointer back does not turn the drag into a
    // click.
    if (!m_didDrag && std::abs(moved.x()) + std::abs(moved.y()) > kDragThreshold)
        m_didDrag = true;
    // The rail is vertical, so the sideways part counts towards the threshold but does not move
    // the item. The distance is measured from the press, not from the previous move.
    if (m_didDrag)
        m_rail.dragChanged(m_section, moved.y());
}

// A release without a press recorded here is ignored. The press is cleared before the rail is
// told, so later moves no longer count as a drag.
void RailSectionButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    m_pressAt.reset();
    setDown(false);
    // Not dragged means it moved 5 points at most: a click, even one let go just past the edge.
    if (m_didDrag)
        m_rail.dragEnded(m_section);
    else
        m_rail.select(m_section);
    m_didDrag = false;
}

// Selects on the key press itself, for Space too, which the base class would act on at its
// release. Combinations with Ctrl, Alt or Meta are left to the base class.
void RailSectionButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        m_rail.select(m_section);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RailSectionButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    // The highlight depends on the focus, so gaining or losing it needs a repaint.
    update();
}

void RailSectionButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---- Utility button ------------------------------------------------------------------------

RailUtilityButton::RailUtilityButton(QString symbol, QString title, std::optional<QString> caption, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_title(std::move(title)), m_caption(std::move(caption))
{
    // The full title serves as text and accessible name, while paintEvent draws the shorter
    // caption when there is one: Invite reads as "Invite someone" to a screen reader.
    setText(m_title);
    setAccessibleName(m_title);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

namespace {

// Presents the button's dropdown panel to assistive technologies as its one child, present while
// the panel is shown. The child count, lookup and expanded state go through shownMenu, so they
// agree with one another.
class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(RailMenuButton *button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}
    QWidget *shownMenu() const
    {
        QWidget *panel = static_cast<RailMenuButton *>(widget())->panel();
        return panel && panel->isVisible() ? panel : nullptr;
    }
    int childCount() const override { return shownMenu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        // An index other than 0, or a hidden panel, gives null.
        QWidget *panel = shownMenu();
        return index == 0 && panel ? QAccessible::queryAccessibleInterface(panel) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && shownMenu() && child->object() == shownMenu() ? 0 : -1;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        // Expanded and collapsed are set as opposites, both taken from the panel's visibility.
        s.expanded = shownMenu() != nullptr;
        s.collapsed = !s.expanded;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString &name) override
    {
        // Pressing and showing the menu are the same click, so with the panel open either action
        // closes it.
        if (name == pressAction() || name == showMenuAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// Qt asks with the object's own class name first and then with those of its base classes, so a
// subclass of RailMenuButton is found by the base name. Null lets Qt go on looking elsewhere.
QAccessibleInterface *railAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::RailMenuButton"))
        return new MenuButtonAccessible(static_cast<RailMenuButton *>(object));
    return nullptr;
}

} // namespace

RailAccountDropdown *RailMenuButton::panel() const
{
    return m_panel;
}

void RailMenuButton::setPanel(RailAccountDropdown *panel)
{
    // The static's initialiser runs once, so a further menu button does not install the factory a
    // second time.
    static const bool installed = (QAccessible::installFactory(railAccessible), true);
    (void)installed;
    m_panel = panel;
    // Assistive technologies hear the panel open and close on the button.
    connect(panel, &RailAccountDropdown::shownChanged, this, [this] {
        update();
        // In a state change event these flags name the states that changed, not their new values.
        // Both are set because opening and closing flip both.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
        // The button gains or loses its child with the panel, so its list of children has to be
        // read again.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    });
}

void RailMenuButton::keyPressEvent(QKeyEvent *event)
{
    // Set before the base class runs: a press of Enter clicks right there, and the click's handler
    // asks activatedByKey while the panel opens.
    m_keyActivation = true;
    RailUtilityButton::keyPressEvent(event);
}

void RailMenuButton::keyReleaseEvent(QKeyEvent *event)
{
    // Space clicks at its release, so the flag is set here too.
    m_keyActivation = true;
    RailUtilityButton::keyReleaseEvent(event);
}

void RailMenuButton::mousePressEvent(QMouseEvent *event)
{
    // A pointer press takes the flag back, or the panel would open as if by key after an earlier
    // key press.
    m_keyActivation = false;
    RailUtilityButton::mousePressEvent(event);
}

QSize RailUtilityButton::sizeHint() const
{
    return {RailItemFace::kWidth, RailItemFace::kHeight};
}

void RailUtilityButton::setSelectedLook(bool selected)
{
    // layoutItems calls this at each hover and drag step; returning early keeps those calls from
    // sending a selection event or repainting.
    if (m_selected == selected)
        return;
    m_selected = selected;
    // A selected button, not a checked check box: it reads as the section it stands for.
    DesignAccessibility::setSelected(this, selected);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void RailUtilityButton::setFocusVisible(bool visible)
{
    if (m_focusVisible == visible)
        return;
    m_focusVisible = visible;
    update();
}

void RailUtilityButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance a = railAppearance();
    RailItemInput in;
    in.selected = m_selected;
    // Focus lights the button only when it came by keyboard, so a clicked button does not stay
    // lit.
    in.highlighted = m_hovered || (hasFocus() && m_focusVisible);
    in.enabled = isEnabled();
    in.mutedAtRest = m_mutedAtRest;
    in.reduceMotion = a.reduceMotion;
    in.tint = m_tint.value_or(labelAt85());
    RailItemLook look = m_motion.look(in, a, isDown());
    // Set after the motion has made the look, so the contrast comes from this widget itself.
    look.contrastAmount = ContrastForeground::effectiveAmount(this);
    RailItemFace::paint(painter, rect(), look, iconPixmap(look.icon), m_caption.value_or(m_title));
    paintOverlay(painter);
}

QPixmap RailUtilityButton::iconPixmap(const QColor &faceColor) const
{
    return railIcon(m_symbol, faceColor, this);
}

void RailUtilityButton::setTint(const DynamicColor &tint)
{
    m_tint = tint;
    update();
}

void RailUtilityButton::setMutedAtRest(bool muted)
{
    m_mutedAtRest = muted;
    update();
}

void RailUtilityButton::setTitle(const QString &title)
{
    // The title lives in the member, the button text and the accessible name, and the three change
    // together.
    if (m_title == title)
        return;
    m_title = title;
    setText(title);
    setAccessibleName(title);
    update();
}

void RailUtilityButton::keyPressEvent(QKeyEvent *event)
{
    // The base class clicks on Space; Enter is added here. With Ctrl held it is left to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ControlModifier)) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RailUtilityButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailUtilityButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- Account button ------------------------------------------------------------------------

RailAccountButton::RailAccountButton(ProfileAvatarModel::Services avatar, QWidget *parent)
    : RailMenuButton(QString(), Strings::TextLookup::localizedText("Your account"), std::nullopt, parent),
      m_avatar(new ProfileAvatarWidget(std::move(avatar), this)), m_highlight(new MotionProgress(this, 0))
{
    m_avatar->setInitialsFont(Typography::font(13));
    // The whole cell takes the clicks.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred by hand: half of what the cell has left over beside and above the avatar.
    m_avatar->setGeometry((RailItemFace::kWidth - kAvatarSide) / 2, (RailItemFace::kHeight - kAvatarSide) / 2, kAvatarSide, kAvatarSide);
}

bool RailAccountButton::highlighted() const
{
    const RailAccountDropdown *open = panel();
    // An open panel keeps the item lit after the pointer has moved off it.
    return isEnabled() && ((open && open->isVisible()) || hovered() || (hasFocus() && focusVisible()));
}

void RailAccountButton::paintEvent(QPaintEvent *)
{
    const Appearance a = railAppearance();
    // The target is chosen at paint time, so whatever repaints the button also starts the fade in
    // or out. With reduce motion the value jumps.
    m_highlight->moveTo(highlighted() ? 1 : 0, Motion::easeOut(kMilliseconds), !a.reduceMotion);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const double lit = m_highlight->value(); lit > 0) {
        QColor fill = labelAt85().resolve(a);
        // For an opaque label colour the full highlight has an alpha of 0.85 * 0.1 = 0.085.
        fill.setAlphaF(fill.alphaF() * 0.1 * lit);
        QPainterPath cell;
        cell.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(cell, fill);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ColorTokens::avatarFill().resolve(a));
    // The disc is painted by the button; the avatar, a child, is drawn over it.
    painter.drawEllipse(QRectF(m_avatar->geometry()));
    // Set only on a change: the see-through avatar repaints this button with every update.
    const QColor ink = ColorTokens::avatarInk().resolve(a);
    if (ink != m_avatarInk) {
        m_avatarInk = ink;
        m_avatar->setForegroundColor(ink);
    }
}

// ---- Rail ----------------------------------------------------------------------------------

namespace {
// Avatars that never load a photo: the initials, or the person, show.
ProfileAvatarModel::Services quietAvatar()
{
    ProfileAvatarModel::Services services;
    services.serverURL = [] { return QString(); };
    services.sessionGeneration = [] { return QString(); };
    // The body holds neither co_await nor co_return, so it is an ordinary function: the exception
    // leaves at the call and no task comes back.
    services.fetch = [](QString, CancellationToken) -> QCoro::Task<QByteArray> { throw std::runtime_error("no photos here"); };
    services.decodeThumbnail = [](const QByteArray &) { return QVariant(); };
    return services;
}
} // namespace

// Without account ports the avatars show no photo and the profile comes from the shared model.
AppRail::AppRail(UserDefaults &defaults, Remote remote, QWidget *parent) : AppRail(defaults, std::move(remote), Account{}, parent) {}

// Starts with the default order; loadOrder replaces it with the stored one. The buttons are built
// at the end, because layoutItems also needs Invite, Archive and the account item.
AppRail::AppRail(UserDefaults &defaults, Remote remote, Account ports, QWidget *parent)
    : QWidget(parent), m_defaults(defaults), m_remote(std::move(remote)), m_accountPorts(std::move(ports)),
      m_order(RailOrder::defaultSections())
{
    setObjectName(QStringLiteral("ostrel.rail"));
    WindowRegions::mark(this, WindowRegions::Region::rail);
    setFixedWidth(kWidth);
    AppSurface::apply(this, AppSurfaceRole::rail);
    showIdentity();
    // An empty source installs the query of the real keyboard, so m_heldKeys can be called from
    // here on.
    setHeldKeys({});
    m_hintReveal.setSingleShot(true);
    m_hintReveal.setInterval(RailHints::kRevealDelayMs);
    m_hintFade = new MotionProgress(this, 0);
    m_lift = new MotionProgress(this, 0);
    // Only the dragged item draws the lift, so it alone is repainted.
    connect(m_lift, &MotionProgress::valueChanged, this, [this] {
        if (m_drag.dragging)
            if (RailSectionButton *b = button(*m_drag.dragging))
                b->update();
    });
    connect(m_hintFade, &MotionProgress::valueChanged, this, [this] {
        for (auto &[section, button] : m_buttons)
            if (button)
                button->update();
    });
    connect(&m_hintReveal, &QTimer::timeout, this, [this] {
        // A late, re-posted copy of a Ctrl key (the accessibility bridge's) can start the wait
        // after the real release: show only if Ctrl is really still held alone.
        if (RailHints::modifiersChanged(m_hints, m_heldKeys(), m_showHints) ==
            RailHintAction::reveal)
            setHintsShown(true);
    });

    // Behind every item: a press on an empty part of the rail drags the window.
    m_dragRegion = new WindowDragRegion(this);
    m_dragRegion->setObjectName(QStringLiteral("ostrel.rail.dragRegion"));
    // Put below its siblings, so the items get their own presses and the region the rest.
    m_dragRegion->lower();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(5, 0, 5, 12);
    column->setSpacing(3);
    auto *brand = new QWidget(this);
    // An empty widget that holds 58 points of height free. The brand tile itself is drawn there by
    // the rail's paintEvent.
    brand->setObjectName(QStringLiteral("ostrel.rail.brand"));
    brand->setFixedSize(RailItemFace::kWidth, kBrandHeight);
    column->addWidget(brand, 0, Qt::AlignHCenter);
    // The section buttons sit in here without a layout. layoutItems moves them by hand, which lets
    // them follow the pointer and slide.
    m_items = new QWidget(this);
    m_items->setObjectName(QStringLiteral("ostrel.rail.items"));
    DesignAccessibility::setRole(m_items, QAccessible::PageTabList);
    // A screen reader names the tab list it enters, not only its role.
    m_items->setAccessibleName(Strings::TextLookup::localizedText("Apps"));
    column->addWidget(m_items, 0, Qt::AlignHCenter);
    // Takes up the spare height, which pushes the status items and the buttons after them to the
    // bottom.
    column->addStretch(1);
    column->addSpacing(12);
    m_statusLayout = new QVBoxLayout;
    m_statusLayout->setSpacing(3);
    column->addLayout(m_statusLayout);

    m_invite = new RailUtilityButton(QStringLiteral("person.badge.plus"), Strings::TextLookup::localizedText("Invite someone"),
                                     Strings::TextLookup::localizedText("Invite"), this);
    m_invite->setObjectName(QStringLiteral("ostrel.rail.invite"));
    connect(m_invite, &QAbstractButton::clicked, this, &AppRail::invitesRequested);
    column->addWidget(m_invite, 0, Qt::AlignHCenter);

    m_archive = new RailUtilityButton(QStringLiteral("archivebox"), Strings::TextLookup::localizedText("Archive"), std::nullopt, this);
    m_archive->setObjectName(QStringLiteral("ostrel.rail.archive"));
    // Archive is a section, so it goes through select like the items above and not through a
    // signal of its own.
    connect(m_archive, &QAbstractButton::clicked, this, [this] { select(AppSection::archive); });
    column->addWidget(m_archive, 0, Qt::AlignHCenter);

    // The button and the panel's header are built from the same services.
    const ProfileAvatarModel::Services avatar = m_accountPorts.avatar.value_or(quietAvatar());
    auto *account = new RailAccountButton(avatar, this);
    m_account = account;
    m_account->setObjectName(QStringLiteral("ostrel.rail.account"));
    RailAccountDropdown::Actions actions;
    actions.account = [this] { Q_EMIT accountRequested(); };
    actions.settings = [this] { select(AppSection::settings); };
    actions.help = [this] { Q_EMIT helpRequested(); };
    actions.contact = [this] { Q_EMIT contactRequested(); };
    actions.signOut = [this] { Q_EMIT signOutRequested(); };
    m_accountPanel = new RailAccountDropdown(std::move(actions), avatar, m_account);
    account->setPanel(m_accountPanel);
    // The same click opens and closes the panel. How the button was activated is passed on when it
    // opens.
    connect(m_account, &QAbstractButton::clicked, this, [this, account] {
        if (m_accountPanel->isVisible())
            m_accountPanel->close();
        else
            m_accountPanel->open(m_account, account->activatedByKey());
    });
    column->addWidget(m_account, 0, Qt::AlignHCenter);
    setAccount(QString(), QString());

    // Colours are resolved while painting, so a repaint is enough. layoutItems covers the section
    // buttons, and the panel is asked separately.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        update();
        layoutItems();
        m_accountPanel->update();
    });
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, [this] { layoutItems(); });
    rebuildButtons();
}

AppRail::~AppRail()
{
    // A rail destroyed while on screen has not been through hideEvent, which otherwise takes the
    // filter off.
    if (m_tracking)
        qApp->removeEventFilter(this);
}

void AppRail::setAccount(const QString &name, const QString &email)
{
    // The name, else the address (then shown on both lines).
    const QString shown = name.isEmpty() ? email : name;
    m_account->avatar()->setName(shown);
    m_accountPanel->setAccount(shown, email);
}

// Asked anew at each use, since the port may hand out another model later. The result can be null,
// and the callers check for it.
AvatarSettingsModel *AppRail::photos() const
{
    return m_accountPorts.photos ? m_accountPorts.photos() : AvatarSettingsModel::shared();
}

void AppRail::followPhotos()
{
    AvatarSettingsModel *model = photos();
    // Connects only when the model is a different one. Connecting again to the same model would
    // run showAvatarKey several times for one change.
    if (model != m_followedPhotos) {
        if (m_followedPhotos)
            disconnect(m_followedPhotos, nullptr, this, nullptr);
        m_followedPhotos = model;
        if (model)
            connect(model, &AvatarSettingsModel::changed, this, &AppRail::showAvatarKey);
    }
    showAvatarKey();
}

void AppRail::showAvatarKey()
{
    // The profile's photo when the model holds one for the account signed in now.
    const AvatarSettingsModel *model = photos();
    const std::optional<AccountProfile> profile = model ? model->currentProfile() : std::nullopt;
    const std::optional<QString> key = profile ? profile->avatarKey : std::nullopt;
    // Without a model, a profile or a key an empty key is set, so the photo of an earlier account
    // does not stay.
    m_account->avatar()->setKey(key);
    m_accountPanel->setAvatarKey(key);
}

void AppRail::reloadProfile()
{
    // Follows the model before refreshing it, so a change the refresh brings is heard.
    followPhotos();
    if (AvatarSettingsModel *model = photos())
        [](QPointer<AvatarSettingsModel> photos) -> QCoro::Task<void> {
            // The model comes in as a parameter because the coroutine keeps its own copy of its
            // parameters, while captures would go with the temporary lambda. The pointer turns
            // null if the model is destroyed.
            if (photos)
                co_await photos->refresh();
        }(model);
}

// Before the rail has first been shown only the avatars are told; the profile is then loaded by
// the first showEvent.
void AppRail::sessionChanged()
{
    m_account->avatar()->sessionChanged();
    m_accountPanel->headerAvatar()->sessionChanged();
    // On the next turn: the new session's tokens are stored after it is announced.
    if (m_profileAsked)
        QTimer::singleShot(0, this, &AppRail::reloadProfile);
}

// The one place where the selection changes after construction. The owner calls it in answer to
// selectionRequested or on a switch of its own.
void AppRail::setSelection(AppSection section)
{
    if (m_selection == section)
        return;
    m_selection = section;
    showIdentity();
    layoutItems();
    // A Ctrl+digit or a page's own switch with the keyboard on the rail: the keyboard follows the
    // selection, so that a screen reader says where it went.
    QWidget *focused = QApplication::focusWidget();
    // Counts the section items and Archive, the places that stand for a section. Focus on Invite,
    // the account item or the page stays where it is.
    const bool onRail = focused && (focused == m_archive || (m_items && m_items->isAncestorOf(focused)));
    QWidget *selected = section == AppSection::archive ? static_cast<QWidget *>(m_archive) : button(section);
    if (onRail && selected && focused != selected)
        selected->setFocus(Qt::OtherFocusReason);
}

void AppRail::showIdentity()
{
    // The rail's surface is tinted for the section it selects.
    if (const auto identity = AppSections::colorIdentity(m_selection))
        Environment::set(this, Environment::appColorIdentity, int(*identity));
    else
        Environment::clear(this, Environment::appColorIdentity);
}

void AppRail::setCalendarAppEnabled(bool enabled)
{
    if (m_calendarAppEnabled == enabled)
        return;
    m_calendarAppEnabled = enabled;
    rebuildButtons();
}

void AppRail::setHelpVisible(bool visible)
{
    if (m_helpVisible == visible)
        return;
    m_helpVisible = visible;
    layoutItems();
}

std::vector<AppSection> AppRail::visibleOrder() const
{
    return RailDrag::visibleOrder(m_order, m_calendarAppEnabled);
}

// Null for a section that has no button at present, such as the calendar while it is switched off.
RailSectionButton *AppRail::button(AppSection section) const
{
    const auto it = m_buttons.find(section);
    return it == m_buttons.end() ? nullptr : it->second.data();
}

void AppRail::addStatusItem(QWidget *item)
{
    m_statusLayout->addWidget(item, 0, Qt::AlignHCenter);
    // Held by a guarded pointer, so a status item may be destroyed elsewhere; layoutItems passes
    // over it.
    m_statusItems.emplace_back(item);
    layoutItems();
}

bool AppRail::isHighlighted(AppSection section) const
{
    if (m_drag.dragging == section || m_hovered == section)
        return true;
    const RailSectionButton *b = button(section);
    // As with the utility buttons, focus counts only when it came by keyboard.
    return m_focusFromKeyboard && b && b->hasFocus();
}

void AppRail::select(AppSection section)
{
    // Only asks. m_selection stays as it is until the owner calls setSelection.
    Q_EMIT selectionRequested(section);
}

void AppRail::setHovered(AppSection section, bool hovered)
{
    // Leaving clears the hover only if it still belongs to this item, so a late leave cannot wipe
    // out the item entered after it.
    if (hovered)
        m_hovered = section;
    else if (m_hovered == section)
        m_hovered.reset();
    layoutItems();
}

// Brings the buttons in line with the visible sections. Buttons of sections that stay are kept,
// along with their focus and running motion; only missing ones are made.
void AppRail::rebuildButtons()
{
    const std::vector<AppSection> visible = visibleOrder();
    for (auto it = m_buttons.begin(); it != m_buttons.end();) {
        if (std::find(visible.begin(), visible.end(), it->first) == visible.end()) {
            delete it->second.data();
            it = m_buttons.erase(it);
        } else {
            ++it;
        }
    }
    for (AppSection s : visible)
        if (!m_buttons.count(s))
            m_buttons[s] = new RailSectionButton(*this, s, m_items);
    // Comes before the layout, which would otherwise shift the items for a drag whose item is
    // gone.
    dropDragOfHiddenSection();
    // One slot for each item, less the gap that would follow the last one.
    m_items->setFixedSize(RailItemFace::kWidth, int(visible.size()) * int(RailDrag::kSlot) - kItemSpacing);
    layoutItems();
}

// Makes the buttons match the current state and is called after nearly any change. It may run at
// each pointer move, so repeated calls with the same state must not disturb slides under way;
// placeItem sees to that.
void AppRail::layoutItems()
{
    const std::vector<AppSection> visible = visibleOrder();
    // Tab walks the items in their shown order.
    QWidget *previous = nullptr;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        RailSectionButton *b = button(visible[i]);
        if (!b)
            continue;
        // The item's slot plus its shift from the current drag: the dragged item by the pointer,
        // the others to make room for it.
        placeItem(b, visible[i], double(i) * RailDrag::kSlot + RailDrag::displacement(m_drag, visible[i], int(i), visible));
        b->setChecked(isSelected(visible[i]));
        // Stacked in the shown order, which is the order a screen reader lists them in; the
        // dragged item above the rest.
        if (!m_drag.dragging)
            b->raise();
        if (m_drag.dragging == visible[i])
            b->raise();
        b->show();
        b->update();
        if (previous)
            QWidget::setTabOrder(previous, b);
        previous = b;
    }
    // Without a section button there is nothing to start the chain from, so the tab order is left
    // alone.
    if (previous) {
        // Tab meets the status items where they sit, between the sections and Invite.
        for (const QPointer<QWidget> &item : m_statusItems) {
            if (!item)
                continue;
            // An item that hands its focus to another widget is entered in the chain by that
            // widget, which is the one Tab lands on.
            QWidget *stop = item->focusProxy() ? item->focusProxy() : item.data();
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
        QWidget::setTabOrder(previous, m_invite);
        QWidget::setTabOrder(m_invite, m_archive);
        QWidget::setTabOrder(m_archive, m_account);
    }
    // While help is shown Archive is not drawn as selected, even though it is still the section.
    m_archive->setSelectedLook(!m_helpVisible && m_selection == AppSection::archive);
    m_archive->setFocusVisible(m_focusFromKeyboard);
    m_invite->setFocusVisible(m_focusFromKeyboard);
    m_account->setFocusVisible(m_focusFromKeyboard);
}

// Moves a button to its place, at once or by a slide. layoutItems calls it for each visible item
// with the position the item should end at.
void AppRail::placeItem(RailSectionButton *b, AppSection section, double y)
{
    const int to = int(std::lround(y));
    QPointer<QVariantAnimation> &slide = m_slides[section];
    const bool running = slide && slide->state() == QAbstractAnimation::Running;
    // The dragged item follows the pointer; the others slide, and the released one springs home.
    // Outside a drag, and with reduce motion, items are placed at once (a slide under way ends).
    const bool follows = m_drag.dragging == section && m_settling != section;
    // Example: while A is dragged, A gets 0 and follows the pointer, and B gets kSlideMs to move
    // aside. Once A is released it gets kSettleMs. With no drag, or with reduce motion, it is 0
    // for both.
    const int ms = !m_drag.dragging || follows || railAppearance().reduceMotion ? 0 : m_settling == section ? kSettleMs : kSlideMs;
    if (ms == 0) {
        // The drag may end while neighbours still slide. A layout for a mere hover then arrives
        // with 0, and without this test it would cut the slides short with a jump to the same
        // place.
        if (running && slide->endValue().toInt() == to && !follows && !railAppearance().reduceMotion)
            return;
        if (slide)
            slide->stop();
        b->move(0, to);
        return;
    }
    // Already there or on the way: starting again at each pointer move would keep the slide from
    // arriving.
    if (running ? slide->endValue().toInt() == to : b->y() == to)
        return;
    if (!slide) {
        slide = new QVariantAnimation(this);
        QPointer<RailSectionButton> target(b);
        connect(slide, &QVariantAnimation::valueChanged, this, [target](const QVariant &value) {
            if (target)
                target->move(0, value.toInt());
        });
    }
    // Starts from where the button is now, so an item whose target changes midway turns round
    // without a jump.
    slide->stop();
    slide->setStartValue(b->y());
    slide->setEndValue(to);
    slide->setDuration(ms);
    // A spring without bounce: quick at first, easing into place.
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start();
}

void AppRail::dragChanged(AppSection section, double translation)
{
    // Picked up again while it settles: it follows the pointer once more.
    if (m_settling == section)
        m_settling.reset();
    // Read before RailDrag::changed, which may set the dragged section. The lift is thus started
    // once per drag and not at each move.
    const bool began = !m_drag.dragging;
    RailDrag::changed(m_drag, section, translation, visibleOrder());
    if (began && m_drag.dragging == section)
        m_lift->moveTo(1, Motion::easeOut(kLiftMs), !railAppearance().reduceMotion);
    layoutItems();
}

void AppRail::dropDragOfHiddenSection()
{
    // The dragged item is gone (the calendar switched off meanwhile): its drag ends without a
    // move, or no other item could be dragged again.
    if (!m_drag.dragging)
        return;
    const std::vector<AppSection> visible = visibleOrder();
    if (std::find(visible.begin(), visible.end(), *m_drag.dragging) != visible.end())
        return;
    // The lift goes back without animation, since the item that showed it no longer exists.
    m_drag = RailDragState{};
    m_settling.reset();
    m_lift->moveTo(0, Motion::easeOut(kLiftMs), false);
}

void AppRail::dragEnded(AppSection section)
{
    // False means there is no move to settle or save. The drag of a vanished section is cleared as
    // well before the items are laid out.
    if (!RailDrag::ended(m_drag, section, m_order, m_calendarAppEnabled)) {
        dropDragOfHiddenSection();
        layoutItems();
        return;
    }
    // The item springs into its new slot; it keeps its lifted look while it settles.
    m_drag.offset = 0;
    m_settling = section;
    layoutItems();
    QTimer::singleShot(kSettleMs, this, [this, section] {
        if (m_drag.dragging == section) {
            m_drag.dragging.reset();
            m_settling.reset();
            m_lift->moveTo(0, Motion::easeOut(kLiftMs), false);
            layoutItems();
        }
    });
    // Saves m_order as RailDrag::ended left it, at the release and not after the settling, so the
    // order is kept even if the rail goes away meanwhile.
    persistOrder();
}

void AppRail::persistOrder()
{
    // The count tells an answer still on its way to loadOrder that a newer order was made here.
    ++m_orderEdits;
    const QString joined = RailOrder::join(m_order);
    m_defaults.set(QString::fromLatin1(RailOrder::kDefaultsKey), joined);
    if (m_remote.save)
        m_remote.save(RailOrder::split(joined));
}

// Shows the locally stored order at once, then asks the account and takes over its answer if there
// is one. orderLoaded is emitted when the load is done, also when the account gave nothing; an
// answer that is dropped emits nothing.
void AppRail::loadOrder()
{
    const QString key = QString::fromLatin1(RailOrder::kDefaultsKey);
    m_order = RailOrder::decode(RailOrder::split(m_defaults.string(key).value_or(QString())));
    rebuildButtons();
    m_reloadOnShow = false;
    const int generation = ++m_loadGeneration;
    // Captures the rail directly, so the answer below checks its guarded pointer before calling
    // it.
    const auto report = [this] {
        QStringList ids;
        for (AppSection s : m_order)
            ids << AppSections::rawValue(s);
        Q_EMIT orderLoaded(ids);
    };
    if (!m_remote.fetch) {
        report();
        return;
    }
    QPointer<AppRail> self(this);
    // The count at the time of asking. If it differs when the answer comes, a drag was finished in
    // between.
    const int edits = m_orderEdits;
    m_remote.fetch([self, generation, edits, report, key](bool ok, std::optional<QStringList> remote) {
        // A rail that went away or reloaded since drops this answer.
        if (!self || generation != self->m_loadGeneration)
            return;
        // A drag made or under way while the answer travelled is the newer order: it stays, and
        // its release has sent (or will send) it to the account.
        const bool dragged = self->m_orderEdits != edits || self->m_drag.dragging;
        if (ok && remote && !dragged) {
            self->m_order = RailOrder::decode(*remote);
            // Written to the local store directly. persistOrder would send the account's own order
            // back to it and count it as an edit made here.
            self->m_defaults.set(key, RailOrder::join(self->m_order));
            self->rebuildButtons();
        }
        report();
    });
}

void AppRail::setHeldKeys(HeldKeys source)
{
    // The default asks the system for the keys held right now, not for those of the last event
    // handled.
    m_heldKeys = source ? std::move(source) : HeldKeys(&QGuiApplication::queryKeyboardModifiers);
}

void AppRail::applyHintAction(RailHintAction action)
{
    switch (action) {
    case RailHintAction::none: return;
    // Starting the timer again while it runs begins the wait anew, so another modifier change puts
    // the digits off.
    case RailHintAction::reveal: m_hintReveal.start(); return;
    case RailHintAction::hide:
        // Hiding also calls off a wait that has not shown anything yet, as when Ctrl is let go
        // quickly.
        m_hintReveal.stop();
        if (m_showHints)
            setHintsShown(false);
        return;
    }
}

void AppRail::setHintsShown(bool shown)
{
    m_showHints = shown;
    m_hintFade->moveTo(shown ? 1 : 0, Motion::easeOut(shown ? kHintRevealMs : kHintHideMs), !railAppearance().reduceMotion);
    layoutItems();
}

void AppRail::resetHints()
{
    // Clears the suppression along with the digits, so the next hold of Ctrl is judged afresh.
    m_hints.suppressed = false;
    applyHintAction(RailHintAction::hide);
}

// Turned on by Tab and off by a press of the mouse, by hiding and by leaving the application. The
// highlights of focused items depend on it.
void AppRail::setFocusFromKeyboard(bool on)
{
    if (m_focusFromKeyboard == on)
        return;
    m_focusFromKeyboard = on;
    layoutItems();
}

void AppRail::mousePressEvent(QMouseEvent *event)
{
    // Presses the brand tile and the gaps between items let through drag the window as well.
    if (event->button() == Qt::LeftButton && m_dragRegion->onDrag && window()) {
        m_dragRegion->onDrag(window());
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The drag region is not in the layout, so it has to be fitted to the rail here.
    m_dragRegion->setGeometry(rect());
}

// Spontaneous events come from the window system, for example when a minimised window returns;
// those do not reload the order.
void AppRail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && m_reloadOnShow)
        loadOrder();
    // The profile is reloaded when the account item first shows, then at every new session.
    if (!m_profileAsked) {
        m_profileAsked = true;
        reloadProfile();
    }
    if (!m_tracking) {
        m_tracking = true;
        qApp->installEventFilter(this);
        // Ctrl may already be down when the rail appears, and its press went by before the filter
        // was on.
        applyHintAction(RailHints::modifiersChanged(m_hints, m_heldKeys(), m_showHints));
    }
}

void AppRail::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A load in flight belongs to the time on screen that ended: its answer is dropped.
    if (!event->spontaneous() && m_loadGeneration > 0) {
        // Above 0 means an order has been asked for at least once. If load 3 is under way, the
        // count becomes 4, its answer no longer matches, and the next show loads again.
        ++m_loadGeneration;
        m_reloadOnShow = true;
    }
    if (m_tracking) {
        // The filter sees the events of the whole application, so it is on only while the rail is
        // shown. The badges and the keyboard highlight go with it, as nothing would update them.
        m_tracking = false;
        qApp->removeEventFilter(this);
        setFocusFromKeyboard(false);
        resetHints();
    }
}

bool AppRail::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: every event goes on unchanged, so the Ctrl-digit menu keys still work. A
    // modifier key's event reports the modifiers as they are after it.
    switch (event->type()) {
    // A key that a window shortcut takes (Ctrl+K) is never delivered as a press: only its
    // override event passes here. Both are read alike; a press seen twice does the same.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held Ctrl repeats its press; counting the repeats could start the wait again and
        // again.
        if (key->isAutoRepeat() && key->key() == Qt::Key_Control)
            break;
        // Backtab is what Shift+Tab arrives as, so both directions turn the keyboard highlight on.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            setFocusFromKeyboard(true);
        // Caps Lock is no shortcut: it only changes the flags, which restarts a pending reveal.
        if (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift || key->key() == Qt::Key_Alt ||
            key->key() == Qt::Key_Meta || key->key() == Qt::Key_CapsLock)
            applyHintAction(RailHints::modifiersChanged(m_hints, key->modifiers(), m_showHints));
        else
            applyHintAction(RailHints::keyPressed(m_hints, key->modifiers(), key->key()));
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && (key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                     key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta))
            applyHintAction(RailHints::modifiersChanged(m_hints, key->modifiers(), m_showHints));
        break;
    }
    case QEvent::MouseButtonPress: {
        // A press may pass here several times (window, widget, parents); what it does is the same
        // each time.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        setFocusFromKeyboard(false);
        applyHintAction(RailHints::mousePressed(m_hints, mouse->modifiers()));
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Once another application is active, the release of Ctrl goes there, and digits left on
        // would stay.
        m_hints.suppressed = false;
        applyHintAction(RailHintAction::hide);
        setFocusFromKeyboard(false);
        break;
    case QEvent::ApplicationActivate:
        // Keys may have changed while the application was in the background, so the real state is
        // asked for.
        applyHintAction(RailHints::modifiersChanged(m_hints, m_heldKeys(), m_showHints));
        break;
    case QEvent::Close:
        // The filter sees Close for any widget; only that of a top-level window resets the digits.
        if (qobject_cast<QWidget *>(watched) && static_cast<QWidget *>(watched)->isWindow())
            resetHints();
        break;
    default:
        break;
    }
    return false;
}

void AppRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Appearance a = railAppearance();
    // Drawn 12 from the top, across the rail's width, into the space the empty brand widget keeps
    // free.
    RailBrandTile::paint(painter, QRectF(0, 12, width(), RailBrandTile::kSide), a);
}

} // namespace ostrel

#include "moc_AppRail.cpp"
