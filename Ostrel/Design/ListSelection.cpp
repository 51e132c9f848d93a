/*
 * Keeps a set of picked ids for a list and offers commands on it. Clicks change the set as a plain
 * value, and it has to be pruned against the listed ids when the list changes. Two event filters
 * bring in the keyboard and the context menu, while a pane shows the actions as buttons and menus
 * built from a computed description. Choosing a command or an action often rebuilds the very
 * widgets it came from, so commands are copied before they run and widgets are deleted late. The
 * last part writes text to a file the user picks and reports a failure.
 */
#include "Ostrel/Design/ListSelection.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <memory>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

// Returns the single selection that should hold after the click: the clicked id for a plain click,
// none when the picked set has become empty, otherwise the one passed in.
std::optional<QString> CollectionSelectionState::click(const QString &id, const QStringList &listed,
                                                       const std::optional<QString> &singleSelection,
                                                       Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    ++revision;
    if (!shift && !command) {
        ++revision;
        ids.clear();
        engaged = false;
        anchor = id;
        return id;
    }
    // The first modified click takes the single selection into the set: with a selected, a Ctrl
    // click on b gives a and b. An anchor left by an earlier plain click is kept.
    if (!engaged) {
        ids = singleSelection ? QSet<QString>{*singleSelection} : QSet<QString>{};
        if (!anchor)
            anchor = singleSelection;
    }
    // Without a usable anchor, or with one that is no longer listed, this stays -1 and a Shift
    // click toggles its row as a Ctrl click does.
    const qsizetype anchorAt = (shift && anchor && !listed.isEmpty()) ? listed.indexOf(*anchor) : -1;
    if (anchorAt >= 0) {
        // In a, b, c, d, e with anchor b (1), a Shift click on d (3) picks b, c, d. The anchor
        // stays at b, so a following Shift click on a picks a, b. A clicked id that is not listed
        // gives -1, and both ends fall on the anchor.
        const qsizetype clickedAt = listed.indexOf(id);
        const qsizetype from = std::min(anchorAt, clickedAt < 0 ? anchorAt : clickedAt);
        const qsizetype to = std::max(anchorAt, clickedAt);
        QSet<QString> range;
        for (qsizetype i = from; i <= to; ++i)
            range.insert(listed.at(i));
        // Shift alone replaces the set with the range; with Ctrl held too, the range is added to
        // what was picked.
        ids = command ? range.unite(ids) : range;
    } else {
        // Removal fails for an id that was not in the set, and only then is it inserted. The
        // anchor moves here even when the click took the id out.
        if (!ids.remove(id))
            ids.insert(id);
        anchor = id;
    }
    engaged = !ids.isEmpty();
    if (ids.isEmpty())
        return std::nullopt;
    return singleSelection;
}

// Drops the ids that have left the list, so that commands do not act on rows nobody can see, and
// keeps the anchor on a listed row.
void CollectionSelectionState::prune(const QStringList &listed)
{
    const QSet<QString> present(listed.begin(), listed.end());
    ids.intersect(present);
    // Also reached when nothing was picked: the anchor of a plain click goes as well, and the next
    // modified click takes the single selection as its anchor.
    if (ids.isEmpty()) {
        ++revision;
        ids.clear();
        anchor.reset();
        engaged = false;
        return;
    }
    if (!anchor || present.contains(*anchor))
        return;
    // The anchor's row is gone, so the topmost row still picked takes over: with a, c, d listed
    // and c, d picked, c becomes the anchor. One is always found, since the set is not empty and
    // holds listed ids only.
    for (const QString &row : listed) {
        if (ids.contains(row)) {
            anchor = row;
            return;
        }
    }
}

namespace {

// Text entry keeps its own Ctrl+A and Escape; the editor's web page counts as text entry.
bool isTextEntry(const QWidget *focus)
{
    // The focus may lie in a child of the web view, hence the walk up through the parents. Testing
    // the class by name needs no WebEngine header.
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (w->inherits("QWebEngineView"))
            return true;
    }
    // Only the type counts, so a read-only text field keeps its keys too. With no focus widget the
    // answer is false and the list's keys work.
    return focus && (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QTextEdit *>(focus)
                     || qobject_cast<const QPlainTextEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus));
}

// The actions column: as wide as it may be (its widest), so that its buttons, which expand, take
// that width rather than their titles'.
class ActionColumn : public QWidget {
public:
    using QWidget::QWidget;
    // The layout centres this column, and an aligned widget gets no more than its size hint, so
    // the hint itself has to carry the maximum width. It relies on a maximum being set: Qt's
    // default is enormous.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(QSize(maximumWidth(), 0)); }
};

} // namespace

ListSelectionKeys::ListSelectionKeys(QWidget *list) : QObject(list), m_list(list)
{
    // The filter sits on the application because the keys must work while the focus is elsewhere
    // in the window, not just in the list.
    qApp->installEventFilter(this);
}

ListSelectionKeys::~ListSelectionKeys()
{
    // The application object may already be gone when the last widgets are destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

// Decides whether a key belongs to this list: it must be active and visible, in the window the key
// went to, with no modal dialog open and no text entry focused. A list on a hidden page thus
// leaves the keys to the one in sight.
bool ListSelectionKeys::appliesTo(QWidget *eventWindow) const
{
    if (!active || !m_list || !eventWindow)
        return false;
    QWidget *window = m_list->window();
    if (eventWindow->window() != window || !m_list->isVisible())
        return false;
    if (QApplication::activeModalWidget())
        return false;
    return !isTextEntry(QApplication::focusWidget());
}

bool ListSelectionKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // One look per key: the application sees a key once for each widget it is delivered to.
    auto *widget = static_cast<QWidget *>(watched);
    // A key nobody accepts is offered to each parent in turn, and this filter sees every one of
    // those deliveries. Taking just the one to the focus widget, or to the window when nothing has
    // focus, keeps a single press from acting twice.
    if (widget != QApplication::focusWidget() && !(widget->isWindow() && !QApplication::focusWidget()))
        return false;
    if (!appliesTo(widget))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Other modifiers, such as the keypad's, are masked out; Ctrl+Shift+A still differs from
    // Ctrl+A and is left alone.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() == Qt::Key_A && mods == Qt::ControlModifier) {
        selectAll();
        return true;
    }
    // The key is consumed only if there was something to clear according to the answer; otherwise
    // Escape goes on to whatever else uses it.
    if (key->key() == Qt::Key_Escape)
        return clear();
    return false;
}

ListSelectionContextMenu::ListSelectionContextMenu(QWidget *row) : QObject(row), m_row(row)
{
    row->installEventFilter(this);
}

// Mouse events of an item view arrive at its viewport, so that stands in for the row, and
// positions are in viewport coordinates as `indexAt` expects.
ListSelectionContextMenu::ListSelectionContextMenu(QAbstractItemView *list, int idRole)
    : QObject(list), m_row(list->viewport()), m_list(list), m_idRole(idRole)
{
    m_row->installEventFilter(this);
    // The menu key (and Shift+F10) reaches the list itself, not its viewport.
    list->installEventFilter(this);
}

bool ListSelectionContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && event->type() == QEvent::ContextMenu && m_row->isVisible())
        return present(static_cast<QContextMenuEvent *>(event)->pos());
    if (m_list && watched == m_list && m_list->isVisible()) {
        // A mouse menu event that the viewport did not take is passed up to the list as well.
        // Accepting only the keyboard's reason keeps it from being handled again with a position
        // in the wrong coordinates.
        const bool menuKey = event->type() == QEvent::ContextMenu
                             && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        const bool shiftF10 = key && key->key() == Qt::Key_F10
                              && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        // From the keyboard the menu is the current row's, under that row.
        if ((menuKey || shiftF10) && m_list->currentIndex().isValid()) {
            // A current row scrolled out of sight is brought back, so the menu opens beside it.
            m_list->scrollTo(m_list->currentIndex());
            // Measured after the scroll, since scrolling moves the row. The centre of its
            // rectangle leads `indexAt` in `present` back to the same row.
            return present(m_list->visualRect(m_list->currentIndex()).center());
        }
    }
    return false;
}

// Returns whether the event is used up. It is false only for a spot without an id, such as empty
// space; a row with no commands consumes the event and shows nothing.
bool ListSelectionContextMenu::present(const QPoint &position)
{
    // Preparing the row can change the selection and rebuild the list, which may delete this
    // object. After that call no member may be touched until the guard has been tested.
    QPointer<ListSelectionContextMenu> self(this);
    // A screen reader announces the menu by the row it is for.
    QString name;
    if (m_list) {
        const QModelIndex index = m_list->indexAt(position);
        const QString id = index.data(m_idRole).toString();
        if (id.isEmpty())
            return false;
        // The display text can have several lines; the first is enough to name the row.
        name = index.data(Qt::DisplayRole).toString().section(QLatin1Char('\n'), 0, 0);
        prepareRow(id);
        if (!self || !m_row)
            return true;
        // Asked for after the preparation, so the commands fit the selection it leaves behind.
        m_tracking = rowCommands(id);
    } else {
        prepare();
        if (!self || !m_row)
            return true;
        m_tracking = commands();
        name = m_row->accessibleName();
    }
    if (m_tracking.empty())
        return true;
    if (m_menu)
        m_menu->deleteLater();
    // The menu and what it runs outlive the row: choosing a command often rebuilds the list.
    auto shown = std::make_shared<const std::vector<Command>>(m_tracking);
    int tag = 0;
    // The handler holds the shared command list and the menu belongs to the window, so neither
    // depends on the row or on this object.
    m_menu = CommandMenus::makeMenu(*shown, {}, [shown](const QStringList &path) { run(*shown, path); }, tag,
                                    m_row->window());
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->setAccessibleName(name);
    DesignSystem::styleContextMenu(m_menu);
    m_menu->popup(m_row->mapToGlobal(position));
    return true;
}

// Runs a command from the list gathered when a menu was last requested, without needing the menu
// itself.
void ListSelectionContextMenu::invoke(const QStringList &path)
{
    run(m_tracking, path);
}

// A path that leads to no command, a disabled command and one without an action are all ignored.
// The action is copied into the timer's call because the vector may be gone by the time it runs,
// and the application is the context so that a deleted row does not cancel it.
void ListSelectionContextMenu::run(const std::vector<Command> &commands, const QStringList &path)
{
    const Command *command = CommandMenus::commandAtPath(path, commands);
    if (!command || !command->enabled || !command->action)
        return;
    // After the menu has closed.
    QTimer::singleShot(0, qApp, [action = command->action] { action(); });
}

// Works out what the pane shows without making any widget. Entries keep the order of `actions`,
// one for each, and the extra menu comes last; `rebuild` uses the entry's index to get back to its
// command.
ListSelectionSummarySpec listSelectionSummarySpec(const std::vector<Command> &actions,
                                                  const std::vector<Command> &more, bool busy)
{
    ListSelectionSummarySpec spec;
    using Kind = ListSelectionSummarySpec::Kind;
    for (std::size_t n = 0; n < actions.size(); ++n) {
        const Command &c = actions[n];
        ListSelectionSummarySpec::Entry e;
        e.id = c.id;
        e.title = c.title;
        e.icon = c.icon.value_or(QStringLiteral("ellipsis"));
        // The separator test comes first, then the children: a command with children becomes a
        // menu and gets neither the primary style nor the busy mark.
        if (c.separator) {
            e.kind = Kind::divider;
        } else if (!c.children.empty()) {
            e.kind = Kind::menu;
            e.enabled = !busy && c.enabled;
        } else {
            e.kind = Kind::button;
            e.tone = c.id == QLatin1String("delete") ? ActionTone::destructive : ActionTone::neutral;
            // The position counts dividers and menus too, so a primary button appears only if the
            // very first command is a plain one. With two plain commands while busy, the first is
            // primary and carries the busy mark, the second is subtle.
            e.style = n == 0 ? HeaderActionStyle::appPrimary : HeaderActionStyle::subtleSolid;
            e.busy = n == 0 && busy;
            e.enabled = c.enabled;
        }
        spec.entries.push_back(e);
    }
    // This entry's index equals the number of actions, which is how `rebuild` tells it from a menu
    // among them.
    if (!more.empty()) {
        ListSelectionSummarySpec::Entry e;
        e.kind = Kind::menu;
        e.id = QStringLiteral("more");
        e.icon = QStringLiteral("ellipsis");
        e.title = Strings::TextLookup::localizedText("More actions");
        e.enabled = !busy;
        spec.entries.push_back(e);
    }
    return spec;
}

ListSelectionSummary::ListSelectionSummary(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listSelectionSummary"));
    AppSurface::apply(this, AppSurfaceRole::content);
    // A default description, used for its measurements alone.
    const ListSelectionSummarySpec metrics;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(int(metrics.headerPadding), int(metrics.headerPadding), int(metrics.headerPadding),
                               int(metrics.headerPadding));
    header->addStretch();
    auto *close = new DetailActionButton(QStringLiteral("xmark"), Strings::TextLookup::localizedText("Clear selection"), this);
    close->setObjectName(QStringLiteral("listSelectionClear"));
    close->setTone(ActionTone::neutral);
    close->setStyle(HeaderActionStyle::subtleSolid);
    close->setIconPointSize(13.5);
    close->setTitleInset(9);
    connect(close, &QAbstractButton::clicked, this, [this] { clear(); });
    header->addWidget(close);
    outer->addLayout(header);
    // Flexible, but never under 16 points.
    outer->addSpacerItem(new QSpacerItem(0, 16, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));

    auto *stack = new QVBoxLayout;
    stack->setContentsMargins(int(metrics.stackPadding), int(metrics.stackPadding), int(metrics.stackPadding),
                              int(metrics.stackPadding));
    stack->setSpacing(int(metrics.stackSpacing));
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("listSelectionIcon"));
    // The title says what the symbol shows: no unnamed image for a screen reader.
    DesignAccessibility::setDecorative(m_iconLabel);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("listSelectionTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setFont(Typography::font(metrics.titlePointSize, QFont::Medium));
    DesignAccessibility::setRole(m_titleLabel, QAccessible::Heading);
    m_column = new ActionColumn(this);
    m_column->setMaximumWidth(int(metrics.columnMaximumWidth));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(int(metrics.columnSpacing));
    stack->addWidget(m_iconLabel, 0, Qt::AlignHCenter);
    stack->addWidget(m_titleLabel, 0, Qt::AlignHCenter);
    stack->addWidget(m_column, 0, Qt::AlignHCenter);
    outer->addLayout(stack);
    // The counterpart of the spacer above the stack: both grow alike and keep the stack in the
    // middle of the room left, and the fixed space below then lifts it a little.
    outer->addSpacerItem(new QSpacerItem(0, 16, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    outer->addSpacing(int(metrics.bottomSpace));
    // Only the looks: rebuilding the buttons would take the keyboard from the one that has it.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &ListSelectionSummary::refreshLooks);
}

QString ListSelectionSummary::title() const
{
    return m_title;
}

// Replaces the whole content at once; the stored commands must be in place before the rebuild,
// which reads them by index.
void ListSelectionSummary::setContent(const QString &title, const QString &icon, std::vector<Command> actions,
                                      std::vector<Command> more, bool busy)
{
    m_title = title;
    m_icon = icon;
    m_actions = std::move(actions);
    m_more = std::move(more);
    m_busy = busy;
    rebuild();
}

// Colours are resolved for the current appearance and baked into the pixmap and palette, so they
// have to be made again at each change. It leaves the entries alone.
void ListSelectionSummary::refreshLooks()
{
    const Appearance appearance = AppearanceMonitor::shared().current();
    const ListSelectionSummarySpec metrics;
    const QColor tint = AppPrimaryColor::shared().pairColor().resolve(appearance);
    // Converts points to pixels at 4 to 3: a size of 30 would give a side of 40.
    const int side = int(metrics.iconPointSize * 4 / 3);
    m_iconLabel->setPixmap(ContrastIcon::rendered(Icons::pixmap(m_icon, side, tint, false, devicePixelRatioF()), this));
    QPalette p = m_titleLabel->palette();
    p.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, appearance));
    m_titleLabel->setPalette(p);
}

void ListSelectionSummary::rebuild()
{
    const ListSelectionSummarySpec spec = listSelectionSummarySpec(m_actions, m_more, m_busy);
    refreshLooks();
    m_titleLabel->setText(m_title);
    m_titleLabel->setAccessibleName(m_title);

    // A page sets the content again after each action: the keyboard stays on the entry it was on.
    // A busy pane disables its entries for a moment: the keyboard comes back once one is enabled,
    // unless it has gone elsewhere meanwhile.
    QWidget *focus = QApplication::focusWidget();
    // Focus outside the pane drops the remembered entry. No focus at all, as when the focused
    // button was disabled, keeps it. An old entry that has the focus right now overrides both in
    // the loop below, which must run before the entries are cleared.
    QString focusedEntry = focus && focus != this && !isAncestorOf(focus) ? QString() : m_keyboardEntry;
    for (QWidget *w : m_entries)
        if (w->hasFocus())
            focusedEntry = w->objectName();
    m_keyboardEntry.clear();
    // Deleted late because a rebuild can be started by a click on one of these very buttons, whose
    // signal is still being delivered.
    for (QWidget *w : m_entries)
        w->deleteLater();
    m_entries.clear();
    for (std::size_t i = 0; i < spec.entries.size(); ++i) {
        const auto &e = spec.entries[i];
        QWidget *widget = nullptr;
        if (e.kind == ListSelectionSummarySpec::Kind::divider) {
            // The rule with its 4 points above and below.
            auto *divider = new QWidget(m_column);
            auto *inset = new QVBoxLayout(divider);
            inset->setContentsMargins(0, 4, 0, 4);
            auto *line = new QFrame(divider);
            line->setFrameShape(QFrame::HLine);
            inset->addWidget(line);
            widget = divider;
        } else if (e.kind == ListSelectionSummarySpec::Kind::menu) {
            auto *menu = new DetailCommandMenu(e.icon, e.title, m_column);
            menu->setTitle(e.title);
            menu->setTone(ActionTone::neutral);
            menu->setStyle(HeaderActionStyle::subtleSolid);
            menu->setExpands(true);
            // With three actions, index 3 is the extra menu. The test also keeps `m_actions[i]`
            // from being read past its end.
            const bool isMore = i >= m_actions.size();
            menu->setCommands(isMore ? m_more : m_actions[i].children);
            menu->setEnabled(e.enabled);
            widget = menu;
        } else {
            auto *button = new DetailActionButton(e.icon, e.title, m_column);
            button->setTitle(e.title);
            button->setTone(e.tone);
            button->setStyle(e.style);
            button->setBusy(e.busy);
            button->setActionEnabled(e.enabled);
            button->setExpands(true);
            button->setIconPointSize(13.5);
            button->setTitleInset(9);
            // The button keeps its own copy of the action, as `m_actions` may be replaced while
            // the action is running.
            connect(button, &QAbstractButton::clicked, this, [action = m_actions[i].action] { action(); });
            widget = button;
        }
        // The name links an entry to its successor in the next rebuild, so a command has to keep
        // its id for the keyboard to find it again.
        widget->setObjectName(QStringLiteral("listSelectionAction-") + e.id);
        m_columnLayout->addWidget(widget);
        m_entries.push_back(widget);
        if (!focusedEntry.isEmpty() && widget->objectName() == focusedEntry) {
            if (widget->isEnabled()) {
                // Shown first: a widget not yet shown takes no focus.
                widget->show();
                widget->setFocus(Qt::OtherFocusReason);
            } else {
                // Still disabled: the name is kept for the next rebuild, which tries again.
                m_keyboardEntry = focusedEntry;
            }
        }
    }
}

namespace MarkdownExport {

// Returns the reason of a failure, or nothing on success. The data goes to a temporary file that
// replaces the target only on commit, so an early return leaves an existing file as it was.
std::optional<QString> write(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    // Compared in bytes, not characters: "é" is one character but two bytes in UTF-8.
    if (file.write(bytes) != bytes.size())
        return file.errorString();
    // Replacing the target can fail even after every byte was written, so success is known only
    // here.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

QString documentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the system names no documents folder or the named one
    // does not exist.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QString suggestedPath(const QString &fileName)
{
    return QDir(documentsFolder()).filePath(fileName);
}

void saveMarkdownFile(const QString &text, const QString &fileName, QWidget *parent)
{
    const QString path = QFileDialog::getSaveFileName(parent, QString(), suggestedPath(fileName));
    // An empty path means the dialog was cancelled, which is no failure and gets no notice.
    if (path.isEmpty())
        return;
    const std::optional<QString> error = write(path, text);
    if (!error)
        return;
    writeFailureNotice(*error, parent)->exec();
}

// Builds and names the notice without showing it; `saveMarkdownFile` runs it.
AppDialogPresentation *writeFailureNotice(const QString &error, QWidget *parent)
{
    AppDialogPresentation *notice = appAlert(Strings::TextLookup::localizedText("Couldn\u2019t finish the selection action. Try again."),
                                             FriendlyError::messageFromText(error), parent);
    notice->setObjectName(QStringLiteral("ostrel.markdownExport.failed"));
    styleAppAlert(*notice);
    return notice;
}

} // namespace MarkdownExport

} // namespace ostrel

#include "moc_ListSelection.cpp"
