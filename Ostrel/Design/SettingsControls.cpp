/*
 * Lays out, paints and takes input for the widgets settings pages are built of. The containers
 * stack what they are given in box layouts, so a page grows by calls to `add`, and the layout
 * makes each added widget a child. Colours come from the widget's `Environment::appearance`:
 * painted parts look them up on each paint, while labels and icons hold a copy that has to be set
 * again when the palette or parent changes. Button and switch share the keyboard rule that a held
 * key acts once. `applySettingsControlStyle` gives a page the font and accent its children
 * inherit.
 */
#include "Ostrel/Design/SettingsControls.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

namespace {

QColor labelColor(const QWidget *w) { return SystemColors::color(SystemColor::label, Environment::appearance(w)); }

QFont systemFont(double pointSize, QFont::Weight weight)
{
    return Typography::font(pointSize, weight);
}

// Starts from the label's current palette so that its other roles stay as they are; only the text
// role is replaced.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

SettingsForm::SettingsForm(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(28);
}

// The layout reparents the section to the form, which then owns and deletes it.
void SettingsForm::add(QWidget *section)
{
    m_layout->addWidget(section);
}

SettingsSection::SettingsSection(std::optional<QString> title, QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    // The heading goes into the layout here, before `add` can be called, so it stays above the
    // content.
    if (title) {
        m_heading = new QLabel(*title, this);
        m_heading->setObjectName(QStringLiteral("ostrel.settings.section-heading"));
        m_heading->setFont(systemFont(15, QFont::Medium));
        DesignAccessibility::setRole(m_heading, QAccessible::Heading);
        setTextColor(m_heading, labelColor(this));
        m_layout->addWidget(m_heading);
    }
}

// A section may be built before it has its place in a page, so the colour chosen in the
// constructor is looked up again on a parent change. Only the heading's palette is set here, which
// sends no further PaletteChange to the section itself and so cannot loop.
void SettingsSection::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The heading's own colour does not follow a new window palette by itself.
    if (m_heading && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        setTextColor(m_heading, labelColor(this));
}

void SettingsSection::add(QWidget *content)
{
    m_layout->addWidget(content);
}

void SettingsSection::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

SettingsGroup::SettingsGroup(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

void SettingsGroup::add(QWidget *content)
{
    m_layout->addWidget(content);
}

// The returned widget is already in the group and has its own vertical layout; callers fill it
// through `content->layout()`.
QWidget *SettingsGroup::addContent()
{
    auto *content = new QWidget(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    m_layout->addWidget(content);
    return content;
}

QWidget *SettingsGroup::addDivider()
{
    auto *divider = new SettingsGroupDivider(this);
    m_layout->addWidget(divider);
    return divider;
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // The fill covers the whole rectangle and goes first, so the separator stroke lies on top of
    // it.
    AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::settingsGroup, std::nullopt);
    p.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    p.setBrush(Qt::NoBrush);
    // A 1-point pen is centred on its path. Moving the path in by 0.5 puts the stroke between 0
    // and 1 from the edge, where it isn't cut off, and the radius shrinks by the same half point
    // (10 to 9.5) to stay concentric with the fill.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
}

// `control` may be null, which leaves the row without a trailing part. Otherwise the row becomes
// its parent and owner.
SettingsGroupRow::SettingsGroupRow(const QString &title, std::optional<QString> caption, std::optional<QString> icon,
                                   QWidget *control, QWidget *parent)
    : QWidget(parent), m_iconName(std::move(icon)), m_control(control)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    setMinimumHeight(58);
    // Tests the member, not the parameter: `icon` was moved from in the initialiser list.
    if (m_iconName) {
        m_icon = new QLabel(this);
        m_icon->setFixedWidth(22);
        m_icon->setAlignment(Qt::AlignCenter);
        // The title says what the row is; the picture beside it is not read out.
        DesignAccessibility::setDecorative(m_icon);
        row->addWidget(m_icon);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    if (caption) {
        m_caption = new QLabel(*caption, this);
        m_caption->setWordWrap(true);
        m_caption->setFont(systemFont(12, QFont::Normal));
        column->addWidget(m_caption);
    }
    row->addLayout(column, 1);
    row->addSpacing(12);
    if (m_control) {
        m_control->setParent(this);
        // Fixed in width only, so the text column with its stretch of 1 takes all spare room; the
        // control keeps its own vertical policy.
        m_control->setSizePolicy(QSizePolicy::Fixed, m_control->sizePolicy().verticalPolicy());
        row->addWidget(m_control, 0, Qt::AlignVCenter);
    }
    setAccessibleName(title);
    restyle();
}

// `restyle` sets palettes on the child labels only, so it does not trigger this handler again.
void SettingsGroupRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        restyle();
}

// Qt lets the layout handle a resize before the widget does, so the title already has its new
// width when it is measured here.
void SettingsGroupRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The wrapped title and caption set the row's height at the width it got; the row grows past
    // 58 points rather than cutting the caption.
    const int width = m_title->width();
    // 24 is the layout's top and bottom margin, 12 each. With a title 17 high and a caption
    // wrapped to 30, the sum is 24 + 17 + 4 + 30 = 75, where 4 is the column's spacing.
    int needed = 24 + m_title->heightForWidth(width);
    if (m_caption && !m_caption->text().isEmpty())
        needed += 4 + m_caption->heightForWidth(width);
    // The tallest of three wins: the 58 floor, the text, or the control with its margins. In the
    // example a 22-high control needs only 46, so the row becomes 75 high.
    needed = std::max({58, needed, m_control ? m_control->sizeHint().height() + 24 : 0});
    // Skipping an unchanged value avoids asking the parent for another layout pass on every
    // resize.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

// The icon's colour is baked into its pixmap, so it has to be rendered again, not just given a new
// palette. Needs `m_title`, which is why the constructor calls it last.
void SettingsGroupRow::restyle()
{
    const Appearance appearance = Environment::appearance(this);
    setTextColor(m_title, SystemColors::color(SystemColor::label, appearance));
    if (m_caption)
        setTextColor(m_caption, SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), appearance));
    if (m_icon && m_iconName)
        m_icon->setPixmap(Icons::pixmap(*m_iconName, 13, SystemColors::color(SystemColor::label, appearance), false, devicePixelRatioF()));
}

SettingsGroupDivider::SettingsGroupDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void SettingsGroupDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(16, 0, width() - 32, 1), SystemColors::color(SystemColor::separator, Environment::appearance(this)));
}

SettingsActions::SettingsActions(QWidget *parent) : QWidget(parent), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    m_layout->addStretch(1);
}

// While the buttons lead, the stretch is the last item, so a new button goes in at `count() - 1`;
// with two buttons and the stretch that is index 2. When they trail, the stretch is item 0 and the
// button is appended. Either way buttons keep the order they were added in.
void SettingsActions::add(QWidget *button)
{
    // The stretch stays on the side away from the buttons.
    m_layout->insertWidget(m_trailing ? m_layout->count() : m_layout->count() - 1, button, 0, m_stacked ? Qt::AlignHCenter : Qt::AlignLeft);
    arrange(width());
}

// Works once only. The early return matters: after the move the last item may be a button, and a
// second run would take that out instead of the stretch.
void SettingsActions::setTrailing()
{
    if (m_trailing)
        return;
    m_trailing = true;
    // The stretch moves from after the buttons to before them.
    delete m_layout->takeAt(m_layout->count() - 1);
    m_layout->insertStretch(0, 1);
}

void SettingsActions::setStacked(bool stacked)
{
    if (m_stacked == stacked)
        return;
    m_stacked = stacked;
    // Set before `arrange`, which counts this spacing in the width it needs.
    m_layout->setSpacing(stacked ? 12 : 10);
    // Alignment is stored per item when a button is added, so those already present must be
    // updated too. The stretch has no widget and is passed over.
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            m_layout->setAlignment(w, stacked ? Qt::AlignHCenter : Qt::AlignLeft);
    arrange(width());
}

bool SettingsActions::vertical() const
{
    return m_layout->direction() == QBoxLayout::TopToBottom;
}

bool SettingsActions::event(QEvent *event)
{
    // A button shown or hidden asks for a new layout: the row may fit again, or no longer.
    if (event->type() == QEvent::LayoutRequest)
        arrange(width());
    return QWidget::event(event);
}

void SettingsActions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

// Two buttons 100 and 120 wide need 100 + 120 + 10 = 230: at a width of 230 they stay in a row, at
// 229 they turn into a column. `isHidden` is used because buttons of a window not yet on screen
// must count, and `isVisible` would be false for them.
void SettingsActions::arrange(int width)
{
    int needed = 0;
    int buttons = 0;
    // Only the buttons shown take room: a hidden one must not stack the others.
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget(); w && !w->isHidden()) {
            needed += w->sizeHint().width();
            ++buttons;
        }
    // There is one gap fewer than there are buttons; the `max` keeps the count from going to -1
    // when none is shown.
    needed += std::max(0, buttons - 1) * m_layout->spacing();
    const auto direction = !m_stacked && needed <= width ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // `updateGeometry` runs only when the direction really turns. Since `arrange` also answers
    // layout requests, doing it each time could keep requests coming.
    if (m_layout->direction() != direction) {
        m_layout->setDirection(direction);
        updateGeometry();
    }
}

SettingsButton::SettingsButton(const QString &title, bool destructive, double minimumWidth, QWidget *parent)
    : QPushButton(title, parent), m_destructive(destructive), m_minimumWidth(minimumWidth)
{
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt deliver the HoverEnter and HoverLeave events that `event` turns into `m_hovered`.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

void SettingsButton::setPrimary(bool primary)
{
    if (m_primary == primary)
        return;
    m_primary = primary;
    update();
}

// One symbol is stored along with its side, so this replaces a trailing symbol, and an empty
// string removes it.
void SettingsButton::setLeadingSymbol(const QString &symbol)
{
    if (m_symbol == symbol && !m_trailing)
        return;
    m_symbol = symbol;
    m_trailing = false;
    updateGeometry();
    update();
}

void SettingsButton::setTrailingSymbol(const QString &symbol)
{
    if (m_symbol == symbol && m_trailing)
        return;
    m_symbol = symbol;
    m_trailing = true;
    updateGeometry();
    update();
}

// 17 is the symbol (11) plus its gap (6), 20 the side padding. A title 60 wide with a symbol needs
// 60 + 17 + 20 = 97, so a minimum of 120 wins. `paintEvent` uses the same 11 and 6; change them
// together.
QSize SettingsButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int symbol = m_symbol.isEmpty() ? 0 : 11 + 6;
    const int w = std::max(int(std::ceil(m_minimumWidth)), fm.horizontalAdvance(text()) + symbol + 20);
    return {w, std::max(30, fm.height() + 12)};
}

bool SettingsButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    return QPushButton::event(event);
}

// Acts on key down through `click`, which leaves the button up again, so the later release of
// Space finds nothing pressed and doesn't click a second time.
void SettingsButton::keyPressEvent(QKeyEvent *event)
{
    // Space or Return presses a focused settings button once while it is enabled; otherwise the key
    // goes on.
    const bool presses = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (presses && event->modifiers() == Qt::NoModifier) {
        if (!isEnabled()) {
            event->ignore();
            return;
        }
        // Repeats of a held key are accepted without a click, so they don't travel on to the
        // parent either.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = m_hovered;
    state.destructiveRole = m_destructive;
    state.appearance = Environment::appearance(this);
    // Only the prominent look follows the window's activity (its white label goes dark there).
    state.windowInactive = m_primary && !isActiveWindow();
    ButtonSpec spec = m_primary ? ButtonStyles::appPrimary(AppPrimaryButtonStyle{false}, state)
                                : ButtonStyles::subtleSolid(SubtleSolidButtonStyle{}, state);
    if (m_primary)
        spec.cornerRadius = 8;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(spec.border ? QPen(*spec.border, spec.borderWidth) : Qt::NoPen);
    p.setBrush(spec.fill);
    p.drawRoundedRect(r, spec.cornerRadius, spec.cornerRadius);
    if (spec.darkening.alpha() > 0) {
        p.setBrush(spec.darkening);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(r, spec.cornerRadius, spec.cornerRadius);
    }
    // A primary button takes the style's foreground if it has one, even when it is destructive.
    // The same ink colours title and symbol, so `labelOpacity` dims both.
    QColor ink = m_primary && spec.foreground ? *spec.foreground
                 : m_destructive ? SystemAppearance::readableColor(state.appearance, DynamicColor::system(SystemColor::red))
                                 : SystemColors::color(SystemColor::label, state.appearance);
    ink.setAlphaF(ink.alphaF() * spec.labelOpacity);
    p.setPen(ink);
    p.setFont(font());
    if (m_symbol.isEmpty()) {
        p.drawText(rect(), Qt::AlignCenter, text());
    } else {
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        // Symbol, gap and title are centred as one block. At width 120 with a title 60 wide,
        // `left` is (120 - 77) / 2 = 21: a leading symbol sits at 21 and the title at 38; with a
        // trailing one the title sits at 21 and the symbol at 87.
        const int left = (width() - (11 + 6 + textWidth)) / 2;
        const int symbolLeft = m_trailing ? left + textWidth + 6 : left;
        const int textLeft = m_trailing ? left : left + 11 + 6;
        p.drawPixmap(QPoint(symbolLeft, (height() - 11) / 2), Icons::pixmap(m_symbol, 11, ink, false, devicePixelRatioF()));
        p.drawText(QRect(textLeft, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (hasFocus())
        FocusRing::paint(p, this, r, spec.cornerRadius);
}

SettingsSwitch::SettingsSwitch(bool on, QWidget *parent) : QWidget(parent), m_on(on)
{
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

// An unchanged value returns before the announcement, so a model may push its value repeatedly
// without extra accessibility events.
void SettingsSwitch::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
    DesignAccessibility::announceChecked(this);
}

// Qt sends the release to the widget that got the press even if the pointer has left it, so
// dragging off the switch before letting go cancels the flip.
void SettingsSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled() || !rect().contains(event->position().toPoint()))
        return;
    flip();
}

// Mouse and keyboard both end here. The state changes before the signal, so a slot reads the new
// value from `isOn`, and one that calls `setOn` with that value does nothing.
void SettingsSwitch::flip()
{
    m_on = !m_on;
    update();
    DesignAccessibility::announceChecked(this);
    emit toggled(m_on);
}

namespace {
// Enter on the number pad arrives with KeypadModifier set; masking it out lets that key count as
// unmodified, while Shift, Control and the like still rule a key out.
bool flipsSwitch(const QKeyEvent *event)
{
    const bool key = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return key && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
} // namespace

// A disabled switch passes the key to the base class. Repeats of a held key are swallowed, or the
// switch would flicker between its states.
void SettingsSwitch::keyPressEvent(QKeyEvent *event)
{
    if (flipsSwitch(event) && isEnabled()) {
        if (!event->isAutoRepeat())
            flip();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor on = AppPrimaryColor::shared().pairColor().resolve(appearance);
    QColor off = SystemColors::color(SystemColor::label, appearance);
    off.setAlphaF(appearance.highContrast ? 0.45 : 0.18);
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? on : off);
    if (!isEnabled())
        p.setOpacity(0.5);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // For the fixed size of 38 by 22 the track is 36 by 20 and the knob 16 across, 2 inside the
    // track: its left edge is at 3 when off and at 37 - 2 - 16 = 19 when on.
    const double d = track.height() - 4;
    const QRectF knob(m_on ? track.right() - 2 - d : track.left() + 2, track.top() + 2, d, d);
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    if (hasFocus()) {
        // Undoes the 0.5 set for a disabled switch, so the ring is drawn at full strength.
        p.setOpacity(1);
        FocusRing::paint(p, this, QRectF(rect()), track.height() / 2 + 1);
    }
}

// `label` is also the connection's context, so Qt drops the connection when the label is destroyed
// and the captured pointer isn't used afterwards. Each call adds another connection; once per
// label is enough.
void paintContrastForegroundText(QLabel *label)
{
    const auto paint = [label] {
        setTextColor(label, SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(label)));
    };
    paint();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, paint);
}

// A null page is ignored. The dynamic property marks a page as done, so a repeated call doesn't
// connect `tint` twice.
void applySettingsControlStyle(QWidget *page)
{
    if (!page || page->property("ostrel.settingsControlStyle").toBool())
        return;
    page->setProperty("ostrel.settingsControlStyle", true);
    page->setSizePolicy(QSizePolicy::Expanding, page->sizePolicy().verticalPolicy());
    // Children without a font of their own inherit this one, such as the row titles; section
    // headings and captions keep the size and weight they set.
    page->setFont(Typography::font(13, QFont::Normal));
    const auto tint = [page] {
        QPalette p = page->palette();
        const QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(page));
        p.setColor(QPalette::Highlight, accent);
        page->setPalette(p);
        page->update();
    };
    // Run once by hand, since the signals below report only later changes.
    tint();
    QObject::connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, page, tint);
    // The accent has a light and a dark value: a new appearance picks the other.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, page, tint);
}

} // namespace ostrel

#include "moc_SettingsControls.cpp"
