#pragma once

// The three processing stages of a meeting as rows with a state each (done, running, waiting,
// failed), from the status and stage records the service reports.

#include "Ostrel/Design/DynamicColor.h"
#include "OstrelKit/Models/MeetingOut.h"

#include <QtWidgets/QWidget>

class QLabel;

#include <optional>
#include <vector>

namespace ostrel::capture {

namespace PipelineSteps {

enum class Step { done, running, pending, failed };

struct Row {
    QString id;
    QString label;
    Step step = Step::pending;
    friend bool operator==(const Row &, const Row &) = default;
};

// The stage names in order, each with its label.
const std::vector<std::pair<QString, QString>> &stages();
// The stage considered running: none while queued or once every stage succeeded.
std::optional<QString> activeStage(bool queued, const std::vector<StageOut> &records);
std::vector<Row> rows(const QString &status, const std::vector<StageOut> &records);

// What one row shows.
struct RowLook {
    QString symbol;              // empty: the spinner
    double symbolPointSize = 12;
    DynamicColor symbolColor;
    QString text;                // the label, without its ellipsis unless running
    DynamicColor textColor;
    QString accessibilityLabel;
};
RowLook look(const Row &row);

} // namespace PipelineSteps

class PipelineChecklist : public QWidget {
    Q_OBJECT
public:
    PipelineChecklist(std::vector<PipelineSteps::Row> rows, bool transcriptReady, QWidget *parent = nullptr);

    // Shows new states in the rows already there: a row that keeps running keeps its spinner
    // turning, and nothing around the list is laid out again unless a row comes or goes.
    void setRows(std::vector<PipelineSteps::Row> rows, bool transcriptReady);
    const std::vector<PipelineSteps::Row> &rows() const { return m_rows; }

private:
    struct Line {
        QWidget *row = nullptr;
        QWidget *spinner = nullptr;
        QLabel *image = nullptr;
        QLabel *text = nullptr;
    };
    Line &lineFor(const PipelineSteps::Row &row, int index);

    std::vector<PipelineSteps::Row> m_rows;
    std::vector<Line> m_lines;
    QLabel *m_ready = nullptr;
};

} // namespace ostrel::capture
