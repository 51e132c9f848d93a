#pragma once

// The content of one archive row: the title (at most two lines) with a lock when locked, the
// snippet on one line unless locked, then the kind and the date at the two ends of the footer.
// A text that does not fit ends with an ellipsis; the row never asks for more width than it has.

#include <QtWidgets/QWidget>

namespace ostrel {

struct ArchiveItem;

class ArchiveRowContent : public QWidget {
    Q_OBJECT
public:
    ArchiveRowContent(const QString &title, const QString &snippet, const QString &kind, const QString &date, bool locked,
                      QWidget *parent = nullptr);

    QString date() const { return m_date; }
    QString title() const { return m_title; }
    bool locked() const { return m_locked; }
    // What the row shows at its current width.
    QStringList shownTitleLines() const { return fit(width()).title; }
    QString shownSnippet() const { return fit(width()).snippet; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Fitted {
        QStringList title;
        QString snippet;
    };
    Fitted fit(int width) const;
    double titleWidth(int width) const;

    QString m_title;
    QString m_snippet;
    QString m_kind;
    QString m_date;
    bool m_locked = false;
};

} // namespace ostrel
