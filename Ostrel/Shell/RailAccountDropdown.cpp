/*
 * Draws and runs the account panel that opens from an anchor widget: a header with avatar, name
 * and email, and four rows that call the host's actions. The constructor builds the rows once.
 * `open` shows and places the panel and puts an event filter on the anchor's window and on the
 * whole program; the filter follows the window, carries the first key into the panel and closes it
 * on a press outside. However the panel is hidden, `hideEvent` takes the filters away. The rows
 * share `m_keyboardNavigation`, and draw the focus tint only while it is set.
 */
#include "Ostrel/Shell/RailAccountDropdown.h"

#include <QtGui/QWindow>

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Auth/ProfileAvatarViewSpec.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

namespace {

constexpr qreal kDropdownRadius = 9;
constexpr int kDropdownInset = 6;
constexpr int kDropdownDividerSpace = 6;
// Room around the drawn panel for its shadow (a blur below it), in the translucent form only.
constexpr int kShadowBlur = 14;
constexpr int kShadowDrop = 6;
constexpr int kAvatarSide = 24;

// One row of the panel: the house popover row (hover fill, the panel closes first), drawn with
// an icon column, or as the account header with the avatar and two lines.
class AccountDropdownRow : public PopoverRowButton {
public:
    AccountDropdownRow(RailAccountDropdown &panel, const QString &id, const QString &title, std::function<void()> action, QWidget *parent)
        : PopoverRowButton(title, {}, nullptr, false, parent), m_panel(panel), m_id(id)
    {
        // Takes off whatever the base constructor connected to the click, so the handler below is
        // the only one and sets the order: the panel is dismissed, with focus handed back to the
        // window, before the action runs.
        QObject::disconnect(this, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
            Environment::dismissAction(this)();
            if (action)
                action();
        });
        setObjectName(QStringLiteral("ostrel.account.") + id);
        // A click leaves the focus where it is. `open` and `moveFocus` still set it by code, which
        // the policy does not prevent.
        setFocusPolicy(Qt::TabFocus);
        // The header is 52 high and the other rows 32; the 10 is the 5 pixels above and below the
        // content that `paintEvent` and `avatarRect` leave free.
        setFixedHeight(header() ? 42 + 10 : 22 + 10);
    }

    // The header's photo, over the circle the row draws.
    void setAvatar(ProfileAvatarWidget *avatar)
    {
        m_avatar = avatar;
        placeAvatar();
    }

    // `m_id` has three uses: the end of the object name, the icon's name in `paintEvent`, and this
    // test. The header draws no icon, so its id need not name one.
    bool header() const { return m_id == QLatin1String("account"); }
    void setLines(const QString &name, const QString &email)
    {
        m_name = name;
        m_email = email;
        // The header is made with an empty title, so what a screen reader says for it has to be
        // set here, and again whenever the lines change.
        setAccessibleName(email.isEmpty() ? name : name + QLatin1Char('\n') + email);
        update();
    }

protected:
    // `QWidget::event` uses up Tab to move the focus before `keyPressEvent` would see it, so the
    // key is noted here.
    bool event(QEvent *event) override
    {
        // Tab shows which row has focus and still moves it on.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                m_panel.setKeyboardNavigation(true);
        }
        return PopoverRowButton::event(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        PopoverRowButton::resizeEvent(event);
        placeAvatar();
    }
    void enterEvent(QEnterEvent *event) override
    {
        // The pointer over a row ends keyboard mode for the whole panel, so the focused row loses
        // its tint and only the hover fill marks a row. The focus itself stays where it was.
        m_panel.setKeyboardNavigation(false);
        PopoverRowButton::enterEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        PopoverRowButton::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        PopoverRowButton::focusOutEvent(event);
        update();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: click(); return;
        // The panel walks its rows; a button would move the focus through the window's chain.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: event->ignore(); return;
        default: break;
        }
        PopoverRowButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = Environment::appearance(this);
        const ButtonSpec spec = currentSpec();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(shape, spec.fill);
        // Focus alone is not enough: `open` gives it to the header after a pointer opening too,
        // where no row should look chosen.
        if (m_panel.keyboardNavigation() && hasFocus()) {
            QColor tint = SystemColors::color(SystemColor::label, appearance);
            tint.setAlphaF(0.06);
            p.fillPath(shape, tint);
        }
        const QRectF content = QRectF(rect()).adjusted(8, 5, -8, -5);
        const QColor ink = actionToneColor(ActionTone::neutral, false, true).resolve(appearance);
        if (header()) {
            paintHeader(p, content, appearance);
            return;
        }
        const QPixmap icon = Icons::pixmap(m_id, 16, ink, false, devicePixelRatioF());
        const QRectF iconCell(content.left(), content.top(), 24, content.height());
        // Half of the icon's 16 pixels is taken off the centre of a cell 24 wide, which leaves 4
        // free on either side.
        p.drawPixmap(QPointF(iconCell.center().x() - 8, iconCell.center().y() - 8), icon);
        p.setFont(Typography::font(13));
        p.setPen(ink);
        // The text starts 24 + 8 = 32 pixels into the content. `paintHeader` uses the same step,
        // so the header's two lines and the row titles line up.
        p.drawText(content.adjusted(24 + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
    }

private:
    // Used both to place the avatar widget and to draw the circle under it, so the two cannot
    // drift apart. In the header, 52 high, the content's centre is at 26, and the 24 pixel circle
    // runs from 14 to 38.
    QRectF avatarRect() const
    {
        const QRectF content = QRectF(rect()).adjusted(8, 5, -8, -5);
        return {content.left(), content.center().y() - kAvatarSide / 2.0, double(kAvatarSide), double(kAvatarSide)};
    }
    void placeAvatar()
    {
        // Resizing calls this for every row, and rows other than the header have no avatar.
        if (m_avatar)
            m_avatar->setGeometry(avatarRect().toRect());
    }
    void paintHeader(QPainter &p, const QRectF &content, const Appearance &appearance)
    {
        // The photo or the initials are the avatar widget's; the circle under them is drawn here.
        p.setPen(Qt::NoPen);
        p.setBrush(ColorTokens::avatarFill().resolve(appearance));
        p.drawEllipse(avatarRect());
        // Set only on a change: the see-through avatar repaints this row with every update.
        const QColor ink = ColorTokens::avatarInk().resolve(appearance);
        if (m_avatar && ink != m_avatarInk) {
            m_avatarInk = ink;
            m_avatar->setForegroundColor(ink);
        }
        const QRectF text = content.adjusted(24 + 8, 0, 0, 0);
        const QFont nameFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold));
        const QFont emailFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
        const qreal nameHeight = QFontMetricsF(nameFont).height();
        const qreal emailHeight = QFontMetricsF(emailFont).height();
        // Centres both lines as one block with 3 pixels between them: heights of 16 and 13 make
        // 32, so the block starts 16 above the centre. The email's height counts even when there
        // is no email, so the name does not move when one arrives.
        const qreal top = text.center().y() - (nameHeight + 3 + emailHeight) / 2;
        p.setFont(nameFont);
        p.setPen(SystemColors::color(SystemColor::label, appearance));
        const QRectF nameLine(text.left(), top, text.width(), nameHeight);
        p.drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(nameFont).elidedText(RailAccountDropdown::headerTitle(m_name), Qt::ElideRight, text.width()));
        p.setFont(emailFont);
        p.setPen(SystemColors::color(SystemColor::secondaryLabel, appearance));
        p.drawText(QRectF(text.left(), top + nameHeight + 3, text.width(), emailHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(emailFont).elidedText(m_email, Qt::ElideRight, text.width()));
    }

    RailAccountDropdown &m_panel;
    QPointer<ProfileAvatarWidget> m_avatar;
    QColor m_avatarInk;
    QString m_id;
    QString m_name;
    QString m_email;
};

class AccountDropdownDivider : public QWidget {
public:
    explicit AccountDropdownDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(2 * kDropdownDividerSpace + 1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(8, kDropdownDividerSpace, width() - 16, 1), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
    }
};

// To assistive technologies the panel is a menu and its rows are its items.
class AccountDropdownRowAccessible : public QAccessibleWidget {
public:
    explicit AccountDropdownRowAccessible(QAbstractButton *row) : QAccessibleWidget(row, QAccessible::MenuItem) {}
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// Qt asks for each class name of an object, from its own class up through its bases.
// `AccountDropdownRow` has no Q_OBJECT and so comes in as `ostrel::PopoverRowButton`; the test of
// its parent keeps this from claiming such rows in other panels. Null leaves the object to the
// other factories.
QAccessibleInterface *accountDropdownAccessible(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (className == QLatin1String("ostrel::RailAccountDropdown"))
        return new QAccessibleWidget(widget, QAccessible::PopupMenu);
    if (className == QLatin1String("ostrel::PopoverRowButton") && widget && qobject_cast<RailAccountDropdown *>(widget->parentWidget()))
        return new AccountDropdownRowAccessible(static_cast<QAbstractButton *>(widget));
    return nullptr;
}

} // namespace

RailAccountDropdown::RailAccountDropdown(Actions actions, ProfileAvatarModel::Services avatar, QWidget *parent)
    : PopupWindow(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint, parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.account.dropdown"));
    // A panel of the window, not a window of its own: showing it leaves the window active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // A function-local static, so only the first panel made installs the factory.
    static const bool installed = (QAccessible::installFactory(accountDropdownAccessible), true);
    (void)installed;
    Environment::setDismissAction(this, [this] { dismiss(true); });
    AppSurface::applyPopup(this, AppSurface::PopupPainting::byPopup);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    const auto run = [](const std::function<void()> &action) { return [action] { if (action) action(); }; };
    auto *header = new AccountDropdownRow(*this, QStringLiteral("account"), QString(), run(m_actions.account), this);
    m_avatar = new ProfileAvatarWidget(std::move(avatar), header);
    m_avatar->setInitialsFont(Typography::font(11.5, QFont::Medium));
    // Clicks go to the row under it.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    header->setAvatar(m_avatar);
    column->addWidget(header);
    column->addWidget(new AccountDropdownDivider(this));
    // The ids also stand in `focusOrder`, by which the arrow keys find the rows. A row added or
    // renamed here needs the same change there, or the arrows pass it by.
    column->addWidget(new AccountDropdownRow(*this, QStringLiteral("gearshape"), Strings::TextLookup::localizedText("Settings"), run(m_actions.settings), this));
    column->addWidget(new AccountDropdownRow(*this, QStringLiteral("questionmark"), Strings::TextLookup::localizedText("Help"), run(m_actions.help), this));
    column->addWidget(new AccountDropdownRow(*this, QStringLiteral("envelope"), Strings::App::contactUs(), run(m_actions.contact), this));
    column->addWidget(new AccountDropdownDivider(this));
    column->addWidget(new AccountDropdownRow(*this, QStringLiteral("account.signout"), Strings::TextLookup::localizedText("Sign out"), run(m_actions.signOut), this));
    // The shadow's room is added outside the card, so the card stays `kWidth` wide in both forms
    // while the translucent window is 14 + 14 = 28 wider. It runs again on `formChanged`, because
    // that room comes and goes with the form.
    const auto applyMargins = [this, column] {
        const QMargins shadow = shadowMargins();
        column->setContentsMargins(kDropdownInset + shadow.left(), kDropdownInset + shadow.top(), kDropdownInset + shadow.right(),
                                   kDropdownInset + shadow.bottom());
        setFixedWidth(kWidth + shadow.left() + shadow.right());
    };
    applyMargins();
    connect(this, &PopupWindow::formChanged, this, applyMargins);
    // Gives the header its fallback title until the host passes an account. It uses the header row
    // and `m_avatar`, so it has to follow their making.
    setAccount(QString(), QString());
}

const QStringList &RailAccountDropdown::focusOrder()
{
    static const QStringList order{QStringLiteral("account"), QStringLiteral("gearshape"), QStringLiteral("questionmark"),
                                   QStringLiteral("envelope"), QStringLiteral("account.signout")};
    return order;
}

// Goes round at both ends. Down from “account.signout”, index 4, gives 5 % 5 = 0; up from
// “account” gives (0 + 4) % 5 = 4, since adding n - 1 steps back without a negative index. An
// unknown id counts as index 0, so down leads to “gearshape”.
QString RailAccountDropdown::walked(const QString &focused, bool down)
{
    const QStringList &order = focusOrder();
    const int index = std::max(0, int(order.indexOf(focused)));
    const int n = int(order.size());
    return order.at((index + (down ? 1 : n - 1)) % n);
}

QString RailAccountDropdown::headerTitle(const QString &name)
{
    return name.isEmpty() ? Strings::TextLookup::localizedText("Your account") : name;
}

void RailAccountDropdown::setAccount(const QString &name, const QString &email)
{
    m_name = name;
    m_email = email;
    if (auto *header = static_cast<AccountDropdownRow *>(findChild<QAbstractButton *>(QStringLiteral("ostrel.account.account"))))
        header->setLines(headerTitle(name), email);
    // The avatar gets the name as it is, not the fallback title, whose words are nobody's
    // initials.
    m_avatar->setName(name);
}

void RailAccountDropdown::setAvatarKey(const std::optional<QString> &key)
{
    m_avatar->setKey(key);
}

// `nativeCommandMenuOrigin` is given coordinates with y pointing up, so rectangles are turned over
// on the way in and the point on the way out. A top of 100 with height 40 goes in as y = -140, the
// lower edge; a y of -140 coming back means a top edge at 140.
QPoint RailAccountDropdown::placement(const QRect &anchor, const QSize &size, const QRect &allowed)
{
    const auto yUp = [](const QRectF &r) { return QRectF(r.left(), -(r.top() + r.height()), r.width(), r.height()); };
    const QPointF at = CommandMenus::nativeCommandMenuOrigin(yUp(QRectF(anchor)), QSizeF(size), yUp(QRectF(allowed)));
    return {int(std::lround(at.x())), int(std::lround(-at.y()))};
}

// The window's rectangle less these margins is the card. The opaque form has none and the card
// fills the window; the translucent form has 14 at either side, 8 above and 20 below, as the
// shadow hangs lower than the card.
QMargins RailAccountDropdown::shadowMargins() const
{
    if (!translucentForm())
        return {};
    return {kShadowBlur, kShadowBlur - kShadowDrop, kShadowBlur, kShadowBlur + kShadowDrop};
}

QRect RailAccountDropdown::cardGeometry() const
{
    return geometry().marginsRemoved(shadowMargins());
}

void RailAccountDropdown::reposition()
{
    if (!m_anchor || !isVisible())
        return;
    QWidget *window = m_anchor->window();
    // The card is placed within the part of the anchor's window that lies on the usable area of
    // its screen, so a window half off the screen does not take the panel with it.
    QRect allowed(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen *screen = window->screen())
        allowed &= screen->availableGeometry();
    const QMargins shadow = shadowMargins();
    const QSize card = size().shrunkBy(shadow);
    const QPoint at = placement(QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()), card, allowed);
    // `placement` knows the card alone; in the translucent form the window has to start 14 pixels
    // left of it and 8 above.
    move(at - QPoint(shadow.left(), shadow.top()));
}

// The order matters: an open panel is closed before the anchor changes, the window's focus is
// noted before the panel can take it, the keyboard permission is set before `show`, and
// `reposition` comes after, as it does nothing while the panel is hidden.
void RailAccountDropdown::open(QWidget *anchor, bool fromKeyboard)
{
    if (!anchor)
        return;
    // Each opening starts afresh: a panel still open is closed first.
    if (isVisible())
        dismiss(false);
    m_anchor = anchor;
    QWidget *window = anchor->window();
    m_previousFocus = window->focusWidget();
    // Opened with the pointer, a click into the panel must not give it the keyboard.
    setTakesKeyboard(fromKeyboard);
    prepareForm(anchor->screen());
    ensurePolished();
    adjustSize();
    m_keyboardNavigation = fromKeyboard;
    // The header becomes the panel's focus widget before the panel is shown or active. After a
    // pointer opening, `eventFilter` sends the first key there, and arrows start from it.
    if (QWidget *header = findChild<QAbstractButton *>(QStringLiteral("ostrel.account.account")))
        header->setFocus(Qt::PopupFocusReason);
    show();
    reposition();
    raise();
    if (fromKeyboard)
        activateWindow();
    // The monitor: keys and presses anywhere in the program, and the window's moves and close.
    m_watchedWindow = window;
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    m_watching = true;
}

void RailAccountDropdown::setTakesKeyboard(bool takes)
{
    const Qt::WindowFlags flags = takes ? windowFlags() & ~Qt::WindowDoesNotAcceptFocus : windowFlags() | Qt::WindowDoesNotAcceptFocus;
    // `overrideWindowFlags` changes only the widget's own record, so the native window's flags are
    // compared as well before the work is skipped.
    if (flags == windowFlags() && (!windowHandle() || windowHandle()->flags() == flags))
        return;
    // Told to the native window directly: changing the widget's flags would re-create and hide it.
    overrideWindowFlags(flags);
    if (QWindow *native = windowHandle())
        native->setFlags(flags);
}

// Called from `hideEvent`, so the filters go however the panel came to be hidden, not only through
// `dismiss`. A second call does nothing.
void RailAccountDropdown::stopWatching()
{
    if (!m_watching)
        return;
    m_watching = false;
    qApp->removeEventFilter(this);
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

// `restoreFocus` is true for Escape and for a chosen row. It is false where the person turned
// elsewhere, the window is going away or `open` starts afresh.
void RailAccountDropdown::dismiss(bool restoreFocus)
{
    if (!isVisible())
        return;
    // Read before `hide`, after which the panel is no longer the active window. If it never had
    // the keyboard, as after a plain pointer opening, the window still does and nothing is handed
    // back.
    const bool hadKeyboard = isActiveWindow();
    // Held in QPointers because `hide` emits `shownChanged`, and a handler may delete widgets
    // before the focus is set below.
    QPointer<QWidget> window = m_anchor ? m_anchor->window() : nullptr;
    QPointer<QWidget> previous = m_previousFocus;
    m_previousFocus = nullptr;
    hide();
    if (restoreFocus && hadKeyboard && window) {
        // The earlier focus widget counts only if it still lives in the same window; otherwise the
        // window itself takes the focus.
        window->activateWindow();
        (previous && previous->window() == window ? previous.data() : window.data())->setFocus(Qt::PopupFocusReason);
    }
}

// While the panel is open this sees the events of the whole program. It uses up only Escape and
// the first key it has carried into the panel; a press outside closes the panel and is then passed
// on to the base class.
bool RailAccountDropdown::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return PopupWindow::eventFilter(watched, event);
    if (watched == m_watchedWindow) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize: reposition(); break;
        case QEvent::Close:
        case QEvent::Hide: dismiss(false); break;
        default: break;
        }
    }
    switch (event->type()) {
    case QEvent::ApplicationDeactivate:
        dismiss(false);
        break;
    case QEvent::KeyPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A key passes through the native window object before it reaches a widget. Skipping what
        // is not a widget keeps one key from being handled twice, and keys already in the panel
        // are left to its rows.
        if (!widget || widget->window() == this)
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            dismiss(true);
            return true;
        }
        if (!isActiveWindow()) {
            // The first key after a pointer opening moves the keyboard into the panel and is
            // handled there; the panel keeps that permission until it closes.
            setTakesKeyboard(true);
            activateWindow();
            // Sent straight to the focused row, since activation may take effect only later. After
            // a pointer opening, Down goes to the header, which ignores it; Qt then offers it to
            // the panel, whose `keyPressEvent` moves the focus to “gearshape”.
            QWidget *target = focusWidget() ? focusWidget() : this;
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
            QCoreApplication::sendEvent(target, &copy);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // The account button's own click closes the panel; closing here would open it again.
        if (!widget || widget->window() == this || widget == m_anchor)
            break;
        // A press of another button, such as the middle one, leaves the panel open.
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            dismiss(false);
        break;
    }
    default: break;
    }
    return PopupWindow::eventFilter(watched, event);
}

void RailAccountDropdown::setKeyboardNavigation(bool on)
{
    if (m_keyboardNavigation == on)
        return;
    m_keyboardNavigation = on;
    // The tint depends on the panel's flag, and the rows learn of a change only through this
    // repaint.
    for (QWidget *row : findChildren<QAbstractButton *>())
        row->update();
}

QString RailAccountDropdown::focusedRow() const
{
    const QWidget *focused = focusWidget();
    const QString prefix = QStringLiteral("ostrel.account.");
    // “ostrel.account.envelope” gives “envelope”. Without a focused row the result is empty, and
    // `walked` then starts from the header.
    return focused && focused->objectName().startsWith(prefix) ? focused->objectName().mid(prefix.size()) : QString();
}

void RailAccountDropdown::moveFocus(bool down)
{
    setKeyboardNavigation(true);
    const QString next = walked(focusedRow(), down);
    if (QWidget *row = findChild<QAbstractButton *>(QStringLiteral("ostrel.account.") + next))
        row->setFocus(Qt::OtherFocusReason);
}

void RailAccountDropdown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Up and Down arrive here from the focused row, which ignores them so that Qt offers them to
    // its parent.
    case Qt::Key_Down: moveFocus(true); return;
    case Qt::Key_Up: moveFocus(false); return;
    case Qt::Key_Escape: dismiss(true); return;
    default: PopupWindow::keyPressEvent(event);
    }
}

void RailAccountDropdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    const bool translucent = translucentForm();
    // The opaque form is drawn square: its card fills the window, and rounded corners would leave
    // the window's own corners unpainted.
    const qreal radius = translucent ? kDropdownRadius : 0;
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(shadowMargins()));
    if (translucent) {
        // A soft shadow below the panel: rings fading outward, a little lower than the panel.
        p.setPen(Qt::NoPen);
        const QRectF dropped = card.translated(0, kShadowDrop / 2.0);
        // Drawn from the outermost ring inward, each over the last, so the dark adds up towards
        // the card. At i = 14 the fade is 1 - 14/15, about 0.07, and the alpha rounds to 0; at i =
        // 1 it is about 0.93 and the alpha is 11.
        for (int i = kShadowBlur; i >= 1; --i) {
            const double fade = 1.0 - double(i) / (kShadowBlur + 1);
            QPainterPath ring;
            ring.addRoundedRect(dropped.adjusted(-i, -i, i, i), radius + i, radius + i);
            p.fillPath(ring, QColor(0, 0, 0, int(std::lround(255 * 0.05 * fade * fade))));
        }
    }
    QPainterPath shape;
    // A pen 1 pixel wide is centred on its path. Half a pixel inward keeps the outline inside the
    // card and on a single line of pixels instead of spread over two.
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The popup surface in the card alone, over the shadow: the shadow's margin stays clear.
    AppSurface::paintPopup(p, shape, this);
    p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void RailAccountDropdown::showEvent(QShowEvent *event)
{
    PopupWindow::showEvent(event);
    Q_EMIT shownChanged(true);
}

void RailAccountDropdown::hideEvent(QHideEvent *event)
{
    // Comes before the signal: a handler of `shownChanged` that opened the panel again would
    // otherwise lose the filters `open` had just put in place.
    stopWatching();
    PopupWindow::hideEvent(event);
    Q_EMIT shownChanged(false);
}

} // namespace ostrel

#include "moc_RailAccountDropdown.cpp"
