#pragma once

// A choice of what to import on the scope step: the box, a list symbol for tasks, the title (two
// lines at most) over its context (one line) and what earlier imports brought (wrapped, after a
// check symbol), the item count trailing; the rows' hover pill; a click anywhere flips it.

#include <QtGui/QFont>
#include <QtWidgets/QStyledItemDelegate>

namespace ostrel {

class GuidedImportChoiceRowDelegate : public QStyledItemDelegate {
public:
    // The title is the display text; these carry the rest.
    static constexpr int kTaskRole = Qt::UserRole + 7;
    static constexpr int kCountRole = Qt::UserRole + 8;
    static constexpr int kContextRole = Qt::UserRole + 9;
    static constexpr int kImportedRole = Qt::UserRole + 10;

    struct Content {
        QString title;
        QString context;
        QString imported;   // empty: nothing was imported before
        QString count;      // empty: no count
        bool task = false;
    };
    // What a row of `width` shows, line by line, and its height.
    struct Lines {
        QStringList title;
        QString context;
        QStringList imported;
        double textLeft = 0;
        double textWidth = 0;
        int height = 0;
    };
    static Lines lines(const Content &content, int width);
    static QFont titleFont();
    static QFont captionFont();

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;

private:
    static Content content(const QModelIndex &index);
    int rowWidth(const QStyleOptionViewItem &option) const;
};

} // namespace ostrel
