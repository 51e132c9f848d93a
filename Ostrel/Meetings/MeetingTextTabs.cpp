/*
 * Lays out and paints a row of text tabs from one static look() calculation, which turns the
 * titles, the chosen index and the appearance into rectangles, fonts and colours. place() puts the
 * child buttons on the same rectangles that paintEvent() draws in, so a click lands on the title
 * the person sees. The chosen index is read through the binding whenever it is needed; a click
 * writes it there and then calls refresh(), which repaints if the index or the appearance differs
 * from the last paint. The document variant maps two panes to the indexes 0 and 1.
 */
#include "Ostrel/Meetings/MeetingTextTabs.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

namespace ostrel {

namespace {

// A tab is a plain button that draws only its focus ring: the row paints every tab from one look,
// so the button is there for clicks, the keyboard and accessibility.
class TextTab : public RingOnlyButton {
public:
    using RingOnlyButton::RingOnlyButton;
};

// The widget's own font is ignored: size and weight come from Typography. The medium weight can
// make a title wider, so a change of selection can move the tabs after it.
QFont tabFont(const QFont &, bool selected)
{
    return Typography::font(MeetingTextTabs::kFontSize, selected ? QFont::Medium : QFont::Normal);
}

} // namespace

MeetingTextTabs::MeetingTextTabs(std::vector<QString> titles, Binding selection, QString label, QWidget *parent)
    : QWidget(parent), m_titles(std::move(titles)), m_selection(std::move(selection))
{
    setAccessibleName(label);
    // Read as the page tabs they are, the chosen one selected, as the window's rail is.
    DesignAccessibility::setRole(this, QAccessible::PageTabList);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        auto *tab = new TextTab(this);
        tab->setText(m_titles[i]);
        tab->setAccessibleName(m_titles[i]);
        tab->setCheckable(true);
        DesignAccessibility::setRole(tab, QAccessible::PageTab);
        tab->setCursor(Qt::PointingHandCursor);
        const int index = int(i);
        // Qt has already toggled the checkable button when this runs. refresh() sets the checks
        // again from the binding, so a click that the caller does not take up leaves no second tab
        // checked.
        connect(tab, &QAbstractButton::clicked, this, [this, index] {
            if (m_selection.set)
                m_selection.set(index);
            refresh();
        });
        m_tabs.push_back(tab);
    }
    place();
}

// Without a getter the answer is -1, which matches no tab.
int MeetingTextTabs::selected() const
{
    return m_selection.get ? m_selection.get() : -1;
}

QAbstractButton *MeetingTextTabs::tab(int index) const
{
    return index >= 0 && index < int(m_tabs.size()) ? m_tabs[std::size_t(index)] : nullptr;
}

// Each tab starts where the previous padded rectangle ends. A title 40 wide and 16 high gives text
// at (11, 9), a hit area 62 by 34 and, when selected, a bar from y 32 to 34; the next tab starts
// at x 62 and the rule lies at y 34.
MeetingTextTabs::Look MeetingTextTabs::look(const std::vector<QString> &titles, int selected, const Appearance &appearance, qreal width,
                                            const QFont &base)
{
    Look look;
    qreal x = 0;
    qreal height = 0;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        TabLook tab;
        tab.title = titles[i];
        tab.selected = int(i) == selected;
        tab.font = tabFont(base, tab.selected);
        tab.color = tab.selected ? SystemColors::color(SystemColor::label, appearance)
                                 : SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), appearance);
        const QFontMetricsF metrics(tab.font);
        const qreal textWidth = metrics.horizontalAdvance(tab.title);
        const qreal textHeight = metrics.height();
        tab.text = QRectF(x + kSidePadding, kVerticalPadding, textWidth, textHeight);
        tab.hit = QRectF(x, 0, textWidth + 2 * kSidePadding, textHeight + 2 * kVerticalPadding);
        if (tab.selected)
            tab.bar = QRectF(tab.text.left(), tab.hit.bottom() - 2, textWidth, 2);
        x = tab.hit.right();
        height = std::max(height, tab.hit.height());
        look.tabs.push_back(tab);
    }
    // Without titles the row keeps the height of one unselected tab.
    if (height == 0)
        height = QFontMetricsF(tabFont(base, false)).height() + 2 * kVerticalPadding;
    // The rule spans the frame, not the overhang, just below the tabs.
    look.rule = QRectF(kSidePadding, height, std::max<qreal>(0, width - 2 * kSidePadding), 0.5);
    look.ruleColor = SystemColors::color(SystemColor::separator, appearance);
    return look;
}

MeetingTextTabs::Look MeetingTextTabs::look() const
{
    return look(m_titles, selected(), Environment::appearance(this), width(), font());
}

// The width 0 and the light appearance affect just the rule's length and the colours, which the
// size does not use. With a rule at y 34 and 0.5 thick, the height is 34.5 + 0.5 = 35.
QSize MeetingTextTabs::sizeHint() const
{
    const Look l = look(m_titles, selected(), Appearance::light(), 0, font());
    qreal w = 2 * kSidePadding;
    for (const TabLook &t : l.tabs)
        w = std::max(w, t.hit.right());
    return QSize(int(std::ceil(w)), int(std::ceil(l.rule.bottom() + 0.5)));
}

void MeetingTextTabs::place()
{
    const Look l = look();
    const int chosen = selected();
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        // Both lists hold one entry per title, so an index fits both. Rounding outwards lets
        // neighbours share a pixel: an edge at 62.4 ends one button at 63 and starts the next at
        // 62.
        m_tabs[i]->setGeometry(l.tabs[i].hit.toAlignedRect());
        m_tabs[i]->setChecked(int(i) == chosen);
    }
}

void MeetingTextTabs::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MeetingTextTabs::refresh()
{
    place();
    // Called on every change of the page around it, several times a second while recording: a
    // repaint here also repaints the frosted background under the row.
    if (selected() != m_paintedSelection || Environment::appearance(this) != m_paintedAppearance)
        update();
}

// Notes the selection and appearance being drawn, which refresh() compares with. Before the first
// paint no appearance is stored, so a refresh asks for a paint.
void MeetingTextTabs::paintEvent(QPaintEvent *)
{
    m_paintedSelection = selected();
    m_paintedAppearance = Environment::appearance(this);
    const Look l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TabLook &t : l.tabs) {
        painter.setFont(t.font);
        painter.setPen(t.color);
        painter.drawText(t.text, Qt::AlignLeft | Qt::AlignVCenter, t.title);
        if (!t.bar.isEmpty())
            painter.fillRect(t.bar, SystemColors::color(SystemColor::label, Environment::appearance(this)));
    }
    painter.fillRect(l.rule, l.ruleColor);
}

MeetingDocumentTabs::MeetingDocumentTabs(PaneBinding selection, QWidget *parent)
    // The two titles are fixed words, not catalogue texts; only the control's label is.
    : MeetingTextTabs({QStringLiteral("Notes"), QStringLiteral("Transcript")},
                      Binding{[get = selection.get] { return get ? (get() == MeetingDetailPane::notes ? 0 : 1) : -1; },
                              [set = selection.set](int index) {
                                  // Index 0 is the notes and any other index the transcript, the
                                  // reverse of the getter above.
                                  if (set)
                                      set(index == 0 ? MeetingDetailPane::notes : MeetingDetailPane::transcript);
                              }},
                      Strings::TextLookup::localizedText("Content view"), parent)
{
    setObjectName(QStringLiteral("meetings.detail.tabs"));
    // The base constructor has made both buttons from the two titles, so neither lookup is null.
    tab(0)->setObjectName(QStringLiteral("meetings.detail.notesTab"));
    tab(1)->setObjectName(QStringLiteral("meetings.detail.transcriptTab"));
}

} // namespace ostrel

#include "moc_MeetingTextTabs.cpp"
