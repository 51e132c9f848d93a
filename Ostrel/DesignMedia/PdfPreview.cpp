/*
 * Shows a PDF as one scrolling column of pages under a floating zoom toolbar. Buttons and
 * shortcuts call PdfViewerModel, which works out a scale and sets it through PdfPagesSurface on
 * PdfPagesView. The view then announces a change, sync() reads the state back from the surface,
 * and changed() refreshes the toolbar; scrolling reports its page the same way. The model measures
 * zoom against the scale fit() finds, so fit() has to run once the view has a size.
 */
#include "Ostrel/DesignMedia/PdfPreview.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <cmath>

#include <poppler-qt6.h>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

// Drops the connection to an earlier view first, so that one no longer drives the model. The
// sync() at the end picks up what the view announced before it was attached.
void PdfViewerModel::attach(PdfViewSurface *view)
{
    m_view = view;
    QObject::disconnect(m_observer);
    m_observer = connect(view, &PdfViewSurface::stateChanged, this, &PdfViewerModel::sync);
    sync();
}

void PdfViewerModel::sync()
{
    if (!m_view)
        return;
    bool touched = false;
    // Notes whether anything differs, so changed() is emitted once, after all fields are set, and
    // not at all for a scroll within the same pages.
    auto assign = [&touched](auto &field, auto value) {
        if (field != value) {
            field = value;
            touched = true;
        }
    };
    const double viewScale = m_view->scaleFactor();
    assign(m_scale, viewScale);
    // The tolerance absorbs small differences between the view's scale and the fitted one.
    assign(m_fitting, m_fitScale > 0 && std::abs(viewScale - m_fitScale) < 0.005);
    // Until fit() has measured the page, the first scale seen stands for 100 percent.
    if (m_fitScale <= 0)
        m_fitScale = viewScale;
    const int count = m_view->pageCount();
    assign(m_pageCount, count);
    if (count > 0) {
        // The topmost page in view counts, numbered from 1: with indexes 2 and 3 visible the page
        // is 3. With none in view, as in a viewport without area, the view's current page is
        // taken.
        const std::vector<int> visible = m_view->visiblePages();
        if (!visible.empty())
            assign(m_page, *std::min_element(visible.begin(), visible.end()) + 1);
        else if (const std::optional<int> current = m_view->currentPage())
            assign(m_page, *current + 1);
    }
    if (touched)
        emit changed();
}

void PdfViewerModel::fit()
{
    // This and the size check below leave scale and fit scale as they were when there is nothing
    // to measure yet.
    if (!m_view || m_view->pageCount() < 1)
        return;
    const QSizeF page = m_view->pageSize(0);
    const QSizeF bounds = m_view->boundsSize();
    const double availableWidth = bounds.width() - 24;
    const double availableHeight = bounds.height() - 24;
    if (page.width() <= 0 || page.height() <= 0 || availableWidth <= 0 || availableHeight <= 0)
        return;
    // The tighter side decides. A 612 x 792 page in a 900 x 816 view has 876 x 792 to fill: the
    // width would allow 1.43, the height 1, so the scale is 1. Stored before the view is scaled,
    // so that the sync() this sets off already finds the page fitted.
    m_fitScale = std::min(availableWidth / page.width(), availableHeight / page.height());
    m_view->setScaleFactor(m_fitScale);
    // Needed although the view announces changes: it stays silent when the scale is already the
    // wanted one, and m_fitting must still be brought up to date.
    sync();
}

void PdfViewerModel::zoom(double factor)
{
    if (!m_view)
        return;
    double target = m_view->scaleFactor() * factor;
    // The fitted scale is the floor in both directions.
    if (m_fitScale > 0 && !(target > m_fitScale))
        target = m_fitScale;
    // Applied after the floor, so the maximum wins when the page would fit only at a larger scale.
    target = std::min(target, m_view->maxScaleFactor());
    m_view->setScaleFactor(target);
    sync();
}

void PdfViewerModel::zoomIn()
{
    // The inverse of the 0.8 in zoomOut(): from a fit scale of 0.5 one step in gives 0.625, one
    // step out 0.5 again, and a further step stays at that floor.
    zoom(1.25);
}

void PdfViewerModel::zoomOut()
{
    zoom(0.8);
}

void PdfViewerModel::refitIfFitting()
{
    // m_fitting dates from before the resize, so it tells whether the page filled the old size. A
    // page zoomed in keeps its scale.
    if (m_fitting)
        fit();
}

int PdfViewerModel::percent() const
{
    // Relative to the fitted page, not to its real size: scale 0.75 with a fit scale of 0.5 reads
    // 150.
    if (m_fitScale > 0)
        return int(std::round(m_scale / m_fitScale * 100));
    return 100;
}

// The pages view as the model sees it.
class PdfPagesSurface : public PdfViewSurface {
public:
    // A child of the view, which therefore owns it; it reads the view's private state directly and
    // keeps no copy.
    explicit PdfPagesSurface(PdfPagesView *view) : PdfViewSurface(view), m_view(view) {}
    double scaleFactor() const override { return m_view->m_scale; }
    void setScaleFactor(double scale) override { m_view->setScaleFactor(scale); }
    double maxScaleFactor() const override { return PdfPagesView::kMaxScale; }
    QSizeF boundsSize() const override { return m_view->viewport()->size(); }
    int pageCount() const override { return int(m_view->m_pageSizes.size()); }
    QSizeF pageSize(int index) const override
    {
        // A bad index gives an invalid size, which fit() turns away.
        return index >= 0 && index < pageCount() ? m_view->m_pageSizes[std::size_t(index)] : QSizeF();
    }
    std::vector<int> visiblePages() const override
    {
        std::vector<int> pages;
        // The scroll values are the viewport's corner in content coordinates, the ones pageRect()
        // uses.
        const QRectF visible(QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
                             QSizeF(m_view->viewport()->size()));
        for (int i = 0; i < pageCount(); ++i) {
            if (m_view->pageRect(i).intersects(visible))
                pages.push_back(i);
        }
        return pages;
    }
    std::optional<int> currentPage() const override
    {
        if (pageCount() == 0)
            return std::nullopt;
        const double top = m_view->verticalScrollBar()->value();
        // The first page that ends at or below the view's top edge, so a gap counts towards the
        // page after it. With pages at 8 to 108 and 116 to 216, a scroll value of 110 gives index
        // 1.
        for (int i = 0; i < pageCount(); ++i) {
            if (m_view->pageRect(i).bottom() >= top)
                return i;
        }
        return pageCount() - 1;
    }
    void announce() { emit stateChanged(); }

private:
    PdfPagesView *m_view;
};

PdfPagesView::PdfPagesView(QWidget *parent) : QAbstractScrollArea(parent), m_surface(new PdfPagesSurface(this))
{
    setObjectName(QStringLiteral("pdfPages"));
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

PdfPagesView::~PdfPagesView() = default;

// The scale is kept for a new document, and the scroll position as far as the new range allows.
void PdfPagesView::setDocument(std::shared_ptr<Poppler::Document> document)
{
    if (document == m_document)
        return;
    m_document = std::move(document);
    m_pageSizes.clear();
    m_rendered.clear();
    if (m_document) {
        for (int i = 0; i < m_document->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> page = m_document->page(i);
            // A page that cannot be loaded still takes an entry, so indexes here stay those of the
            // document.
            m_pageSizes.push_back(page ? page->pageSizeF() : QSizeF());
        }
    }
    updateScrollBars();
    viewport()->update();
    static_cast<PdfPagesSurface *>(m_surface)->announce();
}

void PdfPagesView::setScaleFactor(double scale)
{
    // The lower bound also keeps m_scale above zero, which the division below relies on.
    scale = std::clamp(scale, 0.01, kMaxScale);
    if (scale == m_scale)
        return;
    // Keep the point at the top of the view where it is in the document.
    const double anchor = verticalScrollBar()->value() / m_scale;
    m_scale = scale;
    // Images are stored by page index alone, so those of the old scale have to go.
    m_rendered.clear();
    // The range comes first: setValue() would otherwise clamp the new position to the old range.
    updateScrollBars();
    verticalScrollBar()->setValue(int(std::round(anchor * m_scale)));
    viewport()->update();
    // Sent in any case, because at the top of the document the scroll bar does not move and
    // scrollContentsBy() is not called.
    static_cast<PdfPagesSurface *>(m_surface)->announce();
}

void PdfPagesView::goToPage(int index)
{
    if (index >= 0 && index < int(m_pageSizes.size()))
        verticalScrollBar()->setValue(int(std::floor(pageRect(index).top())));
}

// The index must be valid; it is not checked here. Gaps do not scale: two pages 100 high at scale
// 2 start at 8 and at 8 + 200 + 8 = 216.
QRectF PdfPagesView::pageRect(int index) const
{
    double top = kPageGap;
    double widest = 0;
    for (const QSizeF &size : m_pageSizes)
        widest = std::max(widest, size.width() * m_scale);
    // Pages sit centred; a side scroll bar appears only for a page wider than the view.
    const double contentWidth = std::max(widest, double(viewport()->width()));
    for (int i = 0; i < index; ++i)
        top += m_pageSizes[std::size_t(i)].height() * m_scale + kPageGap;
    const QSizeF size = m_pageSizes[std::size_t(index)] * m_scale;
    return QRectF(QPointF((contentWidth - size.width()) / 2, top), size);
}

// Has to run after a change of document, scale or viewport size, and must add up heights as
// pageRect() does. Two pages 100 high at scale 1 make 8 + 108 + 108 = 224, so a view 150 high
// scrolls from 0 to 74.
void PdfPagesView::updateScrollBars()
{
    double height = kPageGap;
    double widest = 0;
    for (const QSizeF &size : m_pageSizes) {
        height += size.height() * m_scale + kPageGap;
        widest = std::max(widest, size.width() * m_scale);
    }
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(height)) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(widest)) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

// Needs a document, which paintEvent() checks first.
QImage PdfPagesView::renderedPage(int index)
{
    auto found = m_rendered.constFind(index);
    if (found != m_rendered.constEnd())
        return *found;
    QImage image;
    if (std::unique_ptr<Poppler::Page> page = m_document->page(index)) {
        // A point is 1/72 inch, so 72 dpi is scale 1; scale 1.5 on a screen with ratio 2 renders
        // at 216 dpi.
        const double dpi = 72.0 * m_scale * devicePixelRatioF();
        image = page->renderToImage(dpi, dpi);
        image.setDevicePixelRatio(devicePixelRatioF());
    }
    // Only the pages near the view stay rendered.
    if (m_rendered.size() > 8)
        m_rendered.clear();
    // A failed page is stored as a null image too, so it is not tried again at each repaint. At
    // most nine entries are held: the tenth page clears the rest first.
    m_rendered.insert(index, image);
    return image;
}

void PdfPagesView::paintEvent(QPaintEvent *)
{
    if (!m_document)
        return;
    QPainter painter(viewport());
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRectF visible(-offset, QSizeF(viewport()->size()));
    for (int i = 0; i < int(m_pageSizes.size()); ++i) {
        const QRectF rect = pageRect(i);
        if (!rect.intersects(visible))
            continue;
        const QRectF target = rect.translated(offset);
        // White paper goes under the page, and is what remains if rendering fails.
        painter.fillRect(target, Qt::white);
        const QImage image = renderedPage(i);
        if (!image.isNull())
            painter.drawImage(target, image);
    }
}

void PdfPagesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // Last, because the model may answer by fitting the page again, which changes scale and scroll
    // bars.
    emit m_surface->resized();
}

void PdfPagesView::scrollContentsBy(int, int)
{
    viewport()->update();
    // Lets the page number follow the scrolling.
    static_cast<PdfPagesSurface *>(m_surface)->announce();
}

namespace {

// A toolbar number whose digits keep one width, so the toolbar does not shift as pages turn.
class TabularDigitsLabel : public QLabel {
public:
    TabularDigitsLabel(const QColor &color, QWidget *parent) : QLabel(parent), m_color(color)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const QMargins m = contentsMargins();
        // Measured with the same tabularAdvance() as the painting below, so the text fits its
        // label.
        return {int(std::ceil(Typography::tabularAdvance(text(), metrics))) + m.left() + m.right(),
                int(std::ceil(metrics.height())) + m.top() + m.bottom()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(m_color);
        const QFontMetricsF metrics(font());
        const QRectF inside = contentsRect();
        const double width = Typography::tabularAdvance(text(), metrics);
        // Only horizontal centring is honoured; any other alignment draws from the left.
        const double left = alignment() & Qt::AlignHCenter ? inside.center().x() - width / 2 : inside.left();
        Typography::drawTabular(painter, QPointF(left, inside.center().y() - metrics.height() / 2 + metrics.ascent()), text(), metrics);
    }

private:
    QColor m_color;
};

} // namespace

PdfPreview::PdfPreview(std::shared_ptr<Poppler::Document> document, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pdfPreview"));
    Environment::set(this, Environment::forcedDark, true);
    m_pages = new PdfPagesView(this);
    m_pages->setDocument(std::move(document));
    // The pages take the keyboard (arrows scroll, Ctrl with +, =, - and 0 zoom).
    m_pages->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_pages);
    m_model.attach(m_pages->surface());
    connect(m_pages->surface(), &PdfViewSurface::resized, &m_model, &PdfViewerModel::refitIfFitting);
    // Connected after attach(), whose sync() already emits changed() while the labels refresh()
    // writes to do not exist yet.
    connect(&m_model, &PdfViewerModel::changed, this, &PdfPreview::refresh);

    // In no layout: placeToolbar() positions it over the pages.
    m_toolbar = new QFrame(this);
    m_toolbar->setObjectName(QStringLiteral("pdfToolbar"));
    m_toolbar->setStyleSheet(QStringLiteral("#pdfToolbar { background: rgba(0,0,0,235); border: 1px solid rgba(255,255,255,56);"
                                            " border-radius: 12px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(m_toolbar);
    shadow->setColor(QColor(0, 0, 0, 77));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    m_toolbar->setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(2);
    auto button = [this, row](const QString &icon, const QString &help, const char *id, void (PdfViewerModel::*action)()) {
        auto *b = new DetailActionButton(icon, help, m_toolbar);
        b->setObjectName(QString::fromLatin1(id));
        b->setAccessibleName(help);
        b->setTone(ActionTone::neutral);
        b->setStyle(HeaderActionStyle::subtleSolid);
        b->setIconPointSize(13.5);
        b->setIconOpacity(1);
        b->setTitleInset(9);
        connect(b, &QAbstractButton::clicked, &m_model, action);
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    const QFont digits = Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Medium);
    button(QStringLiteral("minus.magnifyingglass"), Strings::TextLookup::localizedText("Zoom out (Ctrl+-)"), "pdfZoomOut", &PdfViewerModel::zoomOut);
    m_percent = new TabularDigitsLabel(Qt::white, m_toolbar);
    m_percent->setObjectName(QStringLiteral("pdfZoomPercent"));
    m_percent->setFont(digits);
    // Fixed, so the buttons stay put when the percentage gains a digit.
    m_percent->setFixedWidth(46);
    m_percent->setAlignment(Qt::AlignCenter);
    row->addWidget(m_percent, 0, Qt::AlignVCenter);
    button(QStringLiteral("plus.magnifyingglass"), Strings::TextLookup::localizedText("Zoom in (Ctrl++)"), "pdfZoomIn", &PdfViewerModel::zoomIn);
    m_fit = button(QStringLiteral("arrow.up.left.and.arrow.down.right"), Strings::TextLookup::localizedText("Fit to page (Ctrl+0)"), "pdfFit",
                   &PdfViewerModel::fit);
    m_divider = new QFrame(m_toolbar);
    m_divider->setFixedSize(1, 16);
    m_divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,64); border: none;"));
    row->addWidget(m_divider, 0, Qt::AlignVCenter);
    m_pageLabel = new TabularDigitsLabel(QColor(255, 255, 255, 217), m_toolbar);
    m_pageLabel->setObjectName(QStringLiteral("pdfPage"));
    m_pageLabel->setFont(digits);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    row->addWidget(m_pageLabel, 0, Qt::AlignVCenter);

    const std::pair<QKeySequence, void (PdfViewerModel::*)()> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), &PdfViewerModel::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), &PdfViewerModel::zoomIn},
        {QKeySequence(Qt::CTRL | Qt::Key_Minus), &PdfViewerModel::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_0), &PdfViewerModel::fit},
    };
    for (const auto &[sequence, action] : keys) {
        auto *shortcut = new QShortcut(sequence, this);
        // The shortcuts work while the focus is in the preview or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, &m_model, action);
    }
    // Fitted once the view has its size.
    QTimer::singleShot(0, &m_model, &PdfViewerModel::fit);
    // Fills the labels by hand, as the first changed() came before the connection.
    refresh();
}

QString PdfPreview::percentText() const
{
    return QStringLiteral("%1%").arg(m_model.percent());
}

QString PdfPreview::pageText() const
{
    // An empty text makes refresh() hide the label together with its divider.
    if (m_model.pageCount() < 2)
        return {};
    return Strings::TextLookup::localizedText("%1 of %2").arg(m_model.page()).arg(m_model.pageCount());
}

void PdfPreview::refresh()
{
    m_percent->setText(percentText());
    m_fit->setActionEnabled(!m_model.fitting());
    const QString page = pageText();
    m_divider->setVisible(!page.isEmpty());
    m_pageLabel->setVisible(!page.isEmpty());
    m_pageLabel->setText(page);
    // New text or a hidden label changes the toolbar's width, so it is centred again.
    placeToolbar();
}

void PdfPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_pages->setGeometry(rect());
    // Still needed when the page is zoomed in: no refit follows then, and refresh() may not run.
    placeToolbar();
}

void PdfPreview::placeToolbar()
{
    m_toolbar->adjustSize();
    const QSize size = m_toolbar->sizeHint();
    // Centred, 18 above the bottom edge: a 300 x 40 toolbar in an 800 x 600 preview lands at 250,
    // 542.
    m_toolbar->setGeometry((width() - size.width()) / 2, height() - 18 - size.height(), size.width(), size.height());
    m_toolbar->raise();
}

} // namespace ostrel

#include "moc_PdfPreview.cpp"
