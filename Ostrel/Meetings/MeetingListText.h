#pragma once

// The two-line text of a timeline row: the title (15.5-point semibold, wrapping to a few lines)
// beside the start time (11 points, never cut), then the duration, a flexible space and the
// row's status; the second line keeps its 14 points when empty.

#include <QtWidgets/QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace ostrel {

class MeetingListText : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTitlePointSize = 15.5;
    static constexpr double kDetailPointSize = 11;
    static constexpr int kSecondLineHeight = 14;
    static constexpr int kLineSpacing = 3;

    // `time` is "All day" or the start's hour and minute; a duration is shown only when given.
    MeetingListText(const QString &title, const QString &time, const std::optional<QString> &duration, int titleLineLimit,
                    QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *timeLabel() const { return m_time; }
    QLabel *durationLabel() const { return m_duration; }
    QWidget *secondLine() const { return m_secondLine; }
    // Where the row puts its status view, at the trailing end of the second line.
    QHBoxLayout *statusSlot() const { return m_status; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_duration = nullptr;
    QWidget *m_secondLine = nullptr;
    QHBoxLayout *m_status = nullptr;
};

} // namespace ostrel
