/*
 * Builds the tag panel and keeps it in step with the values the host passes in. The constructor
 * makes the fixed controls once; `render` then shows or hides them and fills the list, and runs
 * after each `setInput`, each change of the search text and each click on a tag row. Such a click
 * only calls the host's action, and the answer comes back through `setInput`. `render` makes the
 * rows again when what they show differs from the last build, and otherwise sets ticks and pins in
 * place. `popUp` puts the panel in a popup that closes after onDone.
 */
#include "Ostrel/Shell/NoteTagPicker.h"

#include "Ostrel/Design/AccessiblePopover.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/AppSegmentedControl.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// Shared by the pins of all rows, so a pin is looked up inside one row's plate and not across the
// list; `render` also compares it with the focused widget's name.
constexpr auto kPinName = "ostrel.note-filter.pin";

// A tag's row: when the tag is chosen, a rounded rectangle of the accent at 10 % under its
// controls (a style sheet would paint it again under the count, a frame of its own).
class TagPlate : public QFrame {
public:
    TagPlate(bool selected, QWidget *parent) : QFrame(parent), m_selected(selected) {}
    void setSelected(bool selected)
    {
        // Repaints only when the value flips, since `render` calls this for each visible row on
        // every update in place.
        if (std::exchange(m_selected, selected) != selected)
            update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = AppPrimaryColor::shared().accentColor().resolve(Environment::appearance(this));
        tint.setAlphaF(0.1f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    bool m_selected;
};

RowActionButton *pickerButton(const QString &icon, const QString &help, QWidget *parent)
{
    auto *button = new RowActionButton(icon, help, parent);
    button->setSide(22);
    return button;
}

} // namespace

// Gathers pairs of sort key and original text, then sorts the pairs. Tags b, a with a selection of
// c, a skip the second a and give a, b, c.
QStringList NoteTagPicker::allTags(const QStringList &tags, const QSet<QString> &selection)
{
    QSet<QString> seen;
    std::vector<std::pair<std::u32string, QString>> keyed;
    const auto add = [&](const QString &tag) {
        // Compared as written, before composing: a composed and a decomposed é count as two tags,
        // and both stay, side by side.
        if (seen.contains(tag))
            return;
        seen.insert(tag);
        // Code point order of the composed form, whatever the locale or letter case.
        const QList<uint> points = tag.normalized(QString::NormalizationForm_C).toUcs4();
        // Whole code points rather than UTF-16 units: a character above U+FFFF sorts after all
        // below it, where its surrogates would put it before U+E000.
        keyed.emplace_back(std::u32string(points.begin(), points.end()), tag);
    };
    for (const QString &tag : tags)
        add(tag);
    for (const QString &tag : selection)
        add(tag);
    // Pairs compare by key, then by the original text, so two spellings with one key keep a fixed
    // order although a QSet is walked in none. “Zoo” comes before “apple”, as Z is 90 and a is 97.
    std::sort(keyed.begin(), keyed.end());
    QStringList out;
    for (auto &[key, tag] : keyed)
        out << tag;
    return out;
}

// Looks anywhere in the label the person sees, not in the tag behind it: a tag “wk” labelled
// “Work” is found by “or” and not by “wk”. The order of `all` is kept.
QStringList NoteTagPicker::visibleTags(const QStringList &all, const QMap<QString, QString> &labels, const QString &query)
{
    if (query.isEmpty())
        return all;
    // Letter case as the user's language has it (a Turkish dotted capital I lowers to i).
    const QLocale locale;
    const QString needle = locale.toLower(query);
    QStringList out;
    for (const QString &tag : all)
        if (locale.toLower(labels.value(tag, tag)).contains(needle))
            out << tag;
    return out;
}

// Walks inward from both ends, so marks inside the name stay. “#Q3#Plan@” has 9 characters:
// `start` stops at 1, `end` at 8, and the result is “q3#plan”.
QString NoteTagPicker::newTagName(const QString &query)
{
    QString name = query.trimmed();
    const auto mark = [](QChar c) { return c == QLatin1Char('#') || c == QLatin1Char('@'); };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && mark(name.at(start)))
        ++start;
    // `end > start` stops this walk on text made of marks alone: “##” leaves both at 2 and gives
    // an empty name, for which `render` offers no create row.
    while (end > start && mark(name.at(end - 1)))
        --end;
    // Lowered without regard to the locale, unlike the search, so the same typed text makes the
    // same tag under every language setting.
    return name.mid(start, end - start).toLower();
}

// A missing date and `NoteDateWindow::any` both count as no date filter. The match mode is not
// asked about, so changing it alone does not bring up the clear button.
bool NoteTagPicker::hasActiveFilters(const QSet<QString> &selection, const std::optional<NoteDateWindow> &updatedDate)
{
    return !selection.isEmpty() || (updatedDate && *updatedDate != NoteDateWindow::any);
}

// Takes 36 pixels a tag, held between 144 (four tags) and 300: 2 tags give 144, 6 give 216, and 9
// would need 324 but give 300.
int NoteTagPicker::listHeight(qsizetype tagCount)
{
    return int(std::clamp<qsizetype>(tagCount * 36, 144, 300));
}

NoteTagPicker::NoteTagPicker(Input input, Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_input(std::move(input))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.note-filter.picker"));
    setFixedWidth(kWidth);
    setFont(Typography::font(13));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *title = new QLabel(m_input.title, this);
    title->setObjectName(QStringLiteral("ostrel.note-filter.title"));
    title->setFont(Typography::font(15, QFont::DemiBold));
    header->addWidget(title, 1);
    m_clear = pickerButton(QStringLiteral("arrow.counterclockwise"), Strings::App::clearFilters(), this);
    m_clear->setObjectName(QStringLiteral("ostrel.note-filter.clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onClear)
            m_actions.onClear();
    });
    header->addWidget(m_clear);
    auto *close = pickerButton(QStringLiteral("xmark"), Strings::Common::close(), this);
    close->setObjectName(QStringLiteral("ostrel.note-filter.close"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onDone)
            m_actions.onDone();
    });
    header->addWidget(close);
    stack->addLayout(header);

    m_search = new AppSearchField(m_input.searchPrompt, QStringLiteral("ostrel.search.input"), Typography::font(13), {}, this);
    // Connected while later controls are still unmade, and their pointers have no initial value:
    // the text must not change before the constructor ends, or `render` would use them unset.
    connect(m_search, &AppSearchField::textChanged, this, &NoteTagPicker::render);
    stack->addWidget(m_search);

    m_filters = new QWidget(this);
    auto *filters = new QHBoxLayout(m_filters);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(8);
    m_date = new DetailCommandMenu(QStringLiteral("clock"), Strings::App::updated(), m_filters);
    m_date->setAccessibilityID(QStringLiteral("ostrel.note-filter.updated"));
    m_date->setStyle(HeaderActionStyle::subtleSolid);
    filters->addWidget(m_date);
    m_match = new AppSegmentedControl({QStringLiteral("Match all"), QStringLiteral("Match any")}, 0, Strings::App::matchCategories(), m_filters);
    m_match->setObjectName(QStringLiteral("ostrel.note-filter.match"));
    // The small control size; the chosen segment in the accent where the page has a colour of its own.
    m_match->setFont(Typography::font(11));
    if (Environment::colorIdentity(this))
        m_match->setSelectionColor(AppPrimaryColor::shared().accentColor());
    // Segment 0 is match all and segment 1 match any; `render` maps the host's flag back the same
    // way, so the two must change together.
    connect(m_match, &AppSegmentedControl::selectionChanged, this, [this](int index) {
        if (m_actions.setMatchAny)
            m_actions.setMatchAny(index == 1);
    });
    filters->addWidget(m_match);
    filters->addStretch(1);
    stack->addWidget(m_filters);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ostrel.note-filter.list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always there, the rows keep one width whether or not the list overflows as the
    // search narrows it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    m_scroll->setWidget(m_rows);
    stack->addWidget(m_scroll);
    render();
}

// Replaces the input whole, so a host that changes one value must pass all the others again.
void NoteTagPicker::setInput(Input input)
{
    m_input = std::move(input);
    render();
}

void NoteTagPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Returning without `ignore()` ends the key here even when no onDone is set, so the parent
        // does not get it as well.
        if (m_actions.onDone)
            m_actions.onDone();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool NoteTagPicker::event(QEvent *event)
{
    // Escape is the picker's own: a host's Escape shortcut (a pane that holds the popup) would
    // take it first and leave the picker open.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // `keyPressEvent` then handles. Escape with a modifier held stays open to shortcuts.
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

void NoteTagPicker::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The focus moves one turn of the event loop later, once the call that shows the panel has
    // returned, so that focus changes made during the show do not undo it.
    QTimer::singleShot(0, this, [self = QPointer<NoteTagPicker>(this)] {
        if (!self)
            return;
        if (self->m_input.focusesSearch)
            self->m_search->focusInput();
        else
            self->setFocus(Qt::PopupFocusReason);
    });
}

// May run at any time once the controls exist. The header and the filter controls are set on each
// call; the rows follow, and are made again only if `m_rowsShape` no longer fits.
void NoteTagPicker::render()
{
    const bool clears = m_actions.onClear && hasActiveFilters(m_input.selection, m_input.updatedDate);
    m_clear->setVisible(clears);
    // Qt still lists a hidden button among the picker's children, by name: not read while hidden.
    DesignAccessibility::setConcealed(m_clear, !clears);

    // `matchAny` is tested for being there, not for its value. The switch waits for a second
    // chosen tag, because with a single one all and any mean the same.
    const bool showsMatch = m_input.matchAny && m_input.selection.size() > 1;
    // With neither control to show, the whole row is hidden, so the layout drops its height and
    // spacing too.
    m_filters->setVisible(m_input.updatedDate || showsMatch);
    m_date->setVisible(m_input.updatedDate.has_value());
    if (m_input.updatedDate) {
        const NoteDateWindow current = *m_input.updatedDate;
        const QString label = NoteDateWindows::title(current);
        m_date->setTitle(label);
        m_date->setToolTip(Strings::App::updated() + QStringLiteral(": ") + label);
        m_date->setTone(current == NoteDateWindow::any ? ActionTone::neutral : ActionTone::active);
        std::vector<Command> commands;
        // The commands are made anew on each call because the tick is fixed when a command is
        // made. Choosing one only asks the host; the tick moves once `setInput` brings the new
        // window.
        for (NoteDateWindow window : NoteDateWindows::allCases()) {
            Command command;
            command.title = NoteDateWindows::title(window);
            command.id = NoteDateWindows::rawValue(window);
            command.checked = window == current;
            command.action = [this, window] {
                if (m_actions.setUpdatedDate)
                    m_actions.setUpdatedDate(window);
            };
            commands.push_back(std::move(command));
        }
        m_date->setCommands(std::move(commands));
    }
    m_match->setVisible(showsMatch);
    // Set even while the switch is hidden, so it is already right when a second tag brings it up.
    if (m_input.matchAny)
        m_match->setSelected(*m_input.matchAny ? 1 : 0);

    const QString query = m_search->text();
    const QStringList all = allTags(m_input.tags, m_input.selection);
    const QStringList visible = visibleTags(all, m_input.labels, query);
    // The same rows with only their ticks or pins changed are updated in place: the keyboard stays
    // on its row and a screen reader hears nothing but the new state.
    const QString name = newTagName(query);
    // Typing “#Work” gives the name “work”, and the row is offered unless “work” is already listed
    // or selected. The comparison is with the tags themselves; their labels play no part.
    const bool offersCreate = m_actions.onAdd && !name.isEmpty() && !m_input.tags.contains(name) && !m_input.selection.contains(name);
    // A flat list standing for the built rows. The query is in it because the create row and the
    // empty notice depend on it, the total because it sets the list's height. Ticks and pins are
    // left out, as the branch below sets them in place. Whatever else a row comes to show must be
    // added here, or it would stay stale until something else forces a rebuild.
    QStringList shape = visible;
    shape << query << QString::number(all.size()) << QString::number(m_input.favorites.has_value()) << QString::number(offersCreate);
    for (const QString &tag : visible)
        shape << label(tag) << QString::number(m_input.counts.count(tag) ? m_input.counts.at(tag) : 0);
    if (shape == m_rowsShape) {
        for (const QString &tag : visible) {
            // `TagPlate` has no Q_OBJECT, so it is looked up as a QWidget. The cast holds because,
            // among the direct children of `m_rows`, only plates are given this name prefix.
            auto *plate = static_cast<TagPlate *>(
                m_rows->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + tag, Qt::FindDirectChildrenOnly));
            if (!plate)
                continue;
            const bool selected = m_input.selection.contains(tag);
            plate->setSelected(selected);
            // Taken from the host's selection even if the click itself flipped the box, so a
            // toggle the host turns down leaves no tick behind.
            if (auto *row = plate->findChild<CheckboxChoiceRow *>())
                row->setChecked(selected);
            if (auto *pin = plate->findChild<RowActionButton *>(QString::fromLatin1(kPinName))) {
                const bool pinned = m_input.favorites && m_input.favorites->contains(tag);
                pin->setIconName(pinned ? QStringLiteral("star.fill") : QStringLiteral("star"));
                const QString help = pinned ? Strings::Notes::unpinTag() : Strings::Notes::pinTag();
                pin->setToolTip(help);
                pin->setAccessibleName(help);
            }
        }
        return;
    }
    m_rowsShape = shape;

    // The rows are made again: the list keeps its place and the keyboard stays on the tag it was on
    // (its row's widget goes away, and the focus would otherwise leave the list and scroll it).
    const int place = m_scroll->verticalScrollBar()->value();
    QString focusedTag;
    // Climbs from the focused widget to the direct child of `m_rows` that holds it. Focus outside
    // the list meets no such widget and leaves the tag empty.
    for (QWidget *w = QApplication::focusWidget(); w && !focusedTag.size(); w = w->parentWidget())
        if (w->parentWidget() == m_rows && w->objectName().startsWith(QStringLiteral("ostrel.note-filter.tag.")))
            focusedTag = w->objectName().mid(int(qstrlen("ostrel.note-filter.tag.")));
    // A pin pressed from the keyboard keeps the keyboard on the pin, not on the tag's check box.
    const bool focusedPin = QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(kPinName);
    // A focused row hidden would pass the focus on, and the list would scroll to where it lands.
    if (!focusedTag.isEmpty())
        m_scroll->setFocus(Qt::OtherFocusReason);
    // The layout gives back its items but does not free their widgets, so the item is deleted here
    // and the widget later. The closing stretch comes out too; it has no widget.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A row's own click may still be on the stack: out of the list now, freed later.
            w->hide();
            // Without a parent, an old plate can no longer be found by `findChild` below in place
            // of the new one of the same name.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    for (const QString &tag : visible) {
        const bool selected = m_input.selection.contains(tag);
        auto *plate = new TagPlate(selected, m_rows);
        plate->setObjectName(QStringLiteral("ostrel.note-filter.tag.") + tag);
        auto *rowLayout = new QHBoxLayout(plate);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(4);
        // The name takes up to two lines; the count, when pins are offered, stands at the end.
        auto *row = new CheckboxChoiceRow(label(tag), 34, 8, plate);
        row->setMaximumLines(2);
        row->setChecked(selected);
        row->setAccessibleName(label(tag));
        row->setToolTip(label(tag));
        // The row shows what the host passes: a click asks, the host's new selection answers.
        connect(row, &QAbstractButton::clicked, this, [this, tag] {
            if (m_actions.onToggle)
                m_actions.onToggle(tag);
            // A host that took the change through `setInput` has rendered already, and this finds
            // little to do; for one that did not, it puts the tick back.
            render();
        });
        rowLayout->addWidget(row, 1);
        if (m_input.favorites) {
            // A tag with no entry in `counts` shows 0. `shape` above follows the same rule, so a
            // change from missing to 0 rebuilds nothing.
            const auto found = m_input.counts.find(tag);
            auto *count = new QLabel(QString::number(found == m_input.counts.end() ? 0 : found->second), plate);
            count->setObjectName(QStringLiteral("ostrel.note-filter.count"));
            count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
            count->setAttribute(Qt::WA_TransparentForMouseEvents);
            followMutedTextColor(count);
            rowLayout->addWidget(count);
        }
        if (m_input.favorites && m_actions.onFavorite) {
            const bool pinned = m_input.favorites->contains(tag);
            auto *pin = pickerButton(pinned ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                     pinned ? Strings::Notes::unpinTag() : Strings::Notes::pinTag(), plate);
            pin->setObjectName(QString::fromLatin1(kPinName));
            // onFavorite needs no test here: the pin is made only when it is set, and the actions
            // do not change after construction.
            connect(pin, &QAbstractButton::clicked, this, [this, tag] { m_actions.onFavorite(tag); });
            rowLayout->addWidget(pin);
        }
        m_rowsLayout->addWidget(plate);
    }
    if (visible.isEmpty()) {
        // With no query `visibleTags` returns every tag, so an empty list then means there are
        // none at all.
        auto *none = new QLabel(query.isEmpty() ? Strings::Categories::noCategoriesYet() : Strings::Categories::noCategoriesMatch(), m_rows);
        none->setObjectName(QStringLiteral("ostrel.note-filter.empty"));
        none->setMinimumHeight(44);
        none->setContentsMargins(8, 0, 8, 0);
        none->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        paintContrastForegroundText(none);
        m_rowsLayout->addWidget(none);
    }
    if (offersCreate) {
        auto *create = new PopoverRowButton(QStringLiteral("Create #") + name, nullptr, nullptr, false, m_rows);
        create->setObjectName(QStringLiteral("ostrel.note-filter.create"));
        create->setIconName(QStringLiteral("plus"));
        create->setMinimumHeight(24);
        connect(create, &QAbstractButton::clicked, this, [this, name] {
            // `name` is the handler's own copy, so neither a rebuild by the host nor the emptied
            // search field can change it. onAdd was tested in `offersCreate`, without which this
            // row is not made.
            m_actions.onAdd(name);
            m_search->setText(QString());
        });
        m_rowsLayout->addWidget(create);
    }
    // Takes up the spare height, so a few rows stay together at the top instead of spreading over
    // the list.
    m_rowsLayout->addStretch(1);
    // Sized by all tags, not the visible ones: with 9 tags the list stays 300 high while a search
    // narrows it to one row, and the panel does not jump.
    m_scroll->setFixedHeight(listHeight(all.size()));
    if (!focusedTag.isEmpty())
        if (auto *plate = m_rows->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + focusedTag, Qt::FindDirectChildrenOnly)) {
            // A pin that is no longer offered falls back to the plate's first button, the check
            // row. If the search has filtered the tag out, no plate is found and the list, focused
            // above, keeps the keyboard.
            QAbstractButton *pin = focusedPin ? plate->findChild<QAbstractButton *>(QString::fromLatin1(kPinName)) : nullptr;
            if (auto *row = pin ? pin : plate->findChild<QAbstractButton *>())
                row->setFocus(Qt::OtherFocusReason);
        }
    // The new rows' range arrives with the list's next layout.
    QTimer::singleShot(0, m_scroll, [bar = QPointer<QScrollBar>(m_scroll->verticalScrollBar()), place] {
        // The bar cuts `place` to its range, so a list that became shorter ends at its last row.
        if (bar)
            bar->setValue(place);
    });
}

// Closing the popup deletes it and the picker inside it, so a host that keeps the returned pointer
// must drop it then or hold it in a QPointer.
NoteTagPicker *NoteTagPicker::popUp(QWidget *anchor, const QString &objectName, Input input, Actions actions)
{
    // A window a screen reader lists, named by the picker's title (a popup window is left out).
    auto *popup = new AccessiblePopover(anchor, input.title);
    popup->setObjectName(objectName);
    AppSurface::applyPopup(popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<QFrame> guard(popup);
    // The host's onDone runs first and the popup closes second. The QPointer covers a host that
    // has already closed and deleted the popup by then.
    actions.onDone = [guard, done = std::move(actions.onDone)] {
        if (done)
            done();
        if (guard)
            guard->close();
    };
    auto *picker = new NoteTagPicker(std::move(input), std::move(actions), popup);
    layout->addWidget(picker);
    popup->adjustSize();
    // Needs the width settled by `adjustSize`. An anchor 100 wide under a popup 340 wide gives x =
    // -240, which makes the right edges meet.
    popup->popUp(anchor->mapToGlobal(QPoint(anchor->width() - popup->width(), anchor->height())));
    return picker;
}

} // namespace ostrel

#include "moc_NoteTagPicker.cpp"
