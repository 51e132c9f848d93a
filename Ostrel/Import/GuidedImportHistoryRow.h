#pragma once

// One day of the import history: the source's glyph, the import's title over its summary, the
// date and a disclosure chevron, all one plain button that opens or closes the day's report. The
// owner keeps whether it is open and tells the row after every change.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Import/GuidedImportSource.h"

#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace ostrel {

class GuidedImportHistoryRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        GuidedImportSource source = GuidedImportSource::files;
        QString title;
        QString summary;
        std::optional<Date> date;
        friend bool operator==(const Content &, const Content &) = default;
    };

    // Where each piece stands at a width, and the texts as shown (the title cut to two lines).
    struct Layout {
        QRect glyph;
        QRect title;
        QRect summary;
        QRect date;
        QRect chevron;
        QStringList titleLines;
        QString dateText;
        int height = 0;
    };

    explicit GuidedImportHistoryRow(Content content, QWidget *parent = nullptr);

    const Content &content() const { return m_content; }
    void setContent(Content content);
    bool expanded() const { return m_expanded; }
    // The owner's state pushed in; assistive technology hears the change.
    void setExpanded(bool expanded);

    Layout layoutFor(int width) const;
    // "Title, summary, date", the date left out when there is none.
    QString spokenLabel() const;
    // "Expanded" or "Collapsed".
    QString stateText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kPadding = 16;
    static constexpr int kSpacing = 12;
    static constexpr int kGlyph = 48;
    static constexpr double kHoverRadius = 8;

signals:
    // Left or Right asked for the day to close (false) or open (true) when it is not so already.
    void expansionRequested(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    Content m_content;
    bool m_expanded = false;
    bool m_hovered = false;
};

} // namespace ostrel
