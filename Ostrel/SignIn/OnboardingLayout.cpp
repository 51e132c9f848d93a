#include "Ostrel/SignIn/OnboardingLayout.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/LoginWelcomeWordmark.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/OnboardingHero.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

OnboardingLayout::OnboardingLayout(int step, QWidget *content, QWidget *parent)
    : QWidget(parent), m_step(step), m_hero(new QWidget(this)), m_title(new QLabel(m_hero)), m_subtitle(new QLabel(m_hero)),
      m_artSlot(new QWidget(m_hero)), m_art(new OnboardingHero(step, m_hero))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_hero->setObjectName(QStringLiteral("onboarding.hero"));
    m_hero->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(m_hero);
    column->setContentsMargins(45, 65, 45, 35);
    column->setSpacing(0);
    column->addWidget(new LoginWelcomeWordmark(m_hero), 0, Qt::AlignLeft);
    column->addStretch(1);
    QFont title = Typography::font(39, QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -1.365);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    m_title->setMaximumWidth(280);
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumWidth(220);
    column->addSpacing(25);
    column->addWidget(m_title);
    column->addSpacing(14);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    column->addSpacing(15);
    // The slot keeps the illustration's place; the illustration itself is laid over it with room
    // around, so turned cards and shadows are cut only by the pane.
    m_artSlot->setFixedHeight(220);
    m_artSlot->setMaximumWidth(354);
    column->addWidget(m_artSlot);
    m_artSlot->installEventFilter(this);
    column->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addSpacing(33);
    // For assistive technology the pane is one element: its title and subtitle.
    m_hero->setAccessibleName(QString());
    row->addWidget(m_hero);
    if (content)
        setContent(content);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &OnboardingLayout::recolour);
    apply();
    recolour();
}

bool OnboardingLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_artSlot && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const int b = OnboardingHero::bleed;
        m_art->setGeometry(m_artSlot->geometry().adjusted(-b, -b, b, b));
        m_art->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingLayout::setContent(QWidget *content)
{
    static_cast<QBoxLayout *>(layout())->addWidget(content, 1);
}

void OnboardingLayout::setStep(int step)
{
    if (step == m_step)
        return;
    m_step = step;
    apply();
}

void OnboardingLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    apply();
}

void OnboardingLayout::apply()
{
    // Only what changed is touched: a resize must not set off another layout pass.
    const OnboardingLayoutSpec spec = OnboardingLayoutSpec::make(m_step, size());
    const bool texts = spec.title != m_spec.title || spec.subtitle != m_spec.subtitle || m_appliedStep != m_step;
    if (texts) {
        m_title->setText(spec.title);
        m_subtitle->setText(spec.subtitle);
        m_hero->setAccessibleName(QString(spec.title).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(' ') + spec.subtitle);
        // The permissions step packs its texts from the top and gathers the free height below its
        // illustration; the others float the texts between the wordmark and the illustration.
        auto *column = static_cast<QVBoxLayout *>(m_hero->layout());
        const bool packed = m_step == 3;
        column->setStretch(1, packed ? 0 : 1);
        column->setStretch(6, packed ? 0 : 1);
        if (QSpacerItem *gap = column->itemAt(2)->spacerItem())
            gap->changeSize(0, packed ? 60 : 25, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (QSpacerItem *gap = column->itemAt(7)->spacerItem())
            gap->changeSize(0, packed ? 55 : 15, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (QSpacerItem *below = column->itemAt(9)->spacerItem())
            below->changeSize(0, packed ? 15 : 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        m_art->setStep(m_step);
        column->invalidate();
        m_appliedStep = m_step;
    }
    const int width = std::max(spec.heroWidth, 1);
    if (m_hero->minimumWidth() != width || m_hero->maximumWidth() != width)
        m_hero->setFixedWidth(width);
    if (m_hero->isVisibleTo(this) != spec.spacious)
        m_hero->setVisible(spec.spacious);
    m_spec = spec;
}

void OnboardingLayout::recolour()
{
    const bool dark = AppearanceMonitor::shared().current().dark;
    QPalette hero = m_hero->palette();
    hero.setColor(QPalette::Window, dark ? QColor(59, 53, 74) : QColor(236, 232, 245));
    m_hero->setPalette(hero);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, dark ? QColor(242, 234, 247) : QColor(56, 52, 71));
    m_title->setPalette(title);
    QPalette subtitle = m_subtitle->palette();
    subtitle.setColor(QPalette::WindowText, dark ? QColor(197, 186, 206) : QColor(105, 98, 115));
    m_subtitle->setPalette(subtitle);
}

} // namespace ostrel

#include "moc_OnboardingLayout.cpp"
