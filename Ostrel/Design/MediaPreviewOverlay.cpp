#include "Ostrel/Design/MediaPreviewOverlay.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/PdfPreview.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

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

QString clockText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The image card: the picture scaled to fit, rounded corners; clicks stop here.
class PreviewImageCard : public QWidget {
public:
    PreviewImageCard(QImage image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
    {
        setObjectName(QStringLiteral("mediaPreviewImage"));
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

AudioPreview::AudioPreview(const QString &filePath, const QString &name, QWidget *parent)
    : QWidget(parent), m_name(name), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    setObjectName(QStringLiteral("audioPreview"));
    setMaximumWidth(520);
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(filePath));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    if (!name.isEmpty()) {
        auto *title = new QLabel(this);
        title->setObjectName(QStringLiteral("audioPreviewName"));
        title->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::Medium));
        title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,230);"));
        title->setAlignment(Qt::AlignCenter);
        // One line: a long name is cut with an ellipsis.
        title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, 484));
        title->setToolTip(name);
        column->addWidget(title);
    }
    auto *transport = new QWidget(this);
    transport->setObjectName(QStringLiteral("audioTransport"));
    transport->setFixedHeight(56);
    auto *row = new QHBoxLayout(transport);
    row->setContentsMargins(10, 0, 10, 0);
    m_play = new QToolButton(transport);
    m_play->setObjectName(QStringLiteral("audioPlay"));
    m_play->setAutoRaise(true);
    m_play->setIconSize(QSize(20, 20));
    m_play->setAccessibleName(tr("Play"));
    m_position = new QSlider(Qt::Horizontal, transport);
    m_position->setAccessibleName(tr("Position"));
    m_time = new QLabel(clockText(0), transport);
    m_time->setStyleSheet(QStringLiteral("color: rgba(255,255,255,217);"));
    row->addWidget(m_play);
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    column->addWidget(transport);

    auto showState = [this] {
        const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
        m_play->setIcon(QIcon(Icons::pixmap(playing ? QStringLiteral("pause") : QStringLiteral("play"), 20,
                                            Qt::white, false, devicePixelRatioF())));
        m_play->setAccessibleName(playing ? tr("Pause") : tr("Play"));
    };
    showState();
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, showState);
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            m_player->play();
    });
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
        m_position->setRange(0, int(duration));
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(position));
        m_time->setText(clockText(position));
    });
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int value) { m_player->setPosition(value); });
}

AudioPreview::~AudioPreview()
{
    m_player->stop();
}

void AudioPreview::hideEvent(QHideEvent *event)
{
    m_player->pause();
    QWidget::hideEvent(event);
}

void AudioPreview::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void AudioPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(card, QColor(0, 0, 0, 102));
}

MediaPreviewOverlay::MediaPreviewOverlay(QWidget *host, MediaPreviewModel &model) : QWidget(host), m_model(model)
{
    setObjectName(QStringLiteral("mediaPreviewOverlay"));
    Environment::set(this, Environment::forcedDark, true);
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    setGeometry(host->rect());
    connect(&m_model, &MediaPreviewModel::changed, this, &MediaPreviewOverlay::refresh);
    refresh();
}

QRect MediaPreviewOverlay::cardRect() const
{
    return rect().adjusted(48, 48, -48, -48);
}

bool MediaPreviewOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void MediaPreviewOverlay::mousePressEvent(QMouseEvent *event)
{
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

QWidget *MediaPreviewOverlay::makeQuietCard(bool failure)
{
    auto *card = new QWidget(this);
    card->setObjectName(failure ? QStringLiteral("mediaPreviewFailure") : QStringLiteral("mediaPreviewLoading"));
    auto *column = new QVBoxLayout(card);
    column->setSpacing(10);
    column->addStretch();
    const Appearance dark = Environment::appearance(this);
    const QColor label = compositeOver(SystemColors::color(SystemColor::label, dark), Qt::black);
    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("mediaPreviewSymbol"));
    icon->setProperty("symbol", failure ? QStringLiteral("doc") : QStringLiteral("doc.text"));
    icon->setPixmap(Icons::pixmap(icon->property("symbol").toString(), 36, label, false, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *title = new QLabel(failure ? tr("Couldn't open this attachment") : tr("Opening the attachment\u2026"), card);
    title->setObjectName(QStringLiteral("mediaPreviewTitle"));
    title->setFont(Typography::font(15, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(label.name()));
    column->addWidget(title);
    if (failure) {
        auto *body = new QLabel(tr("Try opening it again. If it still won't open, add the file again."), card);
        body->setWordWrap(true);
        body->setAlignment(Qt::AlignCenter);
        body->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(label.red(), label.green(), label.blue(), 190).name(QColor::HexArgb)));
        column->addWidget(body);
        auto *retry = new StyledButton(card);
        retry->setObjectName(QStringLiteral("mediaPreviewRetry"));
        retry->setTitle(tr("Try again"));
        retry->setAccessibleName(tr("Try again"));
        connect(retry, &QAbstractButton::clicked, &m_model, &MediaPreviewModel::retry);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    } else {
        auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, card);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    // The quiet card itself lets clicks through to the backdrop.
    card->setAttribute(Qt::WA_TransparentForMouseEvents, !failure);
    return card;
}

void MediaPreviewOverlay::refresh()
{
    const MediaPreviewCard kind = mediaPreviewCard(m_model.isPresented(), m_model.content(), m_model.failed());
    setVisible(kind != MediaPreviewCard::none);
    if (kind == m_cardKind && kind != MediaPreviewCard::image && kind != MediaPreviewCard::pdf && kind != MediaPreviewCard::audio)
        return;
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
    case MediaPreviewCard::pdf: {
        auto *pdf = new PdfPreview(std::get<PreviewPdf>(*m_model.content()).document, this);
        auto *shadow = new QGraphicsDropShadowEffect(pdf);
        shadow->setColor(QColor(0, 0, 0, 115));
        shadow->setBlurRadius(30);
        shadow->setOffset(0, 12);
        pdf->setGraphicsEffect(shadow);
        m_card = pdf;
        break;
    }
    case MediaPreviewCard::audio:
        m_card = new AudioPreview(std::get<PreviewAudio>(*m_model.content()).filePath, m_model.name(), this);
        break;
    }
    layoutCard();
    m_card->show();
    raise();
    setFocus();
}

void MediaPreviewOverlay::layoutCard()
{
    if (!m_card)
        return;
    const QRect area = cardRect();
    if (m_cardKind == MediaPreviewCard::audio) {
        const QSize hint = m_card->sizeHint().expandedTo(QSize(std::min(520, area.width()), 0));
        const QSize size(std::min(hint.width(), area.width()), std::min(hint.height(), area.height()));
        m_card->setGeometry(QRect(QPoint(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), size));
    } else {
        m_card->setGeometry(area);
    }
}

} // namespace ostrel
