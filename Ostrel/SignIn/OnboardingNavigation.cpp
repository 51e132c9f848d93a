#include "Ostrel/SignIn/OnboardingNavigation.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace ostrel {

OnboardingNavigation::OnboardingNavigation(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(42);
    auto *row = new QHBoxLayout(this);
    // The owner places the bar in the page's column: Back at its leading edge, the dots at its end.
    row->setContentsMargins(0, 0, 0, 0);
    m_back = makeAuthenticationLink(QStringLiteral("‹ ") + Strings::TextLookup::localizedText("Back"), this);
    m_back->setObjectName(QStringLiteral("onboarding.back"));
    m_back->setAccessibleName(Strings::TextLookup::localizedText("Back"));
    row->addWidget(m_back);
    row->addStretch(1);
    connect(m_back, &QPushButton::clicked, this, &OnboardingNavigation::backRequested);
    setAccessibleName(Strings::TextLookup::localizedText("Setup progress"));
}

void OnboardingNavigation::setState(int step, bool backEnabled, bool showsProgress)
{
    m_step = step;
    m_showsProgress = showsProgress;
    m_back->setVisible(step >= 1);
    m_back->setEnabled(backEnabled);
    setAccessibleDescription(showsProgress ? progressValue(step) : QString());
    update();
}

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

QString OnboardingNavigation::progressValue(int step)
{
    return Strings::TextLookup::format("%lld", {qint64(std::min(step + 1, 5))}) + QStringLiteral(" / 5");
}

void OnboardingNavigation::paintEvent(QPaintEvent *)
{
    if (!m_showsProgress)
        return;
    const Appearance appearance = AppearanceMonitor::shared().current();
    const auto caps = capsules(m_step, appearance.dark, SystemColors::color(SystemColor::separator, appearance));
    // The row keeps the place it has while one capsule is wide, so that the dots stay where they
    // were on the last page, where all five are finished and narrow.
    const double total = 4 * 7 + 4 * 6 + 22;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double x = width() - total;
    const double y = height() / 2.0 - 3;
    for (const Capsule &c : caps) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, c.width, 6), 3, 3);
        p.fillPath(path, c.fill);
        x += c.width + 7;
    }
}

} // namespace ostrel
