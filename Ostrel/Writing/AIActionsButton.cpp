#include "Ostrel/Writing/AIActionsButton.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QWidget *reviewColumn(const QString &label, const QString &text, bool current, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(current ? QStringLiteral("ai.preview.current") : QStringLiteral("ai.preview.result"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new QLabel(label, column);
    caption->setFont(Typography::font(11, QFont::DemiBold));
    layout->addWidget(caption);
    auto *box = new SelectableMarkdownText(column);
    box->setMarkdown(markdownWithCheckboxGlyphs(text));
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setStyleSheet(current ? QStringLiteral("QTextBrowser { border: 1px solid palette(mid); border-radius: 8px; padding: 12px; }")
                               : QStringLiteral("QTextBrowser { border: 1px solid palette(highlight); border-radius: 8px; padding: 12px; }"));
    if (current) {
        QPalette p = box->palette();
        p.setColor(QPalette::Text, p.color(QPalette::PlaceholderText));
        box->setPalette(p);
    }
    layout->addWidget(box, 1);
    return column;
}

} // namespace

AIPreviewSheet::AIPreviewSheet(const AIPreviewPayload &payload, std::function<void(const QString &)> onApply, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ai.preview"));
    const bool appending = payload.action.id == QLatin1String("continue");
    setMinimumSize(appending ? 520 : 760, 460);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    auto *title = new QLabel(payload.action.title, this);
    title->setFont(Typography::font(16, QFont::DemiBold));
    stack->addWidget(title);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(14);
    if (!appending)
        columns->addWidget(reviewColumn(QStringLiteral("Current"), payload.input, true, this), 1);
    columns->addWidget(reviewColumn(appending ? Strings::Notes::willBeAppended() : QStringLiteral("Proposed"), payload.result, false, this), 1);
    stack->addLayout(columns, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new DialogActionButton(QStringLiteral("Cancel"), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("ai.preview.cancel"));
    cancel->setAction([this] { reject(); });
    buttons->addWidget(cancel);
    m_confirm = new DialogActionButton(appending ? QStringLiteral("Append") : QStringLiteral("Apply"), ButtonRole::none, this);
    m_confirm->setObjectName(QStringLiteral("ai.preview.apply"));
    m_confirm->setPrimary(true);
    m_confirm->setDefaultAction(true);
    const QString result = payload.result;
    m_confirm->setAction([this, onApply = std::move(onApply), result] {
        accept();
        if (onApply)
            onApply(result);
    });
    buttons->addWidget(m_confirm);
    stack->addLayout(buttons);
    applyDialogChrome(this);
}

AIActionsButton::AIActionsButton(AIActionsModel::Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(new AIActionsModel(std::move(services), this))
{
    setObjectName(QStringLiteral("ostrel.notes.aiActions"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_menu = new WritingToolsMenu({}, this);
    m_menu->setObjectName(QStringLiteral("ostrel.notes.aiMenu"));
    m_busy = new DetailActionButton(QStringLiteral("sparkles"), QStringLiteral("Rewriting your note\u2026"), this);
    m_busy->setObjectName(QStringLiteral("ostrel.notes.aiBusy"));
    m_busy->setStyle(HeaderActionStyle::appPrimary);
    m_busy->setBusy(true);
    m_busy->setIconPointSize(13.5);
    row->addWidget(m_menu);
    row->addWidget(m_busy);
    connect(m_model, &AIActionsModel::changed, this, &AIActionsButton::render);
    connect(m_model, &AIActionsModel::previewReady, this, &AIActionsButton::presentPreview);
    render();
}

AIActionsButton::~AIActionsButton()
{
    m_model->disappear();
}

void AIActionsButton::render()
{
    const bool busy = m_model->busy();
    m_busy->setVisible(busy);
    m_menu->setVisible(!busy);
    std::vector<Command> commands;
    for (AIMenuCommand &c : m_model->commands()) {
        if (c.separator) {
            commands.push_back(Command::separatorLine());
            continue;
        }
        Command command;
        command.title = c.title;
        command.id = c.id;
        command.help = c.help;
        command.icon = c.icon;
        command.action = std::move(c.run);
        commands.push_back(std::move(command));
    }
    m_menu->setCommands(std::move(commands));
    m_menu->setActionEnabled(m_model->menuEnabled());
    if (!m_model->preview() && m_sheet)
        m_sheet->reject();
}

void AIActionsButton::presentPreview()
{
    const auto payload = m_model->preview();
    if (!payload)
        return;
    if (m_sheet)
        m_sheet->deleteLater();
    QPointer<AIActionsModel> model(m_model);
    m_sheet = new AIPreviewSheet(*payload, [model, p = *payload](const QString &text) {
        if (model)
            model->apply(p, text);
    }, window());
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::rejected, m_model, [model, id = payload->id] {
        if (model && model->preview() && model->preview()->id == id)
            model->dismissPreview();
    });
    m_sheet->open();
}

} // namespace ostrel

#include "moc_AIActionsButton.cpp"
