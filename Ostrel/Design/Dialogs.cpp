/*
 * Presents window-modal sheets and alerts, sizes them to their content and routes Return and
 * Escape to their buttons. In an alert the dialog and its buttons share one set of key actions: a
 * visible button stores its press there and the dialog's key handler runs it. Hiding the alert
 * queues a handler that settles an unanswered one as cancelled, empties the set and emits
 * `dismissed`. Buttons without such a set filter the key events of the QDialog they stand in
 * instead. Sizes are set in one place, reached through an event filter on content sheets and
 * through direct calls in alerts.
 */
#include "Ostrel/Design/Dialogs.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/SmallViews.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <algorithm>

namespace ostrel {

DialogActionButton::DialogActionButton(const QString &title, ButtonRole role, QWidget *parent) : StyledButton(parent), m_role(role)
{
    setTitle(title);
    setAccessibleName(title);
    m_namedTitle = title;
    setProperty(Environment::quietStateAction, true);
    setDestructiveRole(role == ButtonRole::destructive);
    setLook(lookFor(false, role));
    m_titleInset = 0;
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &DialogActionButton::trigger);
}

// The accessible name follows the title only while it is still the one the button gave itself.
// Titled and named "Save", a change to "Saving" renames it; a name set from outside, say "Save
// note", differs from m_namedTitle and stays.
void DialogActionButton::titleChanged()
{
    StyledButton::titleChanged();
    if (accessibleName() == m_namedTitle && m_namedTitle != title()) {
        m_namedTitle = title();
        setAccessibleName(title());
    }
}

// A destructive button takes the primary look whatever `primary` says, and Cancel never takes it:
// (false, destructive) gives primary and destructive, (true, cancel) gives neither.
SubtleSolidButtonStyle DialogActionButton::lookFor(bool primary, ButtonRole role)
{
    SubtleSolidButtonStyle look;
    look.primary = (primary && role != ButtonRole::cancel) || role == ButtonRole::destructive;
    look.destructive = role == ButtonRole::destructive;
    return look;
}

void DialogActionButton::setPrimary(bool primary)
{
    m_primary = primary;
    setLook(lookFor(primary, m_role));
}

void DialogActionButton::setDefaultAction(bool defaultAction)
{
    m_defaultAction = defaultAction;
    registerKeys();
}

// The action runs before the completion, so an alert's work is done before complete() marks the
// choice. m_completion is read after the action returns, so an action must not delete the button
// outright.
void DialogActionButton::trigger()
{
    if (m_action)
        m_action();
    if (m_completion)
        m_completion();
}

// May come before or after setDefaultAction(): both end in registerKeys(), which does nothing
// until the button is visible, and showEvent() registers again.
void DialogActionButton::attach(std::shared_ptr<DialogKeyActions> keyActions, std::function<void()> completion)
{
    m_keyActions = std::move(keyActions);
    m_completion = std::move(completion);
    registerKeys();
}

void DialogActionButton::showEvent(QShowEvent *event)
{
    StyledButton::showEvent(event);
    registerKeys();
    watchSheetKeys();
}

// Run at each show, so a button moved to another dialog lets go of the old one and filters the
// new. In a window that is no QDialog it watches nothing.
void DialogActionButton::watchSheetKeys()
{
    QWidget *sheet = window();
    if (!qobject_cast<QDialog *>(sheet))
        sheet = nullptr;
    if (sheet == m_keyWindow)
        return;
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    m_keyWindow = sheet;
    if (m_keyWindow)
        m_keyWindow->installEventFilter(this);
}

// Serves buttons on sheets that have no shared key set. With m_keyActions present the dialog's own
// keyPressEvent() answers, and handling the key here too would press the button twice.
bool DialogActionButton::eventFilter(QObject *watched, QEvent *event)
{
    // The key reached the sheet itself: no field, list or own handler of the sheet took it.
    if (watched != m_keyWindow || event->type() != QEvent::KeyPress || m_keyActions || !isVisible() || !isEnabled())
        return StyledButton::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool escape = key->key() == Qt::Key_Escape;
    // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Return or
    // Shift+Return does not count as Enter.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                       && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Return needs the plain role as well as the default flag, so a destructive button marked as
    // default is still not pressed by it.
    const bool presses = (escape && m_role == ButtonRole::cancel)
                         || (enter && m_defaultAction && m_role == ButtonRole::none);
    if (!presses)
        return StyledButton::eventFilter(watched, event);
    click();
    return true;
}

// Each slot holds one press and a later registration replaces it: of several default buttons, the
// last to register answers Return. A destructive button is never stored, so Return cannot run it
// through the set. The slots are emptied after each dismissal, and the next show fills them again.
void DialogActionButton::registerKeys()
{
    if (!m_keyActions || !isVisible())
        return;
    // The set is shared and can outlive the button, so the stored press holds a guarded pointer
    // and does nothing once the button is gone.
    QPointer<DialogActionButton> self(this);
    auto press = [self] {
        if (self)
            self->trigger();
    };
    if (m_role == ButtonRole::cancel)
        m_keyActions->cancel = press;
    else if (m_defaultAction && m_role != ButtonRole::destructive)
        m_keyActions->primary = press;
}

// The background is resolved for the appearance of this moment and stored in the palette; a later
// change of appearance does not reach it from here.
void applyDialogChrome(QWidget *content)
{
    content->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    content->setProperty(Environment::appFieldMinimumHeight, 36.0);
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, AppearanceMonitor::shared().current()));
    content->setPalette(p);
}

namespace {

// Unset until the first fit; then the width the owner had fixed, or -1 when the width comes from
// the content.
constexpr const char *kOwnWidth = "ostrel.sheet.ownWidth";
constexpr const char *kFloor = "ostrel.sheet.floor";

// Refits the sheet whenever its layout asks or it is shown. Fixing the size can raise such events
// again, so m_fitting stops the fit from entering itself. The sheet is its parent and deletes it.
class SheetSizeKeeper : public QObject {
public:
    explicit SheetSizeKeeper(QDialog *sheet) : QObject(sheet), m_sheet(sheet) { sheet->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sheet && !m_fitting && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) {
            m_fitting = true;
            fitSheetToContent(m_sheet);
            m_fitting = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog *m_sheet;
    bool m_fitting = false;
};

// A window-modal sheet keeps the keyboard as the sheet of a window does: a press on the window it
// covers activates that window, where no key reaches anything while the sheet blocks it; the
// sheet takes the keyboard back at once, so Escape and typing still go to it.
class SheetKeyboardKeeper : public QObject {
public:
    explicit SheetKeyboardKeeper(QDialog *sheet) : QObject(sheet), m_sheet(sheet) { sheet->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_sheet) {
            // Looked up at each show, so a sheet given another parent in between watches the right
            // window.
            if (event->type() == QEvent::Show)
                watch(m_sheet->parentWidget() ? m_sheet->parentWidget()->window() : nullptr);
            else if (event->type() == QEvent::Hide)
                watch(nullptr);
            return false;
        }
        if (watched == m_behind && event->type() == QEvent::WindowActivate && m_sheet->isVisible()
            && m_sheet->windowModality() != Qt::NonModal) {
            QPointer<QDialog> sheet(m_sheet);
            // Put off to the next turn of the event loop, so the covered window finishes
            // activating before the sheet takes over. By then the sheet may be hidden, deleted or
            // active already, hence the checks.
            QTimer::singleShot(0, m_sheet, [sheet] {
                if (sheet && sheet->isVisible() && !sheet->isActiveWindow()) {
                    sheet->raise();
                    sheet->activateWindow();
                }
            });
        }
        return false;
    }

private:
    void watch(QWidget *behind)
    {
        if (m_behind == behind)
            return;
        if (m_behind)
            m_behind->removeEventFilter(this);
        m_behind = behind;
        if (m_behind)
            m_behind->installEventFilter(this);
    }

    QDialog *m_sheet;
    QPointer<QWidget> m_behind;
};

} // namespace

// Fixes the sheet at the size its layout needs. A width of the owner's wins over content and
// floor; the floor's height counts in both cases. With no own width, a content width of 300 and a
// floor of 360 by 200, the sheet is 360 wide and at least 200 high. An unset floor reads as (-1,
// -1) and so never wins.
void fitSheetToContent(QDialog *sheet)
{
    QLayout *layout = sheet->layout();
    if (!layout)
        return;
    // The width the owner fixed before the first fit stays the sheet's; otherwise the content's.
    QVariant own = sheet->property(kOwnWidth);
    if (!own.isValid()) {
        // Equal limits mean a fixed width, but only before the first fit: setFixedSize() below
        // makes them equal for every sheet. That is why the answer is stored once and not worked
        // out again.
        own = sheet->minimumWidth() == sheet->maximumWidth() ? QVariant(sheet->minimumWidth()) : QVariant(-1);
        sheet->setProperty(kOwnWidth, own);
    }
    const QSize floor = sheet->property(kFloor).toSize();
    layout->activate();
    const int width = own.toInt() >= 0
        ? own.toInt()
        : std::max({layout->totalSizeHint().width(), layout->totalMinimumSize().width(), floor.width()});
    // Wrapped text grows taller as it narrows, so the height is asked for the width just chosen,
    // not taken from the size hint.
    const int height = std::max(layout->hasHeightForWidth()
                                    ? layout->totalHeightForWidth(width)
                                    : std::max(layout->totalSizeHint().height(), layout->totalMinimumSize().height()),
                                floor.height());
    // Skipped when nothing changed, so a layout request that leaves the size alone does not set
    // off another round.
    if (sheet->minimumSize() != QSize(width, height) || sheet->maximumSize() != QSize(width, height))
        sheet->setFixedSize(width, height);
}

void keepSheetToContent(QDialog *sheet)
{
    new SheetSizeKeeper(sheet);
}

// On a sheet whose owner fixed the width, only the height of `minimum` has an effect.
void setSheetMinimumSize(QDialog *sheet, QSize minimum)
{
    if (sheet->property(kFloor).toSize() == minimum)
        return;
    sheet->setProperty(kFloor, minimum);
    // Before its first fit the sheet is fitted when it is laid out or shown.
    if (sheet->property(kOwnWidth).isValid())
        fitSheetToContent(sheet);
}

AppDialogSheet::AppDialogSheet(QWidget *content, QWidget *parent) : QDialog(parent), m_content(content)
{
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Named as its content is titled: the name a screen reader announces the dialog by.
    if (!content->windowTitle().isEmpty())
        setWindowTitle(content->windowTitle());
    // An emptied title is passed over, so the sheet keeps its last name for screen readers.
    connect(content, &QWidget::windowTitleChanged, this, [this](const QString &title) {
        if (!title.isEmpty())
            setWindowTitle(title);
    });
    applyDialogChrome(this);
    keepSheetToContent(this);
    new SheetKeyboardKeeper(this);
}

// Goes through the virtual reject(), so a dismiss request set on the sheet is asked here too.
void AppDialogSheet::dismissOnPressBehind()
{
    new SheetDismissBoundary(this, [this] { reject(); });
}

// With a dismiss request set, the sheet stays open: the request stands in for closing, and whoever
// set it must close the sheet by another way than reject(), which would only ask again.
void AppDialogSheet::reject()
{
    if (m_dismissRequest) {
        m_dismissRequest();
        return;
    }
    QDialog::reject();
}

AppDialogPresentation::AppDialogPresentation(const QString &title, bool primary, bool showsCancel, QWidget *parent)
    : QDialog(parent), m_primary(primary), m_layout(new QVBoxLayout(this)), m_title(new QLabel(title, this)),
      m_actionRow(new QWidget(this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    applyDialogChrome(this);
    new SheetKeyboardKeeper(this);
    m_layout->setContentsMargins(24, 24, 24, 24);
    m_layout->setSpacing(20);
    m_title->setFont(Typography::font(16, QFont::DemiBold));
    // The appearance's label colour, not the program palette's text (black on a dark alert).
    followTextColor(m_title, SystemColor::label);
    m_title->setAccessibleName(title);
    m_title->setObjectName(QStringLiteral("ostrel.dialog.title"));
    // Read as the dialog's heading.
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    m_title->setWordWrap(true);
    // Titles and messages quote outside strings (a note's title, another program's text).
    m_title->setTextFormat(Qt::PlainText);
    m_layout->addWidget(m_title);
    m_layout->addWidget(m_actionRow);
    // Must come before the first fit, which records 420 as the sheet's own width; from then on
    // only the height follows the content.
    setFixedWidth(420);
    if (showsCancel) {
        m_cancel = new DialogActionButton(Strings::TextLookup::localizedText("Cancel"), ButtonRole::cancel, m_actionRow);
        // The action hides the dialog, and the completion then marks the choice. The dismissal
        // handler runs later from the event loop, so it finds the mark and does not press Cancel a
        // second time.
        m_cancel->setAction([this] { setPresented(false); });
        m_cancel->setObjectName(QStringLiteral("ostrel.dialog.cancel"));
        m_cancel->attach(m_keyActions, [this] { complete(); });
    }
    arrangeActions();
}

// Takes the message over and deletes the one before. Index 1 lies between the title and the row of
// buttons.
void AppDialogPresentation::setMessage(QWidget *message)
{
    delete m_message;
    m_message = message;
    m_layout->insertWidget(1, message);
    if (isVisible())
        fitHeight();
}

void AppDialogPresentation::setMessageText(const QString &text)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The secondary label colour is mixed with the sheet's background for the current appearance
    // and then stays as it is.
    QPalette p = label->palette();
    const Appearance a = AppearanceMonitor::shared().current();
    p.setColor(QPalette::WindowText, compositeOver(SystemAppearance::secondaryLabel().resolve(a),
                                                   SystemColors::color(SystemColor::textBackground, a)));
    label->setPalette(p);
    setMessage(label);
}

// The dialog's `primary` flag gives each action both its look and its claim to Return; the role
// still decides, so a destructive action gets the look but not the key.
DialogActionButton *AppDialogPresentation::addAction(const QString &title, ButtonRole role, std::function<void()> action)
{
    auto *button = new DialogActionButton(title, role, m_actionRow);
    button->setPrimary(m_primary);
    button->setDefaultAction(m_primary);
    button->setAction(std::move(action));
    button->attach(m_keyActions, [this] { complete(); });
    m_actions.push_back(button);
    arrangeActions();
    if (isVisible())
        fitHeight();
    return button;
}

std::vector<DialogActionButton *> AppDialogPresentation::buttons() const
{
    std::vector<DialogActionButton *> all = m_actions;
    if (m_cancel)
        all.push_back(m_cancel);
    return all;
}

// The old layout goes first, since a widget takes no second one; the buttons belong to the row
// widget and survive. Safe to repeat, which it is whenever titles or actions may have changed the
// widths.
void AppDialogPresentation::arrangeActions()
{
    delete m_actionRow->layout();
    // Side by side when the row fits the dialog, else stacked at the trailing edge, Cancel last.
    int width = m_cancel ? m_cancel->sizeHint().width() : 0;
    for (DialogActionButton *b : m_actions)
        width += b->sizeHint().width() + 10;
    // 48 is the two side margins of 24, leaving 372. Cancel at 80 with actions of 120 and 150
    // makes 80 + 130 + 160 = 370 and stays in a row; an action wider by 3 stacks them.
    m_stacked = width > 420 - 48;
    if (!m_stacked) {
        auto *row = new QHBoxLayout(m_actionRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addStretch(1);
        if (m_cancel)
            row->addWidget(m_cancel);
        for (DialogActionButton *b : m_actions)
            row->addWidget(b);
    } else {
        auto *column = new QVBoxLayout(m_actionRow);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        for (DialogActionButton *b : m_actions)
            column->addWidget(b, 0, Qt::AlignRight);
        if (m_cancel)
            column->addWidget(m_cancel, 0, Qt::AlignRight);
    }
}

void AppDialogPresentation::setPresented(bool presented)
{
    if (presented)
        show();
    else if (isVisible())
        hide();
}

// The mark comes before hiding, so the queued dismissal sees an answered dialog. Hiding again
// after Cancel's action has done so is harmless, as setPresented() checks visibility.
void AppDialogPresentation::complete()
{
    m_keyActions->choseAction = true;
    setPresented(false);
}

void AppDialogPresentation::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return never travels past the dialog, with or without a default action.
        if (m_keyActions->primary)
            m_keyActions->primary();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Presses Cancel when a button has registered for it, else just hides. QDialog::reject() is not
// called, so callers learn of the end from `dismissed`.
void AppDialogPresentation::reject()
{
    if (m_keyActions->cancel)
        m_keyActions->cancel();
    else
        setPresented(false);
}

void AppDialogPresentation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    arrangeActions();
    fitHeight();
    // The focus ring goes where Return acts (the first button in the row would take it
    // otherwise, often Cancel), unless a field of the message has it.
    if (focusWidget() && !qobject_cast<DialogActionButton *>(focusWidget()))
        return;
    // Searched from the end because the last default button added is also the last to register for
    // Return, so focus and key agree.
    for (auto it = m_actions.rbegin(); it != m_actions.rend(); ++it) {
        DialogActionButton *button = *it;
        if (button->defaultAction() && button->role() != ButtonRole::cancel && button->role() != ButtonRole::destructive) {
            button->setFocus(Qt::ActiveWindowFocusReason);
            break;
        }
    }
}

// show() and open() both pass through here, so the dialog is sized and placed before it appears
// whichever way it is opened.
void AppDialogPresentation::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // Sized first, so the place is worked out for the height the dialog will show at.
        arrangeActions();
        fitHeight();
        placeOverWindow();
    }
    QDialog::setVisible(visible);
}

void AppDialogPresentation::placeOverWindow()
{
    // A sheet belongs to the whole window: centred over it, wherever the asking widget sits
    // (Qt's own placement follows the parent widget, which may be a side pane).
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible())
        return;
    // A window at (100, 100) of 1000 by 700 and a dialog of 420 by 200 give the top left corner
    // (390, 350). Moving the dialog also marks it as placed, so QDialog does not position it again
    // on show.
    const QRect over(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    QRect place(QPoint(0, 0), size());
    place.moveCenter(over.center());
    move(place.topLeft());
}

void AppDialogPresentation::fitHeight()
{
    fitSheetToContent(this);
}

void AppDialogPresentation::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // After the dialog has gone, as a sheet's dismissal: an action's completion has run by then.
    if (!m_dismissalQueued) {
        // Several hides before the handler has run still give one `dismissed`.
        m_dismissalQueued = true;
        QTimer::singleShot(0, this, [this] { dismissalHandler(); });
    }
}

// Gives each dismissal an answer: a dialog hidden with no button chosen runs its cancel press, if
// it has one, so cancel code runs for that case too. The slots and the mark are then reset for the
// next show, and `dismissed` comes last, when a listener may let the dialog go.
void AppDialogPresentation::dismissalHandler()
{
    m_dismissalQueued = false;
    if (!m_keyActions->choseAction && m_keyActions->cancel) {
        // A copy, so the function being run stays alive even if the slot changes meanwhile.
        auto cancel = m_keyActions->cancel;
        m_keyActions->choseAction = true;   // the cancel press must not loop back here
        cancel();
    }
    m_keyActions->cancel = nullptr;
    m_keyActions->primary = nullptr;
    m_keyActions->choseAction = false;
    emit dismissed();
}

// Opens without blocking and returns at once. `confirm` runs only when the destructive button is
// chosen; `dismissed` runs after either answer, and later than `confirm`. The dialog then deletes
// itself, so the pointer must not be kept beyond that. Since the only action is destructive, no
// Return press is registered even when `primary` is true.
AppDialogPresentation *askToDeletePermanently(const QString &title, bool primary, QWidget *parent, std::function<void()> confirm,
                                              std::function<void()> dismissed)
{
    using Strings::TextLookup;
    auto *dialog = new AppDialogPresentation(TextLookup::format("Permanently delete \u201C%@\u201D?", {title}), primary, true, parent);
    dialog->setObjectName(QStringLiteral("ostrel.deletePermanently"));
    dialog->setMessageText(TextLookup::localizedText("This can't be undone."));
    dialog->addAction(Strings::Notes::deletePermanently(), ButtonRole::destructive, std::move(confirm));
    QObject::connect(dialog, &AppDialogPresentation::dismissed, dialog, [dialog, dismissed = std::move(dismissed)] {
        if (dismissed)
            dismissed();
        dialog->deleteLater();
    });
    dialog->open();
    return dialog;
}

// Returned unopened, so the caller can add actions or style it and then show it. It has no Cancel
// of its own: Escape just hides it unless a cancel action is added. It deletes itself once
// dismissed.
AppDialogPresentation *appAlert(const QString &title, const QString &message, QWidget *parent)
{
    auto *dialog = new AppDialogPresentation(title, true, false, parent);
    dialog->setObjectName(QStringLiteral("ostrel.alert"));
    if (!message.isEmpty())
        dialog->setMessageText(message);
    dialog->addAction(Strings::Common::ok(), ButtonRole::none, [] {})->setObjectName(QStringLiteral("ostrel.alert.ok"));
    QObject::connect(dialog, &AppDialogPresentation::dismissed, dialog, &QObject::deleteLater);
    return dialog;
}

// Call it after the last action is added: it styles the buttons present now, and a later
// setPrimary() would replace the look.
void styleAppAlert(AppDialogPresentation &alert)
{
    const std::vector<DialogActionButton *> buttons = alert.buttons();
    // Resolved once, for the appearance of this moment; the label colours follow it on their own.
    const Appearance a = AppearanceMonitor::shared().current();
    // A standard alert's surface: the control colour of the buttons stands out on it, not on the
    // sheet's white.
    QPalette surface = alert.palette();
    surface.setColor(QPalette::Window, SystemColors::color(SystemColor::windowBackground, a));
    alert.setPalette(surface);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The first action added is accented, and only when there is another button beside it; a
        // lone OK stays plain. Cancel comes last in buttons(), so with one action and Cancel it is
        // the action that stands out.
        const bool accented = i == 0 && buttons.size() >= 2;
        buttons[i]->setLook(AppAlertButtonStyle{accented ? alertAccentFill(a) : SystemColors::color(SystemColor::control, a), accented});
    }
}

} // namespace ostrel

#include "moc_Dialogs.cpp"
