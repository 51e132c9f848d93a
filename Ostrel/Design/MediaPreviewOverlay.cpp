/*
 * Shows the model's current attachment above a host widget, as a dark backdrop with a single card
 * on it. Every changed() signal leads to refresh(), which maps the model's state to a card kind,
 * starts the fade and replaces the card when needed; layoutCard() then places it, and does so
 * again on each resize. Clicks go back to the model as dismiss() or retry(), and its signal brings
 * the overlay up to date. When closing, the kind becomes none at once, but the card widget stays
 * until faded() hides the overlay.
 */
#include "Ostrel/Design/MediaPreviewOverlay.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/MediaModule.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RoundedClipEffect.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

// Content is looked at before the failed flag, so a failure card appears only when there is
// nothing to show. Audio is the one alternative of the variant left after the two tests.
MediaPreviewCard mediaPreviewCard(bool presented, const std::optional<MediaPreviewContent> &content, bool failed)
{
    if (!presented)
        return MediaPreviewCard::none;
    if (!content)
        return failed ? MediaPreviewCard::failure : MediaPreviewCard::loading;
    if (std::holds_alternative<PreviewImage>(*content))
        return MediaPreviewCard::image;
    if (std::holds_alternative<PreviewPdf>(*content))
        return MediaPreviewCard::pdf;
    return MediaPreviewCard::audio;
}

namespace {

// The image card: the picture scaled to fit, rounded corners; clicks stop here.
class PreviewImageCard : public QWidget {
public:
    PreviewImageCard(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("mediaPreviewImage"));
        // The effect works from the painted pixels, so the shadow follows the rounded picture and
        // not the widget's full rectangle.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 115));
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 12);
        setGraphicsEffect(shadow);
    }
    QRectF imageRect() const
    {
        if (m_image.isNull())
            return {};
        // The picture is scaled up as well as down. One of 1000 by 500 in a 600 by 600 widget
        // becomes 600 by 300 with its top left at (0, 150). paintEvent() and the click test share
        // this rectangle, so they agree on where the picture is.
        QSizeF size = m_image.deviceIndependentSize();
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF target = imageRect();
        QPainterPath clip;
        clip.addRoundedRect(target, 8, 8);
        painter.setClipPath(clip);
        painter.drawImage(target, m_image);
    }
    // A press arrives accepted, so doing nothing keeps it here. ignore() passes it to the parent
    // overlay, whose own handler dismisses the preview.
    void mousePressEvent(QMouseEvent *event) override
    {
        // Outside the picture the backdrop still takes the click.
        if (!imageRect().contains(event->position()))
            event->ignore();
    }

private:
    QImage m_image;
};

} // namespace

MediaPreviewOverlay::MediaPreviewOverlay(QWidget *host, MediaPreviewModel &model) : QWidget(host), m_model(model)
{
    setObjectName(QStringLiteral("mediaPreviewOverlay"));
    Environment::set(this, Environment::forcedDark, true);
    setFocusPolicy(Qt::StrongFocus);
    // The overlay is in no layout, so it watches the host for resizes and copies its size.
    host->installEventFilter(this);
    setGeometry(host->rect());
    m_shown = new MotionProgress(this, 0);
    connect(m_shown, &MotionProgress::valueChanged, this, [this](double value) { Motion::setOpacity(this, value); });
    connect(m_shown, &MotionProgress::settled, this, &MediaPreviewOverlay::faded);
    hide();
    connect(&m_model, &MediaPreviewModel::changed, this, &MediaPreviewOverlay::refresh);
    // Catches a model that is already presenting when the overlay is created, since no signal
    // would come for that state.
    refresh();
}

void MediaPreviewOverlay::fadeTo(bool shown)
{
    // While it fades out, nothing presented: every click goes to the window below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The opacity is applied before show(), so the first frame does not flash at full strength. An
    // overlay still fading out is visible and skips this; only its target changes.
    if (shown && !isVisible()) {
        Motion::setOpacity(this, m_shown->value());
        show();
    }
    m_shown->moveTo(shown ? 1 : 0, Motion::easeOut(120), !Motion::reduced(this));
}

void MediaPreviewOverlay::faded(double target)
{
    // A preview can be opened again while the old one fades out. The new card kind then stops a
    // late settle at 0 from hiding it.
    if (target > 0 || m_cardKind != MediaPreviewCard::none)
        return;
    hide();
    if (m_card)
        m_card->deleteLater();
    m_card = nullptr;
}

QRect MediaPreviewOverlay::cardRect() const
{
    // Leaves 48 pixels on each side: an overlay of 1000 by 700 gives a card area of 904 by 604.
    return rect().adjusted(48, 48, -48, -48);
}

bool MediaPreviewOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The new geometry triggers resizeEvent(), which moves the card. Returning false lets the host
    // handle its own resize too.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void MediaPreviewOverlay::mousePressEvent(QMouseEvent *event)
{
    // Other buttons do nothing, but the event stays accepted and so does not reach the host.
    if (event->button() == Qt::LeftButton)
        m_model.dismiss();
}

void MediaPreviewOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 158));
}

void MediaPreviewOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCard();
}

// Serves both the model's loading and failure states and the case where the media module is
// absent. Only the failure form gets a button.
QWidget *MediaPreviewOverlay::makeQuietCard(bool failure)
{
    // The house quiet state, drawn dark by the overlay's environment; beside its texts and
    // button a click falls through to the backdrop.
    const QuietStateContent content = failure
        ? QuietStateContent{Strings::TextLookup::localizedText("Couldn't open this attachment"),
                            Strings::TextLookup::localizedText("Try opening it again. If it still won't open, add the file again.")}
        : QuietStateContent{Strings::TextLookup::localizedText("Opening the attachment\u2026"), QString()};
    auto *card = new QuietStateView(content, failure ? QStringLiteral("doc") : QStringLiteral("doc.text"),
                                    QuietStateView::Placement::detail, !failure, this);
    card->setObjectName(failure ? QStringLiteral("mediaPreviewFailure") : QStringLiteral("mediaPreviewLoading"));
    if (failure) {
        auto *retry = new QuietActionButton(Strings::TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral);
        retry->setObjectName(QStringLiteral("mediaPreviewRetry"));
        // The click reaches refresh() through the model's changed() signal and replaces the card
        // that holds this very button.
        connect(retry, &QAbstractButton::clicked, &m_model, &MediaPreviewModel::retry);
        card->addAction(retry);
    }
    return card;
}

void MediaPreviewOverlay::refresh()
{
    const MediaPreviewCard kind = mediaPreviewCard(m_model.isPresented(), m_model.content(), m_model.failed());
    if (kind == MediaPreviewCard::none) {
        // The card fades out with the overlay; it goes once the overlay is hidden.
        if (m_cardKind != MediaPreviewCard::none) {
            // Must come before the fade: faded() hides the overlay and drops the card only when
            // the kind is already none.
            m_cardKind = kind;
            fadeTo(false);
        }
        return;
    }
    fadeTo(true);
    // Loading and failure cards look the same for any source, so they are kept; opening B while A
    // loads leaves the card alone. The other kinds are rebuilt because the content may differ
    // though the kind does not.
    if (kind == m_cardKind && kind != MediaPreviewCard::image && kind != MediaPreviewCard::pdf && kind != MediaPreviewCard::audio)
        return;
    // Deletion is deferred because this can run inside a click on the card's own retry button,
    // which must survive until its handler returns.
    if (m_card)
        m_card->deleteLater();
    m_card = nullptr;
    m_cardKind = kind;
    switch (kind) {
    case MediaPreviewCard::none:
        return;
    case MediaPreviewCard::loading:
    case MediaPreviewCard::failure:
        m_card = makeQuietCard(kind == MediaPreviewCard::failure);
        break;
    case MediaPreviewCard::image:
        m_card = new PreviewImageCard(std::get<PreviewImage>(*m_model.content()).image, this);
        break;
    case MediaPreviewCard::pdf:
    case MediaPreviewCard::audio: {
        // The viewers come from the media module; without it the card says the preview failed.
        const MediaModule::Functions *module = MediaModule::functions();
        if (!module) {
            m_card = makeQuietCard(true);
            break;
        }
        if (kind == MediaPreviewCard::audio) {
            m_card = module->audioPreview(std::get<PreviewAudio>(*m_model.content()).filePath, m_model.name(), this);
            break;
        }
        // As the image card: cut to radius 8 (pages and scroll bars reach the corners when
        // zoomed), the shadow around that shape.
        auto *card = new QWidget(this);
        card->setObjectName(QStringLiteral("mediaPreviewPdfCard"));
        auto *fill = new QVBoxLayout(card);
        fill->setContentsMargins(0, 0, 0, 0);
        QWidget *pdf = module->pdfPreview(std::get<PreviewPdf>(*m_model.content()), card);
        pdf->setGraphicsEffect(new RoundedClipEffect(8, pdf));
        fill->addWidget(pdf);
        // Focus given to the outer card lands in the viewer; the focus choice at the end of this
        // method relies on it.
        card->setFocusProxy(pdf);
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setColor(QColor(0, 0, 0, 115));
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 12);
        card->setGraphicsEffect(shadow);
        m_card = card;
        break;
    }
    }
    // Placed before it is shown, so it does not appear at a default size first. The explicit
    // show() is needed because a child added to a visible parent starts hidden.
    layoutCard();
    m_card->show();
    raise();
    // The PDF card's zoom keys belong to the card: the keyboard starts inside it.
    if (kind == MediaPreviewCard::pdf && m_card->focusProxy())
        m_card->setFocus();
    else
        setFocus();
}

void MediaPreviewOverlay::layoutCard()
{
    if (!m_card)
        return;
    const QRect area = cardRect();
    if (m_cardKind == MediaPreviewCard::audio) {
        // Audio takes its own height and at least 520 pixels of width, capped by the area. In an
        // area of 904 by 604 a hint of 300 by 80 gives 520 by 80, centred; in an area 400 wide it
        // gives 400. Other cards fill the area.
        const QSize hint = m_card->sizeHint().expandedTo(QSize(std::min(520, area.width()), 0));
        const QSize size(std::min(hint.width(), area.width()), std::min(hint.height(), area.height()));
        m_card->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size));
    } else {
        m_card->setGeometry(area);
    }
}

} // namespace ostrel

#include "moc_MediaPreviewOverlay.cpp"
