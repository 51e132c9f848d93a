#pragma once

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

    static constexpr int kTimestampWidth = 44;
    static constexpr int kColumnSpacing = 16;
    static constexpr int kHeaderSpacing = 8;
    static constexpr int kLineSpacing = 5;
    static constexpr int kTextPointSize = 18;

    using QStyledItemDelegate::QStyledItemDelegate;

    static QFont textFont();

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static bool isTurn(const QModelIndex &index);
    static int rowWidth(const QStyleOptionViewItem &option);
};

} // namespace ostrel
