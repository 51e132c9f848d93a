/*
 * Shows the settings categories as a scrolling list of rows and reports the page the user picks. A
 * click goes through choose and an arrow key through step; both update the selection with
 * setSelection and then emit selected. A call to setSelection from outside changes the look and
 * the announcement but emits nothing. restyle redraws all rows from the stored selection, so it
 * runs after each change of selection or appearance. setReveal separately highlights a requested
 * page's row and scrolls to it.
 */
#include "Ostrel/Settings/SettingsSidebar.h"

#include "Ostrel/Shell/SidebarControls.h"
#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using C = SettingsCategory;
using Strings::TextLookup;

// Must match the order in which the constructor adds the rows, or the arrows would jump around the
// list. The accounts category has no row and is left out here too.
const std::vector<SettingsCategory> &SettingsSidebar::keyboardOrder()
{
    static const std::vector<C> order{C::general, C::appearance, C::meetings, C::calendars, C::notes, C::vocabulary, C::imports, C::profile};
    return order;
}

// The switch has no default, so a compiler that checks enum switches can point out a category
// added without a symbol.
QString SettingsSidebar::symbol(SettingsCategory category)
{
    switch (category) {
    case C::general: return QStringLiteral("slider.horizontal.3");
    case C::appearance: return QStringLiteral("paintpalette");
    case C::profile: return QStringLiteral("person.crop.circle");
    case C::accounts: return QStringLiteral("link");
    case C::meetings: return QStringLiteral("waveform");
    case C::vocabulary: return QStringLiteral("character.book.closed");
    case C::calendars: return QStringLiteral("calendar");
    case C::notes: return QStringLiteral("note.text");
    case C::imports: return QStringLiteral("square.and.arrow.down");
    }
    return {};
}

// Stops at the ends instead of wrapping: Down from general gives appearance, Down from profile
// gives profile again. With no selection, or one outside the order such as accounts, Down starts
// at general and Up at profile.
std::optional<SettingsCategory> SettingsSidebar::step(std::optional<SettingsCategory> selection, bool down)
{
    const auto &order = keyboardOrder();
    const auto it = selection ? std::find(order.begin(), order.end(), *selection) : order.end();
    if (it == order.end())
        return down ? order.front() : order.back();
    if (down)
        return std::next(it) == order.end() ? *it : *std::next(it);
    return it == order.begin() ? *it : *std::prev(it);
}

SettingsSidebar::SettingsSidebar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.settings.sidebar"));
    WindowRegions::mark(this, WindowRegions::Region::sidebar);
    // One Tab stop: the arrows move between the pages, and the current one is announced.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(TextLookup::localizedText("Settings"));
    DesignAccessibility::setRole(this, QAccessible::List);
    setMinimumWidth(220);
    setMaximumWidth(500);
    Environment::set(this, Environment::contrastRole, int(ContrastRole::navigation));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The sidebar header the other pages use: the page title, a search-following app header.
    m_header = new AppSidebarHeader(TextLookup::localizedText("Settings"), SidebarHeaderRole::app, true, {}, QString(),
                                    HeaderActionStyle::subtleSolid, this);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area must not take focus, or it would add a second Tab stop and take the arrow
    // keys for scrolling.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The viewport must stay unfilled for the surface drawn in paintEvent to be seen behind the
    // rows.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(m_scroll);
    list->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 12);
    rows->setSpacing(0);
    const auto heading = [&](const char *key) {
        auto *label = new QLabel(TextLookup::localizedText(key), list);
        QFont f = label->font();
        f = Typography::font(11, QFont::Weight(f.weight()));
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        label->setContentsMargins(18, 18, 18, 6);
        DesignAccessibility::setRole(label, QAccessible::Heading);
        rows->addWidget(label);
        m_headings.push_back(label);
    };
    const auto pageRow = [&](C category) {
        auto *row = new RowPillWidget(category == C::profile ? RowPillWidget::Kind::pill : RowPillWidget::Kind::listCard, list);
        row->setObjectName(QStringLiteral("ostrel.settings.category.") + SettingsCatalog::rawValue(category));
        row->setRowAppearance(RowPill::Appearance::settingsIndex);
        // The category is captured by value because the tap handler outlives this constructor's
        // locals.
        row->setOnTap([this, category] { choose(category); });
        row->setFocusPolicy(Qt::NoFocus);
        DesignAccessibility::setRole(row, QAccessible::ListItem);
        auto *content = new QHBoxLayout(row);
        content->setSpacing(12);
        auto *glyph = new QLabel(row);
        // restyle finds this label and the title by object name and skips one it can't find, so a
        // rename here must be made there too.
        glyph->setObjectName(QStringLiteral("glyph"));
        glyph->setFixedSize(22, 22);
        glyph->setAlignment(Qt::AlignCenter);
        content->addWidget(glyph);
        auto *title = new QLabel(SettingsCatalog::title(category), row);
        title->setObjectName(QStringLiteral("title"));
        content->addWidget(title, 1);
        row->setAccessibleName(SettingsCatalog::title(category));
        rows->addWidget(row);
        m_rows[category] = row;
        // Rows whose page has a page-root destination anchor it (the notes row has none).
        if (const auto destination = SettingsCatalog::pageDestination(category); destination && SettingsCatalog::pageCategory(*destination))
            SettingsAnchor::mark(row, *destination, false, 0);
    };
    pageRow(C::general);
    pageRow(C::appearance);
    heading("App preferences");
    for (C c : {C::meetings, C::calendars, C::notes, C::vocabulary, C::imports})
        pageRow(c);
    heading("Account");
    pageRow(C::profile);
    // The list is stretched to at least the viewport's height; this takes up the spare room and
    // keeps the rows at the top.
    rows->addStretch(1);
    m_scroll->setWidget(list);
    // setWidget turns the background filling on: the column's frosted surface must show through.
    list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);
    // Must come after the rows are built: the glyphs have no pixmap and the titles no ink until
    // this runs.
    restyle();
    // The rows' ink is set, not inherited: a desktop that turns dark or high contrast must reach it.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &SettingsSidebar::restyle);
}

// Null for a category that has no row, such as accounts.
RowPillWidget *SettingsSidebar::row(SettingsCategory category) const
{
    const auto it = m_rows.find(category);
    return it == m_rows.end() ? nullptr : it->second;
}

void SettingsSidebar::choose(SettingsCategory category)
{
    // Rows refuse focus, so a click gives it to the sidebar, and the arrow keys then go on from
    // the clicked page.
    setFocus(Qt::MouseFocusReason);
    setSelection(category);
    // Emitted even when the row was already selected, unlike the arrow keys, which stay silent if
    // the page doesn't change.
    emit selected(category);
}

void SettingsSidebar::setSelection(std::optional<SettingsCategory> selection)
{
    // Setting the same page again neither restyles nor repeats the announcement.
    if (m_selection == selection)
        return;
    m_selection = selection;
    restyle();
    if (selection)
        DesignAccessibility::announceCurrentRow(this, row(*selection));
}

void SettingsSidebar::restyle()
{
    const Appearance appearance = Environment::appearance(this);
    // The small headings take the contrast foreground's text ink, quieter than the row titles.
    for (QLabel *heading : m_headings) {
        QPalette p = heading->palette();
        p.setColor(QPalette::WindowText, ContrastForeground::color(heading, false));
        heading->setPalette(p);
    }
    for (auto &[category, row] : m_rows) {
        const bool selected = m_selection == category;
        row->setSelected(selected);
        QColor ink = SystemColors::color(SystemColor::label, appearance);
        // Titles of unselected rows are drawn at 85% opacity; the selected one is fully opaque and
        // also bolder.
        ink.setAlphaF(selected ? 1.0f : 0.85f);
        if (auto *title = row->findChild<QLabel *>(QStringLiteral("title"))) {
            QFont f = title->font();
            f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
            title->setFont(f);
            QPalette p = title->palette();
            p.setColor(QPalette::WindowText, ink);
            title->setPalette(p);
        }
        // The colour is part of the pixmap, so a new palette alone would not change it; the glyph
        // is rendered again for each state, at the widget's pixel ratio to stay sharp.
        if (auto *glyph = row->findChild<QLabel *>(QStringLiteral("glyph")))
            glyph->setPixmap(Icons::pixmap(symbol(category), 15, ContrastForeground::color(row, true, selected), true, devicePixelRatioF()));
    }
}

// With no request, or one whose destination has no page category, hasPage stays false and the loop
// below clears the highlight on all rows.
void SettingsSidebar::setReveal(const std::optional<SettingsRevealRequest> &reveal)
{
    // A plain flag and value: GCC 12 takes an optional's payload here for possibly uninitialized.
    bool hasPage = false;
    SettingsCategory page{};
    if (reveal) {
        if (const auto category = SettingsCatalog::pageCategory(reveal->destination)) {
            hasPage = true;
            page = *category;
        }
    }
    for (auto &[category, row] : m_rows)
        row->setHighlight(RowPill::Highlight{hasPage && page == category, 0.6});
    for (SettingsAnchor *anchor : SettingsAnchor::anchors(this))
        anchor->applyReveal(reveal, Environment::appearance(this).reduceMotion);
    // A new request for a page scrolls its row to the middle, even when it is already in view.
    if (hasPage && reveal->id != m_scrolledFor) {
        // Remembering the id makes each request scroll once, so a repeated call with the same
        // request doesn't undo the user's own scrolling. hasPage is true only if reveal holds a
        // value, so reading its id is valid.
        m_scrolledFor = reveal->id;
        if (RowPillWidget *row = this->row(page)) {
            // Row centre minus half the viewport: a row at y 300 and 40 high in a viewport of 400
            // gives 300 + 20 - 200 = 120. Near the top the result is negative, and the scroll bar
            // limits it to its range.
            const int middle = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
            m_scroll->verticalScrollBar()->setValue(middle);
        }
    }
}

// Keyboard focus stays on the sidebar itself, so assistive technology is told which row is current
// when focus arrives.
void SettingsSidebar::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_selection)
        DesignAccessibility::announceCurrentRow(this, row(*m_selection));
}

void SettingsSidebar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        const auto next = step(m_selection, event->key() == Qt::Key_Down);
        // At either end step returns the current page, so nothing is emitted. The key is still
        // accepted below and doesn't pass on to a parent widget.
        if (next && next != m_selection) {
            setSelection(next);
            emit selected(*next);
        }
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Fills the whole widget behind its children, which are painted afterwards.
void SettingsSidebar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QPainterPath shape;
    shape.addRect(QRectF(rect()));
    AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::navigationSidebar, std::nullopt);
}

} // namespace ostrel

#include "moc_SettingsSidebar.cpp"
