/*
 * Swaps a writing menu for a busy button as the model's state changes, and opens a review sheet
 * once a result is ready. The model's changed signal leads to render, which rebuilds the menu,
 * while previewReady leads to presentPreview. Confirming the sheet sends the text back through the
 * model's apply, and rejecting it dismisses the model's preview. The link runs the other way too:
 * when the model drops its preview, render rejects the open sheet.
 */
#include "Ostrel/Writing/AIActionsButton.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// A column's text on its rounded box: the current text dimmed on a faint fill with a grey edge,
// the result on a stronger fill edged in the accent.
class ReviewTextBox : public QWidget {
public:
    ReviewTextBox(bool current, QWidget *parent) : QWidget(parent), m_current(current)
    {
        setObjectName(current ? QStringLiteral("ai.preview.current.box") : QStringLiteral("ai.preview.result.box"));
        // A graphics effect covers a widget together with its children, so the text placed inside
        // the box fades to 0.75 along with its fill and edge.
        if (current) {
            auto *dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.75);
            setGraphicsEffect(dim);
        }
    }
    bool current() const { return m_current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        QColor fill = SystemColors::color(SystemColor::control, a);
        // Scales the alpha the system colour already has instead of replacing it: an opaque colour
        // ends at 0.35 or 0.6, one at half alpha at 0.175 or 0.3.
        fill.setAlphaF(fill.alphaF() * (m_current ? 0.35f : 0.6f));
        QColor edge = m_current ? SystemColors::color(SystemColor::separator, a) : AppPrimaryColor::shared().pairColor().resolve(a);
        if (!m_current)
            edge.setAlphaF(edge.alphaF() * 0.35f);
        // The pen straddles the path by half its width. Inset by 0.5, a box 100 wide is drawn from
        // 0.5 to 99.5 and its edge covers 0 to 100, so nothing is clipped at the border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(edge, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 8, 8);
    }

private:
    bool m_current;
};

// The review's text scrolls in its box: its full height must not size the sheet past the screen.
class ScrollingMarkdownText final : public SelectableMarkdownText {
public:
    using SelectableMarkdownText::SelectableMarkdownText;
    bool hasHeightForWidth() const override { return false; }
    // With a height hint of 0 a long result adds nothing to the sheet's preferred height; the
    // stretch factors in the layouts give the box its room instead.
    QSize sizeHint() const override { return {SelectableMarkdownText::sizeHint().width(), 0}; }

protected:
    // Laid out at its real size only now: the review opens at the text's first line.
    void showEvent(QShowEvent *event) override
    {
        SelectableMarkdownText::showEvent(event);
        verticalScrollBar()->setValue(0);
    }
};

// Builds a caption above a scrolling text box. The column belongs to the parent, and everything
// made here belongs to the column, so the caller only has to place it in a layout.
QWidget *reviewColumn(const QString &label, const QString &text, bool current, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(current ? QStringLiteral("ai.preview.current") : QStringLiteral("ai.preview.result"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = new QLabel(label, column);
    caption->setObjectName(current ? QStringLiteral("ai.preview.current.label") : QStringLiteral("ai.preview.result.label"));
    // The caption style's font and its secondary, contrast-aware ink, again on each appearance change.
    const auto style = [caption] {
        caption->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::DemiBold, std::nullopt,
                                                                   Environment::role(caption), ContrastForeground::effectiveAmount(caption))));
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, ContrastForeground::color(caption, false));
        caption->setPalette(palette);
    };
    // The signal reports later changes only, so the first styling is done by hand. Passing the
    // caption as the connection's context drops the connection with it, which keeps the captured
    // pointer from being used after deletion.
    style();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, caption, style);
    caption->setAccessibleName(label);
    DesignAccessibility::setRole(caption, QAccessible::Heading);
    layout->addWidget(caption);
    auto *frame = new ReviewTextBox(current, column);
    auto *inside = new QVBoxLayout(frame);
    // This margin of 1 keeps the child off the painted edge, and with the style sheet's padding of
    // 11 it makes up the 12 around the text.
    inside->setContentsMargins(1, 1, 1, 1);
    auto *box = new ScrollingMarkdownText(frame);
    box->setMarkdown(markdownWithCheckboxGlyphs(text));
    // Filling leaves the caret at the end, where the keyboard's arrival would scroll the box.
    box->moveCursor(QTextCursor::Start);
    // A bar that is always present keeps the wrapping width the same whether or not the text
    // overflows.
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // The box's own fill and edge show through; the text keeps 12 around it.
    box->setFrameShape(QFrame::NoFrame);
    box->viewport()->setAutoFillBackground(false);
    box->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; padding: 11px; }"));
    inside->addWidget(box);
    layout->addWidget(frame, 1);
    return column;
}

} // namespace

// Lays out header, text columns and buttons from top to bottom. The payload is only read during
// construction; what the confirming button needs later is copied into its action.
AIPreviewSheet::AIPreviewSheet(const AIPreviewPayload &payload, std::function<void(const QString &)> onApply, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ai.preview"));
    // An appended section replaces nothing, so "continue" shows one column in a sheet at least 520
    // wide with an Append button. Other actions show Current beside Proposed, at least 760 wide,
    // with Apply.
    const bool appending = payload.action.id == QLatin1String("continue");
    setSheetMinimumSize(this, QSize(appending ? 520 : 760, 460));
    keepSheetToContent(this);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    // The action's icon in the accent colour before its title, a heading.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("ai.preview.icon"));
    // In the accent of the appearance shown, again when either changes.
    const auto tint = [icon, name = payload.action.icon] {
        icon->setPixmap(Icons::pixmap(name, 16, AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(icon)), false,
                                      icon->devicePixelRatioF()));
    };
    tint();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, icon, tint);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, icon, tint);
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto *title = new QLabel(payload.action.title, this);
    title->setObjectName(QStringLiteral("ai.preview.title"));
    title->setFont(Typography::font(16, QFont::DemiBold));
    title->setAccessibleName(payload.action.title);
    DesignAccessibility::setRole(title, QAccessible::Heading);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(14);
    if (!appending)
        columns->addWidget(reviewColumn(QStringLiteral("Current"), payload.input, true, this), 1);
    columns->addWidget(reviewColumn(appending ? Strings::Notes::willBeAppended() : QStringLiteral("Proposed"), payload.result, false, this), 1);
    stack->addLayout(columns, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("ai.preview.cancel"));
    // Rejecting emits the signal through which presentPreview tells the model to dismiss its
    // preview.
    cancel->setAction([this] { reject(); });
    buttons->addWidget(cancel);
    m_confirm = new DialogActionButton(appending ? QStringLiteral("Append") : QStringLiteral("Apply"), ButtonRole::none, this);
    m_confirm->setObjectName(QStringLiteral("ai.preview.apply"));
    m_confirm->setPrimary(true);
    m_confirm->setDefaultAction(true);
    const QString result = payload.result;
    // The sheet closes as accepted before the text is handed over, so confirming does not itself
    // emit rejected and the preview is not dismissed ahead of the write.
    m_confirm->setAction([this, onApply = std::move(onApply), result] {
        accept();
        if (onApply)
            onApply(result);
    });
    buttons->addWidget(m_confirm);
    stack->addLayout(buttons);
    // Return applies wherever the keyboard is in the sheet, the text boxes included.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Qt reports the main Return key and the keypad's Enter as different keys, so each needs
        // its own shortcut.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, m_confirm, &DialogActionButton::trigger);
    }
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
    // Needs both child buttons to exist, and sets the first state, since no signal has arrived
    // yet.
    render();
}

AIActionsButton::~AIActionsButton()
{
    // The model is a child, deleted only later by the base destructor, so it can still be called
    // here.
    m_model->disappear();
}

void AIActionsButton::setShowsBusyFace(bool shows)
{
    if (m_showsBusyFace == shows)
        return;
    m_showsBusyFace = shows;
    render();
}

// Derives the whole face from the model each time, so it can be called after any change without
// knowing what changed.
void AIActionsButton::render()
{
    // With the busy face turned off, a running action leaves the menu on show.
    const bool busy = m_model->busy() && m_showsBusyFace;
    m_busy->setVisible(busy);
    m_menu->setVisible(!busy);
    std::vector<Command> commands;
    // The list is returned by value and lives until the loop ends, so each entry's run function
    // can be moved out of it.
    for (AIMenuCommand &c : m_model->commands()) {
        if (c.separator) {
            commands.push_back(Command::separatorLine());
            continue;
        }
        Command command;
        command.title = c.title;
        command.id = c.id;
        if (!c.help.isEmpty())
            command.help = c.help;
        command.icon = c.icon;
        command.action = std::move(c.run);
        commands.push_back(std::move(command));
    }
    m_menu->setCommands(std::move(commands));
    m_menu->setActionEnabled(m_model->menuEnabled());
    // Covers a preview that ended without the sheet, for example when a new feedback key closes
    // the review.
    if (!m_model->preview() && m_sheet)
        m_sheet->reject();
}

void AIActionsButton::presentPreview()
{
    // A copy, so later changes in the model do not reach the sheet being built.
    const auto payload = m_model->preview();
    if (!payload)
        return;
    if (m_sheet)
        m_sheet->deleteLater();
    // The sheet is parented to the window, not to this button, so it may outlive the model; the
    // guarded pointer then turns Apply into a no-op.
    QPointer<AIActionsModel> model(m_model);
    m_sheet = new AIPreviewSheet(*payload, [model, p = *payload](const QString &text) {
        if (model)
            model->apply(p, text);
    }, window());
    // Deletion also clears the guarded m_sheet, so render and presentPreview see no sheet
    // afterwards.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The id ties a rejection to its own result: if the sheet for result A is rejected while the
    // model already holds B, the ids differ and B stays. When render did the rejecting, the
    // preview is already gone and nothing more is dismissed.
    connect(m_sheet, &QDialog::rejected, m_model, [model, id = payload->id] {
        if (model && model->preview() && model->preview()->id == id)
            model->dismissPreview();
    });
    // Returns at once instead of waiting for an answer; the outcome arrives through the callback
    // or the rejected signal.
    m_sheet->open();
}

} // namespace ostrel

#include "moc_AIActionsButton.cpp"
