#include "Ostrel/Design/SettingsAnchor.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Motion.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractScrollArea>

#include <cmath>
#include <functional>

namespace ostrel {

namespace {

class SettingsAnchorPlate : public QWidget {
public:
    SettingsAnchorPlate(QWidget *parent, std::function<void(QPainter &)> paint) : QWidget(parent), m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

bool revealStopTakesTab(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible();
}

// Where the keyboard goes with a revealed view: the view, its first control, or the list that
// keeps the focus for it (a row it reads as current). None for a view of plain text.
QWidget *revealKeyboardStop(QWidget *target)
{
    if (revealStopTakesTab(target))
        return target;
    for (QWidget *w = target->nextInFocusChain(); w && w != target; w = w->nextInFocusChain())
        if (target->isAncestorOf(w) && revealStopTakesTab(w))
            return w;
    if (DesignAccessibility::isCurrentRow(target))
        for (QWidget *list = target->parentWidget(); list; list = list->parentWidget())
            if (revealStopTakesTab(list))
                return list;
    return nullptr;
}

} // namespace

SettingsAnchor *SettingsAnchor::mark(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding)
{
    return new SettingsAnchor(target, destination, paintsHighlight, padding);
}

SettingsAnchor *SettingsAnchor::markPageHeader(QWidget *target, SettingsDestination destination)
{
    auto *anchor = new SettingsAnchor(target, destination, false, 0);
    anchor->m_takesFocus = false;
    return anchor;
}

SettingsAnchor::SettingsAnchor(QWidget *target, SettingsDestination destination, bool paintsHighlight, double padding)
    : QWidget(target->parentWidget()), m_target(target), m_destination(destination), m_paints(paintsHighlight), m_padding(padding)
{
    setObjectName(QStringLiteral("ostrel.settings.anchor.") + SettingsCatalog::rawValue(destination));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->setProperty("ostrel.settingsDestination", SettingsCatalog::rawValue(destination));
    target->installEventFilter(this);
    // It may lie on a parent that outlives the view.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    if (m_paints)
        m_plate = new SettingsAnchorPlate(target->parentWidget(), [this](QPainter &p) {
            if (m_opacity <= 0)
                return;
            p.setRenderHint(QPainter::Antialiasing);
            p.setOpacity(m_opacity);
            QColor fill = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
            fill.setAlphaF(0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(shape(m_plate), 8, 8);
        });
    m_fade.setEasingCurve(Motion::easeOut());
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        refresh();
    });
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &SettingsAnchor::refresh);
    follow();
}

SettingsAnchor::~SettingsAnchor()
{
    delete m_plate.data();
}

QList<SettingsAnchor *> SettingsAnchor::anchors(const QWidget *root)
{
    QList<SettingsAnchor *> found;
    if (!root)
        return found;
    // By the view each marks: a highlight may lie on a parent above `root`.
    for (SettingsAnchor *a : root->window()->findChildren<SettingsAnchor *>())
        if (a->m_target && (a->m_target == root || root->isAncestorOf(a->m_target)))
            found << a;
    return found;
}

QSet<SettingsDestination> SettingsAnchor::mounted(const QWidget *root)
{
    QSet<SettingsDestination> set;
    for (SettingsAnchor *a : anchors(root))
        if (a->m_target && a->m_target->isVisibleTo(root))
            set.insert(a->m_destination);
    return set;
}

bool SettingsAnchor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show: follow(); break;
        case QEvent::Hide:
            hide();
            if (m_plate)
                m_plate->hide();
            break;
        default: break;
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::ParentChange) {
        // A parent between the view and the host moved: the highlight goes with the view.
        follow();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsAnchor::follow()
{
    if (!m_target || !m_target->parentWidget())
        return;
    const int pad = int(std::ceil(m_padding)) + 1;
    // The highlight reaches beyond the view: it lies on the nearest parent with room for it, or
    // a parent as tight as the view would cut it off. It never leaves a scrolled content.
    // The point of room kept for smoothing may be cut: a row as wide as its card keeps its fill
    // on the card.
    QWidget *host = m_target->parentWidget();
    QWidget *branch = m_target;
    QRect shown = m_target->geometry().adjusted(-pad, -pad, pad, pad);
    const int reach = int(std::ceil(m_padding));
    QRect needed = m_target->geometry().adjusted(-reach, -reach, reach, reach);
    while (!host->isWindow() && !host->rect().contains(needed) && host->parentWidget()
           && !qobject_cast<QAbstractScrollArea *>(host->parentWidget()->parentWidget())) {
        shown.translate(host->pos());
        needed.translate(host->pos());
        branch = host;
        host = host->parentWidget();
    }
    if (parentWidget() != host) {
        setParent(host);
        if (m_plate)
            m_plate->setParent(host);
    }
    for (const QPointer<QWidget> &w : std::as_const(m_between))
        if (w)
            w->removeEventFilter(this);
    m_between.clear();
    for (QWidget *w = m_target->parentWidget(); w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_between << w;
    }
    setGeometry(shown);
    setVisible(m_paints && m_target->isVisible());
    raise();
    if (m_plate) {
        m_plate->setGeometry(shown);
        m_plate->setVisible(m_target->isVisible());
        m_plate->stackUnder(branch);
    }
}

void SettingsAnchor::refresh()
{
    update();
    if (m_plate)
        m_plate->update();
}

QRectF SettingsAnchor::shape(const QWidget *on) const
{
    const double inset = std::ceil(m_padding) + 1 - m_padding;
    return QRectF(on->rect()).adjusted(inset, inset, -inset, -inset);
}

void SettingsAnchor::applyReveal(const std::optional<SettingsRevealRequest> &reveal, bool reduceMotion)
{
    const bool now = reveal && reveal->destination == m_destination;
    if (now && m_takesFocus && m_focusedRequest != reveal->id) {
        // The accessibility focus moves once per request, after the scroll has had its turn.
        m_focusedRequest = reveal->id;
        QTimer::singleShot(0, this, [target = m_target] {
            if (!target)
                return;
            // The keyboard goes with it, so the next Tab starts there, not at the window's start.
            if (QWidget *stop = revealKeyboardStop(target)) {
                stop->setFocus(Qt::OtherFocusReason);
                if (stop->hasFocus())
                    return;
            }
            QAccessibleEvent focus(target.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        });
    }
    if (now == m_highlighted)
        return;
    m_highlighted = now;
    m_fade.stop();
    if (now || reduceMotion) {
        m_opacity = now ? 1 : 0;
        refresh();
        return;
    }
    m_fade.setDuration(600);
    m_fade.setStartValue(m_opacity);
    m_fade.setEndValue(0.0);
    m_fade.start();
}

void SettingsAnchor::paintEvent(QPaintEvent *)
{
    if (!m_paints || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // The accent pair itself, also in high contrast.
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this));
    p.setPen(QPen(accent, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(shape(this).adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
}

} // namespace ostrel

#include "moc_SettingsAnchor.cpp"
