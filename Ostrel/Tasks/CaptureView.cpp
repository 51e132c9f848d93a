/*
 * Draws the capture panel and passes its input to the model. Control runs in a circle: a field,
 * chip or picker calls the model, the model emits changed, and refresh brings every control in
 * line with it. The refreshing flag breaks that circle while refresh itself writes into the
 * fields. Task mode parses the line on each refresh for the highlighted ranges and the chips,
 * which are rebuilt only when their labels differ. Focus also goes through the model, as a request
 * that refresh fulfils once.
 */
#include "Ostrel/Tasks/CaptureView.h"

#include <QtWidgets/QApplication>

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/PopupWindow.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Shell/AppSegmentedControl.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QStyleHints>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

using Category = QuickAddParser::Category;

KeyRoutingTextEdit::KeyRoutingTextEdit(QWidget *parent) : AccentCaretTextEdit(parent)
{
    setFont(Typography::font(13));
    // No inset at the sides, 2 above and below: the text lines up with the task line's.
    document()->setDocumentMargin(0);
    setViewportMargins(0, 2, 0, 2);
    // The panel's card is the background.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The caret's blink starts over with each edit.
    connect(this, &QPlainTextEdit::textChanged, this, &KeyRoutingTextEdit::restartBlink);
    applyAppearance();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &KeyRoutingTextEdit::applyAppearance);
}

void KeyRoutingTextEdit::applyAppearance()
{
    // Starts from the present palette, so roles not set here keep their colours.
    QPalette p = palette();
    const Appearance appearance = Environment::appearance(this);
    // Both groups get the same colour, so the text does not change when the panel's window loses
    // activation.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        p.setColor(group, QPalette::Text, SystemColors::color(SystemColor::label, appearance));
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->update();
}

void KeyRoutingTextEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT cancelled();
        return;
    case Qt::Key_Return:
        // Shift+Return leaves the switch and reaches the base class, which breaks the line; a
        // plain Return submits and must not insert anything.
        if (event->modifiers() & Qt::ShiftModifier)
            break;
        Q_EMIT submitted();
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool KeyRoutingTextEdit::event(QEvent *event)
{
    // Tab is caught here, ahead of Qt's own Tab handling, which would insert a tab character or
    // move the focus. Shift+Tab does the same as Tab, because with two modes both directions lead
    // to the other one.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            Q_EMIT tabbed();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

namespace {

// The key hints and row icons in the muted colour of the appearance of the moment: the panel is
// made once and kept, across appearance switches.
QLabel *hintLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::badge, QFont::Normal)));
    followContrastForeground(label);
    return label;
}

QLabel *rowIcon(const QString &symbol, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedWidth(16);
    // The colour is baked into the pixmap, so a new appearance needs a new pixmap. The label is
    // the connection's context, which ends the connection along with the label.
    const auto apply = [icon, symbol] {
        icon->setPixmap(Icons::symbolIcon(symbol, ContrastForeground::color(icon, true)).pixmap(13, 13));
    };
    apply();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, icon, apply);
    // Clicks fall through to the row behind the icon.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

CaptureView::CaptureView(CaptureModel &model, QWidget *parent) : QFrame(parent), m_model(model)
{
    setObjectName(QStringLiteral("ostrel.capture"));
    // The fixed width less the two margins of 16 leaves 528 for the fields and the chips.
    setFixedSize(560, 188);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_modes = new AppSegmentedControl({Strings::App::task(), Strings::App::note()}, 0, Strings::App::captureMode(), this);
    m_modes->setFixedWidth(150);
    connect(m_modes, &AppSegmentedControl::selectionChanged, this, [this](int index) {
        const CaptureMode chosen = index == 0 ? CaptureMode::task : CaptureMode::note;
        // Choosing the mode already in force does nothing, so setting the control from refresh
        // cannot flip the model back.
        if (chosen != m_model.mode())
            m_model.toggleMode();
    });
    header->addWidget(m_modes);
    header->addStretch(1);
    header->addWidget(hintLabel(QStringLiteral("\u21E5 switch"), this));
    column->addLayout(header);

    // Page 0 is the task and page 1 the note, the same numbers as in the mode control; refresh
    // relies on that order.
    m_inputs = new QStackedWidget(this);
    // Task mode: the quick-add row and its chips.
    auto *taskArea = new QWidget(m_inputs);
    auto *taskColumn = new QVBoxLayout(taskArea);
    taskColumn->setContentsMargins(0, 0, 0, 0);
    taskColumn->setSpacing(8);
    auto *taskRow = new QWidget(taskArea);
    auto *taskLine = new QHBoxLayout(taskRow);
    taskLine->setContentsMargins(0, 0, 0, 0);
    taskLine->setSpacing(10);
    taskLine->addWidget(rowIcon(QStringLiteral("plus"), taskRow));
    m_taskField = new QuickAddField(Strings::Tasks::addTaskTryCallSam(), taskRow);
    m_taskField->setObjectName(QStringLiteral("ostrel.capture.field"));
    m_taskField->setFixedHeight(22);
    // Tab, Escape and the rejection of a parsed date are handled by the field, and the connections
    // below take them to the model.
    m_taskField->setHandlesTab(true);
    m_taskField->setHandlesEscape(true);
    m_taskField->setRejectsParsedDates(true);
    taskLine->addWidget(m_taskField, 1);
    // Asks the model rather than the field, so focus takes the same path as at a presentation.
    new InputFocusTarget(taskRow, [this] { m_model.requestFocus(); });
    taskColumn->addWidget(taskRow);
    m_chips = new QWidget(taskArea);
    m_chipRow = new QHBoxLayout(m_chips);
    // The icon's 16 and the row's spacing of 10 make 26, which puts the first chip under the start
    // of the text.
    m_chipRow->setContentsMargins(26, 0, 0, 0);
    m_chipRow->setSpacing(6);
    taskColumn->addWidget(m_chips);
    // The chips' room is known only after layout, so each resize of their row fits them again.
    m_chips->installEventFilter(this);
    taskColumn->addStretch(1);
    m_inputs->addWidget(taskArea);

    // Note mode: a plain multi-line field.
    auto *noteArea = new QWidget(m_inputs);
    auto *noteLine = new QHBoxLayout(noteArea);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(10);
    noteLine->setAlignment(Qt::AlignTop);
    noteLine->addWidget(rowIcon(QStringLiteral("note.text"), noteArea), 0, Qt::AlignTop);
    m_noteField = new KeyRoutingTextEdit(noteArea);
    m_noteField->setObjectName(QStringLiteral("ostrel.capture.note"));
    // Read by the mode it belongs to, as the task line is by its placeholder.
    m_noteField->setAccessibleName(Strings::App::note());
    m_noteField->setFrameShape(QFrame::NoFrame);
    m_noteField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    noteLine->addWidget(m_noteField, 1);
    new InputFocusTarget(noteArea, [this] { m_model.requestFocus(); });
    m_inputs->addWidget(noteArea);
    column->addWidget(m_inputs, 1);

    m_hint = hintLabel(QString(), this);
    column->addWidget(m_hint);

    // Text that refresh writes into the field comes back through this signal and must not count as
    // typing.
    connect(m_taskField, &QuickAddField::lineChanged, this, [this](const QString &text) {
        if (!m_refreshing)
            m_model.setText(text);
    });
    connect(m_taskField, &QuickAddField::submitted, this, [this] { m_model.submit(); });
    connect(m_taskField, &QuickAddField::tabbed, this, [this] { m_model.toggleMode(); });
    connect(m_taskField, &QuickAddField::cancelled, this, [this] { m_model.dismissWithoutSaving(); });
    connect(m_taskField, &QuickAddField::rejectParsedDate, this, [this] { m_model.clearDue(); });
    connect(m_noteField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_model.setText(m_noteField->toPlainText());
    });
    connect(m_noteField, &KeyRoutingTextEdit::submitted, this, [this] { m_model.submit(); });
    connect(m_noteField, &KeyRoutingTextEdit::tabbed, this, [this] { m_model.toggleMode(); });
    connect(m_noteField, &KeyRoutingTextEdit::cancelled, this, [this] { m_model.dismissWithoutSaving(); });
    connect(&m_model, &CaptureModel::changed, this, &CaptureView::refresh);
    // The priority chip's flag is resolved for the appearance: the chips are made again.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        // The labels are the same in every appearance; without clearing them rebuildChips would
        // return early and keep the old flag colour.
        m_chipLabels.clear();
        refresh();
    });
    // Nothing has been emitted yet, so the first state is fetched by hand.
    refresh();
}

QStringList CaptureView::chipLabels() const
{
    return m_chipLabels;
}

void CaptureView::refresh()
{
    // Stays set until the end, as any write to a field below can send its change signal.
    m_refreshing = true;
    const bool task = m_model.mode() == CaptureMode::task;
    m_modes->setSelected(task ? 0 : 1);
    // The keyboard goes straight from one field to the other: hiding the page that holds it
    // would hand it to the next control first, which a screen reader reads out.
    if (QWidget *incoming = m_inputs->widget(task ? 0 : 1); incoming != m_inputs->currentWidget()) {
        // Focus moves only if it was in the page being left; when it is elsewhere, switching pages
        // does not take it.
        QWidget *focus = QApplication::focusWidget();
        if (focus && m_inputs->currentWidget() && m_inputs->currentWidget()->isAncestorOf(focus)) {
            // A hidden widget cannot take the keyboard, so the page is shown before its field is
            // focused.
            incoming->show();
            (task ? static_cast<QWidget *>(m_taskField) : static_cast<QWidget *>(m_noteField))->setFocus(Qt::OtherFocusReason);
        }
    }
    m_inputs->setCurrentIndex(task ? 0 : 1);
    // The Return and Tab marks are on this desktop's keys; Shift and Escape are named in words.
    m_hint->setText(task ? QStringLiteral("\u23CE add task \u00B7 \u21E5 note \u00B7 Esc cancel")
                         : QStringLiteral("\u23CE save \u00B7 Shift+\u23CE newline \u00B7 \u21E5 task \u00B7 Esc cancel"));
    if (task) {
        // Written only on a difference: while the person types, the field already has the text and
        // its caret is left alone.
        if (m_taskField->text() != m_model.text())
            m_taskField->setText(m_model.text());
        // Parsed after the field has the model's text, so the ranges fit the characters shown.
        const QuickAddParser::Result parsed = m_model.parse();
        std::vector<QuickAddParser::Range> tokens, dates;
        for (const auto &token : parsed.tokens) {
            tokens.push_back(token.range);
            if (token.category == Category::due)
                dates.push_back(token.range);
        }
        m_taskField->setTokenRanges(std::move(tokens));
        m_taskField->setDateTokenRanges(std::move(dates));
        rebuildChips(parsed);
    } else if (m_noteField->toPlainText() != m_model.text()) {
        m_noteField->setPlainText(m_model.text());
        // Replacing the whole text puts the caret at the start; a note offered again is continued
        // at its end.
        m_noteField->moveCursor(QTextCursor::End);
    }
    if (m_model.focusRequest()) {
        // Taken off first, so a refresh set off by the focus change does not serve the request
        // again.
        m_model.focusHandled();
        if (task) {
            m_taskField->requestFocus();
        } else {
            QPointer<KeyRoutingTextEdit> field(m_noteField);
            // Waits for the event loop, so the page switch and the current event are finished. The
            // field may be gone by then, hence the QPointer.
            QTimer::singleShot(0, this, [field] {
                if (field) {
                    field->activateWindow();
                    field->setFocus(Qt::OtherFocusReason);
                }
            });
        }
    }
    m_refreshing = false;
}

// Collects the wanted chips as plain data first and touches widgets only if the labels differ from
// those shown. Each removal rejects a category in the model, whose changed signal leads back here
// through refresh.
void CaptureView::rebuildChips(const QuickAddParser::Result &parsed)
{
    QStringList labels;
    struct Chip {
        QString icon;
        std::optional<QColor> color;
        QString label;
        std::function<void(QuickAddChipView *)> activate;
        std::function<void()> remove;
    };
    std::vector<Chip> chips;
    const Appearance appearance = Environment::appearance(this);
    if (const std::optional<Date> due = m_model.effectiveDue(parsed)) {
        // The picker's function holds copies of the date and the parse, because it runs long after
        // this call's references have ended.
        const Date d = *due;
        chips.push_back({QStringLiteral("calendar"), std::nullopt, taskDateLabel(d, !isDateOnlyDue(d), m_model.now()),
                         [this, d, parsed](QuickAddChipView *chip) { openDuePicker(chip, d, parsed); }, [this] { m_model.clearDue(); }});
    }
    if (parsed.listID && parsed.listName) {
        // Stands in if the named list is not among the model's lists.
        QString icon = QStringLiteral("list.bullet");
        for (const TaskListOut &list : m_model.lists()) {
            if (list.id == *parsed.listID)
                icon = list.icon;
        }
        chips.push_back({icon, std::nullopt, *parsed.listName, nullptr, [this] { m_model.rejectCategory(Category::list); }});
    }
    if (parsed.unmatchedListName) {
        // Activating the chip creates the list and reloads the lists; a later parse can then match
        // the name, and the chip for a known list takes this one's place.
        const QString name = *parsed.unmatchedListName;
        chips.push_back({QStringLiteral("plus.circle"), std::nullopt, QStringLiteral("New list \u201C") + name + QStringLiteral("\u201D"),
                         [this, name](QuickAddChipView *) { m_model.createList(name); }, [this] { m_model.rejectCategory(Category::list); }});
    }
    if (parsed.priority) {
        // A number that maps to no priority gets no chip.
        if (const auto priority = taskPriority(*parsed.priority)) {
            const auto color = taskPriorityColor(*priority);
            chips.push_back({QStringLiteral("flag.fill"),
                             color ? color->resolve(appearance) : SystemAppearance::secondaryTextColor().resolve(appearance),
                             title(*priority), nullptr, [this] { m_model.rejectCategory(Category::priority); }});
        }
    }
    if (parsed.recurrenceDisplay)
        chips.push_back({QStringLiteral("repeat"), std::nullopt, *parsed.recurrenceDisplay, nullptr,
                         [this] { m_model.rejectCategory(Category::recurrence); }});
    // Tags are rejected as one category: with two tag chips, removing either takes both away.
    for (const QString &tag : parsed.tags)
        chips.push_back({QStringLiteral("tag"), std::nullopt, tag, nullptr, [this] { m_model.rejectCategory(Category::tag); }});

    for (const Chip &chip : chips)
        labels << chip.label;
    // Unchanged chips keep their widgets and their focus while the title is typed. The count is
    // zero only before the first build, which must go on even without labels to add the stretch
    // and hide the row.
    if (labels == m_chipLabels && m_chipRow->count() > 0)
        return;
    m_chipLabels = labels;
    // A chip removed from the keyboard takes the focus with it: the keyboard goes back to the field.
    const bool keyboardInChips = m_chips->isAncestorOf(QApplication::focusWidget());
    while (QLayoutItem *item = m_chipRow->takeAt(0)) {
        // Deleted later, not at once: the rebuild may be running inside the removed signal of this
        // very chip. The layout item belongs to whoever took it and can go immediately.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (const Chip &chip : chips) {
        auto *view = new QuickAddChipView(chip.icon, chip.color, chip.label, bool(chip.activate), m_chips);
        if (chip.activate) {
            // Copied out of the chip, because the vector ends with this call while the connection
            // lives as long as the view.
            const auto activate = chip.activate;
            connect(view, &QuickAddChipView::activated, this, [activate, view] { activate(view); });
        }
        const auto remove = chip.remove;
        connect(view, &QuickAddChipView::removed, this, [remove] { remove(); });
        m_chipRow->addWidget(view);
    }
    m_chipRow->addStretch(1);
    m_chips->setVisible(!chips.empty());
    // Runs after all chips are in the row, as the width of one depends on the others.
    fitChips();
    if (keyboardInChips)
        m_taskField->setFocus(Qt::OtherFocusReason);
}

// Shares out one line from the narrowest chip to the widest: each gets its ideal width or an equal
// part of what remains, whichever is less. With ideals 40, 200 and 120, 300 available and spacing
// 6, 288 remains after the gaps. The 40 fits its share of 96, the 120 fits 248 / 2 = 124, and the
// 200 gets the last 128. The result is 40, 128, 120, in the order given.
std::vector<int> CaptureView::lineWidths(const std::vector<int> &ideal, int available, int spacing)
{
    std::vector<int> widths(ideal.size(), 0);
    std::vector<std::size_t> order(ideal.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&ideal](std::size_t a, std::size_t b) { return ideal[a] < ideal[b]; });
    // Not below zero, so a row too narrow for its gaps gives widths of 0 instead of negative ones.
    int remaining = std::max(0, available - spacing * std::max(0, int(ideal.size()) - 1));
    int left = int(ideal.size());
    for (std::size_t i : order) {
        // Never divides by zero: left starts at the number of chips and the loop runs once for
        // each.
        const int share = remaining / left;
        widths[i] = std::min(ideal[i], share);
        remaining -= widths[i];
        --left;
    }
    return widths;
}

void CaptureView::fitChips()
{
    // One line of chips, as a horizontal stack lays them out: a short chip ("High") stays whole
    // and only the long ones end in an ellipsis, where the layout would cut every chip alike.
    std::vector<QWidget *> views;
    std::vector<int> ideal;
    // The stretch at the end has no widget and is passed over, so views and widths share their
    // indices.
    for (int i = 0; i < m_chipRow->count(); ++i)
        if (QWidget *view = m_chipRow->itemAt(i)->widget()) {
            // Lifts the cap of the last fit, so a chip can grow again when there is more room.
            view->setMaximumWidth(QWIDGETSIZE_MAX);
            views.push_back(view);
            ideal.push_back(view->sizeHint().width());
        }
    const QMargins margins = m_chipRow->contentsMargins();
    const std::vector<int> widths = lineWidths(ideal, m_chips->width() - margins.left() - margins.right(), m_chipRow->spacing());
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->setMaximumWidth(std::max(widths[i], 1));
}

bool CaptureView::eventFilter(QObject *watched, QEvent *event)
{
    // Only looks on: the event still goes to the chip row through the base class.
    if (watched == m_chips && event->type() == QEvent::Resize)
        fitChips();
    return QFrame::eventFilter(watched, event);
}

void CaptureView::openDuePicker(QWidget *anchor, Date due, const QuickAddParser::Result &parsed)
{
    // Comes first, so the model's hold is in place before the popover exists and can take the
    // focus.
    m_model.openDuePicker();
    DuePickerPopover::Callbacks callbacks;
    // Passes the parse from the time of opening, whose date words become the anchor of the picked
    // date.
    callbacks.onSet = [this, parsed](Date date) { m_model.applyPickedDue(date, parsed); };
    callbacks.removeLabel = Strings::Tasks::removeDueDate();
    m_duePicker = new DuePickerPopover(due, std::nullopt, std::nullopt, std::move(callbacks), this);
    m_duePicker->setAttribute(Qt::WA_DeleteOnClose);
    // Every way of closing ends here; the model then asks for the focus back and lets go of its
    // hold after a delay.
    connect(m_duePicker, &DuePickerPopover::closed, this, [this] { m_model.setShowingDuePicker(false); });
    m_duePicker->popup(anchor);
}

void CaptureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Environment::appearance(this);
    QPainterPath shape;
    // Square corners in the opaque form, where rounded ones would leave the window's corners
    // unpainted by the card.
    const qreal radius = PopupWindow::inOpaqueForm(this) ? 0 : 14;
    // Half a pixel inward, the one-pixel border lies fully on the outermost pixels: at a width of
    // 560 its centre runs from 0.5 to 559.5. On the bare rectangle half of the line would be cut
    // off.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, SystemColors::color(SystemColor::textBackground, appearance));
    painter.setPen(QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    painter.drawPath(shape);
}

} // namespace ostrel

#include "moc_CaptureView.cpp"
