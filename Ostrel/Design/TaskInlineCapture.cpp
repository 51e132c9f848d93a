/*
 * Runs a quick-add box whose second line of chips unfolds when the field gets text and folds on
 * Escape, an outside click, a new context or the application going inactive. Both directions end
 * in unfold, which moves one progress value; each step turns it into the second line's opacity and
 * height and lays out the box and its owner. The pickers just emit what was chosen, and the chips
 * change when setContent is called. An application-wide event filter notes an outside press and
 * folds on the release.
 */
#include "Ostrel/Design/TaskInlineCapture.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/TaskCapturePriorityPicker.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskCaptureMetadata.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr double kChipGlyph = 11;
constexpr double kChipChevron = 9;
constexpr double kChipSpacing = 5;
constexpr double kChipPaddingH = 9;
constexpr double kChipPaddingV = 6;

QFont chipTitleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)); }

} // namespace

TaskCaptureChip::TaskCaptureChip(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(chipTitleFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TaskCaptureChip::setGlyph(const QString &symbol, const QColor &color)
{
    // A new glyph never changes the chip's size, so a repaint is enough here, unlike for a new
    // title.
    m_symbol = symbol;
    m_glyphColor = color;
    update();
}

void TaskCaptureChip::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    // The size hint depends on the text: without this the layout would keep the chip at the old
    // title's width.
    updateGeometry();
    update();
}

QSize TaskCaptureChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Everything but the title takes 2 * 9 + 11 + 5 + 5 + 9 = 48, so a title 60 wide asks for 108.
    // Rounding up keeps a fractional text width from being cut.
    const double width = 2 * kChipPaddingH + kChipGlyph + kChipSpacing + metrics.horizontalAdvance(text()) + kChipSpacing + kChipChevron;
    const double height = 2 * kChipPaddingV + std::max({metrics.height(), kChipGlyph, kChipChevron});
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize TaskCaptureChip::minimumSizeHint() const
{
    // The glyph and the chevron always show; the title may shrink to its ellipsis.
    const QFontMetricsF metrics(font());
    const double width = 2 * kChipPaddingH + kChipGlyph + 2 * kChipSpacing + metrics.horizontalAdvance(QChar(0x2026)) + kChipChevron;
    return {int(std::ceil(width)), sizeHint().height()};
}

QRectF TaskCaptureChip::titleRect() const
{
    // Must match the parts summed in sizeHint. At a width of 108 the title runs from 25 to 85, the
    // 60 it asked for; under 48 the width is held at 0 rather than going negative.
    const double left = kChipPaddingH + kChipGlyph + kChipSpacing;
    const double right = width() - kChipPaddingH - kChipChevron - kChipSpacing;
    return {left, 0, std::max(0.0, right - left), double(height())};
}

QString TaskCaptureChip::shownTitle() const
{
    // The half pixel of slack keeps a title that just fits from being shortened by a rounding
    // difference.
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, titleRect().width() + 0.5);
}

void TaskCaptureChip::paintEvent(QPaintEvent *)
{
    const Appearance a = Environment::appearance(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintMetaChip(p, box, metaChip(false, true), a);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = underMouse();
    state.appearance = a;
    const InlineActionStyle style{6, true};
    const ButtonSpec spec = ButtonStyles::inlineAction(style, state);
    QPainterPath hover;
    hover.addRoundedRect(QRectF(rect()), style.cornerRadius, style.cornerRadius);
    p.fillPath(hover, spec.fill);
    // Applies to the glyph, title and chevron that follow, not to the chip background and hover
    // fill already painted.
    p.setOpacity(spec.labelOpacity);

    const double dpr = devicePixelRatioF();
    const double middle = height() / 2.0;
    p.drawPixmap(QRectF(kChipPaddingH, middle - kChipGlyph / 2, kChipGlyph, kChipGlyph),
                 Icons::pixmap(m_symbol, int(kChipGlyph), m_glyphColor, false, dpr), QRectF());
    const QColor label = SystemColors::color(SystemColor::label, a);
    p.setPen(label);
    p.setFont(font());
    p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
    p.drawPixmap(QRectF(width() - kChipPaddingH - kChipChevron, middle - kChipChevron / 2, kChipChevron, kChipChevron),
                 Icons::pixmap(QStringLiteral("chevron.down"), int(kChipChevron), label, false, dpr), QRectF());
    if (hasFocus()) {
        // Back to full opacity, or the ring would be dimmed along with the label.
        p.setOpacity(1);
        FocusRing::paint(p, this, QRectF(rect()), style.cornerRadius);
    }
}

void TaskCaptureChip::keyPressEvent(QKeyEvent *event)
{
    // Return opens the chip's popover, as Space does.
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

namespace {

// The folded box: a plus and "Add task" in the resting colour, as an inline action.
class CaptureRestingButton : public StyledButton {
public:
    explicit CaptureRestingButton(QWidget *parent) : StyledButton(parent)
    {
        setLook(InlineActionStyle{6, true});
        setObjectName(QStringLiteral("meeting.action-items.add-task"));
        setText(Strings::Tasks::addTask());
        setAccessibleName(text());
        setFocusPolicy(Qt::StrongFocus);
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        // Maximum keeps the button at its hint or below, so its clickable area does not stretch
        // across the box.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    void setInk(const QColor &ink)
    {
        m_ink = ink;
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The fixed part is 2 * 10 + 11 + 8 = 39 wide, so a text 61 wide gives a button of 100.
        return QSize(2 * kPadding + kGlyph + kSpacing + metrics.horizontalAdvance(text()), 2 * kPadding + std::max(kGlyph, metrics.height()));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ButtonSpec spec = currentSpec();
        paintChrome(painter, spec);
        painter.setOpacity(spec.labelOpacity);
        // Until a valid ink is set the label colour stands in, looked up at each paint so that it
        // follows the appearance.
        const QColor ink = m_ink.isValid() ? m_ink : SystemColors::color(SystemColor::label, Environment::appearance(this));
        const double middle = height() / 2.0;
        painter.drawPixmap(QRectF(kPadding, middle - kGlyph / 2.0, kGlyph, kGlyph),
                           Icons::pixmap(QStringLiteral("plus"), kGlyph, ink, false, devicePixelRatioF()), QRectF());
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(kPadding + kGlyph + kSpacing, 0, width() - kPadding - kGlyph - kSpacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kGlyph = 11;
    static constexpr int kSpacing = 8;
    QColor m_ink;
};

} // namespace

// Creates every part once; folding and presenting later just show, hide and resize them. The extra
// widget may be null; otherwise it becomes a child of the second line and is deleted with it.
TaskInlineCapture::TaskInlineCapture(QWidget *extra, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tasks.capture"));
    setAttribute(Qt::WA_Hover);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(0);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    m_plus = new QLabel(this);
    m_plus->setObjectName(QStringLiteral("tasks.capture.plus"));
    // As high as the field's least height and aligned to the top, so the plus stays beside the
    // first line when the title wraps.
    m_plus->setFixedSize(16, 28);
    m_plus->setAlignment(Qt::AlignCenter);
    // A press on the glyph falls through to the box, whose mousePressEvent puts the caret in the
    // field.
    m_plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The field's "Add task" says what the glyph shows.
    DesignAccessibility::setDecorative(m_plus);
    first->addWidget(m_plus, 0, Qt::AlignTop);
    m_field = new QuickAddField(Strings::Tasks::addTask(), this);
    m_field->setFont(Typography::font(14.5));
    // Long titles wrap onto further lines of the box rather than scrolling out of sight.
    m_field->setWraps(true);
    m_field->setLeastHeight(28);
    // The box's input surface shows through the field, as in the house's text field.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setAutoFillBackground(false);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setRejectsParsedDates(true);
    m_field->setHandlesEscape(true);
    m_field->installEventFilter(this);
    first->addWidget(m_field, 1);
    box->addLayout(first);

    m_second = new QWidget(this);
    auto *second = new QVBoxLayout(m_second);
    // The left margin is the plus's width of 16 and the gap of 10, which lines the chips up with
    // the field.
    second->setContentsMargins(26, 6, 0, 0);
    second->setSpacing(8);
    // The chips wrap onto a second line where the box is narrow; a chip wider than the whole
    // line is given the line and shortens its title.
    auto *buttons = new FlowLayout(nullptr, 6, 6, true);
    const auto chipButton = [this](const QString &name) {
        auto *button = new TaskCaptureChip(m_second);
        button->setObjectName(name);
        return button;
    };
    m_due = chipButton(QStringLiteral("tasks.capture.due"));
    m_priority = chipButton(QStringLiteral("tasks.capture.priority"));
    buttons->addWidget(m_due);
    buttons->addWidget(m_priority);
    second->addLayout(buttons);
    if (extra) {
        extra->setParent(m_second);
        second->addWidget(extra);
    }
    box->addWidget(m_second);
    m_second->hide();
    m_resting = new CaptureRestingButton(this);
    box->addWidget(m_resting, 0, Qt::AlignLeft);
    m_resting->hide();
    connect(m_resting, &QAbstractButton::clicked, this, [this] {
        // Asked first, so that an owner that answers at once has the field visible again before it
        // is given the focus.
        Q_EMIT presentRequested();
        if (present(m_field->text()))
            expand();
        m_field->requestFocus();
    });
    m_expansion = new MotionProgress(this);
    connect(m_expansion, &MotionProgress::valueChanged, this, &TaskInlineCapture::showExpansion);
    connect(m_expansion, &MotionProgress::settled, this, [this](double value) {
        // The chips stay shown while they fade and are hidden when the fold has fully ended; a
        // finished unfolding settles above 0 and is left alone. isHidden reads the widget's own
        // flag, so the test also holds while the box itself is off screen.
        if (value <= 0 && !m_second->isHidden()) {
            m_second->hide();
            relayout();
        }
    });

    connect(m_field, &QuickAddField::submitted, this, [this] {
        // A title of nothing but spaces counts as empty and is not submitted.
        if (!present(m_field->text()))
            return;
        expand();
        Q_EMIT submitted();
    });
    connect(m_field, &QuickAddField::cancelled, this, &TaskInlineCapture::collapse);
    connect(m_field, &QuickAddField::tabbed, this, &TaskInlineCapture::tabbed);
    connect(m_field, &QuickAddField::rejectParsedDate, this, &TaskInlineCapture::rejectParsedDate);
    connect(m_field, &QuickAddField::lineChanged, this, [this](const QString &text) {
        // Text unfolds the chips, but clearing it does not fold them: they stay until something
        // collapses the box.
        if (present(text))
            expand();
        // A line more or less of the title: the box's height follows at once.
        if (m_field->width() > 0 && m_field->minimumHeight() != m_field->height())
            relayout();
    });
    // The signals below report later changes, so the first colours are set here.
    tint();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TaskInlineCapture::tint);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &TaskInlineCapture::tint);
    connect(m_due, &QAbstractButton::clicked, this, &TaskInlineCapture::openDuePicker);
    connect(m_priority, &QAbstractButton::clicked, this, &TaskInlineCapture::openPriorityPicker);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            collapse();
    });
    // Clicks anywhere else in the window fold the box; those in a picker's own window do not.
    qApp->installEventFilter(this);
}

// Fills the four text members from the due date and priority and touches nothing else. setContent
// shows those texts as given, so a caller that changes the date or the priority runs this first. A
// label of "Tomorrow" gives the chip "Tomorrow" and the accessible name "Due Tomorrow".
void TaskInlineCapture::labelChips(Content &content, Date now)
{
    if (content.dueAt) {
        // A due date without a time of day passes false here, so the label is asked for without
        // one.
        const QString label = taskDateLabel(*content.dueAt, !isDateOnlyDue(*content.dueAt), now);
        content.dueText = label;
        content.dueLabel = QStringLiteral("Due ") + label;
    } else {
        content.dueText = content.dueLabel = Strings::Tasks::dueDate();
    }
    const CapturePriorityTexts priority = capturePriorityTexts(content.priority);
    content.priorityText = priority.title;
    content.priorityLabel = priority.label;
}

void TaskInlineCapture::setContent(const Content &content)
{
    // Stored before anything else: tintPriority below reads the priority from it, and the pickers
    // take their starting values from it when opened.
    m_content = content;
    m_field->setTokenRanges(content.tokenRanges);
    m_field->setDateTokenRanges(content.dateTokenRanges);
    m_field->setToolTip(content.inputHelp);
    m_due->setTitle(content.dueText);
    m_due->setAccessibleName(content.dueLabel);
    m_priority->setTitle(content.priorityText);
    m_priority->setAccessibleName(content.priorityLabel);
    // Only the priority's flag follows the content; the other symbols follow the appearance.
    tintPriority();
}

// The glyphs hold colours already resolved for one appearance, so this has to run again whenever
// the appearance or the accent changes.
void TaskInlineCapture::tint()
{
    const Appearance appearance = Environment::appearance(this);
    m_plus->setPixmap(Icons::symbolIcon(QStringLiteral("plus"), AppPrimaryColor::shared().pairColor().resolve(appearance)).pixmap(11, 11));
    m_due->setGlyph(QStringLiteral("calendar"), SystemAppearance::secondaryTextColor().resolve(appearance));
    tintPriority();
}

void TaskInlineCapture::tintPriority()
{
    const Appearance appearance = Environment::appearance(this);
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(appearance);
    // A number that stands for no known priority is shown as none, with the outlined flag in the
    // muted colour.
    const auto level = taskPriority(m_content.priority).value_or(TaskPriority::none);
    const std::optional<DynamicColor> color = taskPriorityColor(level);
    m_priority->setGlyph(level == TaskPriority::none ? QStringLiteral("flag") : QStringLiteral("flag.fill"),
                         color ? color->resolve(appearance) : muted);
}

void TaskInlineCapture::setContextID(const QString &id)
{
    if (id == m_contextID)
        return;
    // Stored before the collapse, so a foldedAway handler that asks for the context gets the new
    // one. The test above lets an owner pass the same id repeatedly without folding the box.
    m_contextID = id;
    collapse();
}

void TaskInlineCapture::takeContextID(const QString &id)
{
    if (id == m_contextID)
        return;
    m_contextID = id;
    // Folds without emitting foldedAway, which is the one difference from setContextID.
    fold(false);
}

void TaskInlineCapture::expand()
{
    // Called for each change of the text; without this test every letter would start the animation
    // again.
    if (m_expanded)
        return;
    m_expanded = true;
    unfold(true);
}

void TaskInlineCapture::collapse()
{
    fold(true);
}

// Common end of collapse and takeContextID. It has no early return for a folded box: one that is
// presented without chips must still be able to send foldedAway, which goes out last, when the
// state is already folded.
void TaskInlineCapture::fold(bool away)
{
    // A fold that comes between a press and its release cancels the pending one, so the owner is
    // not asked twice.
    m_collapseOnRelease = false;
    // The pointer clears itself when the closed picker is deleted, so a picker the user has
    // already dismissed is not touched here.
    if (m_popup)
        m_popup->close();
    m_expanded = false;
    unfold(false);
    if (away && m_foldsAway)
        Q_EMIT foldedAway();
}

void TaskInlineCapture::unfold(bool open)
{
    if (open && m_second->isHidden()) {
        // Unfolds from nothing: shown at no height and clear before the first step.
        showExpansion(m_expansion->value());
        m_second->show();
    }
    m_expansion->moveTo(open ? 1 : 0, {kExpansionMs, Motion::timingCurve(0.23, 1.0, 0.32, 1.0)}, !Motion::reduced(this));
    relayout();
}

// Turns the progress into a height limit. In a box 320 wide the second line gets 300, after the
// two side margins of 10; if it needs 60 there, a progress of 0.5 limits it to 30. At 1 the limit
// is lifted altogether, so the chips can wrap again when the width changes.
void TaskInlineCapture::showExpansion(double progress)
{
    Motion::setOpacity(m_second, progress);
    int height = QWIDGETSIZE_MAX;
    if (progress < 1) {
        const int available = std::max(0, width() - 20);
        const int full = m_second->hasHeightForWidth() ? m_second->heightForWidth(available) : m_second->sizeHint().height();
        // Clamped on both factors, as a negative maximum height is not valid for a widget.
        height = int(std::lround(std::max(0, full) * std::max(0.0, progress)));
    }
    // Steps that round to the same pixel skip the layout pass, which reaches into the owner's
    // layout too.
    if (m_second->maximumHeight() != height) {
        m_second->setMaximumHeight(height);
        relayout();
    }
}

void TaskInlineCapture::relayout()
{
    // Laid out now, with the owner's column: left to a later pass, a box folded during the
    // owner's render kept the open height, an empty strip under the field.
    if (QLayout *own = layout())
        own->activate();
    // The order matters: the box's own layout is brought up to date, the minimum height is taken
    // from it, and the owner's layout then reads that minimum.
    holdWrappedHeight();
    if (QWidget *owner = parentWidget(); owner && owner->layout())
        owner->layout()->activate();
}

QSize TaskInlineCapture::sizeHint() const
{
    QSize hint = QFrame::sizeHint();
    // Owners that keep to the hint (a column at its preferred height) get the wrapped chips too.
    if (width() > 0 && hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    return hint;
}

void TaskInlineCapture::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Only a new width changes how the chips wrap. Height changes are left out because
    // holdWrappedHeight causes them itself.
    if (event->oldSize().width() != width())
        holdWrappedHeight();
}

void TaskInlineCapture::holdWrappedHeight()
{
    // Owners that keep to the hint (a column at its preferred height) would cut the wrapped chips.
    const int wanted = width() > 0 && hasHeightForWidth() ? heightForWidth(width()) : 0;
    // Before the box has a width the wanted height is 0, which sets no minimum.
    if (wanted != minimumHeight())
        setMinimumHeight(wanted);
    updateGeometry();
}

void TaskInlineCapture::setHandlesTab(bool handles)
{
    m_field->setHandlesTab(handles);
}

void TaskInlineCapture::setFoldsAway(QWidget *clickBoundary)
{
    m_foldsAway = true;
    // Held as a guarded pointer, since the boundary belongs to the owner and may be destroyed
    // before the box.
    m_clickBoundary = clickBoundary;
}

void TaskInlineCapture::setPresented(bool presented)
{
    if (m_presented == presented)
        return;
    m_presented = presented;
    // Folded away with the keyboard inside, the box keeps it on its "Add task" button: hiding
    // the field would hand it to whatever follows (the list's first check box).
    // Unfolded from its button, the field takes the keyboard before the button hides.
    const QWidget *focus = QApplication::focusWidget();
    // Read before any visibility changes: hiding the widget that has the focus moves the focus
    // elsewhere, and the answer would be lost.
    const bool keyboardInside = focus && isAncestorOf(focus);
    QWidget *shown = presented ? static_cast<QWidget *>(m_field) : m_resting;
    m_plus->setVisible(presented);
    shown->setVisible(true);
    if (keyboardInside)
        shown->setFocus(Qt::OtherFocusReason);
    (presented ? static_cast<QWidget *>(m_resting) : m_field)->setVisible(false);
    // Goes at once, without waiting for the fold to settle. Presenting the box does not bring it
    // back; expand does, and only after a fold has cleared m_expanded.
    if (!presented)
        m_second->hide();
    // Folded away, the box has no margins, so the button sits flush with its edges.
    layout()->setContentsMargins(presented ? QMargins(10, 10, 10, 10) : QMargins());
    relayout();
    update();
}

void TaskInlineCapture::setRestingForeground(const QColor &color)
{
    // The cast holds because the constructor is the one place that sets m_resting. The header
    // knows it as a plain button since its class is local to this file.
    static_cast<CaptureRestingButton *>(m_resting)->setInk(color);
}

void TaskInlineCapture::openDuePicker()
{
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [this](Date date) { Q_EMIT dueSet(date); };
    // The picker is given a way to clear the date only when there is one to clear.
    if (m_content.dueAt)
        callbacks.onClear = [this] { Q_EMIT dueSet(std::nullopt); };
    callbacks.removeLabel = Strings::Tasks::removeDueDate();
    auto *picker = new DuePickerPopover(m_content.dueAt, std::nullopt, std::nullopt, std::move(callbacks), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Remembered so that a fold can close the picker; it deletes itself on closing and the guarded
    // pointer then reads null.
    m_popup = picker;
    picker->popup(m_due);
}

void TaskInlineCapture::openPriorityPicker()
{
    const TaskPriority current = taskPriority(m_content.priority).value_or(TaskPriority::none);
    auto *picker = new TaskCapturePriorityPicker(current, {}, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The capture row sets the priority and closes the popover.
    for (std::size_t i = 0; i < picker->tiles().size(); ++i) {
        // The tile's place in the row is sent as the priority's number: the third tile, medium,
        // sends 2. The tile order therefore has to stay in step with the stored numbers.
        const auto level = std::int64_t(i);
        connect(picker->tiles()[i], &QAbstractButton::clicked, this, [this, picker, level] {
            Q_EMIT prioritySet(level);
            // Closing from inside the tile's own click is fine because deletion on close is
            // deferred until control is back in the event loop.
            picker->close();
        });
    }
    m_popup = picker;
    picker->popup(m_priority);
}

// Watches and never swallows: every path returns false, so the events go on to their receivers.
bool TaskInlineCapture::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on both the field and the application, so the field's events come through
    // here twice. What is done for them must give the same result when repeated.
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            m_fieldFocused = true;
            if (present(m_field->text()))
                expand();
            update();
        } else if (event->type() == QEvent::FocusOut) {
            m_fieldFocused = false;
            update();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        // The application filter also sees events sent to objects that are not widgets, such as
        // the native window; the cast gives null for those and they are skipped.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == window()) {
            // Where the press is, not which widget has it: an unhandled press travels up through
            // the box's parents, which lie around it.
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            const bool inside = rect().contains(mapFromGlobal(global));
            // Without a boundary, or once it has been destroyed, the box itself is the limit.
            const QWidget *boundary = m_clickBoundary ? m_clickBoundary.data() : this;
            // With a boundary set, a press on one of the owner's controls beside the box is
            // neither outside nor inside, and the chips stay as they are.
            const bool outside = !boundary->rect().contains(boundary->mapFromGlobal(global));
            // Folding moves what lies below the box: it waits for the press to end, so the row
            // pressed (to pick or drag it) is the row that stays under the pointer.
            if (outside && (m_expanded || m_foldsAway))
                m_collapseOnRelease = true;
            else if (inside && present(m_field->text()))
                expand();
        }
    }
    // Not limited to this window: the first release seen anywhere in the application ends the
    // wait, and the cleared flag keeps later ones from folding again.
    if (event->type() == QEvent::MouseButtonRelease && m_collapseOnRelease) {
        m_collapseOnRelease = false;
        collapse();
    }
    return false;
}

void TaskInlineCapture::mousePressEvent(QMouseEvent *event)
{
    // A click on an empty part of the box puts the caret in the field.
    if (isEnabled() && event->button() == Qt::LeftButton) {
        m_field->setFocus(Qt::MouseFocusReason);
        if (present(m_field->text()))
            expand();
    }
    // Accepted for every button, even when disabled, so the press does not travel on to the
    // owner's widgets.
    event->accept();
}

FieldChromeSpec TaskInlineCapture::chrome() const
{
    FieldChromeInput in;
    // The focus belongs to the field and not to this frame, so the flag kept by eventFilter is
    // used instead of hasFocus.
    in.focused = m_fieldFocused;
    in.hovered = m_hovered;
    in.enabled = isEnabled();
    in.inheritedDisabledOpacity = Environment::inheritedDisabledOpacity(this);
    in.cornerRadius = 7;
    in.appearance = Environment::appearance(this);
    return FieldChrome::spec(in);
}

bool TaskInlineCapture::event(QEvent *event)
{
    // Keeps m_hovered current for chrome; the event still goes on to the frame.
    FieldChrome::followHover(this, event, m_hovered);
    return QFrame::event(event);
}

void TaskInlineCapture::paintEvent(QPaintEvent *)
{
    // The house input chrome: its surface, and the outline for focus, hover and rest.
    if (!m_presented)
        return;
    QPainter painter(this);
    FieldChrome::paint(painter, QRectF(rect()), chrome(), Environment::appearance(this));
}

} // namespace ostrel

#include "moc_TaskInlineCapture.cpp"
