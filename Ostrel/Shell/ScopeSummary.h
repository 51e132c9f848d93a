#pragma once

// Under a sidebar's search: the active filters as removable chips and the result line with the
// clear button.

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace ostrel {

class StyledButton;

struct SidebarFilterToken {
    QString id;
    QString title;
    std::function<void()> remove;
};

class SidebarScopeSummary : public QWidget {
    Q_OBJECT
public:
    SidebarScopeSummary(QString scope, QString result, std::vector<SidebarFilterToken> filters,
                        std::optional<std::function<void()>> clear, bool showsResult, QWidget *parent = nullptr);

    QLabel *resultLabel() const { return m_result; }
    StyledButton *clearButton() const { return m_clear; }
    int chipCount() const { return m_chips; }

private:
    QLabel *m_result = nullptr;
    StyledButton *m_clear = nullptr;
    int m_chips = 0;
};

} // namespace ostrel
