#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace ostrel {

// A group's small semibold title, in the contrast foreground of secondary texts.
class SidebarGroupLabel : public QWidget {
    Q_OBJECT
public:
    explicit SidebarGroupLabel(const QString &title, QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label = nullptr;
};

} // namespace ostrel
