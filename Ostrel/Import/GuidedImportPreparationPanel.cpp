/*
 * Builds the waiting view: a spinner, a heading, the source's name and a cancel button, centred in
 * one settings group. The constructor makes every child once, and later calls only adjust them:
 * setSource fills the source label, which is blank until then, and setOnboarding switches the
 * height rules. recolour sets the heading's colour at construction and again on each appearance
 * change, while the source label's colour is left to followContrastForeground.
 */
#include "Ostrel/Import/GuidedImportPreparationPanel.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

GuidedImportPreparationPanel::GuidedImportPreparationPanel(std::function<void()> cancel, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("import.preparing"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::flush);
    auto *group = new SettingsGroup(this);
    outer->addWidget(group);
    auto *body = new QWidget(group);
    m_body = body;
    // Works on m_body, so it has to come after the assignment above. The panel starts at the fixed
    // height of 480 until the host asks for the other mode.
    setOnboarding(false);
    auto *stack = new QVBoxLayout(body);
    stack->setSpacing(Spacing::large);
    // This stretch and the equal one after the button share the spare height, which keeps the
    // content vertically centred at either height.
    stack->addStretch(1);
    const QString preparing = Strings::TextLookup::localizedText("Preparing your import");
    auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, body);
    spinner->setFixedSize(32, 32);
    spinner->setAccessibleName(preparing);
    stack->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Spacing::small);
    m_heading = new QLabel(preparing, body);
    m_heading->setObjectName(QStringLiteral("import.preparing.heading"));
    m_heading->setFont(Typography::font(16, QFont::Medium));
    m_heading->setAlignment(Qt::AlignHCenter);
    m_heading->setFocusPolicy(Qt::TabFocus);
    DesignAccessibility::setRole(m_heading, QAccessible::Heading);
    texts->addWidget(m_heading);
    m_source = new QLabel(body);
    m_source->setObjectName(QStringLiteral("import.preparing.source"));
    m_source->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    m_source->setAlignment(Qt::AlignHCenter);
    texts->addWidget(m_source);
    stack->addLayout(texts);
    m_cancel = new QuietActionButton(Strings::TextLookup::localizedText("Cancel"), std::nullopt, ActionTone::neutral, body);
    m_cancel->setObjectName(QStringLiteral("import.preparing.cancel"));
    // The callback is moved into the closure, so the parameter must not be used after this. With
    // an empty function the button does nothing.
    connect(m_cancel, &QAbstractButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    stack->addWidget(m_cancel, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    group->add(body);
    // Stronger with increased contrast and the interface-contrast amount, like every secondary text.
    followContrastForeground(m_source);
    recolour();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &GuidedImportPreparationPanel::recolour);
}

void GuidedImportPreparationPanel::setOnboarding(bool onboarding)
{
    // In the setup the panel grows with the column, as the import's lists do; in settings it
    // keeps the lists' fixed height.
    if (onboarding) {
        // setFixedHeight pins both the minimum and the maximum, so both are released here;
        // otherwise the body would stay at 480 whatever its size policy says.
        m_body->setMinimumHeight(0);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        m_body->setFixedHeight(kHeight);
        m_body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

void GuidedImportPreparationPanel::setSource(GuidedImportSource source)
{
    m_source->setText(Strings::App::importSourceTitle(source));
}

void GuidedImportPreparationPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Assistive technology moves to the heading at once.
    QAccessibleEvent focus(m_heading, QAccessible::Focus);
    // Sends only an accessibility event; the keyboard focus stays where it was.
    QAccessible::updateAccessibility(&focus);
}

void GuidedImportPreparationPanel::recolour()
{
    const Appearance a = AppearanceMonitor::shared().current();
    QPalette heading = m_heading->palette();
    // Changes one role in a copy of the label's own palette, so its other colours are kept.
    heading.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
    m_heading->setPalette(heading);
}

} // namespace ostrel

#include "moc_GuidedImportPreparationPanel.cpp"
