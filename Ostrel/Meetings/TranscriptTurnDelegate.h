#pragma once

#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"

#include <QtWidgets/QStyledItemDelegate>

namespace ostrel {

// Draws a recorded meeting's speaker turn in the transcript list as the live transcript draws
// one: the start time in its own column, the speaker above the text, the text at 18 points with
// 5 points between its lines, the chosen turn in the accent colour at 10 %. Rows without a
// speaker (plain Markdown, an open editor) are drawn as plain items.
class TranscriptTurnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int speakerRole = Qt::UserRole + 20;
    static constexpr int timestampRole = Qt::UserRole + 21;
    static constexpr int textRole = Qt::UserRole + 22;

    // The live transcript's turn measures.
    static constexpr int kTimestampWidth = transcript::MeetingTranscriptTurn::kTimestampWidth;
    static constexpr int kColumnSpacing = transcript::MeetingTranscriptTurn::kColumnSpacing;
    static constexpr int kHeaderSpacing = transcript::MeetingTranscriptTurn::kHeaderSpacing;
    static constexpr int kLineSpacing = 5;
    static constexpr int kTextPointSize = transcript::MeetingTranscriptTurn::kTextPointSize;

    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont textFont();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static bool isTurn(const QModelIndex &index);
    static int rowWidth(const QStyleOptionViewItem &option);
};

} // namespace ostrel
