/*
 * Draws the due picker as a popover whose whole body is built from the model and thrown away after
 * a change. A click edits the model at once through change, which queues one rebuild for when the
 * click is over; keys pressed in between are held and replayed to the new controls. Typing in the
 * custom time field is the exception: it writes to the draft and refreshes the affected labels in
 * place, so that the field survives. A result goes through commit, which calls the opener's
 * callback and closes the popover, or rebuilds it when the model refused.
 */
#include "Ostrel/Design/DuePickerPopover.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/CalendarFormat.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// Lets a function object act as a Qt event filter; a true result swallows the event. The parent
// owns the hook, so a lambda that captures the parent goes away together with it.
class EventFilterHook : public QObject {
public:
    EventFilterHook(std::function<bool(QObject *, QEvent *)> filter, QObject *parent) : QObject(parent), m_filter(std::move(filter)) {}
    bool eventFilter(QObject *watched, QEvent *event) override { return m_filter(watched, event); }

private:
    std::function<bool(QObject *, QEvent *)> m_filter;
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The inline action look (radius 7, hover shown) of the tiles, the days and the time row.
struct TileLook {
    static constexpr double kRadius = 7;
    Appearance appearance;
    ButtonSpec spec;
    QPainterPath shape;
};

// Reads enabled, pressed and hovered from the button at the moment of painting and stores none of
// it. A button drawn this way therefore needs a repaint when the pointer enters or leaves, which
// is what the Qt::WA_Hover attribute set by its users provides.
TileLook tileLook(const QAbstractButton &button)
{
    const InlineActionStyle style{TileLook::kRadius, true};
    ButtonState state;
    state.enabled = button.isEnabled();
    state.pressed = button.isDown();
    state.hovered = button.underMouse();
    state.appearance = Environment::appearance(&button);
    TileLook look{state.appearance, ButtonStyles::inlineAction(style, state), {}};
    look.shape.addRoundedRect(QRectF(button.rect()), TileLook::kRadius, TileLook::kRadius);
    return look;
}

// A tool button in the tile look: Return chooses it, as Space does.
class TileButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A press that was taken as a click ends here; passed on as well, it would be handled a
        // second time. Other keys, Space among them, keep the base class's handling.
        if (clickOnReturn(*this, event))
            return;
        QToolButton::keyPressEvent(event);
    }
};

// A preset tile: the icon over its title in the badge style, in the inline action look (radius 7,
// hover shown), on the accent at 12 % while selected. A title wider than the tile ends with an
// ellipsis; the full title stays its name.
class PresetTile : public TileButton {
public:
    // The full title is kept beside the button's text, because resizeEvent overwrites the text
    // with whatever fits. The accessible name is set explicitly for the same reason: otherwise it
    // would follow the shortened text.
    PresetTile(const QString &title, const QString &icon, const QColor &tint, QWidget *parent)
        : TileButton(parent), m_title(title), m_icon(icon), m_tint(tint)
    {
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Medium)));
        setAccessibleName(title);
        setText(title);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        // Leaves 3 points free at each side; a tile narrower than 6 gets no room rather than a
        // negative width. The elision starts from the full title each time, so a tile that grows
        // again gets its words back.
        const int room = std::max(0, width() - 6);
        const QString shown = QFontMetrics(font()).elidedText(m_title, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
        // The tooltip appears just when something was cut; an empty string removes an earlier one.
        setToolTip(shown == m_title ? QString() : m_title);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const TileLook look = tileLook(*this);
        const ButtonSpec &spec = look.spec;
        const QPainterPath &shape = look.shape;
        // The selection tint goes down first and the style's own fill over it, so hover and press
        // stay visible on a selected tile. The label opacity is applied after both fills and reset
        // before the focus ring, which is drawn at full strength.
        if (isChecked()) {
            QColor fill = AppPrimaryColor::shared().pairColor().resolve(look.appearance);
            fill.setAlphaF(0.12f);
            painter.fillPath(shape, fill);
        }
        painter.fillPath(shape, spec.fill);
        painter.setOpacity(spec.labelOpacity);
        // The icon and the title as one stack, 4 apart, centred in the tile.
        const QFontMetricsF metrics(font());
        const double iconSide = 15;
        const double stack = iconSide + 4 + metrics.height();
        const double top = (box.height() - stack) / 2;
        // The pixmap is made for the screen's pixel ratio and drawn into a rectangle in logical
        // points. The empty source rectangle makes Qt use the whole pixmap.
        painter.drawPixmap(QRectF(box.center().x() - iconSide / 2, top, iconSide, iconSide),
                           Icons::pixmap(m_icon, int(iconSide), m_tint, false, devicePixelRatioF()), QRectF());
        painter.setFont(font());
        painter.setPen(SystemColors::color(SystemColor::label, look.appearance));
        painter.drawText(QRectF(0, top + iconSide + 4, box.width(), metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter, text());
        painter.setOpacity(1);
        if (hasFocus())
            FocusRing::paint(painter, this, box, TileLook::kRadius);
    }

private:
    QString m_title;
    QString m_icon;
    QColor m_tint;
};

QToolButton *tile(const QString &icon, const QColor &tint, const QString &title, bool selected, QWidget *parent)
{
    auto *button = new PresetTile(title, icon, tint, parent);
    // A click flips a checkable button by itself before its handler runs, so the check isn't the
    // record of the choice. The model is: the rebuild, or refreshShownTime, sets the check from
    // it.
    button->setCheckable(true);
    button->setChecked(selected);
    // Four tiles share the row evenly, whatever their titles' widths.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setMinimumWidth(0);
    button->setFixedHeight(40);
    return button;
}

// A day of the month grid, drawn in the inline action look (radius 7, hover shown): its number in
// the caption style with even digits, the selected day on the accent at 14 % with an accent
// border, today (when not selected) with a small accent dot at its foot.
class DayCell : public QAbstractButton {
public:
    // The cell's content, fixed when the grid is built, with colours already resolved for the
    // current appearance. A changed selection, accent or day shows once the grid is built again.
    struct Look {
        QString number;
        bool selected = false;
        QColor text;
        QColor accent;
        bool dot = false;
    };
    DayCell(Look look, QWidget *parent) : QAbstractButton(parent), m_look(std::move(look))
    {
        setText(m_look.number);
        // Seven cells take 196 of the 248 points inside the popover's margins; the grid's columns
        // share out the rest, and each cell is centred in its column.
        setFixedSize(28, 26);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, m_look.selected ? QFont::DemiBold : QFont::Normal)));
        // One of the month's days: read as selected or not.
        DesignAccessibility::setSelected(this, m_look.selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const TileLook look = tileLook(*this);
        const ButtonSpec &spec = look.spec;
        const QPainterPath &shape = look.shape;
        if (m_look.selected) {
            QColor fill = m_look.accent;
            fill.setAlphaF(0.14f);
            painter.fillPath(shape, fill);
            QPainterPath border;
            // A 1-point pen is centred on its path, so the path runs half a point inside the cell;
            // on the edge itself, the outer half of the line would be cut off. The radius shrinks
            // by the same half, which keeps both curves concentric.
            border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), TileLook::kRadius - 0.5, TileLook::kRadius - 0.5);
            painter.strokePath(border, QPen(m_look.accent, 1));
        }
        painter.fillPath(shape, spec.fill);
        painter.setOpacity(spec.labelOpacity);
        painter.setPen(m_look.text);
        painter.setFont(font());
        const QFontMetricsF metrics(font());
        const double advance = Typography::tabularAdvance(m_look.number, metrics);
        // Centres the line by its ascent and descent. In a cell 26 high with ascent 10 and descent
        // 3 the baseline lies at 13 + 3.5 = 16.5, so the text reaches from 6.5 to 19.5. The width
        // is the tabular one, matching the way the digits are drawn below.
        const QPointF baseline(box.center().x() - advance / 2, box.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        Typography::drawTabular(painter, baseline, m_look.number, metrics);
        painter.setOpacity(1);
        if (m_look.dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_look.accent);
            // A 3-point circle touching the bottom edge: in a 28 by 26 cell it covers 12.5 to 15.5
            // across and 23 to 26 down. Opacity is back at 1 by now, so the dot isn't dimmed with
            // the number.
            painter.drawEllipse(QRectF(width() / 2.0 - 1.5, height() - 3.0, 3.0, 3.0));
        }
        if (hasFocus())
            FocusRing::paint(painter, this, box, TileLook::kRadius);
    }
    // Return chooses the day, as Space does.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (clickOnReturn(*this, event))
            return;
        QAbstractButton::keyPressEvent(event);
    }

private:
    Look m_look;
};

// The custom time: a click selects the hour or minute under it, so typed digits replace that part
// (a plain time field only inserts at the caret, which a full "09:00" refuses).
class CustomTimeField : public QTimeEdit {
public:
    // The mouse events go to the inner line edit and not to this widget, so the release can be
    // seen only through a filter on that child.
    explicit CustomTimeField(QWidget *parent) : QTimeEdit(parent) { lineEdit()->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The click lands on the inner line edit; its caret is placed once the event is through.
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, [this] {
                // A selection the user dragged out is left alone, and so is a caret that stands in
                // no section.
                if (!lineEdit()->hasSelectedText() && currentSection() != QDateTimeEdit::NoSection)
                    setSelectedSection(currentSection());
            }, Qt::QueuedConnection);
        return QTimeEdit::eventFilter(watched, event);
    }
};

// The time row: a clock, the title, the time of day at the trailing end and the chevron of the
// preset list, in the inline action look (radius 7, hover shown). Its text, title and time, is
// its name.
class TimeRowButton : public TileButton {
public:
    explicit TimeRowButton(QWidget *parent) : TileButton(parent)
    {
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(28);
    }
    // Lets the row show a new time without being replaced, which showTimeRow relies on while the
    // custom field is being typed in. The text set here serves as the name; painting uses the
    // separate parts, so an added part has to go into both.
    void setParts(const QString &title, const QString &time, bool open)
    {
        m_title = title;
        m_time = time;
        m_open = open;
        setText(time.isEmpty() ? title : title + QStringLiteral("    ") + time);
        update();
    }
    QSize sizeHint() const override { return {200, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const TileLook look = tileLook(*this);
        const ButtonSpec &spec = look.spec;
        const QPainterPath &shape = look.shape;
        painter.fillPath(shape, spec.fill);
        painter.setOpacity(spec.labelOpacity);
        const QColor ink = SystemColors::color(SystemColor::label, look.appearance);
        const double dpr = devicePixelRatioF();
        // In a row 248 wide the content runs from 6 to 242: the clock takes 6 to 17, the title
        // starts at 25, and the chevron takes 233 to 242. The space between is settled from the
        // right: the time first, then whatever is left for the title.
        const QRectF content = box.adjusted(6, 0, -6, 0);
        double x = content.left();
        painter.drawPixmap(QRectF(x, content.center().y() - 5.5, 11, 11), Icons::pixmap(QStringLiteral("clock"), 11, ink, false, dpr), QRectF());
        x += 11 + 8;
        const double chevron = 9;
        const double right = content.right() - chevron;
        painter.drawPixmap(QRectF(right, content.center().y() - chevron / 2, chevron, chevron),
                           Icons::pixmap(m_open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), int(chevron), ink, false, dpr),
                           QRectF());
        const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
        // Continuing that row, the time's right limit is 233 - 8 = 225. A time 40 wide starts at
        // 185, and the title gets 185 - 8 - 25 = 152; without a time it gets 192. A long title is
        // therefore what gives way, while the time is drawn whole.
        double timeLeft = right - 8;
        if (!m_time.isEmpty()) {
            const double width = QFontMetricsF(caption).horizontalAdvance(m_time);
            timeLeft -= width;
            painter.setFont(caption);
            painter.setPen(ink);
            // The extra point absorbs rounding between the measured width and the drawn one.
            painter.drawText(QRectF(timeLeft, content.top(), width + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter, m_time);
        }
        const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
        painter.setFont(body);
        painter.setPen(ink);
        const double room = std::max(0.0, timeLeft - 8 - x);
        painter.drawText(QRectF(x, content.top(), room, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(body).elidedText(m_title, Qt::ElideRight, room));
        painter.setOpacity(1);
        if (hasFocus())
            FocusRing::paint(painter, this, box, TileLook::kRadius);
    }

private:
    QString m_title;
    QString m_time;
    bool m_open = false;
};

// A text button of the picker in the inline action look (radius 7, hover shown): an optional
// icon before its title and, on a row that fills its width, an icon at the trailing end. Its
// title is its name.
// A date row's button: the row's label in the contrast foreground, then the date at the trailing
// end, in the body style with 7 around, in the inline action look (radius 7, hover shown).
class DateRowButton : public TileButton {
public:
    // Painting places label and date at opposite ends, while the button's text joins them with a
    // comma so that a screen reader reads both as one name.
    DateRowButton(const QString &label, const QString &date, QWidget *parent) : TileButton(parent), m_label(label), m_date(date)
    {
        setText(label + QStringLiteral(", ") + date);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString label() const { return m_label; }
    QString date() const { return m_date; }
    // Changes the date in place while the row lives on. The joined text has to be renewed along
    // with m_date or the spoken name would keep the old date, and the layout is told because
    // sizeHint depends on the date's width.
    void setDate(const QString &date)
    {
        if (date == m_date)
            return;
        m_date = date;
        setText(m_label + QStringLiteral(", ") + date);
        updateGeometry();
        update();
    }
    // Measures what paintEvent draws: 7 points around and at least 8 between the two texts. A
    // label 50 wide and a date 60 wide ask for 14 + 50 + 8 + 60 = 132. The 7-point inset there and
    // the 14 here must change together.
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(14 + metrics.horizontalAdvance(m_label) + 8 + metrics.horizontalAdvance(m_date))),
                int(std::ceil(metrics.height() + 14))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const TileLook look = tileLook(*this);
        painter.fillPath(look.shape, look.spec.fill);
        painter.setOpacity(look.spec.labelOpacity);
        const QRectF content = box.adjusted(7, 7, -7, -7);
        painter.setFont(font());
        painter.setPen(SystemAppearance::secondaryTextColor().resolve(look.appearance));
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, m_label);
        painter.setPen(SystemColors::color(SystemColor::label, look.appearance));
        painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, m_date);
        painter.setOpacity(1);
        if (hasFocus())
            FocusRing::paint(painter, this, box, TileLook::kRadius);
    }

private:
    QString m_label;
    QString m_date;
};

// The rounded ground of a date row: the label colour at 5.5 %, and a 1-point border inside it in
// the accent on the row being edited.
class DateRowFrame : public QWidget {
public:
    // Whether the row is edited is fixed at construction; switching between due date and start
    // replaces the frame in the rebuild.
    DateRowFrame(bool edited, QWidget *parent) : QWidget(parent), m_edited(edited) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        QColor fill = SystemColors::color(SystemColor::label, appearance);
        fill.setAlphaF(0.055);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, fill);
        if (m_edited) {
            QPainterPath inner;
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
            painter.strokePath(inner, QPen(AppPrimaryColor::shared().pairColor().resolve(appearance), 1));
        }
    }

private:
    bool m_edited;
};

// A button sized by its own title, icon and optional trailing icon. sizeHint and paintEvent share
// the constants at the end of the class, so the room asked for is the room used.
class InlineTextButton : public TileButton {
public:
    struct Label {
        QString title;
        QString icon;
        ContrastTextStyle style = ContrastTextStyle::caption;
        QFont::Weight weight = QFont::Medium;
        QString trailing;
        // True stretches the button over the row, which pushes the trailing icon to the far end;
        // false keeps it at its size hint.
        bool fills = false;
    };
    InlineTextButton(Label label, const QString &objectName, QWidget *parent) : TileButton(parent), m_label(std::move(label))
    {
        setObjectName(objectName);
        setText(m_label.title);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Typography::font(Typography::contrastFont(m_label.style, m_label.weight)));
        setSizePolicy(m_label.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // With a 13-pixel font the icon is round(11.7) = 12 wide. A title 60 wide with both icons
        // then asks for 12 + 60 + (12 + 6) + (6 + 9) = 105. Each icon brings its own gap, so a
        // missing one leaves no hole.
        double width = 2 * kInset + metrics.horizontalAdvance(m_label.title);
        if (!m_label.icon.isEmpty())
            width += iconSide() + kGap;
        if (!m_label.trailing.isEmpty())
            width += kGap + kTrailingSide;
        return {int(std::ceil(width)), int(std::ceil(std::max(metrics.height(), iconSide()) + 8))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const TileLook look = tileLook(*this);
        painter.fillPath(look.shape, look.spec.fill);
        painter.setOpacity(look.spec.labelOpacity);
        const QColor ink = SystemColors::color(SystemColor::label, look.appearance);
        const double dpr = devicePixelRatioF();
        const QRectF content = box.adjusted(kInset, 0, -kInset, 0);
        double x = content.left();
        if (!m_label.icon.isEmpty()) {
            const double side = iconSide();
            painter.drawPixmap(QRectF(x, content.center().y() - side / 2, side, side),
                               Icons::pixmap(m_label.icon, int(side), ink, false, dpr), QRectF());
            x += side + kGap;
        }
        double right = content.right();
        if (!m_label.trailing.isEmpty()) {
            right -= kTrailingSide;
            painter.drawPixmap(QRectF(right, content.center().y() - kTrailingSide / 2, kTrailingSide, kTrailingSide),
                               Icons::pixmap(m_label.trailing, int(kTrailingSide), ink, false, dpr), QRectF());
            right -= kGap;
        }
        painter.setFont(font());
        painter.setPen(ink);
        // What remains between the two icons. The width hint is rounded up, and one more point is
        // allowed below, so at its hinted size the title isn't shortened by a fraction of a point.
        const double room = std::max(0.0, right - x);
        painter.drawText(QRectF(x, content.top(), room + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font()).elidedText(m_label.title, Qt::ElideRight, room + 1));
        painter.setOpacity(1);
        if (hasFocus())
            FocusRing::paint(painter, this, box, TileLook::kRadius);
    }

private:
    static constexpr double kInset = 6;
    static constexpr double kGap = 6;
    static constexpr double kTrailingSide = 9;
    // The icon is sized by the label's text.
    double iconSide() const { return std::round(QFontInfo(font()).pixelSize() * 0.9); }

    Label m_label;
};

} // namespace

// A given `now` freezes the clock at that moment; without one, every rebuild reads the time
// afresh. The model learns which sections exist from whether the schedule and clear callbacks are
// set. Those are tested before the callbacks are moved from, which holds as long as the class
// declares m_model ahead of m_callbacks, since members are initialised in declaration order.
DuePickerPopover::DuePickerPopover(std::optional<Date> due, std::optional<Date> start, std::optional<TaskReminder> reminder,
                                   Callbacks callbacks, QWidget *parent, std::optional<Date> now, const GregorianCalendar &calendar)
    : AccessiblePopover(parent, Strings::App::dueDate()),
      m_model({due, start, reminder, bool(callbacks.onApplySchedule), bool(callbacks.onClear)}, now.value_or(Date::now()), calendar),
      m_callbacks(std::move(callbacks)),
      m_clock(now ? std::function<Date()>([at = *now] { return at; }) : std::function<Date()>(&Date::now)),
      m_now(now.value_or(Date::now()))
{
    setObjectName(QStringLiteral("ostrel.task.date.picker"));
    // Made once and left uninstalled; scheduleRebuild puts it on the application and rebuild takes
    // it off, so it costs nothing while no rebuild is waiting.
    m_keyHold = new EventFilterHook([this](QObject *watched, QEvent *event) { return holdKey(watched, event); }, this);
    AppSurface::applyPopup(this);
    setFrameShape(QFrame::StyledPanel);
    // 280 points of body and one at each side for the frame, matching the layout margins set
    // below.
    setFixedWidth(280 + 2);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    // The first body is built before the popover is shown, so popup already finds its final size.
    // It needs the clock, the model and m_layout in place.
    rebuild();
}

void DuePickerPopover::popup(QWidget *anchor)
{
    // A second press on the control that opened one closes that one, and this one never shows.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *open = qobject_cast<DuePickerPopover *>(window); open && open != this && anchor && open->anchor() == anchor && open->isVisible()) {
            open->close();
            close();
            // This popover was never on screen, so no hide event will report its end; the opener
            // still has to hear of it. The other popover reports its own closing through
            // hideEvent.
            Q_EMIT closed();
            return;
        }
    // Opens 4 points below the anchor's lower left corner, or where the popover already stands
    // when there is no anchor.
    setAnchor(anchor);
    popUp(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : pos());
}

// The one place that reports a shown popover's end, whichever way it was hidden: applied, cleared,
// Escape or a press elsewhere.
void DuePickerPopover::hideEvent(QHideEvent *event)
{
    AccessiblePopover::hideEvent(event);
    Q_EMIT closed();
}

// The edit runs at once and only the drawing waits, so code after this call already reads the new
// model state while the old controls are still on screen.
void DuePickerPopover::change(const std::function<void(DuePickerModel &)> &edit)
{
    edit(m_model);
    scheduleRebuild();
}

// Several changes before the event loop turns lead to one rebuild, and the early return also keeps
// the key filter from being installed twice. The timer is bound to this object, so it doesn't fire
// once the popover has been destroyed.
void DuePickerPopover::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Keys already queued behind the click would reach the old controls, about to go.
    qApp->installEventFilter(m_keyHold);
    // Rebuilt after the click that caused it has finished with its button.
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// Sees the key events of the whole application, so it keeps just those meant for the popover or a
// widget inside it and lets the rest pass. Qt also delivers a key to the native window object
// first; that one is no QWidget, passes through, and the press is held once, at its widget.
bool DuePickerPopover::holdKey(QObject *watched, QEvent *event)
{
    if (m_rebuildPending && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && (widget == this || isAncestorOf(widget))) {
            // The event belongs to its sender and is gone after delivery, hence a copy. Returning
            // true stops the original, so a key isn't handled both now and in the replay.
            m_heldKeys.emplace_back(static_cast<QKeyEvent *>(event->clone()));
            return true;
        }
    return false;
}

// An empty result keeps the popover open and redraws it, which brings up the warning when the
// start lies after the due date. Otherwise the opener's callback runs first and the popover closes
// after it, so `closed` follows the new dates.
void DuePickerPopover::commit(const std::optional<DuePickerModel::Applied> &applied)
{
    if (!applied) {
        scheduleRebuild();
        return;
    }
    // A schedule callback takes precedence and receives all three values; onSet is the fallback
    // for an opener that stores a due date alone.
    if (m_callbacks.onApplySchedule)
        m_callbacks.onApplySchedule(applied->due, applied->start, applied->reminder);
    else if (m_callbacks.onSet)
        m_callbacks.onSet(applied->due);
    close();
}

void DuePickerPopover::apply()
{
    commit(m_model.apply());
}

// Leaves the model out of it: the pending draft is dropped, the opener clears its own date, and
// the popover closes.
void DuePickerPopover::clearDue()
{
    if (m_callbacks.onClear)
        m_callbacks.onClear();
    close();
}

// Replaces the body in a fixed order: release the key filter, note the focus, drop the old body,
// build the new one, size it, restore the focus, replay the held keys. The replay comes last
// because it needs controls that are shown and focused.
void DuePickerPopover::rebuild()
{
    // Clearing the flag first lets the replayed keys at the end through and lets a change they
    // cause queue a new rebuild. Calls that come without a pending flag, such as the
    // constructor's, have no filter to remove.
    if (std::exchange(m_rebuildPending, false))
        qApp->removeEventFilter(m_keyHold);
    // Left open past midnight, "Today" is the new day.
    if (m_clock)
        m_now = m_clock();
    // The keys stay on the control they were on (a day, a tile, a row), drawn anew below.
    QString focusedName;
    QString focusedObject;
    // Read before the old body is hidden, because hiding a focused control takes the focus away
    // from it. A focus outside the body is not recorded and so is left where it is.
    if (QWidget *focused = QApplication::focusWidget(); focused && m_content && m_content->isAncestorOf(focused)) {
        focusedName = focused->accessibleName();
        focusedObject = focused->objectName();
    }
    // The old body leaves the layout at once, so that the size below is the new body's alone.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // These point into the body just dropped. Sections that are not built this time leave theirs
    // null, and showTimeRow and refreshShownTime rely on that to skip them.
    m_dueRow = m_startRow = m_timeRow = nullptr;
    std::fill(std::begin(m_presets), std::end(m_presets), nullptr);
    m_applyButton = nullptr;
    m_content = new QWidget(this);
    // The house face at 13 points for every text that sets no style of its own.
    m_content->setFont(Typography::font(13));
    m_layout->addWidget(m_content);
    auto *body = new QVBoxLayout(m_content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    const Appearance appearance = Environment::appearance(this);
    // Resolved once per build and handed to the sections, so a new accent or appearance reaches
    // these colours with the next build.
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
    addQuickDates(body, appearance);
    addDateRows(body);
    addMonthHeader(body);
    addMonthGrid(body, appearance, accent);
    addTimeSection(body, appearance);
    addReminderSection(body);
    addApplyButton(body, appearance);
    // Shown now rather than by the layout's later pass: measured for the size, and a hidden
    // control takes no focus.
    if (isVisible())
        m_content->show();
    adjustSize();
    // An explicit request, made by addTimeSection for a custom field just opened, wins over the
    // control that had the focus before. It is cleared first so that it counts for one build.
    if (QWidget *asked = m_keyboardAfterBuild.data()) {
        m_keyboardAfterBuild = nullptr;
        asked->setFocus(Qt::OtherFocusReason);
        if (auto *field = qobject_cast<QDateTimeEdit *>(asked))
            field->setSelectedSection(QDateTimeEdit::HourSection);
    } else if (!focusedName.isEmpty() || !focusedObject.isEmpty()) {
        // Both names have to match: the days share an empty object name and differ by their spoken
        // date, while the rows are told apart by their object names. When no control matches, for
        // instance a day that is no longer in the grid, nothing is focused here.
        for (QWidget *control : m_content->findChildren<QWidget *>())
            if (control->focusPolicy() != Qt::NoFocus && control->accessibleName() == focusedName && control->objectName() == focusedObject) {
                control->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    // The keys typed meanwhile, to the controls now shown; one that changes the picker again
    // leaves the rest waiting for that rebuild.
    auto held = std::exchange(m_heldKeys, {});
    // The flag is tested before each key, because any of them may have pressed a control and
    // queued another rebuild.
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (m_rebuildPending) {
            // The rest goes to the front of the queue, ahead of anything held since, so the keys
            // keep the order in which they were typed.
            m_heldKeys.insert(m_heldKeys.begin(), std::make_move_iterator(it), std::make_move_iterator(held.end()));
            break;
        }
        // Looked up anew for each key, since the one before, a Tab for example, may have moved the
        // focus. With no focus inside, the popover itself gets the key.
        QWidget *focused = QApplication::focusWidget();
        QCoreApplication::sendEvent(focused && isAncestorOf(focused) ? focused : this, it->get());
    }
}

// Quick dates.
void DuePickerPopover::addQuickDates(QVBoxLayout *body, const Appearance &appearance)
{
    auto *quick = new QHBoxLayout;
    quick->setSpacing(0);
    // Tints and blends are matched by position to the four entries of DuePickerModel::quickDates:
    // today, tomorrow, next week, evening. An entry added there needs a value in all three arrays,
    // which are indexed without a check.
    const SystemColor tints[4] = {SystemColor::yellow, SystemColor::orange, SystemColor::blue, SystemColor::purple};
    const double darkBlend[4] = {0, 0, 0, 0.08}, lightBlend[4] = {0.36, 0.25, 0.1, 0};
    const auto dates = m_model.quickDates(m_now);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const QColor tint = adaptiveTint(tints[i], darkBlend[i], lightBlend[i]).resolve(appearance);
        QToolButton *button = tile(dates[i].icon, tint, dates[i].title, false, m_content);
        // A quick date is a command and not a state, so it must not stay pressed in after a click
        // as the preset tiles do.
        button->setCheckable(false);
        const Date date = dates[i].date;
        connect(button, &QToolButton::clicked, this, [this, date] {
            // With the start being edited, the empty result means that the start was moved and the
            // popover should just redraw; passing a due date on to commit either closes the
            // popover or shows the refusal. The pick doesn't switch the flag, so testing it
            // afterwards is sound.
            const auto applied = m_model.pickQuickDate(date);
            if (m_model.draft().editingStart)
                QTimer::singleShot(0, this, [this] { rebuild(); });
            else
                commit(applied);
        });
        quick->addWidget(button);
    }
    body->addLayout(quick);
    body->addWidget(divider(m_content));
}

// Date rows.
void DuePickerPopover::addDateRows(QVBoxLayout *body)
{
    const TaskDatePickerDraft &draft = m_model.draft();
    // An opener that neither schedules nor clears has one date to set and nothing to remove, so
    // the rows are left out and the grid edits the due date directly.
    if (m_model.schedules() || m_model.clears()) {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(6);
        // Builds one row for either date: the frame marks the one being edited, the button inside
        // switches to it, and the pointer is kept so that refreshShownTime can update the label.
        const auto dateRow = [&](const QString &label, Date date, bool isStart) {
            auto *row = new DateRowFrame(draft.editingStart == isStart, m_content);
            row->setObjectName(isStart ? QStringLiteral("ostrel.task.date.start.row") : QStringLiteral("ostrel.task.date.due.row"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 5, 0);
            h->setSpacing(0);
            auto *select = new DateRowButton(label, taskDateLabel(date, false, m_now, m_model.calendar()), row);
            select->setObjectName(isStart ? QStringLiteral("ostrel.task.date.start") : QStringLiteral("ostrel.task.date.due"));
            (isStart ? m_startRow : m_dueRow) = select;
            // The captured date serves to bring up its month. Typing a custom time changes the
            // draft without a rebuild but keeps the day, so the captured value still leads to the
            // right month.
            connect(select, &QToolButton::clicked, this, [this, isStart, date] { change([&](DuePickerModel &m) { m.beginEditing(isStart, date); }); });
            h->addWidget(select);
            // A start can be removed whenever it has a row, the due date only when the opener can
            // clear it. The two act differently: removing the start edits the draft and stays
            // open, removing the due date goes to the opener at once and closes.
            if (isStart || m_model.clears()) {
                auto *remove = new RowActionButton(QStringLiteral("xmark"),
                                                   isStart ? Strings::Tasks::removeStartDate() : m_callbacks.removeLabel, row);
                remove->setSide(22);
                if (isStart)
                    connect(remove, &QAbstractButton::clicked, this, [this] { change([](DuePickerModel &m) { m.removeStart(); }); });
                else
                    connect(remove, &QAbstractButton::clicked, this, [this] { clearDue(); });
                h->addWidget(remove);
            }
            rows->addWidget(row);
        };
        dateRow(Strings::Tasks::dueDate(), draft.due, false);
        if (draft.start)
            dateRow(Strings::Tasks::startDate(), *draft.start, true);
        body->addLayout(rows);
    }
}

// Month header.
void DuePickerPopover::addMonthHeader(QVBoxLayout *body)
{
    const GregorianCalendar &calendar = m_model.calendar();
    auto *header = new QHBoxLayout;
    // A pattern of fields, not a literal format: the locale decides the order of year and full
    // month name.
    auto *monthTitle = new QLabel(calendar.format(m_model.month(), QStringLiteral("yMMMM")), m_content);
    monthTitle->setObjectName(QStringLiteral("ostrel.task.date.month"));
    monthTitle->setFont(Typography::font(13.5, QFont::DemiBold));
    header->addWidget(monthTitle);
    header->addStretch(1);
    auto *previous = new RowActionButton(QStringLiteral("chevron.left"), Strings::App::previousMonth(), m_content);
    auto *next = new RowActionButton(QStringLiteral("chevron.right"), Strings::App::nextMonth(), m_content);
    for (RowActionButton *step : {previous, next}) {
        step->setSide(22);
        step->setIconPointSize(11);
    }
    // Paging moves the shown month alone. The edited date stays, so its mark disappears from the
    // grid when its day is paged out and returns with it.
    connect(previous, &QAbstractButton::clicked, this, [this] { change([](DuePickerModel &m) { m.stepMonth(-1); }); });
    connect(next, &QAbstractButton::clicked, this, [this] { change([](DuePickerModel &m) { m.stepMonth(1); }); });
    header->addWidget(previous);
    header->addWidget(next);
    body->addLayout(header);
}

// Month grid.
void DuePickerPopover::addMonthGrid(QVBoxLayout *body, const Appearance &appearance, const QColor &accent)
{
    const GregorianCalendar &calendar = m_model.calendar();
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    // Has to follow setSpacing, which sets both directions and would undo the 3 points between
    // rows.
    grid->setVerticalSpacing(3);
    const auto symbols = m_model.weekdaySymbols();
    // The letters fill row 0 and the days start at row 1. Both lists begin with the calendar's
    // first weekday, which is what puts a letter above its own days.
    for (int c = 0; c < int(symbols.size()); ++c) {
        auto *symbol = new QLabel(symbols[std::size_t(c)], m_content);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::DemiBold)));
        symbol->setObjectName(QStringLiteral("ostrel.task.date.weekday.%1").arg(c));
        followContrastForeground(symbol);
        grid->addWidget(symbol, 0, c);
    }
    const auto cells = m_model.gridCells(m_now);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(appearance);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto &cell = cells[i];
        DayCell::Look look;
        look.number = QString::number(calendar.components(cell.day)->day);
        look.selected = cell.selected;
        // Days of the neighbouring months are muted, except the selected one, which keeps the full
        // label colour.
        look.text = cell.selected || cell.inMonth ? label : muted;
        look.accent = accent;
        look.dot = cell.today && !cell.selected;
        auto *day = new DayCell(std::move(look), m_content);
        // The number alone is ambiguous, since the six weeks can show the same number in two
        // months. The full date tells a screen reader which one it is, and rebuild finds the
        // focused day again by this name.
        day->setAccessibleName(calendar.format(cell.day, QStringLiteral("yMMMMEEEEd")));
        const Date date = cell.day;
        connect(day, &QAbstractButton::clicked, this, [this, date] { change([date](DuePickerModel &m) { m.chooseDay(date); }); });
        // Cell 17 goes to row 1 + 17 / 7 = 3 and column 17 % 7 = 3.
        grid->addWidget(day, 1 + int(i / 7), int(i % 7), Qt::AlignCenter);
    }
    body->addLayout(grid);
    body->addWidget(divider(m_content));
}

// Time section.
void DuePickerPopover::addTimeSection(QVBoxLayout *body, const Appearance &appearance)
{
    const TaskDatePickerDraft &draft = m_model.draft();
    const GregorianCalendar &calendar = m_model.calendar();
    const bool hasTime = draft.hasTime();
    auto *timeRow = new TimeRowButton(m_content);
    timeRow->setObjectName(QStringLiteral("ostrel.task.date.time"));
    // Stored before the next call, which fills the row through this pointer.
    m_timeRow = timeRow;
    showTimeRow();
    connect(timeRow, &QToolButton::clicked, this, [this] { change([](DuePickerModel &m) { m.toggleTimes(); }); });
    // The section's rows stand 8 apart, closer than the popover's sections.
    auto *section = new QVBoxLayout;
    section->setSpacing(8);
    section->addWidget(timeRow);
    body->addLayout(section);
    if (m_model.showingTimes()) {
        auto *presets = new QHBoxLayout;
        presets->setSpacing(0);
        // Titles, icons and tints follow DuePickerModel::presetHours by position (9, 12, 15, 18).
        // The titles spell the hour out, so a changed hour there needs a new title here.
        const QString titles[4] = {Strings::App::text9Am(), Strings::App::text12Pm(), Strings::App::text3Pm(), Strings::App::text6Pm()};
        const QString icons[4] = {QStringLiteral("sunrise"), QStringLiteral("sun.max"), QStringLiteral("sun.max"), QStringLiteral("moon")};
        const SystemColor presetTints[4] = {SystemColor::orange, SystemColor::yellow, SystemColor::blue, SystemColor::purple};
        const double presetDark[4] = {0, 0, 0, 0.08}, presetLight[4] = {0.25, 0.36, 0.10, 0};
        for (int i = 0; i < 4; ++i) {
            const int hour = DuePickerModel::presetHours[i];
            QToolButton *button = tile(icons[i], adaptiveTint(presetTints[i], presetDark[i], presetLight[i]).resolve(appearance), titles[i],
                                       m_model.presetSelected(hour), m_content);
            m_presets[i] = button;
            connect(button, &QToolButton::clicked, this, [this, hour] { change([hour](DuePickerModel &m) { m.applyPresetTime(hour); }); });
            presets->addWidget(button);
        }
        section->addLayout(presets);
        auto *custom = new QHBoxLayout;
        auto *customButton = new InlineTextButton({Strings::App::customTime(), QStringLiteral("pencil"), ContrastTextStyle::caption, QFont::Medium, {}, false},
                                                  QStringLiteral("ostrel.task.date.customTimeToggle"), m_content);
        connect(customButton, &QToolButton::clicked, this, [this] {
            // Read before the toggle, as change edits the model at once. A closed field is about
            // to open and should take the keyboard; an open one is about to close and asks for
            // nothing.
            m_focusCustomTime = !m_model.showingCustomTime();
            change([](DuePickerModel &m) { m.toggleCustomTime(); });
        });
        custom->addWidget(customButton);
        custom->addStretch(1);
        if (m_model.showingCustomTime()) {
            auto *field = new CustomTimeField(m_content);
            field->setObjectName(QStringLiteral("ostrel.task.date.customTime"));
            field->setAccessibleName(Strings::App::customTime());
            const auto parts = calendar.components(draft.editingDate());
            // Set before timeChanged is connected, so filling the field doesn't write back into
            // the draft.
            field->setTime(QTime(parts ? parts->hour : 0, parts ? parts->minute : 0));
            // As the locale writes a time, like the time row above it.
            field->setDisplayFormat(calendar::timeEditFormat(calendar));
            connect(field, &QTimeEdit::timeChanged, this, [this](const QTime &time) {
                // Every step changes the draft at once; the field keeps its focus.
                TaskDatePickerDraft copy = m_model.draft();
                // The copy works out the edited date at the new hour and minute, and the result
                // goes back through the model's selection. No rebuild follows: it would delete the
                // field between two digits, so the labels that show the time are refreshed in
                // place.
                copy.setTime(time.hour(), time.minute());
                m_model.setSelection(copy.editingDate());
                refreshShownTime();
            });
            custom->addWidget(field);
            // Typed digits replace the hour first, then the minutes; the field takes the keyboard
            // from the button that opened it.
            if (std::exchange(m_focusCustomTime, false))
                m_keyboardAfterBuild = field;
        } else if (hasTime) {
            // Offered when the date has a time and the custom field is closed; an open field takes
            // this place in the row.
            auto *remove = new InlineTextButton({Strings::App::removeTime(), {}, ContrastTextStyle::caption, QFont::Medium, {}, false}, QStringLiteral("ostrel.task.date.removeTime"), m_content);
            connect(remove, &QToolButton::clicked, this, [this] { change([](DuePickerModel &m) { m.removeTime(); }); });
            custom->addWidget(remove);
        }
        section->addLayout(custom);
    }
}

namespace {

// The reminder rows' 11-point icon, in the contrast icon foreground.
QLabel *scheduleRowIcon(const QString &symbol, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(Icons::symbolIcon(symbol, ContrastForeground::color(icon, true)).pixmap(11, 11));
    return icon;
}

// The reminder rows' title in the body text style.
QLabel *scheduleRowText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    return label;
}

} // namespace

// Reminder and start sections.
void DuePickerPopover::addReminderSection(QVBoxLayout *body)
{
    const TaskDatePickerDraft &draft = m_model.draft();
    // Reminder and start reach the opener through the schedule callback alone, so without it these
    // controls would change values that nobody receives.
    if (m_model.schedules()) {
        auto *section = new QVBoxLayout;
        section->setSpacing(7);
        auto *reminder = new QHBoxLayout;
        reminder->setSpacing(7);
        reminder->addWidget(scheduleRowIcon(QStringLiteral("bell"), m_content));
        QLabel *remindTitle = scheduleRowText(Strings::App::remindMe(), m_content);
        reminder->addWidget(remindTitle);
        reminder->addStretch(1);
        auto *lead = new QComboBox(m_content);
        lead->setObjectName(QStringLiteral("ostrel.task.date.reminder"));
        lead->setAccessibleName(Strings::App::remindMe());
        // On this desktop a menu's name is its value; its title reaches a screen reader as its label.
        remindTitle->setBuddy(lead);
        // The -1 is the value by which the model's reminderSelection and setReminderSelection mean
        // "no reminder"; the other items carry their lead in minutes.
        lead->addItem(Strings::App::noReminder(), -1);
        for (const auto &[minutes, title] : TaskReminder::leadChoices())
            lead->addItem(title, int(minutes));
        // findData answers -1 for a value that isn't in the list, and a combo box set to -1 would
        // show nothing; the maximum selects the first item instead.
        lead->setCurrentIndex(std::max(0, lead->findData(m_model.reminderSelection())));
        // `activated` is sent for a choice made by the user and not for setCurrentIndex, so
        // selecting the present value above starts no change.
        connect(lead, &QComboBox::activated, this, [this, lead](int index) {
            const int value = lead->itemData(index).toInt();
            change([value](DuePickerModel &m) { m.setReminderSelection(value); });
        });
        reminder->addWidget(lead);
        section->addLayout(reminder);
        // The repeat row goes away with the reminder, but its rule stays in the draft and is back
        // when a lead is chosen again.
        if (!draft.reminder.muted) {
            auto *repeat = new QHBoxLayout;
            repeat->setSpacing(7);
            repeat->addWidget(scheduleRowIcon(QStringLiteral("repeat"), m_content));
            QLabel *repeatTitle = scheduleRowText(Strings::App::keepRemindingMe(), m_content);
            repeat->addWidget(repeatTitle);
            repeat->addStretch(1);
            auto *rule = new QComboBox(m_content);
            rule->setObjectName(QStringLiteral("ostrel.task.date.reminderRepeat"));
            rule->setAccessibleName(Strings::App::keepRemindingMe());
            repeatTitle->setBuddy(rule);
            // The item data carries the enum's integer value, which the handler below casts back;
            // the position in the list has no meaning of its own.
            const std::pair<TaskReminder::Repeat, QString> repeats[] = {
                {TaskReminder::Repeat::none, Strings::App::once()},
                {TaskReminder::Repeat::daily, QStringLiteral("Daily")},
                {TaskReminder::Repeat::weekly, QStringLiteral("Weekly")},
                {TaskReminder::Repeat::monthly, QStringLiteral("Monthly")},
            };
            for (const auto &[value, title] : repeats) {
                rule->addItem(title, int(value));
                if (value == draft.reminder.repeatRule)
                    rule->setCurrentIndex(rule->count() - 1);
            }
            connect(rule, &QComboBox::activated, this, [this, rule](int index) {
                const auto value = TaskReminder::Repeat(rule->itemData(index).toInt());
                change([value](DuePickerModel &m) { m.setReminderRepeat(value); });
            });
            repeat->addWidget(rule);
            section->addLayout(repeat);
        }
        body->addLayout(section);
        // One of the two is shown: the button while there is no start, the explanatory note once
        // there is one. The start is taken away again in its date row.
        if (!draft.start) {
            auto *add = new InlineTextButton({Strings::App::addStartDate(), QStringLiteral("sunrise"), ContrastTextStyle::body,
                                              QFont::Normal, QStringLiteral("plus"), true},
                                             QStringLiteral("ostrel.task.date.addStart"), m_content);
            connect(add, &QToolButton::clicked, this, [this] { change([](DuePickerModel &m) { m.addStartDate(); }); });
            body->addWidget(add);
        } else {
            auto *note = new QLabel(Strings::App::appearsInTodayFromThe(), m_content);
            note->setObjectName(QStringLiteral("ostrel.task.date.startNote"));
            note->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
            body->addWidget(note);
        }
    }
}

// The warning of a start after the due date, and the apply button.
void DuePickerPopover::addApplyButton(QVBoxLayout *body, const Appearance &appearance)
{
    // One answer drives both the warning and the disabled button. The model's apply tests the
    // draft again by itself, so the rule doesn't hang on the button's state.
    const bool refused = m_model.startIsAfterDue();
    if (refused) {
        auto *warning = new QLabel(Strings::App::chooseADueDateOn(), m_content);
        warning->setObjectName(QStringLiteral("ostrel.task.date.warning"));
        warning->setWordWrap(true);
        warning->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        QPalette palette = warning->palette();
        // A label draws its text in the WindowText role, so changing that role alone recolours the
        // warning.
        palette.setColor(QPalette::WindowText, taskPriorityColor(TaskPriority::high)->resolve(appearance));
        warning->setPalette(palette);
        body->addWidget(warning);
    }
    auto *applyButton = new DetailActionButton(QStringLiteral("calendar"), applyTitle(), m_content);
    m_applyButton = applyButton;
    applyButton->setObjectName(QStringLiteral("ostrel.task.date.apply"));
    applyButton->setTitle(applyTitle());
    applyButton->setStyle(HeaderActionStyle::primaryHeader);
    applyButton->setExpands(true);
    applyButton->setActionEnabled(!refused);
    connect(applyButton, &QAbstractButton::clicked, this, [this] { apply(); });
    body->addWidget(applyButton);
}

// The cast relies on addTimeSection being the one place that sets m_timeRow, to a TimeRowButton
// or, between bodies, null. Runs both during the build and after each step of the custom time
// field.
void DuePickerPopover::showTimeRow()
{
    auto *row = static_cast<TimeRowButton *>(m_timeRow);
    if (!row)
        return;
    const TaskDatePickerDraft &draft = m_model.draft();
    // While the start is edited the title names the start time whether or not one is set; the due
    // date's title changes from adding a time to naming it.
    const QString title = draft.editingStart ? Strings::App::startTime() : (draft.hasTime() ? Strings::Tasks::time() : Strings::App::addTime());
    // In this pattern "j" stands for the locale's preferred hour, so the same call gives a 12-hour
    // or a 24-hour time.
    row->setParts(title, draft.hasTime() ? m_model.calendar().format(draft.editingDate(), QStringLiteral("jmm")) : QString(),
                  m_model.showingTimes());
}

// Puts together the same text that setParts gives the row, down to the four spaces, but from the
// model; the two have to be changed together.
QString DuePickerPopover::timeRowText() const
{
    const TaskDatePickerDraft &draft = m_model.draft();
    const bool hasTime = draft.hasTime();
    QString text = draft.editingStart ? Strings::App::startTime() : (hasTime ? Strings::Tasks::time() : Strings::App::addTime());
    if (hasTime)
        text += QStringLiteral("    ") + m_model.calendar().format(draft.editingDate(), QStringLiteral("jmm"));
    return text;
}

// Names the due date even while the start is being edited, since that is the date the button sets.
// Whether the due date has its own time of day decides the label's second argument.
QString DuePickerPopover::applyTitle() const
{
    const Date due = m_model.draft().due;
    const GregorianCalendar &calendar = m_model.calendar();
    return Strings::Tasks::setDateText(taskDateLabel(due, !isDateOnlyDue(due, calendar), m_now, calendar));
}

// The light counterpart of rebuild for typing in the custom time field: it changes the texts and
// checks that depend on the time and leaves each control in place, so the field keeps its focus
// and its selected part. The casts hold because addDateRows stores nothing but DateRowButton
// objects in these pointers.
void DuePickerPopover::refreshShownTime()
{
    const TaskDatePickerDraft &draft = m_model.draft();
    if (m_dueRow)
        static_cast<DateRowButton *>(m_dueRow)->setDate(taskDateLabel(draft.due, false, m_now, m_model.calendar()));
    if (m_startRow && draft.start)
        static_cast<DateRowButton *>(m_startRow)->setDate(taskDateLabel(*draft.start, false, m_now, m_model.calendar()));
    showTimeRow();
    for (int i = 0; i < 4; ++i) {
        // Typing 12:00 lights the 12 o'clock tile and 12:30 puts it out again. The pointers are
        // null while the time section is folded.
        if (m_presets[i])
            m_presets[i]->setChecked(m_model.presetSelected(DuePickerModel::presetHours[i]));
    }
    if (m_applyButton)
        m_applyButton->setTitle(applyTitle());
}

} // namespace ostrel

#include "moc_DuePickerPopover.cpp"
