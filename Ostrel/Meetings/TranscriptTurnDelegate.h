#pragma once

#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"

#include <QtWidgets/QStyledItemDelegate>

#include <memory>

namespace ostrel {

class TranscriptTurnText;

// Draws a recorded meeting's speaker turn in the transcript list as the live transcript draws
// one: the start time in its own column, the speaker above the text, the text at 18 points with
// 5 points between its lines, the chosen turn in the accent colour at 10 %, and the words the
// person selected in the turn (with the caret while the list has the keyboard). A row without a
// speaker (a turn's open editor) gets only the chosen turn's tint under its editor.
class TranscriptTurnDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int speakerRole = Qt::UserRole + 20;
    static constexpr int timestampRole = Qt::UserRole + 21;
    static constexpr int textRole = Qt::UserRole + 22;

    // The live transcript's turn measures.
    static constexpr int kTimestampWidth = transcript::MeetingTranscriptTurn::kTimestampWidth;
    static constexpr int kColumnSpacing = transcript::MeetingTranscriptTurn::kColumnSpacing;
    // The focus ring stands this far outside the row, in the list's spacing.
    static constexpr int kRingOutset = 4;
    static constexpr int kHeaderSpacing = transcript::MeetingTranscriptTurn::kHeaderSpacing;
    static constexpr int kLineSpacing = 5;
    static constexpr int kTextPointSize = transcript::MeetingTranscriptTurn::kTextPointSize;

    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont textFont();
    // Where a turn's words start in a row drawn in `row`, and the width they wrap at.
    static QPoint textOrigin(const QRect &row);
    static int textWidth(const QRect &row);
    // The turn's words as the row at `row` lays them out.
    static std::unique_ptr<TranscriptTurnText> layOut(const QModelIndex &index, const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static bool isTurn(const QModelIndex &index);
    static int rowWidth(const QStyleOptionViewItem &option);
};

} // namespace ostrel
