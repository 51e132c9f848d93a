/*
 * Draws the quick-open palette and turns keys, pointer and assistive-tool actions into calls on
 * QuickOpenPalette, which owns the query, the selection and the results. Its stateChanged and
 * presentedChanged signals lead back to render(), which reads that state afresh, and renderPanel()
 * then matches the wanted lines to the widgets already there. Rows are reused for other results,
 * so their handlers read the row's current line when they run instead of keeping one from
 * creation. One progress value between 0 and 1 drives size, corner radius, shadow and panel
 * opacity, and showReveal() applies it both on animation steps and at the end of a render. The
 * keyboard stays in the text field throughout: rows are marked active by the palette's selection
 * and reported as focused through the accessibility classes at the top.
 */
#include "Ostrel/QuickOpen/QuickOpenPaletteView.h"

#include "Ostrel/Design/ActionButtons.h"

#include "Ostrel/QuickOpen/QuickOpenTypePicker.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Settings/SettingsCatalog.h"
#include "OstrelKit/Support/SettingsStore.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using Strings::TextLookup;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

const QString kResultsName = QStringLiteral("ostrel.global-search.results");

// The walk starts at the parent, so a palette view passed in does not find itself. It gives null
// for a null widget and for a row that stands outside a palette, and callers have to allow for
// that.
QuickOpenPaletteView *paletteOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *view = qobject_cast<QuickOpenPaletteView *>(w))
            return view;
    return nullptr;
}

// A settings result's in-place switch: a check box named by the setting, read On or Off, that an
// assistive tool can flip as the pointer does.
class RowSwitchAccessible : public PaintedItemAccessible {
public:
    explicit RowSwitchAccessible(QuickOpenRowButton *row) : PaintedItemAccessible(row), m_row(row) {}
    // Turns false when the row is destroyed and also when a reused row comes to show a line
    // without a switch, as this interface can outlive both. The text, rectangle, state and actions
    // ask it before they touch the row.
    bool isValid() const override { return m_row && m_row->trailing().hasSwitch; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_row->line().text;
        if (t == QAccessible::Value)
            return m_row->trailing().on ? TextLookup::localizedText("On") : TextLookup::localizedText("Off");
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_row->switchRect();
        return QRect(m_row->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.checkable = true;
        s.checked = m_row->trailing().on;
        return s;
    }
    // Two names lead to the same flip, so a tool that knows how to press but not how to toggle can
    // still work the switch.
    QStringList actionNames() const override { return isValid() ? QStringList{toggleAction(), pressAction()} : QStringList(); }
    void doAction(const QString &name) override
    {
        // Goes through the row's flipSwitch(), the path of a mouse click, so the setting's handler
        // and the accessibility event run here too.
        if (isValid() && (name == toggleAction() || name == pressAction()))
            m_row->flipSwitch();
    }

private:
    // Clears itself when the row is deleted, which is what makes isValid() answer false instead of
    // reading a dead widget.
    QPointer<QuickOpenRowButton> m_row;
};

// A result: an item of the results list, selected while it is the palette's selection and
// focused while the field that moves the selection has the keyboard.
class RowAccessible : public QAccessibleWidget {
public:
    // Naming clicked() as a controlling signal lets the base class report the objects connected to
    // it as controlled by this row.
    explicit RowAccessible(QWidget *row) : QAccessibleWidget(row, QAccessible::ListItem) { addControllingSignal(QStringLiteral("clicked()")); }
    // The painted switch is no widget, so it is counted as one extra child behind the real ones.
    // childCount(), child() and indexOfChild() have to agree on that place, and flipSwitch()
    // relies on the switch being last.
    int childCount() const override { return QAccessibleWidget::childCount() + (hasSwitch() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        // With no child widgets and a switch, index 0 is the switch and index 1 gives null. With
        // two child widgets the switch would be index 2.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        if (index > widgets || !hasSwitch())
            return nullptr;
        // The switch takes slot 0 of the helper, the same slot that indexOfChild() compares with.
        // The cast holds because the factory makes this interface for QuickOpenRowButton objects.
        return m_switch.child(0, [&] { return new RowSwitchAccessible(static_cast<QuickOpenRowButton *>(widget())); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (m_switch.indexOf(child) == 0)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto *row = static_cast<QuickOpenRowButton *>(widget());
        s.selectable = true;
        s.focusable = true;
        // The selection comes from the line the last render handed to the row, not from a state of
        // the button itself.
        s.selected = row->line().active;
        const QuickOpenPaletteView *palette = paletteOf(row);
        // The row takes no keyboard focus of its own, so focus is worked out: it must be the
        // active line and the palette's field must hold the keyboard. A row outside a palette
        // reports no focus.
        s.focused = row->line().active && palette && palette->field()->hasFocus();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // A real click() emits clicked(), so pressing through a tool chooses the row's current
        // item just as the pointer does.
        if (name == pressAction())
            static_cast<QuickOpenRowButton *>(widget())->click();
    }

private:
    bool hasSwitch() const { return static_cast<QuickOpenRowButton *>(widget())->trailing().hasSwitch; }
    // Mutable because child() is const yet may have to create the switch's interface on first
    // request.
    mutable PaintedItemChildren m_switch;
};

// The results as an accessible list whose items are the lines now shown: rows, headers, notes and
// the state view. The list of lines is gathered again on each question, so an index holds just
// until the next render moves, adds or hides a line.
class ResultsAccessible : public QAccessibleWidget {
public:
    explicit ResultsAccessible(QWidget *list) : QAccessibleWidget(list, QAccessible::List) {}
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? TextLookup::localizedText("Results") : QAccessibleWidget::text(t);
    }
    // The field keeps the keyboard and moves the list's current row: it controls the list.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        QList<QPair<QAccessibleInterface *, QAccessible::Relation>> out = QAccessibleWidget::relations(match);
        // The mask decides whether the field is looked up at all; a caller that asks for other
        // relations gets what the base class found.
        if (match & QAccessible::Controller)
            if (const QuickOpenPaletteView *palette = paletteOf(widget()))
                if (QAccessibleInterface *field = QAccessible::queryAccessibleInterface(palette->field()))
                    out.append({field, QAccessible::Controller});
        return out;
    }
    QAccessibleInterface *focusChild() const override
    {
        // The active row is looked for among visible row buttons, so headers and notes are passed
        // over, and a closed panel has no focused child.
        for (QObject *child : widget()->children())
            if (auto *row = qobject_cast<QuickOpenRowButton *>(child); row && row->isVisible() && row->line().active)
                return QAccessible::queryAccessibleInterface(row);
        return nullptr;
    }
    // Rows kept hidden for later results (and lines on their way out) are no items of the list.
    int childCount() const override { return int(shownLines().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList lines = shownLines();
        // An index below zero or past the last shown line gives null, as the number of lines may
        // have changed since the caller counted them.
        return index >= 0 && index < lines.size() ? QAccessible::queryAccessibleInterface(lines.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A null interface gives -1, and so does one whose object is hidden or belongs elsewhere,
        // since the search runs over the shown lines alone.
        return child ? int(shownLines().indexOf(child->object())) : -1;
    }

private:
    // Returns the lines in the content's child order. That equals the order on screen because
    // renderPanel() raises lines that are out of place; without that step a screen reader would
    // read reused rows in a jumbled order.
    QWidgetList shownLines() const
    {
        QWidgetList lines;
        // isHidden() is asked rather than isVisible(): a line counts while an ancestor is hidden,
        // and drops out once it was hidden itself. Windows parented to the content are no lines.
        for (QObject *child : widget()->children())
            if (auto *line = qobject_cast<QWidget *>(child); line && !line->isWindow() && !line->isHidden())
                lines.append(line);
        return lines;
    }
};

// The accessibility factory recognises the type button by this name, so the constructor must set
// it before the interface that is to stay is asked for.
const QString kTypeButtonName = QStringLiteral("ostrel.global-search.scope");
// A dynamic property carries the value text from render() to TypeButtonAccessible, which therefore
// needs nothing from the view or the palette.
const char *const kTypeValueProperty = "ostrelTypeValue";

// The type button says which types are searched as its value.
class TypeButtonAccessible : public QAccessibleWidget {
public:
    explicit TypeButtonAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(kTypeValueProperty).toString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
    }
};

// Qt offers a class name together with the object, and a null answer leaves the object to the
// other factories and to its base classes. Results and type button are also matched by object
// name, because their classes are general ones and other widgets of the same class must keep their
// usual interface.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("ostrel::DetailActionButton") && object->objectName() == kTypeButtonName)
        return new TypeButtonAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("ostrel::QuickOpenRowButton"))
        return new RowAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("QWidget") && object->objectName() == kResultsName)
        return new ResultsAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

// The line is stored before showLine() runs, as that method takes everything it sets from m_line.
// The fixed height matches the row height that placeLines() and renderPanel() reckon with.
QuickOpenRowButton::QuickOpenRowButton(const QuickOpenPanelSpec::Line &line, QWidget *parent)
    : QAbstractButton(parent), m_line(line)
{
    setCheckable(false);
    // Clicking a row must not take the keyboard from the field, or arrow keys and typing would
    // stop reaching the palette.
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(QuickOpenPanelSpec::kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    showLine();
}

// Brings name, tooltip, accessibility texts and the trailing part in step with m_line and the
// present settings. It repaints just when the trailing part changed; a change of the line's own
// text or activity is repainted by setLine().
void QuickOpenRowButton::showLine()
{
    const QuickOpenPanelSpec::Line &line = m_line;
    QString tooltip = line.tooltip;
    QString description = line.detail;
    SettingTrailing trailing;
    if (line.item.isSetting()) {
        // The values come from the settings at this moment, not from the line, so running this
        // again for an unchanged line is enough to pick up a setting changed elsewhere.
        const SettingsStore &store = SettingsStore::shared();
        trailing = settingTrailing(std::get<QuickOpenItem::Setting>(line.item.kind).destination, store.meetingNudgeEnabled(),
                                   store.callDetectionEnabled(), store.callNudgeCooldownMinutes(), store.autoStopEnabled(),
                                   UserDefaults::standard().string(QStringLiteral("macAppearanceMode")).value_or(QString()));
        // The switch takes 52 from the text's width and long text is elided, so the tooltip
        // carries both title and detail in full.
        if (trailing.hasSwitch)
            tooltip = line.text + QLatin1Char('\n') + line.detail;
    }
    // A settings result is named by its destination, as a kept row may come to show another item.
    const QString name = line.item.isSetting()
                             ? QStringLiteral("ostrel.global-search.setting.")
                                   + SettingsCatalog::rawValue(std::get<QuickOpenItem::Setting>(line.item.kind).destination)
                             : QStringLiteral("ostrel.global-search.row");
    if (objectName() != name)
        setObjectName(name);
    // Each setter tells accessibility only of a real change.
    if (toolTip() != tooltip)
        setToolTip(tooltip);
    if (accessibleName() != line.text)
        setAccessibleName(line.text);
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
    // Compared before m_trailing is overwritten, since afterwards there would be nothing left to
    // compare with.
    const bool trailingMoved = trailing.hasSwitch != m_trailing.hasSwitch || trailing.on != m_trailing.on || trailing.value != m_trailing.value;
    m_trailing = trailing;
    if (trailingMoved)
        update();
}

void QuickOpenRowButton::setLine(const QuickOpenPanelSpec::Line &line)
{
    if (line == m_line) {
        // A setting's value may have changed elsewhere since it was drawn.
        if (line.item.isSetting())
            showLine();
        return;
    }
    // Store first, then showLine(), which reads m_line. The update() after it covers what
    // showLine() does not compare, such as the icon, the title or the active look.
    m_line = line;
    showLine();
    update();
}

void QuickOpenRowButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

// Picks what stands at a settings row's end: a switch, a value in words, or nothing. It reads no
// store itself, so the result depends on the arguments alone. A destination not named here keeps
// the empty default and is drawn with just a chevron.
QuickOpenRowButton::SettingTrailing QuickOpenRowButton::settingTrailing(SettingsDestination destination, bool reminders, bool callDetection,
                                                                        std::int64_t cooldownMinutes, bool autoStop,
                                                                        const QString &appearanceMode)
{
    using D = SettingsDestination;
    using Strings::TextLookup;
    SettingTrailing t;
    switch (destination) {
    case D::meetingReminders:
        t.hasSwitch = true;
        t.on = reminders;
        break;
    case D::callDetection:
        t.hasSwitch = true;
        t.on = callDetection;
        break;
    case D::appearance:
        // Everything other than "dark" and "light" reads as System, including the empty string
        // that showLine() passes when no mode was ever stored.
        t.value = appearanceMode == QLatin1String("dark")    ? TextLookup::localizedText("Dark")
                  : appearanceMode == QLatin1String("light") ? TextLookup::localizedText("Light")
                                                             : TextLookup::localizedText("System");
        break;
    case D::callCooldown:
        // Zero has words of its own; 15 gives "15 minutes".
        t.value = cooldownMinutes == 0 ? TextLookup::localizedText("No delay")
                                       : TextLookup::localizedText("%1 minutes").arg(cooldownMinutes);
        break;
    case D::autoStop:
        // Shown as a word and not as a switch, so a click on it chooses the row and flipSwitch()
        // does nothing here.
        t.value = autoStop ? TextLookup::localizedText("On") : TextLookup::localizedText("Off");
        break;
    default:
        break;
    }
    return t;
}

// Painting, the mouse test and the accessible rectangle share this one place, so they cannot drift
// apart. In a row 400 wide the switch runs from 360 to 390, and it is centred over the row's
// height.
QRect QuickOpenRowButton::switchRect() const
{
    // A small switch, 10 points in from the trailing edge.
    return {width() - 10 - 30, (height() - 18) / 2, 30, 18};
}

void QuickOpenRowButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The switch flips the setting and never chooses the row.
    if (m_trailing.hasSwitch && event->button() == Qt::LeftButton && switchRect().contains(event->position().toPoint())) {
        // The button was pressed on the way down, so its down state is cleared by hand. The base
        // class is not called, and so no clicked() is emitted that would choose the row.
        setDown(false);
        flipSwitch();
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

// Turns the switch in the row first, then tells assistive tools, then the handler. The drawn value
// is thus ahead of the stored one for a moment; the next showLine() reads the store again and has
// the last word.
void QuickOpenRowButton::flipSwitch()
{
    if (!m_trailing.hasSwitch)
        return;
    m_trailing.on = !m_trailing.on;
    update();
    // The switch is the row's last accessible child, see RowAccessible. The role check makes sure
    // of it, and nothing is built while no assistive tool is active.
    if (QAccessible::isActive())
        if (QAccessibleInterface *row = QAccessible::queryAccessibleInterface(this))
            if (QAccessibleInterface *toggle = row->child(row->childCount() - 1); toggle && toggle->role() == QAccessible::CheckBox) {
                QAccessible::State changed;
                // The flag says that the checked state changed, not what it is now; the tool reads
                // the new value from state(), which is why m_trailing was flipped before.
                changed.checked = true;
                QAccessibleStateChangeEvent event(toggle, changed);
                QAccessible::updateAccessibility(&event);
            }
    // Comes last because the handler can lead to a render that gives this row another line.
    if (m_onSwitch)
        m_onSwitch(m_trailing.on);
}

// Limits clicks to the rounded shape that is painted. Half a pixel is added to test the pixel's
// centre: for pixel (0,0) the centre lies about 7.8 from the corner circle's centre at (6,6),
// beyond its radius of 6, so it is no hit.
bool QuickOpenRowButton::hitButton(const QPoint &pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

QSize QuickOpenRowButton::sizeHint() const
{
    return {200, QuickOpenPanelSpec::kRowHeight};
}

// With a handler the view decides which row is hovered and calls setHovered() back; this keeps the
// hover on one row at most. A row without a handler looks after itself.
void QuickOpenRowButton::enterEvent(QEnterEvent *event)
{
    if (m_onHover)
        m_onHover(true);
    else
        setHovered(true);
    QAbstractButton::enterEvent(event);
}

void QuickOpenRowButton::leaveEvent(QEvent *event)
{
    if (m_onHover)
        m_onHover(false);
    else
        setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Works out colours and fonts from the arguments alone, without a widget, so one look can be asked
// for in a given appearance and contrast. The overload below gathers those values from the row's
// surroundings.
QuickOpenRowButton::Look QuickOpenRowButton::look(bool active, bool hovered, const Appearance &appearance, double contrastAmount,
                                                  std::optional<ContrastRole> inheritedRole)
{
    Look look;
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    // Active wins over hovered: an active row under the pointer gets 0.12, not the sum. With
    // neither, the fill is fully transparent and paintEvent() leaves it out.
    const double fill = active ? 0.12 : (hovered ? 0.06 : 0);
    look.fill = fill > 0 ? withAlpha(label, fill) : QColor(Qt::transparent);
    // The outline stays empty when no stroke is called for, and paintEvent() then draws none.
    if (const auto stroke = ColorTokens::contrastBoostStroke(hovered, active, appearance.increasedContrast))
        look.outline = stroke->resolve(appearance);
    look.icon = active ? label : actionToneColor(ActionTone::neutral, true, true).resolve(appearance);
    look.title = label;
    look.titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, active ? QFont::DemiBold : QFont::Normal,
                                                               std::nullopt, inheritedRole, contrastAmount));
    look.detail = ContrastForeground::color(ContrastForeground::Input{false, std::nullopt, inheritedRole}, appearance, contrastAmount);
    look.detailFont = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal, std::nullopt,
                                                                inheritedRole, contrastAmount));
    return look;
}

QuickOpenRowButton::Look QuickOpenRowButton::look() const
{
    return look(m_line.active, m_hovered, Environment::appearance(this), ContrastForeground::effectiveAmount(this), Environment::role(this));
}

void QuickOpenRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look drawn = look();
    const QColor label = drawn.title;
    if (drawn.fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, drawn.fill);
    }
    // Increased contrast outlines the hovered and the active row, inside its edge.
    if (drawn.outline) {
        painter.setPen(QPen(*drawn.outline, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a point of inset puts the middle of the 1 wide pen inside the row, so the line is
        // not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const QPixmap icon = Icons::pixmap(m_line.symbol, 14, drawn.icon, false, devicePixelRatioF());
    // The 14 wide icon is centred in a column 20 wide that starts 10 in, so it stands at 13. The
    // text begins at 40 whatever the icon.
    const int iconX = 10 + (20 - 14) / 2;
    painter.drawPixmap(QRect(iconX, (height() - 14) / 2, 14, 14), icon);

    const int textX = 10 + 20 + 10;
    int trailingWidth = 0;
    if (m_line.item.isSetting()) {
        if (m_trailing.hasSwitch) {
            // Room kept for the switch: 52 wide.
            trailingWidth = 52;
            const QRectF track = switchRect();
            const QColor accent = palette().color(QPalette::Highlight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_trailing.on ? accent : withAlpha(label, 0.18));
            painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
            painter.setBrush(Qt::white);
            // The track is 18 high, which makes the knob 14 with 2 around it. In a row 400 wide
            // the knob starts at 362 when off and at 374 when on.
            const double knob = track.height() - 4;
            painter.drawEllipse(QRectF(m_trailing.on ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob));
        } else {
            const QColor muted = drawn.detail;
            const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.right"), 11, muted, false, devicePixelRatioF());
            painter.drawPixmap(QRect(width() - 10 - 11, (height() - 11) / 2, 11, 11), chevron);
            // The width grows from the right edge inwards: 17 for the chevron and its gap, then
            // the value and 8 more. A value 40 wide makes 65 in all; in a row 400 wide it is drawn
            // from 333, while title and detail end at 325.
            trailingWidth = 11 + 6;
            if (m_trailing.value) {
                const QFont caption = Typography::font(Typography::pointSize(ContrastTextStyle::caption));
                painter.setFont(caption);
                painter.setPen(muted);
                const int w = QFontMetrics(caption).horizontalAdvance(*m_trailing.value);
                painter.drawText(QRect(width() - 10 - trailingWidth - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, *m_trailing.value);
                trailingWidth += w + 8;
            }
        }
    }
    // What is left between the text's start and the trailing part. At 400 wide a plain row has 350
    // for its text and a row with a switch 298; longer text is elided.
    const int textWidth = width() - textX - 10 - trailingWidth;
    const QFont &title = drawn.titleFont;
    const QFont &detail = drawn.detailFont;
    const QFontMetrics titleMetrics(title), detailMetrics(detail);
    // Title, a gap of 2 and detail are centred as one block, so the pair stays in the middle when
    // contrast settings change the fonts' heights.
    const int total = titleMetrics.height() + 2 + detailMetrics.height();
    const int top = (height() - total) / 2;
    painter.setFont(title);
    painter.setPen(label);
    painter.drawText(QRect(textX, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_line.text, Qt::ElideRight, textWidth));
    painter.setFont(detail);
    painter.setPen(drawn.detail);
    painter.drawText(QRect(textX, top + titleMetrics.height() + 2, textWidth, detailMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(m_line.detail, Qt::ElideRight, textWidth));
}

// Tab and Backtab pressed anywhere in the program: a focus that reaches the field while one is
// being handled came from the person, not from Qt moving it on from a control that was hidden.
class TabPressWatcher : public QObject {
public:
    explicit TabPressWatcher(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }
    bool pressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The flag is tested too, since an application-wide filter can see one key press several
        // times as it is passed from widget to widget; one timer per press is enough.
        if (event->type() == QEvent::KeyPress && !m_pressed) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                m_pressed = true;
                // The zero timer fires when the event loop is reached again, after the key and the
                // focus change it caused were handled. The flag therefore covers that focus change
                // and not a later one.
                QTimer::singleShot(0, this, [this] { m_pressed = false; });
            }
        }
        // Watches without consuming: Tab goes on to do its normal work.
        return false;
    }

private:
    bool m_pressed = false;
};

QuickOpenPaletteView::QuickOpenPaletteView(QuickOpenPalette &palette, int restingWidth, int expandedWidth,
                                           int availableHeight, QWidget *parent)
    : QWidget(parent), m_palette(palette), m_restingWidth(restingWidth), m_expandedWidth(expandedWidth),
      m_availableHeight(availableHeight)
{
    setObjectName(QStringLiteral("ostrel.global-search"));
    // A static initialiser runs once per process, so a second palette view does not install the
    // factories again. It stands ahead of the widgets below so that the interfaces they are asked
    // for come from these factories.
    static const bool factoryInstalled = [] {
        // Qt asks the newest factory first: the house's reader goes in before this page's own.
        DesignAccessibility::install();
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Rows of the page under the open palette show no hover while the pointer is on it.
    new RowHoverBoundary(this, [](QWidget *view) { return view->rect(); });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_fieldRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_fieldRow);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(7);
    m_field = new QLineEdit(m_fieldRow);
    m_field->setObjectName(QStringLiteral("ostrel.global-search.input"));
    m_field->setPlaceholderText(TextLookup::localizedText("Search Ostrel"));
    m_field->setAccessibleName(TextLookup::localizedText("Search Ostrel"));
    m_field->setAccessibleDescription(TextLookup::localizedText(
        "Use Up and Down to select a result, Return to open it, and Escape to close search."));
    m_field->setFrame(false);
    m_field->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body)));
    // Runs here for the field alone, as the divider and the count do not exist yet and are passed
    // over; the second call further down, once they are made, colours them too.
    applyFieldColours();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &QuickOpenPaletteView::applyFieldColours);
    m_field->installEventFilter(this);
    m_tabWatcher = new TabPressWatcher(this);
    row->addWidget(m_field, 1);
    m_clear = new SearchClearButton(m_fieldRow);
    m_clear->setObjectName(QStringLiteral("ostrel.global-search.clear-icon"));
    m_clear->installEventFilter(this);
    row->addWidget(m_clear);
    m_types = new DetailActionButton(QStringLiteral("line.3.horizontal.decrease"), QuickOpenPanelSpec::typeButtonHelp(m_palette.typeFilter()),
                                     m_fieldRow);
    m_types->setObjectName(kTypeButtonName);
    m_types->setAccessibleName(TextLookup::localizedText("Search type"));
    m_types->setTone(ActionTone::neutral);
    m_types->setStyle(HeaderActionStyle::subtleSolid);
    m_types->setIconPointSize(13.5);
    m_types->setTitleInset(9);
    // The button named itself while it was made: the interface read then is its class's, without
    // the value; the next one asked for is the type button's own.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(m_types); made && !dynamic_cast<TypeButtonAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    m_types->installEventFilter(this);
    row->addWidget(m_types);
    column->addWidget(m_fieldRow);

    // The clip grows and shrinks with the reveal while the panel inside keeps its full height, so
    // opening uncovers the results instead of squeezing them. The panel is in no layout for that
    // reason, and eventFilter() passes the clip's width on to it.
    m_panelClip = new QWidget(this);
    m_panelClip->setObjectName(QStringLiteral("ostrel.global-search.panel"));
    m_panelClip->installEventFilter(this);
    m_panel = new QWidget(m_panelClip);
    auto *panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    // One point in the separator colour (a sunken frame line would draw the palette's shadow).
    m_divider = new QWidget(m_panel);
    m_divider->setObjectName(QStringLiteral("ostrel.global-search.divider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    panel->addWidget(m_divider);
    m_scroll = new QScrollArea(m_panel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The field keeps the keyboard over the results: the list is no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget;
    m_content->setObjectName(kResultsName);
    // The lines have no layout either: the filter sees the content's resize and calls
    // placeLines().
    m_content->installEventFilter(this);
    m_scroll->setWidget(m_content);
    m_scroll->viewport()->installEventFilter(this);
    panel->addWidget(m_scroll);
    m_footer = new QWidget(m_panel);
    m_footer->setFixedHeight(QuickOpenPanelSpec::kFooterHeight);
    auto *footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(10, 0, 10, 0);
    footer->setSpacing(8);
    m_clearRecents = new QPushButton(TextLookup::localizedText("Clear recents"), m_footer);
    m_clearRecents->setObjectName(QStringLiteral("ostrel.global-search.clear-recents"));
    m_clearRecents->setFlat(true);
    m_clearRecents->setMinimumHeight(26);
    m_clearRecents->installEventFilter(this);
    footer->addWidget(m_clearRecents);
    footer->addStretch(1);
    m_count = new QLabel(m_footer);
    m_count->setObjectName(QStringLiteral("ostrel.global-search.count"));
    m_count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Normal)));
    footer->addWidget(m_count);
    panel->addWidget(m_footer);
    applyFieldColours();
    column->addWidget(m_panelClip);
    // A palette already open when its view is made starts fully revealed, without an opening
    // animation.
    m_reveal = new MotionProgress(this, m_palette.isPresented() ? 1 : 0);
    connect(m_reveal, &MotionProgress::valueChanged, this, &QuickOpenPaletteView::showReveal);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        // The typed letter reaches the screen before the rows are ranked and laid out for it;
        // the panel follows in one render once the key's work is done.
        m_field->repaint();
        // Set just around setQuery(), so a stateChanged sent from within it queues a render
        // instead of laying out rows inside the key event. Signals that come later, such as a
        // search answer, find it cleared and render at once.
        m_typing = true;
        m_palette.setQuery(text);
        m_typing = false;
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_palette.chooseSelected(); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        // The field's text is not touched here: the render that follows copies the empty query
        // into it.
        m_palette.setQuery(QString());
        m_field->setFocus();
    });
    connect(m_types, &QAbstractButton::clicked, this, &QuickOpenPaletteView::showTypes);
    connect(m_clearRecents, &QPushButton::clicked, this, [this] {
        m_palette.clearRecents();
        m_field->setFocus();
    });
    connect(&m_palette, &QuickOpenPalette::stateChanged, this, [this] {
        if (!m_typing) {
            render();
            return;
        }
        // Several state changes during one key share a single queued render.
        if (m_renderQueued)
            return;
        m_renderQueued = true;
        // A direct render() in the meantime clears the flag, and the queued call then has nothing
        // left to do.
        QTimer::singleShot(0, this, [this] {
            if (m_renderQueued)
                render();
        });
    });
    // Tab taking the keyboard out of the open palette closes it: it would stay over the page,
    // out of reach of Escape.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A null widget means that the focus left the program, for example to another window; that
        // keeps the palette open. The type picker counts as part of the palette.
        if (m_palette.isPresented() && now && m_tabWatcher->pressed() && !isPaletteControl(now))
            m_palette.setPresented(false);
    });
    connect(&m_palette, &QuickOpenPalette::presentedChanged, this, [this](bool presented) {
        // Forgets the announced row, so the next opening announces its active row again even if it
        // is the same widget as before.
        m_announcedRow = nullptr;
        if (presented) {
            m_field->setFocus();
            // A query kept from the last opening comes back selected, as a field taking the focus
            // selects its text: typing replaces it, an arrow goes on from it.
            m_field->selectAll();
        } else {
            // The palette already reports itself closed at this point, so the picker's destroyed
            // handler does not give the focus back to the field.
            if (m_typeMenu)
                m_typeMenu->close();
            // Every close takes the focus from the field (Escape then gives it back where it was).
            if (m_field->hasFocus())
                m_field->clearFocus();
        }
        // Comes before the animation starts: when opening, the panel must have its real height,
        // since the reveal scales towards it. When closing, the panel's contents stay as they
        // were.
        render();
        // With reduced motion the last argument is false, asking for the end value without the
        // movement.
        m_reveal->moveTo(presented ? 1 : 0, {presented ? kOpenMs : kCloseMs, Motion::timingCurve(0.22, 1.0, 0.36, 1.0)},
                         !Motion::reduced(this));
        update();
    });
    // The palette paints its surface itself, into its rounded shape; the surface repaints it when
    // the appearance, the accent or the picture change, and its results stand on it.
    AppSurface::applyPopup(this, AppSurface::PopupPainting::byPopup);
    // The results' scroll area filled them flat over its surfaced viewport.
    m_content->setAutoFillBackground(false);
    // Gives the view its resting size and hides the buttons and the panel of a closed palette
    // before it is first shown.
    render();
}

namespace {
// Linear between the two ends and rounded to the nearest whole number: from 200 to 601 at 0.5 is
// 400.5, which gives 401. Progress is not clamped, so a value beyond 1 would overshoot.
int between(int from, int to, double progress)
{
    return int(std::lround(from + (to - from) * progress));
}
} // namespace

// Uses the same formulas as showReveal(), and the two must stay in step, since adjustSize() there
// goes by this hint. Halfway open, a panel 400 high adds 200 to the field row.
QSize QuickOpenPaletteView::sizeHint() const
{
    const double p = m_reveal->value();
    if (p <= 0)
        return {m_restingWidth, QuickOpenPanelSpec::kFieldRowResting};
    return {between(m_restingWidth, m_expandedWidth, p),
            between(QuickOpenPanelSpec::kFieldRowResting, QuickOpenPanelSpec::kFieldRowRevealed, p) + between(0, m_panel->height(), p)};
}

// 8 at rest, 12 when open, 10 halfway.
double QuickOpenPaletteView::cornerRadius() const
{
    return 8 + 4 * m_reveal->value();
}

double QuickOpenPaletteView::shadowOpacity() const
{
    return 0.45 * m_reveal->value();
}

std::pair<QColor, double> QuickOpenPaletteView::border() const
{
    return FieldChrome::border(false, false, true, Environment::appearance(this));
}

void QuickOpenPaletteView::applyFieldColours()
{
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    QColor placeholder = label;
    // Scales the label's own alpha instead of replacing it: a label at 0.85 gives a placeholder at
    // about 0.55, or 0.72 with increased contrast.
    placeholder.setAlphaF(label.alphaF() * (a.increasedContrast ? 0.85f : 0.65f));
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Text, label);
    colours.setColor(QPalette::PlaceholderText, placeholder);
    // A plain field: the palette's surface shows through, no fill of its own.
    colours.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(colours);
    if (m_divider) {
        QPalette line = m_divider->palette();
        line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, a));
        m_divider->setPalette(line);
    }
    // The footer's count is secondary text: the contrast foreground.
    if (m_count) {
        QPalette count = m_count->palette();
        count.setColor(QPalette::WindowText, ContrastForeground::color(m_count, false));
        m_count->setPalette(count);
    }
}

bool QuickOpenPaletteView::paintsOpaque() const
{
    return palette().color(QPalette::Base).alpha() == 255;
}

// Turns the progress into geometry, on animation steps and at the end of a render, where the
// panel's height may have changed though the progress did not. The fixed width and heights are set
// first, because updateGeometry() and adjustSize() have to work with the new values.
void QuickOpenPaletteView::showReveal()
{
    const double p = m_reveal->value();
    setFixedWidth(between(m_restingWidth, m_expandedWidth, p));
    m_fieldRow->setFixedHeight(between(QuickOpenPanelSpec::kFieldRowResting, QuickOpenPanelSpec::kFieldRowRevealed, p));
    // Closed, the panel has no height and is out of reach and out of the accessibility tree.
    m_panelClip->setFixedHeight(between(0, m_panel->height(), p));
    // Stays visible while closing until the progress has come down to 0, so the fade can be seen.
    // While opening it is visible from the start, at height 0.
    m_panelClip->setVisible(m_palette.isPresented() || p > 0);
    Motion::setOpacity(m_panelClip, p);
    updateGeometry();
    adjustSize();
    // The panel is not opaque (its corners are round): painting it again paints the page under
    // all of it, so a letter's render, which changes neither size nor radius, does not.
    if (p != m_drawnReveal) {
        m_drawnReveal = p;
        update();
    }
    // Sent even when the progress is unchanged, as the palette's height may still be new and a
    // listener may have to follow it.
    Q_EMIT revealStepped();
}

void QuickOpenPaletteView::setSizes(int restingWidth, int expandedWidth, int availableHeight)
{
    // Equal sizes return early, so the host can call this on its own resizes without a render each
    // time.
    if (restingWidth == m_restingWidth && expandedWidth == m_expandedWidth && availableHeight == m_availableHeight)
        return;
    m_restingWidth = restingWidth;
    m_expandedWidth = expandedWidth;
    m_availableHeight = availableHeight;
    render();
}

// Sets the focus here besides the presentedChanged handler, so that activating a palette that is
// already open brings the keyboard back to the field.
void QuickOpenPaletteView::activate()
{
    m_palette.setPresented(true);
    m_field->setFocus();
}

// Gets the presses that no child accepted, such as those on the margins around the field.
void QuickOpenPaletteView::mousePressEvent(QMouseEvent *event)
{
    activate();
    QWidget::mousePressEvent(event);
}

void QuickOpenPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = cornerRadius();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    // The surface over the text background: the content's while open, the rail's at rest, frosted
    // as a search surface.
    painter.fillPath(path, SystemColors::color(SystemColor::textBackground, Environment::appearance(this)));
    // The role follows isPresented() and not the progress, so the surface changes as soon as
    // closing begins, while the shape is still shrinking.
    AppSurfaces::paintFill(painter, path, this, m_palette.isPresented() ? AppSurfaceRole::content : AppSurfaceRole::rail,
                           std::nullopt, AppSurfaceRole::search);
    const auto [outline, width] = border();
    painter.setPen(QPen(outline, width));
    painter.drawPath(path);
}

// Watches the field, the buttons and the parts of the panel in one place. The first blocks react
// and let the event go on; the blocks for keys return true, which keeps the key from the widget it
// was meant for.
bool QuickOpenPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    // Passes on the width alone; the height stays what renderPanel() set, although the clip may be
    // shorter during the reveal.
    if (watched == m_panelClip && event->type() == QEvent::Resize)
        m_panel->resize(m_panelClip->width(), m_panel->height());
    if (m_content && watched == m_content && event->type() == QEvent::Resize)
        placeLines();
    // Leaving the results as a whole clears the hover, also when the pointer was over a gap
    // between lines.
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Leave)
        setHoveredRow(nullptr);
    // A press on the field opens it even while the window is not active yet (its focus then
    // arrives later, as the window's).
    if (watched == m_field && event->type() == QEvent::MouseButtonPress && !m_palette.isPresented())
        m_palette.setPresented(true);
    if (watched == m_field && event->type() == QEvent::FocusIn && !m_palette.isPresented()) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // OtherFocusReason is what a plain setFocus() carries. A window becoming active again or a
        // popup closing brings the focus back with reasons not listed here, and those must not
        // open the palette by themselves.
        const bool byPerson = reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason
                              || ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && m_tabWatcher->pressed());
        if (byPerson)
            m_palette.setPresented(true);
    }
    // Escape on the palette's buttons closes it as in the field.
    if (watched != m_field && (watched == m_clear || watched == m_types || watched == m_clearRecents) && m_palette.isPresented()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Escape comes twice: accepting ShortcutOverride makes Qt deliver the key as a key press
        // instead of a shortcut, and the palette closes on that second event. Closing comes before
        // dismissed(), so a listener that moves the focus finds the field already without it.
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            m_palette.setPresented(false);
            Q_EMIT dismissed();
        }
        return true;
    }
    // Escape belongs to the open palette's field before any window shortcut on the same key.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride && m_palette.isPresented()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Up and Down are consumed, so the field's cursor stays put while the selection moves.
        case Qt::Key_Down: m_palette.stepSelection(+1); return true;
        case Qt::Key_Up: m_palette.stepSelection(-1); return true;
        case Qt::Key_Escape:
            // Closing keeps the query and the types; only a choice starts the search over.
            m_palette.setPresented(false);
            Q_EMIT dismissed();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Control with Return flips the selected setting in place, without choosing the row.
            if (key->modifiers() & Qt::ControlModifier) {
                m_palette.toggleSelectedSetting();
                return true;
            }
            m_palette.chooseSelected();
            return true;
        // Other keys go on to the field as typing.
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works as a toggle: a second press while the picker is open closes it and makes no new one.
void QuickOpenPaletteView::showTypes()
{
    if (m_typeMenu) {
        m_typeMenu->close();
        return;
    }
    // The picker gets functions instead of a copy, so it reads the filter as it stands and its
    // choices go straight to the palette, whose stateChanged then renders the results beneath it.
    auto *picker = new QuickOpenTypePicker([this] { return m_palette.typeFilter(); },
                                           [this](const QuickOpenTypeFilter &filter) { m_palette.setTypeFilter(filter); }, this);
    m_types->setPresented(true);
    // The button is held by a QPointer because the picker may be destroyed along with the view,
    // when the button may be gone already.
    connect(picker, &QObject::destroyed, this, [this, types = QPointer<DetailActionButton>(m_types)] {
        if (types)
            types->setPresented(false);
        if (m_palette.isPresented())
            m_field->setFocus();
    });
    // The results take no clicks while the types are being chosen: a press on them only closes
    // the picker, and is not passed on to the row below.
    picker->setOutsidePress([this](const QPoint &global) -> std::function<void()> {
        const QRect shown = m_scroll ? QRect(m_scroll->viewport()->mapToGlobal(QPoint()), m_scroll->viewport()->size()) : QRect();
        if (!m_content || !shown.contains(global))
            return {};
        return [] {};
    });
    m_typeMenu = picker;
    // Follows the assignment of m_typeMenu, since the hover handlers refuse a row from then on;
    // this takes away the hover that was there before.
    setHoveredRow(nullptr);
    picker->adjustSize();
    picker->move(m_types->mapToGlobal(QPoint(0, m_types->height())));
    picker->show();
    picker->setFocus(Qt::PopupFocusReason);
}

// The one way from the palette's state to the widgets. It can be called at any moment and as often
// as wanted, because it works from the current state and not from what changed.
void QuickOpenPaletteView::render()
{
    m_renderQueued = false;
    const bool presented = m_palette.isPresented();
    // setText() does not emit textEdited, so the query does not travel back to the palette. The
    // comparison matters while typing: setting equal text would still send the cursor to the end.
    if (m_field->text() != m_palette.session().query())
        m_field->setText(m_palette.session().query());
    m_clear->setVisible(presented && !m_palette.session().query().isEmpty());
    m_types->setVisible(presented);
    const QuickOpenTypeFilter &filter = m_palette.typeFilter();
    m_types->setToolTip(QuickOpenPanelSpec::typeButtonHelp(filter));
    m_types->setProperty(kTypeValueProperty, QuickOpenPanelSpec::typeButtonValue(filter));
    // While closing the panel keeps what it showed as it fades.
    if (presented)
        renderPanel(spec());
    // Last, as renderPanel() may have given the panel a new height that the clip and the view must
    // take over.
    showReveal();
}

QWidget *QuickOpenPaletteView::makeLine(const QuickOpenPanelSpec::Line &line)
{
    if (line.kind == QuickOpenPanelSpec::Line::Kind::row) {
        auto *button = new QuickOpenRowButton(line, m_content);
        // The row's result is read when it is clicked: a kept row may show a newer copy of it.
        connect(button, &QAbstractButton::clicked, this, [this, button] { m_palette.chooseRow(button->line().item); });
        // The new value is ignored: flipSettingRow() takes the item and flips the setting itself,
        // while the row has turned its own switch already. Using the mouse on the switch may not
        // cost the field its keyboard, hence the focus.
        button->setSwitchHandler([this, button](bool) {
            m_palette.flipSettingRow(button->line().item);
            m_field->setFocus();
        });
        // Entering the next row can be reported before leaving the last one. The leave is
        // therefore heeded just when that row still holds the hover, or it would clear the new
        // row's.
        button->setHoverHandler([this, button](bool entered) {
            if (entered && !m_typeMenu)
                setHoveredRow(button);
            else if (m_hoveredRow == button)
                setHoveredRow(nullptr);
        });
        return button;
    }
    auto *label = new QLabel(line.text, m_content);
    if (line.kind == QuickOpenPanelSpec::Line::Kind::header) {
        label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::DemiBold)));
        label->setFixedHeight(26);
        label->setContentsMargins(10, 0, 10, 0);
        DesignAccessibility::setRole(label, QAccessible::Heading);
    } else {
        label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
        label->setContentsMargins(8, 8, 8, 8);
    }
    followContrastForeground(label);
    return label;
}

// The state view fills the list; the lines stack from the top, 8 in from every side, 2 apart.
void QuickOpenPaletteView::placeLines()
{
    const int width = std::max(0, m_content->width() - 16);
    if (m_state) {
        const QRect place(8, 8, width, std::max(0, m_content->height() - 16));
        if (m_state->geometry() != place)
            m_state->setGeometry(place);
    }
    int y = 8;
    for (const ShownLine &shown : m_lines) {
        const int height = qobject_cast<QuickOpenRowButton *>(shown.widget) ? QuickOpenPanelSpec::kRowHeight
                                                                             : shown.widget->sizeHint().height();
        const QRect place(8, y, width, height);
        // Setting geometry just where it differs leaves lines that stay put without move or resize
        // events, which keeps a letter's render small.
        if (shown.widget->geometry() != place)
            shown.widget->setGeometry(place);
        y += height + 2;
    }
}

// Works in a fixed order: sizes and state view, lines matched to widgets, leftovers put aside,
// child order restored, geometry, showing, scrolling, and last hover and announcement. The later
// steps need the earlier ones: scrolling needs final positions, and the announcement needs the
// rows shown and in order. render() calls this for an open palette, so a closing one keeps its
// contents.
void QuickOpenPaletteView::renderPanel(const QuickOpenPanelSpec &spec)
{
    m_panel->setFixedHeight(spec.panelHeight);
    // At the start of an opening the clip may be narrower than the view or not laid out yet, so
    // the wider of the two counts.
    m_panel->resize(std::max(m_panelClip->width(), width()), spec.panelHeight);
    m_scroll->setFixedHeight(spec.listHeight);
    // The state view is made anew each time, as its loading grace starts with it; it goes later,
    // as one of its buttons may be what led here.
    if (m_state) {
        m_state->hide();
        m_state->deleteLater();
        m_state = nullptr;
    }
    if (spec.state != QuickOpenPanelSpec::State::none) {
        const bool loading = spec.state == QuickOpenPanelSpec::State::loading;
        // While loading, the view is given empty content and shows no title; the title is set as
        // its accessible name instead, so a screen reader still learns what is going on.
        auto *state = new QuietStateView(loading ? QuietStateContent{} : spec.content, spec.symbol,
                                         QuietStateView::Placement::compact, loading, m_content);
        state->setObjectName(QStringLiteral("ostrel.global-search.state"));
        if (loading)
            state->setAccessibleName(spec.content.title);
        if (spec.showsChooseTypes) {
            auto *choose = new QuietActionButton(TextLookup::localizedText("Choose types"), std::nullopt, ActionTone::neutral, state);
            connect(choose, &QPushButton::clicked, this, &QuickOpenPaletteView::showTypes);
            state->addAction(choose);
        }
        if (spec.showsRetry) {
            auto *retry = new QuietActionButton(TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral, state);
            retry->setObjectName(QStringLiteral("ostrel.global-search.retry"));
            connect(retry, &QPushButton::clicked, this, [this] {
                m_palette.retry();
                // The click may have taken the keyboard, and the button itself goes when the next
                // render replaces the state view.
                m_field->setFocus();
            });
            state->addAction(retry);
        }
        if (spec.showsClearSearch) {
            auto *clear = new QuietActionButton(TextLookup::localizedText("Clear search"), std::nullopt, ActionTone::neutral, state);
            clear->setObjectName(QStringLiteral("ostrel.global-search.clear"));
            connect(clear, &QPushButton::clicked, this, [this] {
                m_palette.setQuery(QString());
                m_field->setFocus();
            });
            state->addAction(clear);
        }
        m_state = state;
    }

    // Each line takes the widget that showed the same result (or header) before, if any: a letter
    // that keeps a result keeps its row and repaints it only if its look changed.
    QHash<QString, std::vector<QWidget *>> kept;
    // A key can have several widgets, as two lines may share an item or a text; each is handed out
    // once.
    for (const ShownLine &shown : m_lines)
        kept[shown.key].push_back(shown.widget);
    // Widgets are taken from the back below, so they are reversed first: for w1 and w2 under one
    // key, the first line gets w1 again and the rows do not swap places.
    for (auto &widgets : kept)
        std::reverse(widgets.begin(), widgets.end());
    std::vector<ShownLine> lines;
    lines.reserve(spec.lines.size());
    QWidget *activeRow = nullptr;
    bool moved = false;
    for (const auto &line : spec.lines) {
        const bool row = line.kind == QuickOpenPanelSpec::Line::Kind::row;
        // The prefix keeps the kinds apart: a header and a note with the same text get different
        // keys, so neither takes over the other's label and font.
        const QString key = row ? QStringLiteral("row:") + line.item.id
                                : (line.kind == QuickOpenPanelSpec::Line::Kind::header ? QStringLiteral("header:") : QStringLiteral("note:"))
                                      + line.text;
        QWidget *widget = nullptr;
        if (auto it = kept.find(key); it != kept.end() && !it->empty()) {
            widget = it->back();
            it->pop_back();
            // Rows are updated because the same item may have new details or another active state.
            // Labels need nothing, since their text is part of the key.
            if (auto *button = qobject_cast<QuickOpenRowButton *>(widget))
                button->setLine(line);
        } else if (row && !m_spareRows.empty()) {
            // A row put aside earlier shows the new result: no widget made, nothing polished.
            QuickOpenRowButton *spare = m_spareRows.back();
            m_spareRows.pop_back();
            // The row may have been put aside in the middle of a click or under the pointer, so
            // both marks are cleared before it shows another result.
            spare->setDown(false);
            spare->setHovered(false);
            spare->setLine(line);
            widget = spare;
            moved = true;
        } else {
            widget = makeLine(line);
            moved = true;
        }
        if (row && line.active)
            activeRow = widget;
        lines.push_back({key, widget});
    }
    for (const auto &widgets : std::as_const(kept)) {
        for (QWidget *widget : widgets) {
            widget->hide();
            moved = true;
            // Rows wait hidden for the next results (the one whose click led here among them);
            // headers and notes go later.
            auto *button = qobject_cast<QuickOpenRowButton *>(widget);
            if (button && m_spareRows.size() < kSpareRows) {
                // A hidden spare must not stay recorded as the hovered row, or it could come back
                // with the mark of its earlier place.
                if (m_hoveredRow == button)
                    setHoveredRow(nullptr);
                m_spareRows.push_back(button);
            } else {
                widget->deleteLater();
            }
        }
    }
    // With nothing made, taken from the spares or hidden, old and new lines hold the same widgets
    // in equal number, so the index into m_lines stays in range. What remains to be found is a
    // mere change of order.
    if (!moved) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            moved = moved || lines[i].widget != m_lines[i].widget;
    }
    m_lines = std::move(lines);
    if (moved) {
        // Accessibility reads the rows in the content's child order: kept in the order shown,
        // raising only the lines from the first one out of place.
        QSet<QObject *> shown;
        for (const ShownLine &line : m_lines)
            shown.insert(line.widget);
        // Counts how many shown lines already stand in the right order. For children A, B, C, D to
        // be shown as A, C, B, D, A fits and B does not, so first ends at 1; hidden spares in
        // between are skipped.
        std::size_t first = 0;
        for (QObject *child : m_content->children()) {
            if (!shown.contains(child))
                continue;
            if (first < m_lines.size() && m_lines[first].widget == child)
                ++first;
            else
                break;
        }
        // raise() moves a child behind its siblings in the child list. Raising C, B and D in turn
        // gives A, C, B, D, without touching A.
        for (std::size_t i = first; i < m_lines.size(); ++i)
            m_lines[i].widget->raise();
    }

    int height = 0;
    if (!m_state) {
        // 16 for the margins at top and bottom, then the lines and 2 between neighbours: three
        // lines of 40 make 16 + 120 + 4 = 140. With a state view the minimum stays 0 and the
        // content is as high as the viewport.
        height = 16;
        for (const ShownLine &shown : m_lines)
            height += (qobject_cast<QuickOpenRowButton *>(shown.widget) ? QuickOpenPanelSpec::kRowHeight
                                                                        : shown.widget->sizeHint().height());
        if (!m_lines.empty())
            height += 2 * int(m_lines.size() - 1);
    }
    m_content->setMinimumHeight(height);
    const QSize viewport = m_scroll->viewport()->size();
    // Resized here because the scroll area would do so later, while placing the lines and
    // scrolling to the active row need the new size now. placeLines() is still called by name, as
    // an unchanged size brings no resize event.
    m_content->resize(viewport.width(), std::max(height, viewport.height()));
    placeLines();
    // New rows and spares have stayed hidden until here, so they first appear in their final place
    // and not where they last stood.
    for (const ShownLine &shown : m_lines)
        if (shown.widget->isHidden())
            shown.widget->show();
    if (m_state)
        m_state->show();
    m_footer->setVisible(spec.showsFooter);
    m_clearRecents->setVisible(spec.showsClearRecents);
    m_count->setText(spec.footerText);
    // A new query or type filter starts at the top; a moved selection comes into view.
    if (m_renderedQuery != m_palette.session().query() || m_renderedFilter != m_palette.typeFilter()) {
        m_renderedQuery = m_palette.session().query();
        m_renderedFilter = m_palette.typeFilter();
        m_scroll->verticalScrollBar()->setValue(0);
    } else if (activeRow) {
        // Margins of 0 scroll just as far as needed, so a selection that is already in view leaves
        // the list still.
        m_scroll->ensureWidgetVisible(activeRow, 0, 0);
    }
    // After scrolling, since that too can bring another row under a resting pointer.
    hoverRowUnderPointer();
    announceActiveRow(activeRow);
}

// Follows QObject parents and not widget geometry, so it also accepts a control in a popup of its
// own. The object itself counts, and null gives false.
bool QuickOpenPaletteView::isPaletteControl(const QObject *object) const
{
    for (const QObject *o = object; o; o = o->parent())
        if (o == this || (m_typeMenu && o == m_typeMenu.data()))
            return true;
    return false;
}

// Tells assistive tools that the selection moved, though the keyboard never leaves the field: the
// old row loses its state, the new one gains it, the list names its active descendant, and the row
// is reported as focused. The same row as last time is not announced again, so a render that keeps
// the selection stays silent.
void QuickOpenPaletteView::announceActiveRow(QWidget *row)
{
    if (row == m_announcedRow)
        return;
    QWidget *before = m_announcedRow;
    m_announcedRow = row;
    // Rows report focus just while the field has the keyboard, so an announcement without it would
    // contradict what a tool then reads from the row.
    if (!m_field->hasFocus())
        return;
    // These flags name the states that changed, not their values; the same set therefore serves
    // the row that lost the selection and the one that gained it.
    QAccessible::State selected;
    selected.selected = true;
    selected.focused = true;
    // The earlier row may have been put aside and hidden in this very render, and then it is no
    // longer an item of the list.
    if (before && before->isVisible()) {
        QAccessibleStateChangeEvent gone(before, selected);
        QAccessible::updateAccessibility(&gone);
    }
    if (!row)
        return;
    QAccessibleStateChangeEvent change(row, selected);
    QAccessible::updateAccessibility(&change);
    if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_content)) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
        QAccessibleEvent descendant(m_content, QAccessible::ActiveDescendantChanged);
        // The index is looked up among the shown lines, so it is right just after renderPanel()
        // has ordered and shown them.
        descendant.setChild(list->indexOfChild(item));
        QAccessible::updateAccessibility(&descendant);
    }
    QAccessibleEvent focus(row, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// One row at most shows the hover. A kept row that moved under a still pointer, or away from it,
// shows so: the toolkit sends no enter or leave for a widget that moves while the pointer stays.
void QuickOpenPaletteView::hoverRowUnderPointer()
{
    // Stays null when the pointer is outside the results, over a header or in the gap of 2 between
    // lines; the call at the end then clears the hover.
    QuickOpenRowButton *under = nullptr;
    // No row shows the hover while the types are being chosen.
    if (!m_typeMenu && m_scroll->viewport()->underMouse()) {
        const QPoint pointer = QCursor::pos();
        for (const ShownLine &shown : m_lines) {
            auto *button = qobject_cast<QuickOpenRowButton *>(shown.widget);
            if (button && button->rect().contains(button->mapFromGlobal(pointer))) {
                under = button;
                break;
            }
        }
    }
    setHoveredRow(under);
}

// The one place where the hover changes hands: the old row is cleared before the new one is
// marked, and null just clears. Callers can repeat it freely, as an unchanged row returns at once.
void QuickOpenPaletteView::setHoveredRow(QuickOpenRowButton *row)
{
    if (m_hoveredRow == row)
        return;
    if (m_hoveredRow)
        m_hoveredRow->setHovered(false);
    m_hoveredRow = row;
    if (row)
        row->setHovered(true);
}

} // namespace ostrel

#include "moc_QuickOpenPaletteView.cpp"
