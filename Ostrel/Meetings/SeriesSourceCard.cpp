#include "Ostrel/Meetings/SeriesSourceCard.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Icons.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Meetings/SeriesSourceOpening.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

SeriesSourceCard::SeriesSourceCard(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("meetings.dock.source-card"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(320);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::large, Spacing::large, Spacing::large, Spacing::large);
    v->setSpacing(Spacing::medium);
    m_title = new QLabel(this);
    QFont title = m_title->font();
    title.setPointSizeF(16);
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_title->setWordWrap(true);
    v->addWidget(m_title);
    m_line = new QLabel(this);
    v->addWidget(m_line);
    m_passage = new QTextBrowser(this);
    m_passage->setObjectName(QStringLiteral("meetings.dock.source-card.passage"));
    m_passage->setOpenLinks(false);
    // The passage lies on the card itself, as tall as its text up to 240, then it scrolls.
    m_passage->setFrameShape(QFrame::NoFrame);
    m_passage->viewport()->setAutoFillBackground(false);
    m_passage->document()->setDocumentMargin(0);
    v->addWidget(m_passage);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("meetings.dock.source-card.error"));
    m_error->setWordWrap(true);
    v->addWidget(m_error);
    // The detail pages' action button: its spinner says the source is being checked.
    auto *open = new DetailActionButton(QStringLiteral("arrow.up.right"), Strings::TextLookup::localizedText("Open source"), this);
    open->setTitle(Strings::TextLookup::localizedText("Open source"));
    open->setTone(ActionTone::neutral);
    open->setStyle(HeaderActionStyle::subtleSolid);
    open->setIconPointSize(13.5);
    open->setIconOpacity(1);
    open->setTitleInset(9);
    m_open = open;
    m_open->setObjectName(QStringLiteral("meetings.dock.source-card.open"));
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_opening)
            m_opening->open();
    });
    v->addWidget(m_open, 0, Qt::AlignLeft);
    hide();
}

QString SeriesSourceCard::dateText(const SeriesSource &source)
{
    const auto date = parseISODate(source.startedAt);
    if (!date)
        return {};
    return Strings::CatalogueDates::abbreviatedDate(*date);
}

void SeriesSourceCard::present(std::shared_ptr<SeriesSourceOpening> opening)
{
    disconnect(m_changed);
    m_opening = std::move(opening);
    if (m_opening) {
        m_changed = connect(m_opening.get(), &SeriesSourceOpening::changed, this, &SeriesSourceCard::render);
        const SeriesSource &source = m_opening->source();
        m_title->setText(source.meetingTitle);
        QStringList line;
        if (const QString date = dateText(m_opening->source()); !date.isEmpty())
            line << date;
        line << SeriesSourceOpening::kindTitle(source.sourceKind);
        m_line->setText(line.join(QStringLiteral("  ")));
        if (source.sourceKind == SeriesSource::Kind::summary || source.sourceKind == SeriesSource::Kind::personalNote)
            m_passage->setMarkdown(source.text);
        else
            m_passage->setPlainText(source.text);
        const QMargins m = contentsMargins() + layout()->contentsMargins();
        m_passage->document()->setTextWidth(width() - m.left() - m.right());
        m_passage->setFixedHeight(std::min(240, int(std::ceil(m_passage->document()->size().height())) + 2));
        setAccessibleName(m_opening->accessibilityLabel(dateText(m_opening->source())));
    }
    render();
}

void SeriesSourceCard::render()
{
    // A closed card's button stops its spinner too.
    m_open->setBusy(m_opening && m_opening->busy());
    if (!m_opening || !m_opening->showing()) {
        hide();
        return;
    }
    m_error->setText(m_opening->error().value_or(QString()));
    m_error->setVisible(m_opening->error().has_value());
    show();
    raise();
}

} // namespace ostrel

#include "moc_SeriesSourceCard.cpp"
