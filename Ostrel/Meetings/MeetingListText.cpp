#include "Ostrel/Meetings/MeetingListText.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

QFont detailFont()
{
    return Typography::font(MeetingListText::kDetailPointSize);
}

void paintText(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

MeetingListText::MeetingListText(const QString &title, const QString &time, const std::optional<QString> &duration, int titleLineLimit,
                                 QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const Appearance appearance = Environment::appearance(parent);
    const QColor foreground = SystemAppearance::metadataLabel(appearance);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);

    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(12);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("row.title"));
    m_title->setFont(Typography::font(kTitlePointSize, QFont::DemiBold));
    paintText(m_title, SystemColors::color(SystemColor::label, appearance));
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    const QFontMetrics titleMetrics(m_title->font());
    m_title->setMaximumHeight(titleMetrics.lineSpacing() * std::max(1, titleLineLimit) + 2);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_time = new QLabel(time, this);
    m_time->setObjectName(QStringLiteral("row.detail"));
    m_time->setFont(detailFont());
    paintText(m_time, foreground);
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // On the title's first baseline: the smaller text drops by the difference of their ascents.
    m_time->setContentsMargins(0, std::max(0, titleMetrics.ascent() - QFontMetrics(m_time->font()).ascent()), 0, 0);
    first->addWidget(m_title, 1, Qt::AlignTop);
    first->addWidget(m_time, 0, Qt::AlignTop);
    v->addLayout(first);

    m_secondLine = new QWidget(this);
    m_secondLine->setMinimumHeight(kSecondLineHeight);
    auto *second = new QHBoxLayout(m_secondLine);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(6);
    m_duration = new QLabel(duration.value_or(QString()), m_secondLine);
    m_duration->setObjectName(QStringLiteral("row.duration"));
    m_duration->setFont(detailFont());
    paintText(m_duration, foreground);
    m_duration->setVisible(duration.has_value());
    second->addWidget(m_duration, 0, Qt::AlignVCenter);
    second->addStretch(1);
    m_status = new QHBoxLayout;
    m_status->setContentsMargins(0, 0, 0, 0);
    second->addLayout(m_status);
    v->addWidget(m_secondLine);
}

} // namespace ostrel

#include "moc_MeetingListText.cpp"
