#pragma once

// A short row of underlined text tabs over a thin rule. It keeps no selection of its own: it
// reads the caller's value to draw and writes it on a click. The row overhangs its frame by the
// tabs' side padding, so the first title lines up with the frame's leading edge.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Shell/ShellPlaces.h"

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace ostrel {

class MeetingTextTabs : public QWidget {
    Q_OBJECT
public:
    // The caller's selected index (any other value selects no tab) and how a click writes it.
    struct Binding {
        std::function<int()> get;
        std::function<void(int)> set;
    };

    struct TabLook {
        QString title;
        bool selected = false;
        QFont font;
        QColor color;
        QRectF hit;       // the whole padded rectangle
        QRectF text;      // the title inside it
        QRectF bar;       // empty when not selected
    };
    struct Look {
        std::vector<TabLook> tabs;
        QRectF rule;
        QColor ruleColor;
    };

    static constexpr qreal kSidePadding = 11;
    static constexpr qreal kVerticalPadding = 9;
    static constexpr qreal kFontSize = 13.5;

    MeetingTextTabs(std::vector<QString> titles, Binding selection, QString label, QWidget *parent = nullptr);

    // What the control shows at `width` (the row's, overhang included) with `selected` chosen.
    static Look look(const std::vector<QString> &titles, int selected, const Appearance &appearance, qreal width, const QFont &base);
    Look look() const;
    // Draws the caller's current value again, when it is not the one drawn.
    void refresh();
    // The tab's button, for accessibility and tests.
    QAbstractButton *tab(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    int selected() const;

    std::vector<QString> m_titles;
    Binding m_selection;
    std::vector<QAbstractButton *> m_tabs;
    // What the last paint showed: a refresh that changes neither paints nothing.
    int m_paintedSelection = -2;
    std::optional<Appearance> m_paintedAppearance;
};

// "Notes" and "Transcript" over the caller's pane.
class MeetingDocumentTabs : public MeetingTextTabs {
    Q_OBJECT
public:
    struct PaneBinding {
        std::function<MeetingDetailPane()> get;
        std::function<void(MeetingDetailPane)> set;
    };
    explicit MeetingDocumentTabs(PaneBinding selection, QWidget *parent = nullptr);
};

} // namespace ostrel
