/*
 * Plays one local audio file in a dark rounded card. The constructor builds the widgets and then
 * ties them to the player in both directions: button and slider command the player, while the
 * player's signals set the icon, the slider's range and position, and the clock. Slider and player
 * both count in milliseconds. Hiding the card pauses playback, and destroying it stops the player.
 */
#include "Ostrel/DesignMedia/AudioPreview.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QUrl>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtMultimedia/QAudioOutput>
#include <QtMultimedia/QMediaPlayer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

QString clockText(qint64 ms)
{
    // Part seconds are cut, and minutes run past 59 since there is no hour part: 125900 ms gives
    // 2:05, 3725000 ms gives 62:05.
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

AudioPreview::AudioPreview(const QString &filePath, const QString &name, QWidget *parent)
    : QWidget(parent), m_name(name), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    setObjectName(QStringLiteral("audioPreview"));
    // Less the 18 margin on each side this leaves 484, the width at which the name is elided
    // below.
    setMaximumWidth(520);
    m_player->setAudioOutput(m_output);
    m_player->setSource(QUrl::fromLocalFile(filePath));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    if (!name.isEmpty()) {
        auto *title = new QLabel(this);
        title->setObjectName(QStringLiteral("audioPreviewName"));
        // Set before the text, because the label's font metrics decide where the name is cut.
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
    m_play->setAccessibleName(Strings::TextLookup::localizedText("Play"));
    m_position = new QSlider(Qt::Horizontal, transport);
    m_position->setAccessibleName(Strings::TextLookup::localizedText("Position"));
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
        m_play->setAccessibleName(playing ? Strings::TextLookup::localizedText("Pause") : Strings::TextLookup::localizedText("Play"));
    };
    // Called once by hand: the signal comes only when the state changes, and the button needs its
    // first icon.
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
        // While the user holds the handle, playback must not pull it away; the clock goes on
        // showing the player's position.
        if (!m_position->isSliderDown())
            m_position->setValue(int(position));
        m_time->setText(clockText(position));
    });
    // Dragged or stepped with the arrow and page keys, the slider seeks (five and thirty seconds a key).
    m_position->setSingleStep(5000);
    m_position->setPageStep(30000);
    // actionTriggered comes from user actions and not from setValue(), so the updates above do not
    // seek in turn. At this signal sliderPosition() is already the new place, while value() is
    // still the old one.
    connect(m_position, &QAbstractSlider::actionTriggered, m_player, [this] { m_player->setPosition(m_position->sliderPosition()); });
}

AudioPreview::~AudioPreview()
{
    // Stopped while the button, slider and clock that the signal handlers write to still exist;
    // the player itself is deleted later, as a child.
    m_player->stop();
}

void AudioPreview::hideEvent(QHideEvent *event)
{
    // The position is kept, but showing the card again does not resume playback.
    m_player->pause();
    QWidget::hideEvent(event);
}

void AudioPreview::mousePressEvent(QMouseEvent *event)
{
    // Accepted so that the click does not travel on to the parent widget.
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

} // namespace ostrel

#include "moc_AudioPreview.cpp"
