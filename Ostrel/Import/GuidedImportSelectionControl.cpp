/*
 * Paints a three-state box with a title and passes presses on as ordinary button clicks. State
 * flows one way: setSelectionState() stores it, repaints and notifies assistive technology, while
 * a click changes nothing here until the host calls back. The first control made installs an
 * accessibility factory, whose interface reads the control's current state whenever it is asked.
 */
#include "Ostrel/Import/GuidedImportSelectionControl.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>

#include <cmath>

namespace ostrel {

namespace {

constexpr int kBox = 13;
constexpr int kDash = 9;
constexpr int kGap = 8;
constexpr int kPadding = 8;
constexpr int kMinimumHeight = 36;
constexpr double kRadius = 9;

// A check box whose mixed state an assistive tool reads, and whose toggle runs the same press a
// click does (the host then sets the new state), never a state of its own.
class SelectionControlAccessible : public QAccessibleWidget {
public:
    explicit SelectionControlAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::CheckBox) {}
    // The cast is unchecked and relies on factory() making this interface only for
    // GuidedImportSelectionControl.
    GuidedImportSelectionControl *control() const { return static_cast<GuidedImportSelectionControl *>(widget()); }
    QAccessible::State state() const override
    {
        // The base supplies the general states, such as focus and disabled. Since checkState()
        // gives one value, checked and mixed are never set together.
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = control()->checkState() == Qt::Checked;
        s.checkStateMixed = control()->checkState() == Qt::PartiallyChecked;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return control()->text();
        // Both roles give the state in words, so a tool that reads either one announces it.
        if (t == QAccessible::Description || t == QAccessible::Value)
            return control()->stateText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        // Both names end in click(), so the host hears the same signal as for a mouse press. A
        // disabled box takes the action and does nothing, as a tool may still hold names from when
        // it was enabled.
        if (action == toggleAction() || action == pressAction()) {
            if (widget()->isEnabled())
                control()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Qt passes the meta-object's class name, namespace included, so renaming the class or moving it
// means changing this string. For other classes the null result lets Qt go on to the next factory.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::GuidedImportSelectionControl"))
        if (auto *w = qobject_cast<QWidget *>(object))
            return new SelectionControlAccessible(w);
    return nullptr;
}

} // namespace

GuidedImportSelectionControl::GuidedImportSelectionControl(QWidget *parent) : QAbstractButton(parent)
{
    // A static initialiser runs once, so later controls do not install the factory again.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Normal));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stays disabled until the host's first setSelectionState() says there is something to cover.
    setEnabled(false);
}

void GuidedImportSelectionControl::setSelectionState(const QString &title, bool all, bool some, bool enabled)
{
    // Reduced before the comparison below: all and some both true are stored as all alone.
    // Comparing the raw `some` with m_some would report a change on every such call.
    const bool nowSome = some && !all;
    const bool stateChanged = all != m_all || nowSome != m_some;
    const bool titleChanged = title != text();
    m_all = all;
    m_some = nowSome;
    if (titleChanged) {
        setText(title);
        updateGeometry();
    }
    setEnabled(enabled);
    if (stateChanged) {
        // These flags name which states changed, not their new values; a tool reads those back
        // through state(). The event therefore has to follow the assignments to m_all and m_some
        // and the call of setEnabled().
        QAccessible::State changed;
        changed.checked = true;
        changed.checkStateMixed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    // A change of `enabled` alone needs no update here, since setEnabled() repaints by itself.
    if (stateChanged || titleChanged)
        update();
}

QString GuidedImportSelectionControl::stateText() const
{
    return Strings::TextLookup::localizedText(m_all ? "Selected" : m_some ? "Partially selected" : "Not selected");
}

QSize GuidedImportSelectionControl::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The whole advance rounded up: the rounded one can fall a fraction short and cut the title.
    const int title = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
    // A title 71.3 wide counts as 72, and with the inset of 37 the box asks for 109 by at least
    // 36.
    return {textInset() + title, std::max(kMinimumHeight, metrics.height())};
}

// 8 + 13 + 8 + 8 = 37. paintEvent() elides the title to the width less this same sum, so at the
// size hint's width the title is whole.
int GuidedImportSelectionControl::textInset() const { return kPadding + kBox + kGap + kPadding; }

// 8 * 2 + 13 = 29 wide, enough for the box without its title.
QSize GuidedImportSelectionControl::minimumSizeHint() const { return {kPadding * 2 + kBox, kMinimumHeight}; }

void GuidedImportSelectionControl::keyPressEvent(QKeyEvent *event)
{
    // Return presses it as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // A held key repeats, and without this test would flip the whole selection over and over.
        if (isEnabled() && !event->isAutoRepeat())
            click();
        // Accepted even when nothing was pressed, so that Return does not travel on to a dialog's
        // default button.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool GuidedImportSelectionControl::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: m_hovered = true; update(); break;
    case QEvent::HoverLeave: m_hovered = false; update(); break;
    default: break;
    }
    // Hover events go on to the base class too; it needs them along with the rest.
    return QAbstractButton::event(event);
}

void GuidedImportSelectionControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    // Half a pixel in on each side keeps the smoothed edge inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kRadius, kRadius);
    p.fillPath(shape, hoverHighlightFill(m_hovered, isEnabled(), std::nullopt, appearance));
    if (hasFocus()) {
        QPainterPath ring;
        // One further in, with the radius one smaller, so the ring runs parallel to the fill's
        // corners.
        ring.addRoundedRect(bounds.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
        p.strokePath(ring, QPen(SystemColors::color(SystemColor::controlAccent, appearance), 2));
    }
    QColor ink = SystemColors::color(SystemColor::label, appearance);
    // Thinned once here, as box, dash and title all use this ink.
    if (!isEnabled())
        ink.setAlphaF(ink.alphaF() * 0.45f);
    const double dpr = devicePixelRatioF();
    const int boxTop = (height() - kBox) / 2;
    p.drawPixmap(QPoint(kPadding, boxTop),
                 Icons::pixmap(m_all ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), kBox, ink, false, dpr));
    // The mixed state is the empty square with a dash over it. At a height of 36 the box starts at
    // (8, 11) and the dash at (10, 13), which leaves 2 around it on each side.
    if (m_some)
        p.drawPixmap(QPoint(kPadding + (kBox - kDash) / 2, (height() - kDash) / 2), Icons::pixmap(QStringLiteral("minus"), kDash, ink, false, dpr));
    p.setPen(ink);
    p.setFont(font());
    const int textLeft = kPadding + kBox + kGap;
    p.drawText(QRect(textLeft, 0, width() - textLeft - kPadding, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - textInset()));
}

} // namespace ostrel

#include "moc_GuidedImportSelectionControl.cpp"
