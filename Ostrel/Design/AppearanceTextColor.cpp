/*
 * Ties a label's colour or symbol, or a widget's font, to the state it depends on. Each helper
 * builds a lambda that works the value out afresh, runs it once, and then has it run again by
 * whatever can change the result. Colours and symbols are redone on AppearanceMonitor's signal,
 * the contrast variants also when the contrast amount changes, and the font on contrast changes
 * and on events caught by a small filter object.
 */
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtCore/QEvent>
#include <QtWidgets/QLabel>

#include <functional>

namespace ostrel {

namespace {

// Calls `apply` when its view is enabled or disabled or gets another parent.
class TypographyFollower : public QObject {
public:
    // The view owns the follower, so both go together and m_apply does not outlive the view it
    // captured.
    TypographyFollower(QWidget *view, std::function<void()> apply) : QObject(view), m_apply(std::move(apply))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends both events once the new state is in place, so m_apply already reads the new
        // enabled state or the new ancestors.
        if (watched == parent() && (event->type() == QEvent::EnabledChange || event->type() == QEvent::ParentChange))
            m_apply();
        // Only listens: the event still reaches the view.
        return false;
    }

private:
    std::function<void()> m_apply;
};

} // namespace

void followTextColor(QLabel *label, SystemColor color)
{
    const auto apply = [label, color] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemColors::color(color, Environment::appearance(label)));
        label->setPalette(palette);
    };
    apply();
    // With the label as context object the connection ends when the label is deleted, which the
    // raw pointer in the lambda depends on. Connections add up: a second colour helper on the same
    // label leaves both running, and the one connected later sets the final colour.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followReadableTextColor(QLabel *label, SystemColor color)
{
    const auto apply = [label, color] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::readableColor(Environment::appearance(label), DynamicColor::system(color)));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followMutedTextColor(QLabel *label)
{
    const auto apply = [label] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::metadataLabel(Environment::appearance(label)));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
}

void followContrastForeground(QLabel *label)
{
    const auto apply = [label] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
        label->setPalette(palette);
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
    observeContrastChanges(label, [apply](const AppContrast *) { apply(); });
}

void followContrastSymbol(QLabel *label, const QString &symbol, int size)
{
    const auto apply = [label, symbol, size] {
        // The colour is part of the pixmap, so a new one is drawn each time, at the label's pixel
        // ratio of that moment.
        label->setPixmap(Icons::pixmap(symbol, size, ContrastForeground::color(label, true), false, label->devicePixelRatioF()));
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, label, apply);
    observeContrastChanges(label, [apply](const AppContrast *) { apply(); });
}

void followContrastTypography(QWidget *view, ContrastTextStyle style, QFont::Weight weight, std::optional<ContrastRole> explicitRole)
{
    const auto apply = [view, style, weight, explicitRole] {
        const QFont font = Typography::font(Typography::contrastFont(style, weight, explicitRole, Environment::role(view),
                                                                     ContrastForeground::effectiveAmount(view)));
        // Setting a font sends change events and can trigger a new layout, so an equal font is
        // left alone.
        if (view->font() != font)
            view->setFont(font);
    };
    apply();
    new TypographyFollower(view, apply);
    observeContrastChanges(view, [apply](const AppContrast *) { apply(); });
}

} // namespace ostrel
