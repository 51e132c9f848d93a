/*
 * Builds a dialog that sends a typed description to a transform, shows the Markdown that comes
 * back, and gives it to the insert callback once the person confirms. The buttons lead into
 * `generate()` or `primaryAction()`; `generate()` marks the sheet as running and starts the
 * coroutine `request()`, which stores a result or an error. What is visible and enabled is then
 * derived again in `render()` from the result, the running flag and the description, so a change
 * to the first two must be followed by a call to it. Colours are handled apart from that, in
 * `paintIcon()`.
 */
#include "Ostrel/Writing/TemplateGenerateSheet.h"

#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Writing/AIActions.h"
#include "Ostrel/Writing/NoteWriting.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Support/Log.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// Wraps, so a long translation grows downwards instead of widening the sheet.
QLabel *templateCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::Normal));
    label->setWordWrap(true);
    return label;
}

} // namespace

// An empty `transform` falls back to `serviceAITransform`, so `request()` can call `m_transform`
// without testing it. `onInsert` may be empty and is tested before use.
TemplateGenerateSheet::TemplateGenerateSheet(std::function<void(const QString &)> onInsert, Transform transform, QWidget *parent)
    : QDialog(parent)
    , m_onInsert(std::move(onInsert))
    , m_transform(transform ? std::move(transform) : Transform(serviceAITransform))
{
    setObjectName(QStringLiteral("ostrel.notes.templateSheet"));
    keepSheetToContent(this);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    // The sparkles in the person's accent colour, before the title that heads the sheet.
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("ostrel.notes.templateIcon"));
    header->addWidget(m_icon);
    auto *title = new QLabel(Strings::App::whatAreYouWriting2(), this);
    title->setObjectName(QStringLiteral("ostrel.notes.templateTitle"));
    title->setFont(Typography::font(16, QFont::DemiBold));
    DesignAccessibility::setRole(title, QAccessible::Heading);
    header->addWidget(title);
    header->addWidget(templateCaption(Strings::Notes::aReusableStructureFromYour(), this), 1);
    stack->addLayout(header);

    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("ostrel.notes.templateDescription"));
    m_description->setPlaceholderText(Strings::Notes::describeTheTemplateYouNeed());
    // The field's title, which a screen reader names it by (a placeholder is no name).
    m_description->setAccessibleName(Strings::Notes::describeTheTemplateYouNeed());
    // Tab goes on to the buttons; a tab character has no place in a description.
    m_description->setTabChangesFocus(true);
    // As tall as its lines, two to five; beyond that it scrolls.
    const auto fitDescription = [this] {
        // A plain text edit's document layout gives its height in lines, not pixels, hence the
        // multiplication below. With a line spacing of 18, three lines give 3 * 18 + 16 = 70
        // pixels, and nine are held to five, 106 pixels.
        const int line = m_description->fontMetrics().lineSpacing();
        const int lines = std::clamp(int(m_description->document()->documentLayout()->documentSize().height()), 2, 5);
        m_description->setFixedHeight(lines * line + 16);
    };
    // The layout reports wrapping as well as typed line breaks, so the field also follows a change
    // of the sheet's width.
    connect(m_description->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fitDescription);
    stack->addWidget(m_description);
    stack->addWidget(templateCaption(Strings::Notes::trySprintPlanningForA(), this));

    m_resultArea = new QScrollArea(this);
    m_resultArea->setObjectName(QStringLiteral("ostrel.notes.templateResult"));
    m_resultArea->setWidgetResizable(true);
    // The text view's own margins do not move its text: the padding is a layout around it.
    auto *resultPad = new QWidget(m_resultArea);
    resultPad->setObjectName(QStringLiteral("ostrel.notes.templateResult.pad"));
    auto *padLayout = new QVBoxLayout(resultPad);
    padLayout->setContentsMargins(12, 12, 12, 12);
    m_resultView = new SelectableMarkdownText(resultPad);
    m_resultView->setFrameShape(QFrame::NoFrame);
    padLayout->addWidget(m_resultView);
    // Takes the spare height, so a short template stays at the top of the area.
    padLayout->addStretch(1);
    m_resultArea->setWidget(resultPad);
    stack->addWidget(m_resultArea, 1);
    // Shares the result area's place in the stack with the same stretch. `render()` shows at most
    // one of the two: this one needs a missing result, the area a present one.
    m_loading = new QuietStateView(Strings::App::preparingAStartingStructure(), QStringLiteral("doc.text"),
                                   QuietStateView::Placement::compact, true, this);
    stack->addWidget(m_loading, 1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(templateCaption(Strings::Notes::nothingIsAddedUntilYou(), this));
    actions->addStretch(1);
    // The small indicator of a request under way, not a bar.
    m_progress = new DelayedProgressView(std::chrono::milliseconds(0), true, this);
    m_progress->setObjectName(QStringLiteral("ostrel.notes.templateProgress"));
    actions->addWidget(m_progress);
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setAction([this] { reject(); });
    actions->addWidget(cancel);
    m_again = new DialogActionButton(Strings::Notes::generateAgain(), ButtonRole::none, this);
    m_again->setObjectName(QStringLiteral("ostrel.notes.templateAgain"));
    m_again->setAction([this] { generate(); });
    actions->addWidget(m_again);
    m_primary = new DialogActionButton(Strings::Notes::generate(), ButtonRole::none, this);
    m_primary->setObjectName(QStringLiteral("ostrel.notes.templatePrimary"));
    m_primary->setPrimary(true);
    m_primary->setAction([this] { primaryAction(); });
    actions->addWidget(m_primary);
    stack->addLayout(actions);
    applyDialogChrome(this);
    // Measured in the font the chrome gave it.
    fitDescription();

    // Typing can turn the description blank or not, which decides whether the buttons are enabled.
    connect(m_description, &QPlainTextEdit::textChanged, this, &TemplateGenerateSheet::render);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TemplateGenerateSheet::paintIcon);
    paintIcon();
    // Runs from the event loop, after the constructor has returned. The field is the timer's
    // context, so nothing is called if it is destroyed first.
    QTimer::singleShot(0, m_description, qOverload<>(&QWidget::setFocus));
    render();
}

// Sets every colour that depends on the appearance or the accent: the icon, the result area and
// the description field. It runs again on each appearance change because the pixmap and the style
// sheets hold resolved colours that do not update themselves.
void TemplateGenerateSheet::paintIcon()
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    const QColor accent = AppPrimaryColor::shared().accentColor().resolve(appearance);
    m_icon->setPixmap(Icons::pixmap(QStringLiteral("sparkles"), 16, accent, false, devicePixelRatioF()));
    // The result sits on the control colour at 60 %, outlined by the accent at 35 %.
    QColor fill = SystemColors::color(SystemColor::control, appearance);
    fill.setAlphaF(fill.alphaF() * 0.6f);
    QColor border = accent;
    border.setAlphaF(0.35f);
    // Style sheet colours are written with alpha from 0 to 1; three decimals turn the border's
    // 0.35 into "0.350".
    const auto css = [](const QColor &c) {
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    };
    m_resultArea->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                    .arg(css(fill), css(border)));
    // The description in the house's field outline: 2 points while it has the keyboard. The
    // padding takes up the difference, so the text does not move.
    const auto [rest, restWidth] = FieldChrome::border(false, false, true, appearance);
    const auto [focus, focusWidth] = FieldChrome::border(true, false, true, appearance);
    const double widest = std::max(restWidth, focusWidth);
    m_description->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: %2px solid %3; padding: %4px; border-radius: 7px; }"
                       "QPlainTextEdit:focus { border: %5px solid %6; padding: %7px; }")
            .arg(css(ColorTokens::raisedControlSurface().resolve(appearance)))
            .arg(restWidth)
            .arg(css(rest))
            .arg(widest - restWidth)
            .arg(focusWidth)
            .arg(css(focus))
            .arg(widest - focusWidth));
}

// Whitespace alone counts as no description. `generate()` and `render()` both ask here, so the
// button's state and the guard agree.
QString TemplateGenerateSheet::trimmedDescription() const
{
    return m_description->toPlainText().trimmed();
}

// Replacing the text emits `textChanged`, which brings the buttons up to date through `render()`.
void TemplateGenerateSheet::setDescription(const QString &text)
{
    m_description->setPlainText(text);
}

void TemplateGenerateSheet::primaryAction()
{
    if (m_result) {
        // A copy, so the callback's text does not depend on `m_result` staying as it is while the
        // callback runs.
        const QString text = *m_result;
        if (m_onInsert)
            m_onInsert(text);
        accept();
        return;
    }
    generate();
}

// Does nothing for a blank description or while a request is under way, so one request runs at a
// time. An earlier result is kept: after "generate again" the old template stays on screen until
// the new one replaces it.
void TemplateGenerateSheet::generate()
{
    const QString text = trimmedDescription();
    if (text.isEmpty() || m_running)
        return;
    m_running = true;
    // Disables the buttons and shows the progress before the request starts.
    render();
    // The task is not awaited: it runs to its first suspension here and continues from the event
    // loop. Its outcome comes back through the members and `stateChanged`.
    request(text);
}

// `text` is taken by value because the coroutine outlives the caller's local string.
QCoro::Task<> TemplateGenerateSheet::request(QString text)
{
    // The sheet can be destroyed while the request waits. After the wait this pointer is tested
    // before any member is touched, on success and on failure alike.
    QPointer<TemplateGenerateSheet> self(this);
    try {
        // No note ID goes along; the description is the only text sent.
        const QString generated = co_await m_transform(QStringLiteral("template"), text, std::nullopt);
        if (!self)
            co_return;
        m_result = generated;
        m_running = false;
    } catch (const std::exception &e) {
        // Copied and logged before the test of `self`, so a failure reaches the log even when the
        // sheet is gone.
        const QString description = QString::fromUtf8(e.what());
        qCCritical(Log::app()) << "Template generation failed:" << description;
        if (!self)
            co_return;
        m_errorMessage = description;
        // Cleared before the dialog appears, or its "try again" would be turned away by the guard
        // in `generate()`.
        m_running = false;
        // Made at the first failure and reused for later ones, so its actions and the `dismissed`
        // connection are added only once. The sheet owns it.
        if (!m_errorDialog) {
            m_errorDialog = new AppDialogPresentation(Strings::App::couldntPrepareTheTemplate2(), true, false, this);
            m_errorDialog->setObjectName(QStringLiteral("ostrel.notes.templateError"));
            m_errorDialog->addAction(Strings::Common::close(), ButtonRole::cancel, [] {});
            // Reads the description field afresh through `generate()` instead of repeating the
            // failed request's text.
            m_errorDialog->addAction(Strings::Common::tryAgain(), ButtonRole::none, [this] {
                m_errorMessage.reset();
                generate();
            });
            connect(m_errorDialog, &AppDialogPresentation::dismissed, this, [this] { m_errorMessage.reset(); });
        }
        // The person reads the friendly wording; the log and `m_errorMessage` keep the exception's
        // own text.
        m_errorDialog->setMessageText(FriendlyError::messageFromText(description) + QStringLiteral(" Your note is unchanged."));
        m_errorDialog->setPresented(true);
    }
    render();
}

// Safe to repeat, since it sets each state outright and toggles nothing. With no result and a
// blank description the primary button reads Generate and is disabled; with a result it reads
// Insert and stays enabled even if the description is cleared, while "generate again" still needs
// a description.
void TemplateGenerateSheet::render()
{
    const bool blank = trimmedDescription().isEmpty();
    if (m_result)
        m_resultView->setMarkdown(markdownWithCheckboxGlyphs(*m_result));
    m_resultArea->setVisible(m_result.has_value());
    m_loading->setVisible(!m_result && m_running);
    m_progress->setVisible(m_running);
    m_again->setVisible(m_result.has_value());
    m_again->setEnabled(!m_running && !blank);
    m_primary->setTitle(m_result ? Strings::Notes::insert() : Strings::Notes::generate());
    m_primary->setEnabled(!m_running && (m_result || !blank));
    // The minimum height goes from 200 to 440 once there is a template to read.
    setSheetMinimumSize(this, QSize(520, m_result ? 440 : 200));
    // Emitted on every pass, typing included, so a listener should compare the state it cares
    // about.
    Q_EMIT stateChanged();
}

} // namespace ostrel

#include "moc_TemplateGenerateSheet.cpp"
