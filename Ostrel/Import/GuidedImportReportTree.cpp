/*
 * Draws an import receipt as collapsible groups of entry rows and passes clicks on to the host's
 * callbacks. The tree builds its sections once, in the constructor; after that only their
 * expansion changes. A header never opens itself: it emits expansionRequested, the tree updates
 * the set of collapsed ids, and syncExpansion reads that set back and applies it to headers and
 * entry lists. Rows and headers paint themselves and share the tree helpers for fonts, wrapping
 * and moving the focus with the arrow keys. An accessibility factory gives entry rows an interface
 * whose role and actions depend on whether the entry can be opened.
 */
#include "Ostrel/Import/GuidedImportReportTree.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/AppTexts.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

// Names of their own: the folder is compiled as one unit.
namespace {

constexpr int kTreeIcon = 13;
constexpr int kTreeGap = 12;
constexpr int kTreeTextSpacing = 4;
constexpr int kTreeTitleLines = 2;
constexpr int kTreeChevron = 9;
// Inside the header's hover wash and focus ring, clear of their edges.
constexpr int kTreeHeaderInset = 8;

QFont treeBodyFont(QFont::Weight weight) { return Typography::font(Typography::pointSize(ContrastTextStyle::body), weight); }
QFont treeCaptionFont() { return Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::Normal); }

QColor treeMuted(const Appearance &a) { return SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), a); }

// Breaks the text into at most `most` lines for the given width. The last permitted line takes all
// the text that is left and elides it: with most = 2, a title that needs three lines gives its
// first line, then the rest cut short with an ellipsis. A width of zero or less gives no lines.
QStringList treeWrapped(const QString &text, const QFont &font, int width, int most)
{
    QStringList lines;
    if (width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < most) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == most - 1) {
            lines << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // The line's range includes the space it was broken at, so it is trimmed off.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// An entry that can be opened is a button; one that cannot is a single text an assistive tool
// reads whole, with nothing to press.
class EntryRowAccessible : public QAccessibleWidget {
public:
    explicit EntryRowAccessible(QWidget *w) : QAccessibleWidget(w, QAccessible::Button) {}
    GuidedImportReportEntryRow *row() const { return static_cast<GuidedImportReportEntryRow *>(widget()); }
    // Overrides the Button role handed to the base class, which would be wrong for a row that
    // cannot be opened.
    QAccessible::Role role() const override { return row()->openable() ? QAccessible::Button : QAccessible::StaticText; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->spokenLabel();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return row()->openable() ? QStringList{pressAction()} + QAccessibleWidget::actionNames() : QStringList{};
    }
    void doAction(const QString &action) override
    {
        // click() emits the same clicked signal as the mouse, so the tree's one handler serves
        // both.
        if (action == pressAction() && row()->openable())
            row()->click();
    }
};

// Qt asks with the class names of an object from the most derived upwards, and null passes the
// question on. The string has to equal the class's qualified meta-object name; after a rename or a
// change of namespace, rows would quietly fall back to Qt's own button interface.
QAccessibleInterface *treeFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::GuidedImportReportEntryRow"))
        if (auto *w = qobject_cast<QWidget *>(object))
            return new EntryRowAccessible(w);
    return nullptr;
}

// Returns true when the event was a plain Up or Down and has been used up, and the caller must
// then stop. That holds even when no other control could take the focus. The keypad modifier is
// let through because some platforms set it on ordinary arrow keys.
bool treeArrowsMoveFocus(QWidget *control, QKeyEvent *event)
{
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return false;
    if (event->key() != Qt::Key_Down && event->key() != Qt::Key_Up)
        return false;
    QWidget *next = control;
    // The next or previous control that takes the focus by Tab.
    const bool forward = event->key() == Qt::Key_Down;
    // The focus chain is a ring, so the walk ends at the latest when it is back at the control.
    // Rows of a collapsed group fail isVisible, and rows that cannot be opened have no Tab policy,
    // so both are passed over. The chain covers the whole window, so the focus can leave the tree
    // at either end.
    do
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
    while (next != control && !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()));
    if (next != control)
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    event->accept();
    return true;
}

} // namespace

// ---- entry row ----

GuidedImportReportEntryRow::GuidedImportReportEntryRow(ImportReceipt::Entry entry, QWidget *parent)
    : QAbstractButton(parent),
      m_entry(std::move(entry)),
      m_title(ImportReceiptReport::entryTitle(m_entry)),
      m_status(ImportReceiptReport::entryStatus(m_entry)),
      m_openable(ImportReceiptReport::entryOpenable(m_entry))
{
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first row and not again for each one.
    static const bool installed = (QAccessible::installFactory(treeFactory), true);
    (void)installed;
    setText(m_title);
    // A row that cannot be opened stays out of the Tab order; hitButton refuses the mouse on it as
    // well.
    setFocusPolicy(m_openable ? Qt::StrongFocus : Qt::NoFocus);
    setAttribute(Qt::WA_Hover, m_openable);
    if (m_openable)
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString GuidedImportReportEntryRow::spokenLabel() const
{
    QStringList parts{m_entry.kind == QLatin1String("task") ? QStringLiteral("Task") : QStringLiteral("Note"), m_title};
    if (m_status)
        parts << *m_status;
    return parts.join(QStringLiteral(", "));
}

// Lays out the row for one width. Painting and the size hints both come through here, so the
// height asked for fits what is drawn. For an openable task at width 320, left goes from 12 to 37
// and right from 308 to 283, which leaves 246 for the text.
GuidedImportReportEntryRow::Geometry GuidedImportReportEntryRow::geometryFor(int width) const
{
    Geometry g;
    int left = kPadding;
    int right = width - kPadding;
    if (m_entry.kind == QLatin1String("task")) {
        // Icon and arrow get a provisional top of 0; the real one is set below, once the content
        // height is known.
        g.icon = QRect(left, 0, kTreeIcon, kTreeIcon);
        left += kTreeIcon + kTreeGap;
    }
    if (m_openable) {
        g.arrow = QRect(right - kTreeIcon, 0, kTreeIcon, kTreeIcon);
        right -= kTreeIcon + kTreeGap;
    }
    // Never below 1, since treeWrapped returns no lines for a width of zero.
    const int textWidth = std::max(1, right - left);
    g.titleLines = treeWrapped(m_title, treeBodyFont(QFont::Normal), textWidth, kTreeTitleLines);
    // An empty title still takes up one line of height.
    const int titleHeight = int(std::max<qsizetype>(1, g.titleLines.size())) * QFontMetrics(treeBodyFont(QFont::Normal)).lineSpacing();
    const int statusHeight = m_status ? QFontMetrics(treeCaptionFont()).height() : 0;
    const int textHeight = titleHeight + (m_status ? kTreeTextSpacing + statusHeight : 0);
    const int content = std::max(kTreeIcon, textHeight);
    g.height = kPadding + content + kPadding;
    // Text, icon and arrow are all centred on this line. With 40 pixels of text the row is 64 high
    // and the middle is 32, so the title starts at 12 and the icon at 26.
    const int middle = kPadding + content / 2;
    g.title = QRect(left, middle - textHeight / 2, textWidth, titleHeight);
    // QRect::bottom() is top + height - 1, hence the + 1.
    g.status = QRect(left, g.title.bottom() + 1 + kTreeTextSpacing, textWidth, statusHeight);
    // moveTop keeps the size, so an icon or arrow that was never set remains a null rectangle,
    // which is what paintEvent tests before drawing it.
    g.icon.moveTop(middle - kTreeIcon / 2);
    g.arrow.moveTop(middle - kTreeIcon / 2);
    return g;
}

QSize GuidedImportReportEntryRow::sizeHint() const
{
    // A row that has not been laid out yet may be very narrow; measuring at 320 or more avoids a
    // height made for needless wrapping.
    const int width = std::max(this->width(), 320);
    return {width, geometryFor(width).height};
}

// The smallest width is 84, but the height is measured at 224. The height for the row's actual
// width comes from heightForWidth.
QSize GuidedImportReportEntryRow::minimumSizeHint() const { return {kPadding * 2 + 60, geometryFor(kPadding * 2 + 200).height}; }

int GuidedImportReportEntryRow::heightForWidth(int width) const { return geometryFor(width).height; }

void GuidedImportReportEntryRow::keyPressEvent(QKeyEvent *event)
{
    // Comes before the base class, because QAbstractButton has its own handling of the arrow keys.
    if (treeArrowsMoveFocus(this, event))
        return;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_openable) {
        // Holding the key opens the item once. The repeats are still accepted, so they do not
        // travel on to a parent widget.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool GuidedImportReportEntryRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: m_hovered = true; update(); break;
    case QEvent::HoverLeave: m_hovered = false; update(); break;
    default: break;
    }
    return QAbstractButton::event(event);
}

void GuidedImportReportEntryRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_openable) {
        // Being pressed counts as hovered, so the fill also shows while Space is held down without
        // the mouse over the row.
        if (const QColor fill = hoverHighlightFill(m_hovered || isDown(), true, std::nullopt, a); fill.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(bounds, kHoverRadius, kHoverRadius);
        }
        if (hasFocus())
            FocusRing::paint(p, this, bounds.adjusted(1, 1, -1, -1), kHoverRadius);
    }
    const Geometry g = geometryFor(width());
    const double dpr = devicePixelRatioF();
    const QColor soft = treeMuted(a);
    if (!g.icon.isNull())
        p.drawPixmap(g.icon, Icons::pixmap(QStringLiteral("checklist"), kTreeIcon, soft, false, dpr));
    if (!g.arrow.isNull())
        p.drawPixmap(g.arrow, Icons::pixmap(QStringLiteral("arrow.up.right"), kTreeIcon, soft, false, dpr));
    p.setPen(SystemColors::color(SystemColor::label, a));
    p.setFont(treeBodyFont(QFont::Normal));
    // The same line spacing as in geometryFor, so the lines exactly fill the title rectangle and
    // stay clear of the status.
    const int line = QFontMetrics(treeBodyFont(QFont::Normal)).lineSpacing();
    for (int i = 0; i < g.titleLines.size(); ++i)
        p.drawText(QRect(g.title.left(), g.title.top() + i * line, g.title.width(), line), Qt::AlignLeft | Qt::AlignVCenter, g.titleLines[i]);
    if (m_status) {
        p.setPen(soft);
        p.setFont(treeCaptionFont());
        p.drawText(g.status, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(treeCaptionFont()).elidedText(*m_status, Qt::ElideRight, g.status.width()));
    }
}

// ---- section header ----

GuidedImportReportSectionHeader::GuidedImportReportSectionHeader(QString title, QString count, bool tasks, QWidget *parent)
    : QAbstractButton(parent), m_count(std::move(count)), m_tasks(tasks)
{
    setText(title);
    setAccessibleName(title + QStringLiteral(", ") + m_count);
    // Agrees with the initial value of m_expanded. setExpanded returns early when nothing changes,
    // so a header that stays closed would otherwise never state that it can be expanded.
    DesignAccessibility::setExpanded(this, false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only a request. m_expanded changes when the tree answers through setExpanded, so the chevron
    // follows the stored set and not the click.
    connect(this, &QAbstractButton::clicked, this, [this] { emit expansionRequested(!m_expanded); });
}

void GuidedImportReportSectionHeader::setExpanded(bool expanded)
{
    // Stores the new value and compares the old one in a single step; an unchanged state causes
    // neither a repaint nor an accessibility update.
    if (std::exchange(m_expanded, expanded) == expanded)
        return;
    DesignAccessibility::setExpanded(this, expanded);
    update();
}

QSize GuidedImportReportSectionHeader::sizeHint() const
{
    const int height = std::max(32, QFontMetrics(treeBodyFont(QFont::Medium)).height() + 12);
    // Adds up the pieces paintEvent places from left to right: 58 pixels for insets, chevron, icon
    // and their gaps, then the title, a gap of 12 and the count. A change to the spacing in one
    // place needs the same change in the other.
    return {2 * kTreeHeaderInset + kTreeChevron + 8 + kTreeIcon + kTreeGap + QFontMetrics(treeBodyFont(QFont::Medium)).horizontalAdvance(text()) +
                kTreeGap + QFontMetrics(treeCaptionFont()).horizontalAdvance(m_count),
            height};
}

// The 58 fixed pixels plus 40 for the title make 98. The count is not included, so it may crowd
// out the title at this width.
QSize GuidedImportReportSectionHeader::minimumSizeHint() const { return {2 * kTreeHeaderInset + kTreeChevron + 8 + kTreeIcon + kTreeGap + 40, sizeHint().height()}; }

void GuidedImportReportSectionHeader::keyPressEvent(QKeyEvent *event)
{
    if (treeArrowsMoveFocus(this, event))
        return;
    if (event->modifiers() == Qt::NoModifier) {
        // Right asks for open and Left for closed, whatever the present state. Asking for the
        // state the group already has leaves the contents of the collapsed set as they were.
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
            emit expansionRequested(event->key() == Qt::Key_Right);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (!event->isAutoRepeat())
                click();
            event->accept();
            return;
        }
    }
    QAbstractButton::keyPressEvent(event);
}

bool GuidedImportReportSectionHeader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter: m_hovered = true; update(); break;
    case QEvent::HoverLeave: m_hovered = false; update(); break;
    default: break;
    }
    return QAbstractButton::event(event);
}

void GuidedImportReportSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The row's hover wash, as the other disclosure headers show it.
    if (m_hovered || hasFocus()) {
        QColor wash = label;
        wash.setAlphaF(0.06f);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(bounds, 9, 9);
    }
    if (hasFocus())
        FocusRing::paint(p, this, bounds.adjusted(1, 1, -1, -1), 9);
    const double dpr = devicePixelRatioF();
    const QColor soft = treeMuted(a);
    const int middle = height() / 2;
    QColor chevron = label;
    chevron.setAlphaF(0.85f);
    p.drawPixmap(QRect(kTreeHeaderInset, middle - kTreeChevron / 2, kTreeChevron, kTreeChevron),
                 Icons::pixmap(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), kTreeChevron, chevron, false, dpr));
    int left = kTreeHeaderInset + kTreeChevron + 8;
    p.drawPixmap(QRect(left, middle - kTreeIcon / 2, kTreeIcon, kTreeIcon),
                 Icons::pixmap(m_tasks ? QStringLiteral("checklist") : QStringLiteral("folder"), kTreeIcon, soft, false, dpr));
    left += kTreeIcon + kTreeGap;
    const QFontMetrics captionMetrics(treeCaptionFont());
    const int countWidth = captionMetrics.horizontalAdvance(m_count);
    const int right = width() - kTreeHeaderInset;
    // The count keeps its full width and the title gets what remains. At width 400 with a count 60
    // wide, right is 392 and left is 50, so the title has 392 - 50 - 12 - 60 = 270. It is held at
    // 0 when there is no room.
    const int titleWidth = std::max(0, right - left - kTreeGap - countWidth);
    p.setPen(label);
    p.setFont(treeBodyFont(QFont::Medium));
    p.drawText(QRect(left, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(treeBodyFont(QFont::Medium)).elidedText(text(), Qt::ElideRight, titleWidth));
    p.setPen(soft);
    p.setFont(treeCaptionFont());
    p.drawText(QRect(right - countWidth, 0, countWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_count);
}

// ---- tree ----

GuidedImportReportTree::GuidedImportReportTree(ImportReceipt receipt, OpenGroup openGroup, OpenItem openItem,
                                               std::optional<CollapsedBinding> collapsed, QWidget *parent)
    : QWidget(parent), m_receipt(std::move(receipt)), m_openGroup(std::move(openGroup)), m_openItem(std::move(openItem)),
      m_binding(std::move(collapsed))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSectionSpacing);
    for (const ImportReceiptReport::ReportGroup &group : ImportReceiptReport::groups(m_receipt)) {
        auto *section = new QWidget(this);
        section->setObjectName(QStringLiteral("import.report.") + group.id);
        auto *stack = new QVBoxLayout(section);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *headerRow = new QHBoxLayout;
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(8);
        const QString count = Strings::App::importItemCountText(qint64(group.entries.size()), group.kind);
        auto *header = new GuidedImportReportSectionHeader(group.title, count, group.kind == QLatin1String("task"), section);
        headerRow->addWidget(header, 1);
        auto *open = new RowActionButton(QStringLiteral("arrow.up.right"), Strings::App::openImportGroupText(group.title), section);
        open->setObjectName(QStringLiteral("import.history.open.") + group.id);
        open->setTone(ActionTone::neutral);
        open->setSide(22);
        // Disabling it also takes it out of the arrow-key walk, which skips controls that are not
        // enabled.
        open->setEnabled(group.canOpen());
        headerRow->addWidget(open, 0, Qt::AlignVCenter);
        stack->addLayout(headerRow);
        auto *entries = new QWidget(section);
        auto *entryColumn = new QVBoxLayout(entries);
        entryColumn->setContentsMargins(kEntryIndent, 0, 0, 0);
        entryColumn->setSpacing(0);
        for (const ImportReceipt::Entry &entry : group.entries) {
            auto *row = new GuidedImportReportEntryRow(entry, entries);
            row->setObjectName(QStringLiteral("import.report.entry.") + entry.key);
            // The entry is captured by copy because the loop's reference is gone by the time the
            // row is clicked.
            connect(row, &QAbstractButton::clicked, this, [this, entry] {
                if (m_openItem)
                    m_openItem(entry);
            });
            entryColumn->addWidget(row);
        }
        stack->addWidget(entries);
        column->addWidget(section);
        // The id is the key in the collapsed set, so it must be unique among groups; two groups
        // with one id would open and close together.
        connect(header, &GuidedImportReportSectionHeader::expansionRequested, this,
                [this, id = group.id](bool expanded) { setGroupExpanded(id, expanded); });
        connect(open, &QAbstractButton::clicked, this, [this, group] {
            if (m_openGroup)
                m_openGroup(group);
        });
        m_sections.push_back({group, header, entries});
    }
    // Runs after the loop because it walks m_sections. Until now each header says closed while its
    // entries are not hidden; this brings the two into line. With an empty collapsed set every
    // group starts open.
    syncExpansion();
}

// With a binding, the host's set is read afresh on each call and the local one is not used. Both
// functions of the binding must then be filled, since calling an empty std::function throws.
QSet<QString> GuidedImportReportTree::collapsedGroups() const { return m_binding ? m_binding->get() : m_localCollapsed; }

void GuidedImportReportTree::syncExpansion()
{
    const QSet<QString> collapsed = collapsedGroups();
    for (const Section &section : m_sections) {
        // The set names closed groups, so a group it does not mention is open, and ids that match
        // no section have no effect.
        const bool expanded = !collapsed.contains(section.group.id);
        section.header->setExpanded(expanded);
        section.entries->setVisible(expanded);
    }
}

void GuidedImportReportTree::setGroupExpanded(const QString &id, bool expanded)
{
    // Starts from the whole current set and writes the whole set back, so the state of the other
    // groups survives, as do ids not shown in this tree.
    QSet<QString> collapsed = collapsedGroups();
    if (expanded)
        collapsed.remove(id);
    else
        collapsed.insert(id);
    if (m_binding)
        m_binding->set(std::move(collapsed));
    else
        m_localCollapsed = std::move(collapsed);
    // Reads the set again instead of trusting `expanded`: if the host keeps a different set from
    // the one it was given, the sections show what the host kept.
    syncExpansion();
}

} // namespace ostrel

#include "moc_GuidedImportReportTree.cpp"
