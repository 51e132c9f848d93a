#include "Ostrel/SignIn/OnboardingLayout.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/SystemColors.h"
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
    setMinimumSize(680, 620);
    // The page stands on the text background, whatever the window paints behind it.
    setAutoFillBackground(true);
    m_hero->setObjectName(QStringLiteral("onboarding.hero"));
    m_hero->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(m_hero);
    column->setContentsMargins(45, 65, 45, 35);
    column->setSpacing(0);
    auto *wordmark = new LoginWelcomeWordmark(m_hero);
    column->addWidget(wordmark, 0, Qt::AlignLeft);
    column->addStretch(1);
    QFont title = Typography::font(39, QFont::DemiBold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, -1.365);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    m_title->setMaximumWidth(280);
    m_title->setTextFormat(Qt::RichText);
    // The line spacing is added below every line, the last one too: the title gives its last line
    // back the 3 points it took.
    m_title->setContentsMargins(0, 0, 0, -kTitleLineSpacing);
    m_subtitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    m_subtitle->setWordWrap(true);
    m_subtitle->setMaximumWidth(220);
    m_subtitle->setTextFormat(Qt::RichText);
    // The pane is one element for assistive technology: the wordmark, the title and the subtitle
    // are read together as its name.
    for (QWidget *part : {static_cast<QWidget *>(wordmark), static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_subtitle)})
        DesignAccessibility::setDecorative(part);
    DesignAccessibility::setRole(m_hero, QAccessible::StaticText);
    column->addSpacing(25);
    column->addWidget(m_title);
    column->addSpacing(14);
    column->addWidget(m_subtitle);
    column->addStretch(1);
    // The subtitle's line spacing below its last line stands in the illustration's padding.
    column->addSpacing(15 - kSubtitleLineSpacing);
    // The slot keeps the illustration's place; the illustration itself is laid over it with room
    // around, so turned cards and shadows are cut only by the pane.
    m_artSlot->setFixedHeight(220);
    m_artSlot->setMaximumWidth(354);
    column->addWidget(m_artSlot);
    m_artSlot->installEventFilter(this);
    column->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addSpacing(33);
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
        m_title->setText(lineSpacedText(spec.title, kTitleLineSpacing));
        m_subtitle->setText(lineSpacedText(spec.subtitle, kSubtitleLineSpacing));
        // The wordmark, then the step's words: one element for a screen reader.
        m_hero->setAccessibleName(QStringList{QStringLiteral("Ostrel"),
                                              QString(spec.title).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char(' ') + spec.subtitle}
                                      .join(QStringLiteral(", ")));
        // The permissions step packs its texts from the top and gathers the free height below its
        // illustration; the others float the texts between the wordmark and the illustration.
        auto *column = static_cast<QVBoxLayout *>(m_hero->layout());
        const bool packed = m_step == 3;
        // Left out on the permissions step: a spacer of no height that takes none of the free room.
        for (const int flexible : {1, 6}) {
            if (QSpacerItem *spacer = column->itemAt(flexible)->spacerItem())
                spacer->changeSize(0, 0, QSizePolicy::Minimum, packed ? QSizePolicy::Fixed : QSizePolicy::Expanding);
            column->setStretch(flexible, packed ? 0 : 1);
        }
        if (QSpacerItem *gap = column->itemAt(2)->spacerItem())
            gap->changeSize(0, packed ? 60 : 25, QSizePolicy::Minimum, QSizePolicy::Fixed);
        if (QSpacerItem *gap = column->itemAt(7)->spacerItem())
            gap->changeSize(0, (packed ? 55 : 15) - kSubtitleLineSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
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
    const Appearance appearance = AppearanceMonitor::shared().current();
    const bool dark = appearance.dark;
    QPalette page = palette();
    page.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, appearance));
    setPalette(page);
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
