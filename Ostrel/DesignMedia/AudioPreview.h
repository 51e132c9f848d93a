#pragma once

#include <QtWidgets/QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;

namespace ostrel {

// A local audio file with a name line and a small transport (play/pause, position, time); the
// player never starts by itself and pauses when the card goes away.
class AudioPreview : public QWidget {
    Q_OBJECT
public:
    AudioPreview(const QString &filePath, const QString &name, QWidget *parent = nullptr);
    ~AudioPreview() override;

    QMediaPlayer *player() const { return m_player; }
    QString name() const { return m_name; }
    QSlider *positionSlider() const { return m_position; }

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_name;
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    QToolButton *m_play;
    QSlider *m_position;
    QLabel *m_time;
};

} // namespace ostrel
