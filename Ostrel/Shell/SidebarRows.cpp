/*
 * Builds the rows of a sidebar and the collection picker made of them. An icon row derives its
 * colours and fonts from its spec and the current appearance, an action row wraps one in a
 * clickable pill, and the picker fills a scrolling list with action rows. Text typed in the
 * picker's field rebuilds that list and then settles the highlight, while key presses from the
 * field and the list arrive in one event filter. The highlight is separate from the selection
 * handed in at construction: arrow keys move the highlight, and only the caller's callback hears
 * of a choice.
 */
#include "Ostrel/Shell/SidebarRows.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Shell/SidebarFooter.h"
#include "OstrelKit/Base/SearchFold.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

namespace {
// Rounds up so that a box of this height does not cut the line: a line spacing of 17.2 gives 18.
int sidebarLineHeightOf(double points, QFont::Weight weight)
{
    return int(std::ceil(QFontMetricsF(Typography::font(points, weight)).lineSpacing()));
}

QColor sidebarNeutralIcon(const Appearance &a)
{
    return actionToneColor(ActionTone::neutral, true, true).resolve(a);
}

} // namespace

int SidebarLineHeights::title()
{
    static const int value = sidebarLineHeightOf(14.5, QFont::Medium);
    return value;
}

int SidebarLineHeights::row()
{
    static const int value = sidebarLineHeightOf(13, QFont::Medium);
    return value;
}

int SidebarLineHeights::caption()
{
    static const int value = sidebarLineHeightOf(12, QFont::Normal);
    return value;
}

// ---- icon row ------------------------------------------------------------------------------

SidebarIconRow::SidebarIconRow(Spec spec, QWidget *trailing, QWidget *parent) : QWidget(parent), m_spec(std::move(spec))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m_spec.organizer ? 8 : 9);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    // The standard look centres icons in a fixed column, so titles line up whatever the icon's own
    // width; the organizer look lets the icon take its natural width.
    if (!m_spec.organizer)
        m_icon->setFixedWidth(20);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_title = new QLabel(m_spec.title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(m_spec.titleLineLimit >= 2);
    // Ignored keeps a long title from widening the row: the label takes what space the layout
    // leaves it.
    if (m_spec.titleLineLimit < 2)
        m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    if (trailing) {
        // The row becomes the parent and so the owner of the trailing widget; with null the title
        // runs to the edge.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &SidebarIconRow::refresh);
    refresh();
}

void SidebarIconRow::setSelected(bool selected)
{
    if (m_spec.selected == selected)
        return;
    m_spec.selected = selected;
    refresh();
}

QColor SidebarIconRow::iconColor() const
{
    const Appearance a = AppearanceMonitor::shared().current();
    const QColor base = m_spec.iconColor.value_or(sidebarNeutralIcon(a));
    return m_spec.organizer ? SidebarColors::rowTint(base, m_spec.selected, a) : base;
}

// Only the standard look honours the spec's titleColor. In the organizer look an unselected title
// is the label colour at 85 percent of its own opacity, so an alpha of 1.0 becomes 0.85 and one of
// 0.8 becomes 0.68.
QColor SidebarIconRow::titleColor() const
{
    const Appearance a = AppearanceMonitor::shared().current();
    if (!m_spec.organizer)
        return m_spec.titleColor.value_or(SystemColors::color(SystemColor::label, a));
    QColor label = SystemColors::color(SystemColor::label, a);
    if (!m_spec.selected)
        label.setAlphaF(label.alphaF() * 0.85);
    return label;
}

void SidebarIconRow::refresh()
{
    m_icon->setPixmap(Icons::pixmap(m_spec.icon, m_spec.organizer ? 13 : 15, iconColor(), true, devicePixelRatioF()));
    const QFont::Weight weight = m_spec.organizer ? (m_spec.selected ? QFont::DemiBold : QFont::Medium) : QFont::Normal;
    const ContrastTextStyle style = m_spec.organizer ? ContrastTextStyle::body : ContrastTextStyle::rowTitle;
    QFont font = Typography::font(Typography::contrastFont(style, weight, ContrastRole::navigation));
    m_title->setFont(font);
    if (m_spec.titleLineLimit < 2) {
        // One line, cut with an ellipsis by the label's width.
        m_title->setText(m_spec.title);
        m_title->setMinimumWidth(0);
    } else {
        // Caps the wrapped label at the allowed lines, rounded up: a spacing of 17.2 with a limit
        // of 2 gives 34.4, so 35. The cap depends on the font, which is why it is set anew on each
        // refresh.
        m_title->setMaximumHeight(int(std::ceil(QFontMetricsF(font).lineSpacing() * m_spec.titleLineLimit)));
    }
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, titleColor());
    m_title->setPalette(p);
}

// ---- action row ----------------------------------------------------------------------------

SidebarActionRow::SidebarActionRow(QString icon, std::optional<QColor> iconColor, QString title, std::function<void()> action,
                                   QWidget *trailing, QWidget *parent)
    : RowPillWidget(RowPillWidget::Kind::pill, parent)
{
    setLeadingGutter(0);
    setAccessibleName(title);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(8, 5, 8, 5);
    SidebarIconRow::Spec spec;
    spec.icon = std::move(icon);
    spec.iconColor = std::move(iconColor);
    spec.title = std::move(title);
    m_row = new SidebarIconRow(spec, trailing, this);
    box->addWidget(m_row);
    setOnTap(std::move(action));
}

void SidebarActionRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    RowPillWidget::enterEvent(event);
}

void SidebarActionRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    RowPillWidget::leaveEvent(event);
}

// ---- collection picker ---------------------------------------------------------------------

SidebarCollectionPicker::SidebarCollectionPicker(QString title, std::vector<SidebarCollectionOption> items,
                                                 std::optional<QString> selection, std::function<void(const QString &)> select,
                                                 QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selection(std::move(selection)), m_select(std::move(select))
{
    setObjectName(QStringLiteral("ostrel.collectionPicker"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    auto *heading = new QLabel(title, this);
    heading->setFont(Typography::font(15, QFont::DemiBold));
    heading->setContentsMargins(16, 16, 16, 12);
    column->addWidget(heading);
    m_search = new SidebarSearchField(Strings::TextLookup::localizedText("Find a collection"), QMargins(16, 0, 16, 12), [] {}, this);
    column->addWidget(m_search);
    // The picker sees the field's keys before the field does, which lets Return and Down act on
    // the list while other keys still type.
    m_search->field()->input()->installEventFilter(this);
    connect(m_search->field(), &AppSearchField::textChanged, this, [this] {
        // The list comes first, since setHighlighted marks and scrolls to rows that must already
        // exist. A highlight that still matches stays put; otherwise the first match takes it.
        // With Books and Recipes listed and Books highlighted, typing rec leaves Recipes and
        // highlights it.
        rebuildList();
        const auto shown = filtered();
        const bool kept = m_highlighted && std::any_of(shown.begin(), shown.end(), [this](const auto &o) { return o.id == *m_highlighted; });
        if (!kept)
            setHighlighted(shown.empty() ? std::nullopt : std::optional<QString>(shown.front().id));
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(kListMaxHeight);
    // Tab goes from the field to the list itself, not to the scroll area around it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("ostrel.collectionPicker.list"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    // The list keeps the keyboard itself: read as a list whose focus is the highlighted row.
    m_list->setAccessibleName(title);
    DesignAccessibility::setRole(m_list, QAccessible::List);
    m_list->installEventFilter(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(8, 0, 8, 0);
    m_listLayout->setSpacing(0);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll);
    rebuildList();
}

std::vector<SidebarCollectionOption> SidebarCollectionPicker::filter(const std::vector<SidebarCollectionOption> &items,
                                                                     const QString &query)
{
    if (query.isEmpty())
        return items;
    // Both sides are folded the same way, the query just once, so a plain contains test is enough.
    const QString needle = foldedForSearch(query);
    std::vector<SidebarCollectionOption> out;
    for (const SidebarCollectionOption &o : items)
        if (foldedForSearch(o.title).contains(needle))
            out.push_back(o);
    return out;
}

QString SidebarCollectionPicker::query() const
{
    return m_search->field()->text();
}

void SidebarCollectionPicker::setQuery(const QString &query)
{
    m_search->field()->setText(query);
}

// Returns null when the id is filtered out or unknown, so callers must check. Rows carry their id
// as a property, set in rebuildList.
SidebarActionRow *SidebarCollectionPicker::rowFor(const QString &id) const
{
    for (SidebarActionRow *row : m_rows)
        if (row->property("collectionID").toString() == id)
            return row;
    return nullptr;
}

void SidebarCollectionPicker::rebuildList()
{
    // Deferred deletion lets a rebuild start from within a row's own click without destroying the
    // row that is still running; m_rows is emptied at once, so no lookup finds the old rows.
    for (SidebarActionRow *row : m_rows)
        row->deleteLater();
    m_rows.clear();
    if (m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    // Takes out the layout items, including the stretch from the last build; deleting an item does
    // not delete its widget.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    const auto shown = filtered();
    for (const SidebarCollectionOption &o : shown) {
        QWidget *trailing = nullptr;
        const bool current = m_selection && *m_selection == o.id;
        // Tests whether a count is present, not its value, so a count of 0 is shown as well.
        if (o.count || current) {
            trailing = new QWidget;
            auto *h = new QHBoxLayout(trailing);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(6);
            if (o.count) {
                auto *count = new QLabel(QLocale().toString(*o.count), trailing);
                count->setObjectName(QStringLiteral("ostrel.collectionPicker.count"));
                count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
                h->addWidget(count);
            }
            if (current) {
                auto *check = new QLabel(trailing);
                check->setObjectName(QStringLiteral("ostrel.collectionPicker.check"));
                h->addWidget(check);
            }
        }
        const QString id = o.id;
        auto *row = new SidebarActionRow(o.icon, std::nullopt, o.title, [this, id] {
            if (m_select)
                m_select(id);
        }, trailing, m_list);
        // Coloured once in the row, whose contrast role they take, and again at each appearance switch.
        if (auto *count = row->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.count")))
            followContrastForeground(count);
        if (auto *check = row->findChild<QLabel *>(QStringLiteral("ostrel.collectionPicker.check"))) {
            const auto paint = [check] {
                const QColor label = SystemColors::color(SystemColor::label, Environment::appearance(check));
                check->setPixmap(ContrastIcon::rendered(
                    Icons::pixmap(QStringLiteral("checkmark"), 11, label, false, check->devicePixelRatioF()), check));
            };
            paint();
            // The label is the context object, so the connection ends with it and a deleted row is
            // not painted again.
            connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, check, paint);
        }
        // The check mark's meaning for a screen reader: the current collection reads as checked.
        DesignAccessibility::setChecked(row, current);
        row->setProperty("collectionID", o.id);
        row->setToolTip(o.title);
        row->setFocusPolicy(Qt::NoFocus);
        // Keeps the highlight visible across a rebuild; with no highlight the comparison is false
        // for every row.
        row->setSelected(m_highlighted == o.id);
        m_listLayout->addWidget(row);
        m_rows.push_back(row);
    }
    if (shown.empty()) {
        m_empty = new QLabel(Strings::TextLookup::localizedText("No matching collections"), m_list);
        m_empty->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
        followContrastForeground(m_empty);
        m_empty->setContentsMargins(16, 16, 16, 16);
        m_listLayout->addWidget(m_empty);
    }
    m_listLayout->addStretch(1);
}

// Accepts an id that is not listed: no row is then marked, and both the scrolling and the
// announcement do nothing. An empty value clears the mark.
void SidebarCollectionPicker::setHighlighted(std::optional<QString> id)
{
    m_highlighted = std::move(id);
    for (SidebarActionRow *row : m_rows)
        row->setSelected(m_highlighted && row->property("collectionID").toString() == *m_highlighted);
    if (m_highlighted)
        revealHighlight(false);
    announceHighlight();
}

void SidebarCollectionPicker::announceHighlight()
{
    if (SidebarActionRow *row = m_highlighted ? rowFor(*m_highlighted) : nullptr)
        DesignAccessibility::announceCurrentRow(m_list, row);
}

void SidebarCollectionPicker::revealHighlight(bool centred)
{
    SidebarActionRow *row = m_highlighted ? rowFor(*m_highlighted) : nullptr;
    if (!row)
        return;
    // Sizes the list to its present rows first, since the row's position and the scroll range are
    // used next.
    m_list->adjustSize();
    if (centred) {
        // Puts the middle of the row at the middle of the viewport. A row at 400 with height 30 in
        // a viewport of 300 gives 400 + 15 - 150 = 265; a row at 10 gives -125, which the scroll
        // bar limits to its minimum.
        const int middle = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
        m_scroll->verticalScrollBar()->setValue(middle);
    } else {
        m_scroll->ensureWidgetVisible(row, 0, 0);
    }
}

void SidebarCollectionPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing resets the highlight; hiding and showing again keeps where the user
    // was.
    if (m_appeared)
        return;
    m_appeared = true;
    // The current choice is highlighted (even when it is not listed) and scrolled to the middle.
    m_highlighted = m_selection;
    for (SidebarActionRow *row : m_rows)
        row->setSelected(m_highlighted && row->property("collectionID").toString() == *m_highlighted);
    m_search->field()->focusInput();
    // Queued so that the layout work of this showing can run before positions are measured.
    QMetaObject::invokeMethod(this, [this] { revealHighlight(true); }, Qt::QueuedConnection);
}

// Serves the field's input and the list alike. For a key press, true consumes it and false lets
// the watched widget handle it; other events go to the base class.
bool SidebarCollectionPicker::eventFilter(QObject *watched, QEvent *event)
{
    // After Qt has announced the list itself, so the row is what a screen reader says last.
    if (watched == m_list && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, [this] { announceHighlight(); }, Qt::QueuedConnection);
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const auto shown = filtered();
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_search->field()->input()) {
        if (isReturn) {
            // Return in the field chooses the first match, whichever row is highlighted, and is
            // consumed even when nothing matches.
            if (!shown.empty() && m_select)
                m_select(shown.front().id);
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            setHighlighted(shown.empty() ? std::nullopt : std::optional<QString>(shown.front().id));
            m_list->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    }
    if (watched == m_list) {
        // The iterator points into the local copy in shown, which must live as long as it is used.
        // It is at the end when nothing is highlighted or the highlight is filtered out.
        const auto at = std::find_if(shown.begin(), shown.end(), [this](const auto &o) { return m_highlighted && o.id == *m_highlighted; });
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            if (shown.empty())
                return false;
            const bool down = key->key() == Qt::Key_Down;
            // Without a listed highlight Down starts at the top and Up at the bottom. Otherwise
            // the highlight moves one row and stops at either end without wrapping; the key is
            // consumed there too.
            if (at == shown.end())
                setHighlighted(down ? shown.front().id : shown.back().id);
            else if (down && at + 1 != shown.end())
                setHighlighted((at + 1)->id);
            else if (!down && at != shown.begin())
                setHighlighted((at - 1)->id);
            return true;
        }
        if (isReturn) {
            if (at == shown.end())
                return false;
            if (m_select)
                m_select(at->id);
            return true;
        }
    }
    return false;
}

} // namespace ostrel

#include "moc_SidebarRows.cpp"
