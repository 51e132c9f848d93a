/*
 * Turns a meeting's status and stage records into a short column of progress rows, and keeps that
 * column up to date. The functions in PipelineSteps hold no widgets: rows() gives each known stage
 * a step, with activeStage() choosing the running one, and look() turns a row into symbol, text
 * and colours. The widget takes finished rows from its caller; setRows() asks lineFor() for the
 * widgets at each position and paints the look onto them. The list of lines runs parallel to the
 * rows by index.
 */
#include "Ostrel/Capture/PipelineChecklist.h"

#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::capture {

namespace PipelineSteps {

namespace {
// The service's words, compared exactly.
bool stateIs(const StageOut &record, const char *state) { return record.state.rawValue() == QLatin1String(state); }
} // namespace

const std::vector<std::pair<QString, QString>> &stages()
{
    // Built once, on the first call, so the labels keep the wording they had then. The order
    // matters: activeStage() takes the first unfinished entry and rows() lists them in this
    // sequence.
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("transcribe"), Strings::Pipeline::transcribingEllipsis()},
        {QStringLiteral("enhance"), Strings::Pipeline::writingNotesEllipsis()},
        {QStringLiteral("write"), Strings::Pipeline::finalizingEllipsis()},
    };
    return table;
}

std::optional<QString> activeStage(bool queued, const std::vector<StageOut> &records)
{
    if (queued)
        return std::nullopt;
    // A record that says running wins over the table order, even when an earlier stage has no
    // success yet.
    for (const StageOut &record : records)
        if (stateIs(record, "running"))
            return record.stage.rawValue();
    // Between two stages no record may be running, so the first stage without a success counts as
    // active. With only transcribe succeeded this gives enhance; with no records at all it gives
    // transcribe. A failed stage also counts as unfinished here, and rows() sorts that out.
    for (const auto &[stage, label] : stages()) {
        const bool succeeded = std::any_of(records.begin(), records.end(), [&, stage = stage](const StageOut &r) {
            return r.stage.rawValue() == stage && stateIs(r, "succeeded");
        });
        if (!succeeded)
            return stage;
    }
    return std::nullopt;
}

std::vector<Row> rows(const QString &status, const std::vector<StageOut> &records)
{
    const bool queued = status == QLatin1String("queued");
    std::optional<QString> failed;
    // Only the first failed record in the service's order is marked; a later one gets no failed
    // step of its own.
    for (const StageOut &record : records)
        if (stateIs(record, "failed")) {
            failed = record.stage.rawValue();
            break;
        }
    const std::optional<QString> active = activeStage(queued, records);
    std::vector<Row> result;
    for (const auto &[stage, label] : stages()) {
        Row row{stage, label, Step::pending};
        const bool succeeded = std::any_of(records.begin(), records.end(), [&, stage = stage](const StageOut &r) {
            return r.stage.rawValue() == stage && stateIs(r, "succeeded");
        });
        // Failure is tested first, so it outranks a success record for the same stage and the
        // active guess. With transcribe succeeded and enhance failed, activeStage() also names
        // enhance, and the rows become done, failed, pending. An empty optional equals no stage,
        // so when queued nothing runs, though earlier successes still show as done.
        if (failed == stage)
            row.step = Step::failed;
        else if (succeeded)
            row.step = Step::done;
        else if (active == stage)
            row.step = Step::running;
        result.push_back(std::move(row));
    }
    return result;
}

RowLook look(const Row &row)
{
    // The label colour at 65 %, 85 % under high contrast.
    const DynamicColor muted([](const Appearance &a) {
        QColor c = SystemColors::color(SystemColor::label, a);
        c.setAlphaF(c.alphaF() * (a.highContrast ? 0.85 : 0.65));
        return c;
    });
    QString plain = row.label;
    // Takes out the single ellipsis character (U+2026), not three full stops.
    plain.remove(QChar(0x2026));
    RowLook look;
    look.accessibilityLabel = Strings::Pipeline::stageProgressAccessibilityText(row.label, row.step == Step::done);
    look.text = row.step == Step::running ? row.label : plain;
    switch (row.step) {
    case Step::done:
        look.symbol = QStringLiteral("checkmark.circle.fill");
        look.symbolColor = ColorTokens::readableSystemGreen();
        look.textColor = muted;
        break;
    // The symbol stays empty here, which is what makes setRows() show the spinner.
    case Step::running:
        look.textColor = DynamicColor::system(SystemColor::label);
        break;
    case Step::pending:
        look.symbol = QStringLiteral("circle");
        look.symbolPointSize = 10;
        look.symbolColor = ColorTokens::mutedForeground();
        look.textColor = muted;
        break;
    case Step::failed:
        look.symbol = QStringLiteral("exclamationmark.circle.fill");
        look.symbolColor = ColorTokens::readableSystemRed();
        look.textColor = ColorTokens::readableSystemRed();
        break;
    }
    return look;
}

} // namespace PipelineSteps

PipelineChecklist::PipelineChecklist(std::vector<PipelineSteps::Row> rows, bool transcriptReady, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(7);
    column->addSpacing(2);
    m_ready = new QLabel(Strings::Meeting::writingNotesTheTranscriptIs(), this);
    m_ready->setObjectName(QStringLiteral("ostrel.pipeline.transcriptReady"));
    m_ready->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    column->addWidget(m_ready);
    // Must come after the label is created, since setRows() also colours and shows or hides it.
    setRows(std::move(rows), transcriptReady);
}

PipelineChecklist::Line &PipelineChecklist::lineFor(const PipelineSteps::Row &row, int index)
{
    // The object name serves as the key: a line is reused only if the same stage already sits at
    // this position. The returned reference lasts until the vector next grows, so use it before
    // asking for another line.
    if (std::size_t(index) < m_lines.size() && m_lines[std::size_t(index)].row->objectName() == QStringLiteral("ostrel.pipeline.") + row.id)
        return m_lines[std::size_t(index)];
    Line line;
    line.row = new QWidget(this);
    line.row->setObjectName(QStringLiteral("ostrel.pipeline.") + row.id);
    auto *h = new QHBoxLayout(line.row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    line.spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, line.row);
    line.spinner->setFixedSize(13, 13);
    h->addWidget(line.spinner, 0, Qt::AlignVCenter);
    line.image = new QLabel(line.row);
    line.image->setAlignment(Qt::AlignCenter);
    line.image->setFixedSize(13, 13);
    h->addWidget(line.image, 0, Qt::AlignVCenter);
    line.text = new QLabel(line.row);
    line.text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    h->addWidget(line.text, 0, Qt::AlignVCenter);
    h->addStretch(1);
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Rows come before the spacing and the ready label in the column, so a line's index is also
    // its layout index. This holds as long as lines are requested in ascending order from 0.
    column->insertWidget(index, line.row);
    if (std::size_t(index) < m_lines.size()) {
        // The replaced row had been pushed down one place by the insertion; deleting it takes its
        // child widgets along and removes it from the layout.
        delete m_lines[std::size_t(index)].row;
        m_lines[std::size_t(index)] = line;
    } else {
        m_lines.push_back(line);
    }
    return m_lines[std::size_t(index)];
}

void PipelineChecklist::setRows(std::vector<PipelineSteps::Row> rows, bool transcriptReady)
{
    const Appearance appearance = Environment::appearance(parentWidget() ? parentWidget() : this);
    for (int i = 0; i < int(rows.size()); ++i) {
        const PipelineSteps::Row &row = rows[std::size_t(i)];
        Line &line = lineFor(row, i);
        const PipelineSteps::RowLook look = PipelineSteps::look(row);
        line.row->setAccessibleName(look.accessibilityLabel);
        const bool spinning = look.symbol.isEmpty();
        line.spinner->setVisible(spinning);
        line.image->setVisible(!spinning);
        if (!spinning) {
            const int side = int(look.symbolPointSize + 0.5);
            line.image->setPixmap(Icons::pixmap(look.symbol, side, look.symbolColor.resolve(appearance), false, devicePixelRatioF()));
        }
        line.text->setText(look.text);
        QPalette palette = line.text->palette();
        palette.setColor(QPalette::WindowText, look.textColor.resolve(appearance));
        line.text->setPalette(palette);
    }
    // Surplus lines go from the end, so those kept still match their indices.
    while (m_lines.size() > rows.size()) {
        delete m_lines.back().row;
        m_lines.pop_back();
    }
    QPalette palette = m_ready->palette();
    palette.setColor(QPalette::WindowText, ColorTokens::mutedForeground().resolve(appearance));
    m_ready->setPalette(palette);
    m_ready->setVisible(transcriptReady);
    // Moved last, because the loops above still read the rows.
    m_rows = std::move(rows);
}

} // namespace ostrel::capture

#include "moc_PipelineChecklist.cpp"
