#include "Ostrel/Design/OverlayScrollers.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOption>

#include <algorithm>

namespace ostrel::OverlayScrollers {

namespace {

// What one bar shows: hidden until its view scrolls or the pointer comes over it, then shown and
// faded out once that has been over for a moment. The fade has its own delay so that a run of
// scroll steps keeps the bar up without flickering.
class Presence final : public QObject {
public:
    explicit Presence(QScrollBar *bar) : QObject(bar), m_bar(bar), m_fade(new MotionProgress(bar, 0))
    {
        m_hide.setSingleShot(true);
        m_hide.setInterval(kHideDelay);
        connect(&m_hide, &QTimer::timeout, this, [this] {
            if (!held())
                m_fade->moveTo(0, Motion::easeIn(kFadeDuration), !Motion::reduced(m_bar));
        });
        connect(bar, &QAbstractSlider::valueChanged, this, [this] { reveal(); });
        connect(bar, &QAbstractSlider::sliderPressed, this, [this] { reveal(); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this] { settle(); });
        bar->installEventFilter(this);
    }
    ~Presence() override
    {
        if (m_bar)
            m_bar->removeEventFilter(this);
        delete m_fade;
    }

    double opacity() const { return m_fade ? m_fade->value() : 0; }
    bool expanded() const { return held(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_bar.data())
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            m_hovered = true;
            reveal();
            break;
        case QEvent::Leave:
            m_hovered = false;
            settle();
            break;
        // A wheel turned at either end moves nothing, but the person is scrolling: the bar says
        // where they are.
        case QEvent::Wheel:
            reveal();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool held() const { return m_hovered || (m_bar && m_bar->isSliderDown()); }
    void reveal()
    {
        if (m_fade)
            m_fade->moveTo(1, {}, false);
        settle();
    }
    // Counts down to the fade unless the pointer or a drag holds the bar.
    void settle()
    {
        if (held())
            m_hide.stop();
        else
            m_hide.start();
        if (m_bar)
            m_bar->update();
    }

    QPointer<QScrollBar> m_bar;
    QPointer<MotionProgress> m_fade;
    QTimer m_hide;
    bool m_hovered = false;
};

const Presence *presence(const QScrollBar *bar)
{
    if (!bar)
        return nullptr;
    for (const QObject *child : bar->children())
        if (const auto *p = dynamic_cast<const Presence *>(child))
            return p;
    return nullptr;
}

QRect sliderRect(const QStyleOptionSlider &option)
{
    const QRect r = option.rect;
    const bool horizontal = option.orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    const qint64 range = qint64(option.maximum) - option.minimum;
    int knob = length;
    if (range > 0)
        knob = int(qint64(length) * option.pageStep / (range + option.pageStep));
    knob = std::clamp(knob, std::min(kKnobMinLength, length), std::max(length, 0));
    const int at = QStyle::sliderPositionFromValue(option.minimum, option.maximum, option.sliderPosition, length - knob, option.upsideDown);
    return horizontal ? QRect(r.x() + at, r.y(), knob, r.height()) : QRect(r.x(), r.y() + at, r.width(), knob);
}

// Over the design system's style: answers that bars are transient and lie over the content, and
// draws them as a knob without arrows or groove, faded by the bar's presence.
class OverlayStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The base style's application and palette polish still apply.
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returned) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollView_ScrollBarOverlap:
            return kExtent;
        case PM_ScrollBarSliderMin:
            return kKnobMinLength;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub, const QWidget *widget) const override
    {
        const auto *bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider *>(option) : nullptr;
        if (!bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect slider = sliderRect(*bar);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect r = bar->rect;
        switch (sub) {
        case SC_ScrollBarSlider:
            return slider;
        case SC_ScrollBarGroove:
            return r;
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(r.left(), r.top(), slider.left() - r.left(), r.height())
                              : QRect(r.left(), r.top(), r.width(), slider.top() - r.top());
        case SC_ScrollBarAddPage:
            return horizontal ? QRect(slider.right() + 1, r.top(), r.right() - slider.right(), r.height())
                              : QRect(r.left(), slider.bottom() + 1, r.width(), r.bottom() - slider.bottom());
        default:
            return {};   // no arrow buttons, no first and last
        }
    }

    // Hits are found in the rectangles above: the base style would answer with its own, which
    // have arrow buttons.
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex *option, const QPoint &point,
                                     const QWidget *widget) const override
    {
        if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider *>(option))
            return QProxyStyle::hitTestComplexControl(control, option, point, widget);
        for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sub, widget).contains(point))
                return sub;
        return SC_None;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = control == CC_ScrollBar ? qstyleoption_cast<const QStyleOptionSlider *>(option) : nullptr;
        if (!bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const auto *scrollBar = qobject_cast<const QScrollBar *>(widget);
        // A bar drawn for no scroll bar widget (a preview) is drawn as shown.
        const double alpha = scrollBar ? OverlayScrollers::opacity(scrollBar) : 1.0;
        if (alpha <= 0 || bar->maximum <= bar->minimum)
            return;
        const bool wide = scrollBar && OverlayScrollers::expanded(scrollBar);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const Appearance appearance = widget ? Environment::appearance(widget) : AppearanceMonitor::shared().current();
        const int ink = appearance.dark ? 255 : 0;
        painter->save();
        painter->setOpacity(painter->opacity() * alpha);
        if (wide) {
            // Under the pointer the bar shows its track, set off from the content by a rule.
            const QRect r = bar->rect;
            painter->fillRect(r, QColor(ink, ink, ink, appearance.dark ? 20 : 10));
            const QColor rule = SystemColors::color(SystemColor::separator, appearance);
            const bool rtl = bar->direction == Qt::RightToLeft;
            painter->fillRect(horizontal ? QRect(r.left(), r.top(), r.width(), 1)
                                         : QRect(rtl ? r.right() : r.left(), r.top(), 1, r.height()),
                              rule);
        }
        const QRect knob = knobRect(subControlRect(control, bar, SC_ScrollBarSlider, widget), horizontal, wide,
                                    bar->direction == Qt::RightToLeft);
        // Bolder under increased contrast so the knob reads against any content.
        const int knobAlpha = appearance.highContrast ? 204 : (wide ? 140 : 115);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(ink, ink, ink, knobAlpha));
        const qreal radius = (horizontal ? knob.height() : knob.width()) / 2.0;
        painter->drawRoundedRect(QRectF(knob), radius, radius);
        painter->restore();
    }

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (auto *bar = qobject_cast<QScrollBar *>(widget); bar && !presence(bar))
            new Presence(bar);
    }
    void unpolish(QWidget *widget) override
    {
        if (auto *bar = qobject_cast<QScrollBar *>(widget))
            delete presence(bar);
        QProxyStyle::unpolish(widget);
    }
};

} // namespace

QStyle *makeStyle(QStyle *base) { return new OverlayStyle(base); }

bool install()
{
    static const bool done = [] {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QApplication::style())
            return false;
        // Around the style in use: the design system's drawing stays under it. Setting the
        // application's style tells every existing scroll view, which lays its bars out again.
        QApplication::setStyle(makeStyle(QApplication::style()));
        return true;
    }();
    return done;
}

double opacity(const QScrollBar *bar)
{
    const Presence *p = presence(bar);
    return p ? p->opacity() : 0;
}

bool expanded(const QScrollBar *bar)
{
    const Presence *p = presence(bar);
    return p && p->expanded();
}

QRect knobRect(const QRect &slider, bool horizontal, bool expanded, bool rightToLeft)
{
    const int thickness = expanded ? kKnobWide : kKnobThin;
    if (horizontal)
        return QRect(slider.left() + kEdgeInset, slider.bottom() + 1 - kEdgeInset - thickness,
                     std::max(0, slider.width() - 2 * kEdgeInset), thickness);
    const int x = rightToLeft ? slider.left() + kEdgeInset : slider.right() + 1 - kEdgeInset - thickness;
    return QRect(x, slider.top() + kEdgeInset, thickness, std::max(0, slider.height() - 2 * kEdgeInset));
}

} // namespace ostrel::OverlayScrollers
