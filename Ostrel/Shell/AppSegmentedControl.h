#pragma once

// A choice among a few options shown as one row of segments, such as the tabs of a sidebar:
// one segment per option, exactly one selected, arrow keys and Space as with any button row.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/DynamicColor.h"

#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QHBoxLayout;

namespace ostrel {

class AppSegmentedControl : public QWidget {
    Q_OBJECT
public:
    // A rounded track with the chosen segment raised on it, as the desktop's own segmented
    // controls look. High contrast outlines the track and fills the chosen segment with the label
    // colour, its title then in the text background.
    struct Look {
        QColor track;
        QColor trackEdge;   // transparent: none
        QColor chosenFill;
        QColor chosenEdge;
        QColor chosenTitle;
        QColor title;
        QColor hover;
    };
    static Look look(const Appearance &appearance);

    AppSegmentedControl(QStringList titles, int selected, QString label, QWidget *parent = nullptr);

    // Replaces the segments; the selection is kept when it still names a segment.
    void setTitles(const QStringList &titles);
    // An index that names no segment leaves none chosen.
    void setSelected(int index);
    int selected() const;
    int count() const;
    // The chosen segment's fill, its title then white (not in high contrast, which keeps its
    // own); none: the control's own look.
    void setSelectionColor(std::optional<DynamicColor> color);
    const std::optional<DynamicColor> &selectionColor() const { return m_selectionColor; }
    QString title(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user picked another segment.
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *m_group = nullptr;
    QHBoxLayout *m_row = nullptr;
    std::optional<DynamicColor> m_selectionColor;
};

} // namespace ostrel
