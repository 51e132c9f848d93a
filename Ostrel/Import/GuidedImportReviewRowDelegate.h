#pragma once

// Draws the review's rows in its list: checkbox, kind icon, title, context line, notes and
// warnings, indented by level, with a preview button at each row's trailing edge. The list keeps
// one real preview button (the keyboard's, on the current row); the other rows show its picture,
// and a click on one is reported like a press of it.

#include "Ostrel/Design/Spacing.h"
#include "OstrelKit/Import/GuidedImportReview.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace ostrel {

class DetailActionButton;

class GuidedImportReviewRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What a list index shows; none for a heading (the earlier imports' group), drawn as a caption.
    using RowAt = std::function<std::optional<GuidedImportReviewRow>(const QModelIndex &)>;
    // Whether the preview of the row at an index is open.
    using Presented = std::function<bool(const QModelIndex &)>;

    // What decides the height of the row at an index, short of making the row: rows of one key
    // are measured once per width. Empty for a row not to remember.
    using SizeKey = std::function<QString(const QModelIndex &)>;

    GuidedImportReviewRowDelegate(QAbstractItemView *view, RowAt rowAt, Presented presented, SizeKey sizeKey = {});
    // Forgets the remembered heights (the rows' texts or the fonts changed).
    void forgetSizes();

    struct Geometry {
        QRectF body;    // the checkbox button (the whole row but the preview button)
        QRectF preview; // the preview button
    };
    Geometry geometry(const QRect &rowRect, const GuidedImportReviewRow &row) const;
    // The size of the preview button (the real one takes it too).
    QSize previewSize() const;
    // The room between a heading and the rows above it.
    static constexpr int headingGap = Spacing::large;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void toggleRequested(const QModelIndex &index);
    void previewRequested(const QModelIndex &index);

private:
    struct Layout;
    Layout layout(const GuidedImportReviewRow &row, double width) const;
    void paintHeading(QPainter *painter, const QRect &rect, const QModelIndex &index) const;

    QPointer<QAbstractItemView> m_view;
    RowAt m_rowAt;
    Presented m_presented;
    SizeKey m_sizeKey;
    // Heights by key at one width: a search refills the list and would measure every row again.
    mutable QHash<QString, int> m_heights;
    mutable int m_heightsWidth = -1;
    // Drawn in place of a button on every row the real one is not on.
    DetailActionButton *m_stamp;
};

} // namespace ostrel
