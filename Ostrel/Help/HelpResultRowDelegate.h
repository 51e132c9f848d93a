#pragma once

// A help search result in the results list: the list-row card (its pill shows the highlighted
// result and the hover), the article's title, and under it, 3 points apart, the matching text in
// the caption style on at most two lines.

#include <QtCore/QRectF>
#include <QtWidgets/QStyledItemDelegate>

namespace ostrel {

class HelpResultRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role { snippetRole = Qt::UserRole + 60 };
    static constexpr int kSnippetLineLimit = 2;
    static constexpr double kSpacing = 3;

    // Where the title and the snippet go in a row of `width`, from the row's top left.
    struct Layout {
        QRectF title;
        int titleLines = 1;
        QRectF snippet;
        int snippetLines = 0;
        double height = 0;   // the whole row, its padding included
    };
    static Layout layout(const QString &title, const QString &snippet, double width);
    static QFont titleFont();
    static QFont snippetFont();

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace ostrel
