#pragma once

// The small controls the meeting session popover is made of: a labelled action with an icon, an
// inline text action, and the header row that names the meeting and opens it.

#include "Ostrel/Capture/MeetingSessionStatus.h"
#include "Ostrel/Design/ActionButtons.h"

#include <functional>

class QLabel;

namespace ostrel::capture {

class MeetingSessionActionButton : public StyledButton {
    Q_OBJECT
public:
    enum class Intent { ordinary, stopCapture };
    struct Options {
        Intent intent = Intent::ordinary;
        bool accented = false;
        bool expanded = false;
        bool primary = false;
    };

    MeetingSessionActionButton(const QString &title, const QString &symbol, Options options, std::function<void()> perform,
                               QWidget *parent = nullptr);

    // White on a primary button, red for stopping a capture, else the label at 85 %; a disabled
    // button is never white or red.
    static QColor iconColor(const Options &options, bool enabled, const Appearance &appearance);
    QColor currentIconColor() const;
    QString symbol() const { return m_symbol; }
    bool expanded() const { return m_options.expanded; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    QString m_symbol;
    Options m_options;
    QLabel *m_icon;
    QLabel *m_text;
};

class MeetingPopoverTextButton : public StyledButton {
    Q_OBJECT
public:
    MeetingPopoverTextButton(const QString &title, const QString &symbol, bool destructive, std::function<void()> perform,
                             QWidget *parent = nullptr);

protected:
    std::optional<QColor> labelColor(const ButtonSpec &spec) const override;
};

// The meeting's title with an "open" arrow over the state line.
class MeetingSessionHeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    MeetingSessionHeaderButton(const MeetingSessionStatus &status, std::function<void()> perform, QWidget *parent = nullptr);

    // The second line: the state (left out while recording unpaused) and the running time.
    static QStringList secondLine(const MeetingSessionStatus &status);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // Return and Enter open the meeting as Space does.
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ostrel::capture
