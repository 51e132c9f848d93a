/*
 * Lays out a list card: a title that paints its own wrapped lines and, unless the card is dense, a
 * preview below it. A resize of the title emits its width, for which the card asks UniformListCard
 * how many lines title and preview get, then adjusts the title's height and builds a new preview
 * if its count changed. The card's own height is fixed, so the two share a given space.
 */
#include "Ostrel/Design/UniformListCardView.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace ostrel {

CardTitleLabel::CardTitleLabel(QWidget *parent) : QWidget(parent)
{
    setFont(UniformListCard::titleFont());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(UniformListCard::titleLineHeight() * m_maxLines)));
}

void CardTitleLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    update();
}

void CardTitleLabel::setMaxLines(int lines)
{
    // This return also ends a loop: a new height resizes the label, which emits widthChanged again
    // with the same width and so arrives here with the same count.
    if (lines == m_maxLines)
        return;
    m_maxLines = lines;
    // The row makes room at once, so the preview below moves with it.
    setFixedHeight(int(std::ceil(UniformListCard::titleLineHeight() * m_maxLines)));
    update();
}

QSize CardTitleLabel::sizeHint() const
{
    return {200, int(std::ceil(UniformListCard::titleLineHeight() * m_maxLines))};
}

void CardTitleLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit widthChanged(width());
}

void CardTitleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = SystemColors::color(SystemColor::label, Environment::appearance(this));
    painter.setPen(color);
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const double lineHeight = UniformListCard::titleLineHeight();
    std::vector<QTextLine> lines;
    for (int i = 0; i < m_maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        // Lines are spaced by the card's line height rather than the font's, to agree with the
        // fixed height set from the same value.
        line.setPosition(QPointF(0, i * lineHeight));
        lines.push_back(line);
    }
    layout.endLayout();
    const QFontMetricsF metrics(font());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QTextLine &line = lines[i];
        // True only for the last line laid out when text remains after it: if it starts at 12 with
        // length 10 and the text has 30 characters, 22 is less than 30 and the line is cut.
        const bool cut = i + 1 == lines.size() && line.textStart() + line.textLength() < m_text.size();
        if (!cut) {
            line.draw(&painter, QPointF());
            continue;
        }
        // The last allowed line ends with an ellipsis.
        const QString rest = m_text.mid(line.textStart()).simplified();
        // drawText wants the baseline while the line's y is its top, hence the ascent.
        painter.drawText(QPointF(0, line.y() + metrics.ascent()), metrics.elidedText(rest, Qt::ElideRight, width()));
    }
}

UniformListCardView::UniformListCardView(const QString &title, bool dense, QWidget *leading, QWidget *trailing,
                                         PreviewBuilder preview, QWidget *footer, QWidget *parent)
    : QWidget(parent), m_dense(dense), m_title(new CardTitleLabel(this)), m_previewBuilder(std::move(preview))
{
    setObjectName(QStringLiteral("uniformListCard"));
    m_title->setObjectName(QStringLiteral("uniformListCardTitle"));
    m_title->setText(title);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    if (leading)
        titleRow->addWidget(leading, 0, Qt::AlignTop);
    titleRow->addWidget(m_title, 1, Qt::AlignTop);
    if (trailing)
        titleRow->addWidget(trailing, 0, Qt::AlignTop);
    // A dense card ends here, with no column, no preview and no connection to the title's width.
    if (dense) {
        titleRow->setParent(nullptr);
        if (footer)
            titleRow->addWidget(footer, 0, Qt::AlignVCenter);
        setLayout(titleRow);
        setFixedHeight(int(UniformListCard::denseHeight()));
        return;
    }
    // Has to exist before titleWidthChanged is called below, which inserts the preview into it.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(3);
    m_column->addLayout(titleRow);
    // Takes up the spare height and so holds the footer at the bottom.
    m_column->addStretch(1);
    if (footer)
        m_column->addWidget(footer);
    setFixedHeight(int(UniformListCard::standardHeight()));
    // Before the first measurement the title counts as one line.
    titleWidthChanged(0);
    connect(m_title, &CardTitleLabel::widthChanged, this, &UniformListCardView::titleWidthChanged);
}

void UniformListCardView::titleWidthChanged(int width)
{
    const int titleLines = UniformListCard::titleLineCount(m_title->text(), width);
    const int lines = UniformListCard::previewLines(m_title->text(), width);
    m_title->setMaxLines(titleLines);
    // The preview is replaced only when its line count changes, so most steps of a slow resize
    // keep the existing widget.
    if (lines == m_previewLines)
        return;
    m_previewLines = lines;
    if (m_preview)
        m_preview->deleteLater();
    m_preview = m_previewBuilder ? m_previewBuilder(lines) : nullptr;
    // Index 1 is directly below the title row and above the stretch.
    if (m_preview)
        m_column->insertWidget(1, m_preview);
}

} // namespace ostrel
