#include "Ostrel/Design/AppFocusAppearance.h"

#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleOption>
#include "OstrelKit/Strings/TextLookup.h"

#include <optional>
#include <tuple>

namespace ostrel::app {

namespace {

// Draws with a copy of the option that has no keyboard focus, when the option is of that type
// and has focus; false leaves the drawing to the caller.
template <typename Option, typename Draw> bool drawnWithoutFocus(const QStyleOption *option, Draw draw)
{
    const auto *typed = qstyleoption_cast<const Option *>(option);
    if (!typed || !(typed->state & QStyle::State_HasFocus))
        return false;
    Option copy(*typed);
    copy.state &= ~QStyle::State_HasFocus;
    draw(&copy);
    return true;
}

// An icon of the base style, asked of it when first drawn: the line edits' clear button is a PNG
// whose reading loads every image format plugin, and it shows only once a field holds text.
class BaseStyleIconEngine final : public QIconEngine {
public:
    BaseStyleIconEngine(const QProxyStyle *style, QStyle::StandardPixmap icon, const QWidget *widget)
        : m_style(style), m_icon(icon), m_widget(widget)
    {
    }
    QIconEngine *clone() const override
    {
        auto *copy = new BaseStyleIconEngine(m_style, m_icon, m_widget);
        copy->m_resolved = m_resolved;
        return copy;
    }
    QString key() const override { return QStringLiteral("ostrel.baseStyleIcon"); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // `size` is in device pixels already: the base icon is asked at a ratio of one.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return resolved().pixmap(size, 1.0, mode, state); }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override { return resolved().actualSize(size, mode, state); }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return resolved().availableSizes(mode, state); }
    bool isNull() override { return false; }

private:
    const QIcon &resolved()
    {
        if (!m_resolved)
            m_resolved = m_style->QProxyStyle::standardIcon(m_icon, nullptr, m_widget.data());
        return *m_resolved;
    }

    const QProxyStyle *m_style;
    QStyle::StandardPixmap m_icon;
    QPointer<const QWidget> m_widget;
    std::optional<QIcon> m_resolved;
};

// The base style marks focus not only with focus frames: framed line edits, buttons, combo and
// spin boxes draw a highlighted outline of their own. Each is drawn as if it had no focus; a
// button the style draws carries the program's focus ring in its place.
class NoFocusFrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;
    // A scroll area is no stop of Tab's own: it shows nothing focused, and the controls inside
    // it take the focus (the area scrolls to the one that has it). Lists and text views keep theirs.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (qobject_cast<QScrollArea *>(widget))
            widget->setFocusPolicy(Qt::NoFocus);
    }
    // The menu bar asks for its extension button's icon as it is made; the base style's answer
    // is a PNG whose reading loads every image format plugin, at start, for a button that shows
    // only when the menus overflow. The design's own symbols are drawn when first shown.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            return Icons::symbolIcon(QStringLiteral("chevron.right"));
        if (icon == SP_ToolBarVerticalExtensionButton)
            return Icons::symbolIcon(QStringLiteral("chevron.down"));
        if (icon == SP_LineEditClearButton)
            return QIcon(new BaseStyleIconEngine(this, icon, widget));
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect) {
            // Only a style-sheet button asks for it with focus (links, alert buttons): the sheet
            // draws the face and leaves the focus to the style, which rings the whole button.
            if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->hasFocus())
                FocusRing::paint(*painter, widget, QRectF(widget->rect()), 6);
            return;
        }
        const auto draw = [&](const QStyleOption *o) { QProxyStyle::drawPrimitive(element, o, painter, widget); };
        if (drawnWithoutFocus<QStyleOptionFrame>(option, draw) || drawnWithoutFocus<QStyleOptionButton>(option, draw))
            return;
        draw(option);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        const auto draw = [&](const QStyleOption *o) { QProxyStyle::drawControl(element, o, painter, widget); };
        if (drawnWithoutFocus<QStyleOptionButton>(option, draw)) {
            // The base style's own focus look is gone: the program's ring marks the button, or the
            // box of a check box or radio button, in every appearance.
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            if (widget && element == CE_CheckBox)
                FocusRing::paint(*painter, widget, QRectF(subElementRect(SE_CheckBoxIndicator, option, widget)).adjusted(-3, -3, 3, 3), 5);
            else if (widget && element == CE_RadioButton) {
                const QRectF box = QRectF(subElementRect(SE_RadioButtonIndicator, option, widget)).adjusted(-3, -3, 3, 3);
                FocusRing::paint(*painter, widget, box, box.height() / 2);
            } else if (widget && element == CE_PushButton && button)
                FocusRing::paint(*painter, widget, QRectF(option->rect), (button->features & QStyleOptionButton::Flat) ? 6 : 4);
            return;
        }
        draw(option);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto draw = [&](const QStyleOption *o) {
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex *>(o), painter, widget);
        };
        if (control == CC_ComboBox && drawnWithoutFocus<QStyleOptionComboBox>(option, draw)) {
            // A combo box that takes no typing is a pop-up button: no caret shows its focus.
            const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
            if (widget && combo && !combo->editable)
                FocusRing::paint(*painter, widget, QRectF(option->rect), 4);
            return;
        }
        if (drawnWithoutFocus<QStyleOptionComboBox>(option, draw) || drawnWithoutFocus<QStyleOptionSpinBox>(option, draw))
            return;
        if (control == CC_ToolButton && drawnWithoutFocus<QStyleOptionToolButton>(option, draw)) {
            if (widget) {
                const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
                FocusRing::paint(*painter, widget, QRectF(option->rect), tool && (tool->state & State_AutoRaise) ? 6 : 4);
            }
            return;
        }
        draw(option);
    }
};
// Return and Enter press the button that has the keyboard, as Space does, whatever its class (Qt's
// push buttons answer them only as a dialog's default, its tool buttons never). The button hears
// the key first: one that answers it itself (a dialog's default, a design button that opens its
// menu) keeps its own answer and is not pressed twice. Before that, the button takes the key
// over the window's shortcuts and its container's default action.
class ReturnPressesButtons final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key == m_probe) {
            if (watched == m_probeButton)
                return false;
            // Past the button unanswered: its container never sees it.
            m_probeLeft = true;
            key->accept();
            return true;
        }
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        key->accept();
        if (event->type() == QEvent::ShortcutOverride)
            return true;
        QKeyEvent probe(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                        key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        const auto outer = std::make_tuple(m_probe, m_probeButton, m_probeLeft);
        m_probe = &probe;
        m_probeButton = button;
        m_probeLeft = false;
        QPointer<QAbstractButton> guard(button);
        QCoreApplication::sendEvent(button, &probe);
        const bool left = m_probeLeft;
        std::tie(m_probe, m_probeButton, m_probeLeft) = outer;
        if (left && guard && guard->isEnabled() && !key->isAutoRepeat())
            guard->click();
        return true;
    }

private:
    const QKeyEvent *m_probe = nullptr;
    const QObject *m_probeButton = nullptr;
    bool m_probeLeft = false;
};

} // namespace

namespace AppFocusAppearance {
void install()
{
    static const bool filtering = [] {
        qApp->installEventFilter(new ReturnPressesButtons(qApp));
        return true;
    }();
    (void)filtering;
    if (installed())
        return;
    // Around the style in use, not a fresh one of its name: the design system's own style (the
    // outlines it draws on dark palettes) stays under it. The proxy takes the style over.
    QApplication::setStyle(new NoFocusFrameStyle(QApplication::style()));
}
bool installed() { return dynamic_cast<const NoFocusFrameStyle *>(QApplication::style()) != nullptr; }
} // namespace AppFocusAppearance

QString accentColorName(const QString &choice)
{
    if (choice == QLatin1String("blue"))
        return Strings::TextLookup::localizedText("Blue");
    if (choice == QLatin1String("forest"))
        return Strings::TextLookup::localizedText("Forest green");
    if (choice == QLatin1String("plum"))
        return Strings::TextLookup::localizedText("Plum");
    if (choice == QLatin1String("amber"))
        return Strings::TextLookup::localizedText("Amber");
    if (choice == QLatin1String("rose"))
        return Strings::TextLookup::localizedText("Rose");
    return choice;
}

} // namespace ostrel::app
