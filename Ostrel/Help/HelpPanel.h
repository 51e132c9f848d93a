#pragma once

// One help article in the help page: its selectable text (with painted callout boxes, section
// scrolling and heading navigation), the "On this page" menu of the shortcuts article, and the
// contact footer under it.

#include "Ostrel/Help/HelpArticleDocument.h"
#include "Ostrel/Design/Appearance.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>
#include <optional>

class QLabel;
class QToolButton;

namespace ostrel {

class ContactSupportSheet;
class DetailCommandMenu;
class HelpHeadingMarker;
class QuietActionButton;
class DetailScrollColumn;

class HelpDocumentTextView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpDocumentTextView(QWidget *parent = nullptr);

    // Shows the article; rebuilds only when the article, the appearance or the layout changed.
    // Returns whether it rebuilt.
    bool update(const HelpArticle &article, bool workspace, const std::optional<QString> &anchor,
                std::int64_t anchorRevision);
    void setOnLink(std::function<void(const QString &)> onLink) { m_onLink = std::move(onLink); }

    const std::vector<HelpArticleDocument::Heading> &headings() const { return m_headings; }
    const std::vector<HelpArticleDocument::Callout> &callouts() const { return m_callouts; }
    const QHash<QString, HelpTextRange> &anchors() const { return m_anchors; }
    int rebuildCount() const { return m_rebuilds; }
    int scrollCount() const { return m_scrolls; }
    // The box painted behind a callout, in viewport coordinates.
    QRectF calloutBox(const HelpArticleDocument::Callout &callout) const;
    // Heading navigation: the next (or previous) heading after `current`, narrowed by `filter`.
    std::optional<HelpArticleDocument::Heading> headingResult(const QString &filter, std::optional<qsizetype> current,
                                                              bool next) const;
    // The headings' elements for assistive technology, in the article's order.
    const std::vector<HelpHeadingMarker *> &headingMarkers() const { return m_markers; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();
    void scrollToAnchor(const QString &key, const QString &anchor);
    void rebuildMarkers();
    void placeMarkers();

    std::optional<HelpArticle> m_article;
    std::optional<Appearance> m_appearance;
    bool m_workspace = false;
    std::optional<QString> m_scrollRequest;
    std::function<void(const QString &)> m_onLink;
    std::vector<HelpArticleDocument::Heading> m_headings;
    std::vector<HelpArticleDocument::Callout> m_callouts;
    QHash<QString, HelpTextRange> m_anchors;
    std::vector<HelpHeadingMarker *> m_markers;
    int m_rebuilds = 0;
    int m_scrolls = 0;
};

// The footer's row: the question and address beside the contact button, or the button under them
// when the width is too small for both.
class HelpFooterRow : public QLayout {
public:
    static constexpr int kBesideGap = 12;
    static constexpr int kBesideSpacing = 20;
    static constexpr int kStackedGap = 12;

    HelpFooterRow() = default;
    ~HelpFooterRow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    bool stacked() const { return m_stacked; }

private:
    bool stacksAt(int width) const;

    std::vector<QLayoutItem *> m_items;
    bool m_stacked = false;
};

class HelpContactFooter : public QWidget {
    Q_OBJECT
public:
    using OpenEmail = std::function<bool(const QUrl &)>;
    explicit HelpContactFooter(QString articleTitle, OpenEmail openEmail = {}, QWidget *parent = nullptr);

    QLabel *addressLabel() const { return m_address; }
    QuietActionButton *contactButton() const { return m_contact; }
    ContactSupportSheet *sheet() const { return m_sheet; }
    bool stacked() const;
    void showContact();

private:

    QString m_articleTitle;
    OpenEmail m_openEmail;
    QWidget *m_text = nullptr;
    QLabel *m_address = nullptr;
    QuietActionButton *m_contact = nullptr;
    ContactSupportSheet *m_sheet = nullptr;
    HelpFooterRow *m_row = nullptr;
};

class HelpArticleView : public QWidget {
    Q_OBJECT
public:
    HelpArticleView(HelpArticle article, std::optional<QString> anchor, std::function<void(const QString &)> onLink,
                    QWidget *parent = nullptr);
    ~HelpArticleView() override;
    // Where a visit to the article scrolled is remembered for the run under this key.
    static QString scrollMemoryKey(const QString &articleID) { return QStringLiteral("help:article:") + articleID; }

    const HelpArticle &article() const { return m_article; }
    HelpDocumentTextView *textView() const { return m_text; }
    HelpContactFooter *footer() const { return m_footer; }
    DetailCommandMenu *outlineMenu() const { return m_outline; }
    // The centred column that scrolls the outline, the text and the footer together.
    DetailScrollColumn *column() const { return m_column; }
    // What choosing an outline entry does: the anchor, and a raised revision so it scrolls again.
    void chooseOutline(const QString &anchor);

private:
    HelpArticle m_article;
    std::optional<QString> m_anchor;
    DetailScrollColumn *m_column = nullptr;
    std::int64_t m_outlineRevision = 0;
    HelpDocumentTextView *m_text = nullptr;
    HelpContactFooter *m_footer = nullptr;
    DetailCommandMenu *m_outline = nullptr;
};

} // namespace ostrel
