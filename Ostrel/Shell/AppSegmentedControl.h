#pragma once

// A choice among a few options shown as one row of segments, such as the tabs of a sidebar:
// one segment per option, exactly one selected, arrow keys and Space as with any button row.

#include <QtWidgets/QWidget>

#include <functional>

class QButtonGroup;
class QHBoxLayout;

namespace ostrel {

class AppSegmentedControl : public QWidget {
    Q_OBJECT
public:
    AppSegmentedControl(QStringList titles, int selected, QString label, QWidget *parent = nullptr);

    // Replaces the segments; the selection is kept when it still names a segment.
    void setTitles(const QStringList &titles);
    void setSelected(int index);
    int selected() const;
    int count() const;
    QString title(int index) const;

Q_SIGNALS:
    // The user picked another segment.
    void selectionChanged(int index);

private:
    QButtonGroup *m_group = nullptr;
    QHBoxLayout *m_row = nullptr;
};

} // namespace ostrel
