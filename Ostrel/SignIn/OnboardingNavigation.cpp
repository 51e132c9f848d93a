/*
 * Draws the setup pages' bar, a Back button and five progress capsules, and the strip that gives
 * the bar its margins. The owner calls setState(); a new step is stored together with the one
 * before it, and a motion value runs from 0 to 1. The dots repaint as that value changes, reading
 * both steps and the value from the bar and asking capsulesBetween() for widths and fills. The
 * button reports a click through backRequested() and changes no step itself. The strip takes its
 * margins from OnboardingLayoutSpec and follows the size of its window.
 */
#include "Ostrel/SignIn/OnboardingNavigation.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/OnboardingLayoutSpec.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace ostrel {

namespace {

// "Back": the chevron at 20 points and the word, 3 apart, padded 6 and 10, in the inline action
// look (a fill only under the pointer or while pressed), drawn anew for each appearance.
class OnboardingBackButton : public QPushButton {
public:
    explicit OnboardingBackButton(QWidget *parent) : QPushButton(parent)
    {
        setFont(Typography::font(13));
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent() reads
        // underMouse() and would otherwise keep a stale fill.
        setAttribute(Qt::WA_Hover);
        setFlat(true);
    }
    QSize sizeHint() const override
    {
        const int words = fontMetrics().horizontalAdvance(text());
        // A word 30 wide gives 6 + 20 + 3 + 30 + 6 = 65. The height stays at 42 until the font is
        // taller than 22, as 10 + 22 + 10 is 42.
        return {6 + 20 + 3 + words + 6, std::max(42, 10 + std::max(20, fontMetrics().height()) + 10)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ButtonState state;
        state.enabled = isEnabled();
        state.pressed = isDown();
        state.hovered = underMouse();
        state.appearance = AppearanceMonitor::shared().current();
        const ButtonSpec spec = ButtonStyles::inlineAction(InlineActionStyle{8, true}, state);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), spec.cornerRadius, spec.cornerRadius);
        p.fillPath(shape, spec.fill);
        if (spec.border)
            p.strokePath(shape, QPen(*spec.border, spec.borderWidth));
        // Set after the fill and the border, so it fades just the chevron and the word; the focus
        // ring below goes back to full opacity.
        p.setOpacity(spec.labelOpacity);
        const QColor ink = SystemColors::color(SystemColor::label, state.appearance);
        const int top = (height() - 20) / 2;
        p.drawPixmap(QRect(6, top, 20, 20), Icons::pixmap(QStringLiteral("chevron.left"), 20, ink, false, devicePixelRatioF()));
        p.setPen(ink);
        p.setFont(font());
        // The word starts at 29, past the chevron and its gap, and the 35 taken off the width is
        // that 29 plus the 6 of padding at the far side.
        p.drawText(QRect(6 + 20 + 3, 0, width() - 35, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus() && m_keyboardFocus) {
            p.setOpacity(1);
            p.setPen(QPen(SystemColors::color(SystemColor::controlAccent, state.appearance), 2));
            p.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its path, so an inset of 1 puts the ring's outer
            // edge on the button's edge instead of cutting half of it off.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), spec.cornerRadius, spec.cornerRadius);
        }
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return goes Back as Space does.
        if (!clickOnReturn(*this, event))
            QPushButton::keyPressEvent(event);
    }
    // The ring marks focus reached by the keyboard, not the focus a new page hands its first control.
    void focusInEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QPushButton::focusInEvent(event);
    }

private:
    // Set on each gain of focus and not cleared on its loss, which is why paintEvent() asks
    // hasFocus() as well.
    bool m_keyboardFocus = false;
};

} // namespace

// The five capsules at the bar's trailing edge, drawn part way between the last step's look and
// this one's while they move.
class OnboardingProgressDots : public QWidget {
public:
    // Four gaps of 7, four short capsules of 6 and one long one of 22 make 74, the widest the row
    // gets.
    static constexpr int kWidth = 4 * 7 + 4 * 6 + 22;

    explicit OnboardingProgressDots(OnboardingNavigation *bar) : QWidget(bar), m_bar(bar)
    {
        setObjectName(QStringLiteral("onboarding.progress"));
        setFixedSize(kWidth, 6);
        setAccessibleName(Strings::TextLookup::localizedText("Setup progress"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = AppearanceMonitor::shared().current();
        const auto caps = OnboardingNavigation::capsulesBetween(m_bar->m_fromStep, m_bar->m_step, m_bar->m_capsuleMotion->value(),
                                                                appearance.dark, SystemColors::color(SystemColor::separator, appearance));
        // For steps 0 to 4 the capsules fill all 74 and start at 0. At step 5 none is long: 28 + 5
        // * 6 = 58, so the row starts at 16. Halfway from step 4 to 5 the total is 66 and the
        // start is 8.
        double total = 4 * 7;
        for (const auto &c : caps)
            total += c.width;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Flush with the trailing edge, as the row after a flexible spacer.
        double x = width() - total;
        for (const auto &c : caps) {
            QPainterPath path;
            path.addRoundedRect(QRectF(x, 0, c.width, 6), 3, 3);
            p.fillPath(path, c.fill);
            x += c.width + 7;
        }
    }

private:
    OnboardingNavigation *m_bar;
};

OnboardingNavigation::OnboardingNavigation(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(42);
    auto *row = new QHBoxLayout(this);
    // The owner places the bar in the page's column: Back at its leading edge, the dots at its end.
    row->setContentsMargins(0, 0, 0, 0);
    m_back = new OnboardingBackButton(this);
    m_back->setText(Strings::TextLookup::localizedText("Back"));
    m_back->setObjectName(QStringLiteral("onboarding.back"));
    m_back->setAccessibleName(Strings::TextLookup::localizedText("Back"));
    row->addWidget(m_back);
    row->addStretch(1);
    m_capsuleMotion = new MotionProgress(this, 1);
    m_progress = new OnboardingProgressDots(this);
    m_progress->hide();
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    // A repaint is enough while the capsules move: the widget's size is fixed, so the bar's layout
    // is not involved.
    connect(m_capsuleMotion, &MotionProgress::valueChanged, m_progress, qOverload<>(&QWidget::update));
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_progress, qOverload<>(&QWidget::update));
    connect(m_back, &QPushButton::clicked, this, &OnboardingNavigation::backRequested);
}

// Widens the column by kBackShift at its leading edge and leaves the trailing one alone. A column
// from x = 100 starts at 94 when read left to right; read right to left, it keeps its left edge
// and ends 6 further right.
QRect OnboardingNavigation::frameFor(const QRect &column, Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? column.adjusted(0, 0, kBackShift, 0) : column.adjusted(-kBackShift, 0, 0, 0);
}

Motion::Timing OnboardingNavigation::capsuleTiming()
{
    return {260, Motion::timingCurve(0.22, 1, 0.36, 1)};
}

// Safe to call again with the same step: the capsules restart their motion just for a new step,
// while Back, the visibility of the dots and their spoken value are set on every call.
void OnboardingNavigation::setState(int step, bool backEnabled, bool showsProgress)
{
    if (step != m_step) {
        m_fromStep = m_step;
        m_step = step;
        // Jumps to 0 without motion first. After an earlier change the value rests at 1, and
        // moving from 1 to 1 would show nothing.
        m_capsuleMotion->moveTo(0, {}, false);
        m_capsuleMotion->moveTo(1, capsuleTiming(), !Motion::reduced(this));
    }
    m_showsProgress = showsProgress;
    m_back->setVisible(step >= 1);
    m_back->setEnabled(backEnabled);
    m_progress->setVisible(showsProgress);
    DesignAccessibility::setValueText(m_progress, progressValue(step));
    m_progress->update();
}

// Mixes the two steps' looks capsule by capsule. From step 1 to 2 at `t` = 0.5, the second capsule
// shrinks from 22 to 14 while the third grows from 6 to 14, so the row keeps its total width.
std::array<OnboardingNavigation::Capsule, 5> OnboardingNavigation::capsulesBetween(int from, int to, double t, bool dark,
                                                                                   const QColor &separator)
{
    const auto a = capsules(from, dark, separator);
    const auto b = capsules(to, dark, separator);
    // Keeps a value beyond either end from giving widths or colour parts outside the two looks.
    t = std::clamp(t, 0.0, 1.0);
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    std::array<Capsule, 5> out;
    for (int i = 0; i < 5; ++i) {
        // Both fills are brought to RGB so their parts can be mixed one by one; alpha is mixed
        // too, as the separator may be translucent.
        const QColor x = a[i].fill.toRgb(), y = b[i].fill.toRgb();
        out[i] = {mix(a[i].width, b[i].width),
                  QColor::fromRgbF(float(mix(x.redF(), y.redF())), float(mix(x.greenF(), y.greenF())), float(mix(x.blueF(), y.blueF())),
                                   float(mix(x.alphaF(), y.alphaF())))};
    }
    return out;
}

// Step 2 gives two short tinted capsules, a long one, then two short ones in the separator colour.
// Step 5 has no long capsule, since every index lies below it, and all five take the tint of
// finished steps.
std::array<OnboardingNavigation::Capsule, 5> OnboardingNavigation::capsules(int step, bool dark, const QColor &separator)
{
    std::array<Capsule, 5> out;
    for (int i = 0; i < 5; ++i) {
        if (i == step)
            out[i] = {22, dark ? QColor(0xA6, 0xB4, 0xFF) : QColor(0x48, 0x63, 0xD8)};
        else if (i < step)
            out[i] = {6, QColor(0xAA, 0xB7, 0xEE)};
        else
            out[i] = {6, separator};
    }
    return out;
}

// Counts from one and stops at five: step 0 reads "1 / 5", and steps 4 and 5 both read "5 / 5".
QString OnboardingNavigation::progressValue(int step)
{
    return Strings::TextLookup::format("%lld", {qint64(std::min(step + 1, 5))}) + QStringLiteral(" / 5");
}

OnboardingNavigationStrip::OnboardingNavigationStrip(QWidget *parent) : QWidget(parent)
{
    m_navigation = new OnboardingNavigation(this);
    // The bar's extra reach at its leading edge is added to the limit, so the column it serves can
    // still be the full 520 wide.
    m_navigation->setMaximumWidth(520 + OnboardingNavigation::kBackShift);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->addWidget(m_navigation);
    // The strip keeps the height its layout asks for and leaves any spare height to the page
    // below.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    place();
}

void OnboardingNavigationStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The top padding follows the window's height as well as its width.
    if (m_watched != window()) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = window();
        m_watched->installEventFilter(this);
    }
    place();
}

void OnboardingNavigationStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool OnboardingNavigationStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// Runs on construction, on show and whenever the strip or its window is resized, so it must be
// cheap and must give the same result when nothing changed.
void OnboardingNavigationStrip::place()
{
    // Step 0 stands in for any step: the step chooses just the texts, and the margins read here
    // depend on the window's size.
    const OnboardingLayoutSpec spec = OnboardingLayoutSpec::make(0, window()->size());
    // The bar's column keeps the side margins; the bar reaches past its leading edge (frameFor).
    const int leading = spec.sideMargin - OnboardingNavigation::kBackShift;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // With a side margin of 62 the leading margin is 56 and the trailing one 62. Contents margins
    // are left and right, not leading and trailing, so the two swap in a right-to-left layout.
    const QMargins margins(rtl ? spec.sideMargin : leading, spec.navigationTop, rtl ? leading : spec.sideMargin, 12);
    // Setting margins invalidates the layout, and this also runs from resizeEvent(): equal margins
    // are left alone so that one pass does not set off another.
    if (layout()->contentsMargins() != margins)
        layout()->setContentsMargins(margins);
}

} // namespace ostrel

#include "moc_OnboardingNavigation.cpp"
