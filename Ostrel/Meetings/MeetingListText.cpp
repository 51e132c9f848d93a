#include "Ostrel/Meetings/MeetingListText.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QTextLayout>

#include <cmath>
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

// The title: wrapped at word boundaries to at most `limit` lines, the last one cut with an
// ellipsis where the text goes on; laid out again for each width it is given.
class LimitedTitle : public QLabel {
public:
    LimitedTitle(QString full, int limit, QWidget *parent) : QLabel(parent), m_full(std::move(full)), m_limit(std::max(1, limit))
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setAccessibleName(m_full);
        QLabel::setText(m_full);
    }

    const QString &fullText() const { return m_full; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(fit(width).lines * QFontMetricsF(font()).lineSpacing())); }
    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        return {hint.width(), heightForWidth(hint.width())};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(1, width()))}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QString shown = fit(contentsRect().width()).text;
        if (shown != text())
            QLabel::setText(shown);
    }

private:
    struct Fitted {
        QString text;
        int lines = 1;
    };
    Fitted fit(int width) const
    {
        if (m_full.isEmpty() || width <= 1)
            return {m_full, 1};
        const QFontMetricsF metrics(font());
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        bool more = false;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (int(lines.size()) == m_limit) {
                more = true;
                break;
            }
            lines << m_full.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (!more)
            return {m_full, std::max(1, int(lines.size()))};
        // The rest of the text goes on the last line, cut where it no longer fits; each line
        // ends with a break so the label wraps exactly where it was laid out.
        const int last = int(lines.size()) - 1;
        qsizetype consumed = 0;
        for (int i = 0; i < last; ++i)
            consumed += lines[i].size();
        lines[last] = metrics.elidedText(m_full.mid(consumed).simplified(), Qt::ElideRight, width);
        for (int i = 0; i < last; ++i)
            lines[i] = lines[i].trimmed();
        return {lines.join(QLatin1Char('\n')), m_limit};
    }

    QString m_full;
    int m_limit;
};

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
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(kLineSpacing);

    auto *first = new QHBoxLayout;
    first->setContentsMargins(Spacing::flush);
    first->setSpacing(Spacing::medium);
    m_title = new LimitedTitle(title, titleLineLimit, this);
    m_title->setObjectName(QStringLiteral("row.title"));
    m_title->setFont(Typography::font(kTitlePointSize, QFont::DemiBold));
    paintText(m_title, SystemColors::color(SystemColor::label, appearance));
    const QFontMetrics titleMetrics(m_title->font());
    QSizePolicy titlePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    titlePolicy.setHeightForWidth(true);
    m_title->setSizePolicy(titlePolicy);
    m_time = new QLabel(time, this);
    m_time->setObjectName(QStringLiteral("row.detail"));
    m_time->setFont(detailFont());
    paintText(m_time, foreground);
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // On the title's first baseline: the smaller text drops by the difference of their ascents.
    m_time->setContentsMargins(Spacing::none, std::max(0, titleMetrics.ascent() - QFontMetrics(m_time->font()).ascent()), Spacing::none,
                               Spacing::none);
    first->addWidget(m_title, 1, Qt::AlignTop);
    first->addWidget(m_time, 0, Qt::AlignTop);
    v->addLayout(first);

    m_secondLine = new QWidget(this);
    m_secondLine->setMinimumHeight(kSecondLineHeight);
    auto *second = new QHBoxLayout(m_secondLine);
    second->setContentsMargins(Spacing::flush);
    second->setSpacing(Spacing::xSmall);
    m_duration = new QLabel(duration.value_or(QString()), m_secondLine);
    m_duration->setObjectName(QStringLiteral("row.duration"));
    m_duration->setFont(detailFont());
    paintText(m_duration, foreground);
    m_duration->setVisible(duration.has_value());
    second->addWidget(m_duration, 0, Qt::AlignVCenter);
    second->addStretch(1);
    m_status = new QHBoxLayout;
    m_status->setContentsMargins(Spacing::flush);
    second->addLayout(m_status);
    v->addWidget(m_secondLine);
}

} // namespace ostrel

#include "moc_MeetingListText.cpp"
