#pragma once

// The top bar's search field that opens into the quick-open palette: the field row (text, clear
// icon, type button) and the results panel drawn from QuickOpenPanelSpec.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/QuickOpen/QuickOpenPanelSpec.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

class QLineEdit;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
namespace ostrel {
class DetailActionButton;
class SearchClearButton;
}
class QVBoxLayout;

#include <functional>
#include <optional>

namespace ostrel {

class QuietStateView;
class TabPressWatcher;

// One result: kind icon, title and detail line on a rounded highlight.
class QuickOpenRowButton : public QAbstractButton {
    Q_OBJECT
public:
    QuickOpenRowButton(const QuickOpenPanelSpec::Line &line, QWidget *parent = nullptr);
    const QuickOpenPanelSpec::Line &line() const { return m_line; }
    // The same result shown again with what may have changed (its selection, subtitle, a
    // setting's value): repaints only when something did.
    void setLine(const QuickOpenPanelSpec::Line &line);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    QSize sizeHint() const override;

    // The trailing side of a settings result: an in-place switch (the two reminder settings), or
    // the setting's current value when it has one shown, then a chevron.
    struct SettingTrailing {
        bool hasSwitch = false;
        bool on = false;
        std::optional<QString> value;
    };
    static SettingTrailing settingTrailing(SettingsDestination destination, bool reminders, bool callDetection,
                                           std::int64_t cooldownMinutes, bool autoStop, const QString &appearanceMode);
    const SettingTrailing &trailing() const { return m_trailing; }
    // A settings row's switch: flips it (the palette writes the setting) and tells `toggled`.
    void setSwitchHandler(std::function<void(bool on)> handler) { m_onSwitch = std::move(handler); }
    // The pointer entered (true) or left the row: the list decides which row shows the hover.
    void setHoverHandler(std::function<void(bool entered)> handler) { m_onHover = std::move(handler); }
    QRect switchRect() const;
    // Flips the in-place switch as a click on it does (assistive tools use it).
    void flipSwitch();

    // What the row draws for its state: the highlight and its increased-contrast outline, the
    // icon, and the title and detail lines in the contrast typography and foreground.
    struct Look {
        QColor fill;                    // transparent: no highlight
        std::optional<QColor> outline;  // 1 point inside the edge
        QColor icon;
        QColor title;
        QFont titleFont;
        QColor detail;
        QFont detailFont;
    };
    static Look look(bool active, bool hovered, const Appearance &appearance, double contrastAmount,
                     std::optional<ContrastRole> inheritedRole = std::nullopt);
    Look look() const;

protected:
    // The rounded highlight is the row's hit area: its corners outside the curve take no click.
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showLine();

    QuickOpenPanelSpec::Line m_line;
    bool m_hovered = false;
    SettingTrailing m_trailing;
    std::function<void(bool on)> m_onSwitch;
    std::function<void(bool entered)> m_onHover;
};

class QuickOpenPaletteView : public QWidget {
    Q_OBJECT
public:
    QuickOpenPaletteView(QuickOpenPalette &palette, int restingWidth, int expandedWidth, int availableHeight,
                         QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QuickOpenPanelSpec spec() const { return QuickOpenPanelSpec::make(m_palette, m_availableHeight); }
    QSize sizeHint() const override;
    // The toolbar's slot changed: the resting field takes the new width.
    void setSizes(int restingWidth, int expandedWidth, int availableHeight);

    // The open look follows the palette's presentation along (0.22, 1) (0.36, 1): 0.28 seconds
    // opening, 0.19 closing, at once with reduce motion. Width, row height, corner radius, shadow
    // and the panel's height and opacity are all drawn from its value.
    static constexpr int kOpenMs = 280;
    static constexpr int kCloseMs = 190;
    MotionProgress &reveal() const { return *m_reveal; }
    double cornerRadius() const;
    double shadowOpacity() const;
    // Every pixel inside the rounded frame is painted with an opaque fill.
    bool paintsOpaque() const;
    // The input border drawn over the frame (neither focused nor hovered): colour and width.
    std::pair<QColor, double> border() const;
    QWidget *panel() const { return m_panelClip; }

Q_SIGNALS:
    // Escape closed the palette: focus goes back where it was.
    void dismissed();
    // The open look moved a step: the overlay places the palette again.
    void revealStepped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void activate();
    // The query in the label colour, the placeholder in it at 65 % (85 % with increased contrast), on no
    // fill of the field's own.
    void applyFieldColours();
    void render();
    void renderPanel(const QuickOpenPanelSpec &spec);
    void showTypes();
    void showReveal();
    QWidget *makeLine(const QuickOpenPanelSpec::Line &line);
    void placeLines();
    void hoverRowUnderPointer();
    void setHoveredRow(QuickOpenRowButton *row);
    // The field keeps the keyboard while the arrows move the selection: the selected row is
    // announced as the list's focused descendant.
    void announceActiveRow(QWidget *row);
    // A control of the open palette (its field, buttons and type picker), where Escape closes it.
    bool isPaletteControl(const QObject *object) const;

    QuickOpenPalette &m_palette;
    int m_restingWidth;
    int m_expandedWidth;
    int m_availableHeight;
    QLineEdit *m_field = nullptr;
    SearchClearButton *m_clear = nullptr;
    DetailActionButton *m_types = nullptr;
    QWidget *m_fieldRow = nullptr;
    QWidget *m_panel = nullptr;
    // Shows the top of the panel, at its full height, as far as the reveal has come.
    QWidget *m_panelClip = nullptr;
    MotionProgress *m_reveal = nullptr;
    TabPressWatcher *m_tabWatcher = nullptr;
    QScrollArea *m_scroll = nullptr;
    // The scroll area's one content: the state view or the lines, kept across renders so that a
    // letter changes only the rows whose result or look changed.
    QWidget *m_content = nullptr;
    QuietStateView *m_state = nullptr;
    struct ShownLine {
        QString key;   // the row's item id, or the header's or note's text
        QWidget *widget = nullptr;
    };
    std::vector<ShownLine> m_lines;
    // Rows no result needs now, hidden, taken first for the next new results.
    std::vector<QuickOpenRowButton *> m_spareRows;
    static constexpr std::size_t kSpareRows = 64;
    QPointer<QuickOpenRowButton> m_hoveredRow;
    QWidget *m_footer = nullptr;
    QPushButton *m_clearRecents = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_divider = nullptr;
    QPointer<QWidget> m_typeMenu;
    QString m_renderedQuery;
    QuickOpenTypeFilter m_renderedFilter = QuickOpenTypeFilter::allTypes();
    // A letter is being handled: its renders are folded into one after the field has painted.
    bool m_typing = false;
    bool m_renderQueued = false;
    // The reveal step last drawn: its corner radius is the only look a step changes in place.
    double m_drawnReveal = -1;
    // The row last announced as selected.
    QPointer<QWidget> m_announcedRow;
};

} // namespace ostrel
