#pragma once

// Puts the main window back where the user left it and saves its frame when the user has moved
// or resized it. The frame lives in the saved last location.

#include <QtCore/QObject>
#include <QtCore/QRect>
#include <QtCore/QTimer>

#include <optional>
#include <vector>

class QWidget;

namespace ostrel {

class UserDefaults;

class WindowFrameRestorer : public QObject {
    Q_OBJECT
public:
    // Restores at once and saves from then on.
    WindowFrameRestorer(QWidget &window, UserDefaults &defaults, QObject *parent = nullptr);

    // The last saved frame, when it overlaps one of these screens' available areas; none when it
    // is missing, malformed, 200 or less either way, or on no screen (then the window opens at
    // its default place).
    static std::optional<QRect> frameToRestore(const UserDefaults &defaults, const std::vector<QRect> &screens);
    // Replaces the record's frame, keeping the rest of it.
    static void saveFrame(UserDefaults &defaults, const QRect &frame);
    static std::vector<QRect> availableScreens();
    // Moves and resizes come in bursts; the frame is saved once they settle.
    static constexpr int kSettleMs = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    UserDefaults &m_defaults;
    QTimer m_save;
};

} // namespace ostrel
