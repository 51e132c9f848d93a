#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QFrame;

namespace Poppler {
class Document;
}

namespace ostrel {

class DetailActionButton;

// What the zoom and page model drives: a view that shows a document's pages one below the other.
// Scale 1 shows a page point for point.
class PdfViewSurface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual double scaleFactor() const = 0;
    virtual void setScaleFactor(double scale) = 0;
    virtual double maxScaleFactor() const = 0;
    virtual QSizeF boundsSize() const = 0;
    virtual int pageCount() const = 0;   // 0 without a document
    virtual QSizeF pageSize(int index) const = 0;
    // Indexes of the pages in view, and the page the view counts as current (none without pages).
    virtual std::vector<int> visiblePages() const = 0;
    virtual std::optional<int> currentPage() const = 0;

signals:
    // Scale, page, visible pages or document changed.
    void stateChanged();
    // The view's size changed.
    void resized();
};

// Zoom and page state of a PDF preview. Zoom is counted against the scale at which the first page
// fits the view; while the page is fitted, a resize fits it again.
class PdfViewerModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double scale() const { return m_scale; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    bool fitting() const { return m_fitting; }
    double fitScale() const { return m_fitScale; }

    void attach(PdfViewSurface *view);
    void sync();
    void fit();
    void zoomIn();
    void zoomOut();
    void refitIfFitting();
    int percent() const;

signals:
    void changed();

private:
    void zoom(double factor);

    double m_scale = 1.0;
    int m_page = 1;
    int m_pageCount = 0;
    bool m_fitting = true;
    QPointer<PdfViewSurface> m_view;
    QMetaObject::Connection m_observer;
    double m_fitScale = 0;
};

// The pages of a document, continuous and vertical, rendered by poppler at the current scale.
class PdfPagesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kPageGap = 8;
    static constexpr double kMaxScale = 5;

    explicit PdfPagesView(QWidget *parent = nullptr);
    ~PdfPagesView() override;

    void setDocument(std::shared_ptr<Poppler::Document> document);
    const std::shared_ptr<Poppler::Document> &document() const { return m_document; }
    PdfViewSurface *surface() const { return m_surface; }
    double scaleFactor() const { return m_scale; }
    void setScaleFactor(double scale);
    // Scrolls so that the page's top edge is at the top of the view.
    void goToPage(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class PdfPagesSurface;
    QRectF pageRect(int index) const;   // in content coordinates at the current scale
    void updateScrollBars();
    QImage renderedPage(int index);

    std::shared_ptr<Poppler::Document> m_document;
    std::vector<QSizeF> m_pageSizes;
    double m_scale = 1.0;
    QHash<int, QImage> m_rendered;
    PdfViewSurface *m_surface;
};

// A PDF in the media preview: the pages, and a floating toolbar with zoom out, the percentage,
// zoom in, fit to page and (from two pages) the current page. Ctrl with +, =, - and 0 zoom.
class PdfPreview : public QWidget {
    Q_OBJECT
public:
    explicit PdfPreview(std::shared_ptr<Poppler::Document> document, QWidget *parent = nullptr);

    PdfViewerModel &model() { return m_model; }
    PdfPagesView *pagesView() const { return m_pages; }
    QString percentText() const;
    // Empty for a one-page document.
    QString pageText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Clicks on the card stay on the card.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    void refresh();
    void placeToolbar();

    PdfViewerModel m_model;
    PdfPagesView *m_pages;
    QFrame *m_toolbar;
    DetailActionButton *m_fit;
    QLabel *m_percent;
    QFrame *m_divider;
    QLabel *m_pageLabel;
};

} // namespace ostrel
