#pragma once

// A link to a source's own help page on exporting, opened in the person's browser; empty (and
// hidden) for sources without a guide. Drawn as a plain label (the arrow, then the title) in the
// link colour, with 6 points above and below that take the click too.

#include "OstrelKit/Import/GuidedImportSource.h"

#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace ostrel {

class GuidedImportGuideLink : public QAbstractButton {
    Q_OBJECT
public:
    explicit GuidedImportGuideLink(QWidget *parent = nullptr);
    // The source's public help page on exporting, none for sources without one.
    static std::optional<QUrl> address(GuidedImportSource source);
    // "View Evernote’s guide".
    static QString title(GuidedImportSource source);
    void setSource(std::optional<GuidedImportSource> source);
    const std::optional<QUrl> &shownAddress() const { return m_address; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int padding = 6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int iconSide() const;
    std::optional<QUrl> m_address;
};

} // namespace ostrel
