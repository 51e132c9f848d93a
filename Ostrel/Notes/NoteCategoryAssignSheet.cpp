#include "Ostrel/Notes/NoteCategoryAssignSheet.h"
#include "Ostrel/Design/AppearanceTextColor.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>

namespace ostrel {

// --- state ---

void NoteCategoryAssignments::firstPage(std::vector<NoteOut> page)
{
    m_notes = std::move(page);
    const auto unpinned = std::count_if(m_notes.begin(), m_notes.end(), [](const NoteOut &n) { return !n.pinned; });
    m_more = unpinned >= kPageSize;
}

void NoteCategoryAssignments::nextPage(const std::vector<NoteOut> &page)
{
    std::set<QString> loaded;
    for (const auto &n : m_notes)
        loaded.insert(n.id);
    for (const auto &n : page)
        if (loaded.insert(n.id).second)
            m_notes.push_back(n);
    m_more = page.size() >= size_t(kPageSize);
}

std::optional<ServerClient::NoteCursor> NoteCategoryAssignments::cursor() const
{
    const NoteOut *oldest = nullptr;
    for (const auto &n : m_notes) {
        if (n.pinned || n.updatedAtRaw.isEmpty())
            continue;
        if (!oldest || n.updatedAtRaw < oldest->updatedAtRaw || (n.updatedAtRaw == oldest->updatedAtRaw && n.id < oldest->id))
            oldest = &n;
    }
    if (!oldest)
        return std::nullopt;
    return ServerClient::NoteCursor{oldest->updatedAtRaw, oldest->id};
}

bool NoteCategoryAssignments::isMember(const NoteOut &note) const
{
    return std::find(note.categoryIds.begin(), note.categoryIds.end(), m_category.id) != note.categoryIds.end();
}

bool NoteCategoryAssignments::isIncluded(const NoteOut &note) const
{
    const auto it = m_pending.find(note.id);
    return it != m_pending.end() ? it->second : isMember(note);
}

std::vector<NoteOut> NoteCategoryAssignments::listedNotes() const
{
    std::vector<NoteOut> out;
    for (const auto &n : m_notes)
        if (!n.locked && (query.isEmpty() || n.displayTitle().contains(query, Qt::CaseInsensitive)))
            out.push_back(n);
    return out;
}

std::vector<std::pair<QString, bool>> NoteCategoryAssignments::changes() const
{
    std::vector<std::pair<QString, bool>> out;
    for (const auto &n : m_notes)
        if (const auto it = m_pending.find(n.id); it != m_pending.end() && it->second != isMember(n))
            out.emplace_back(n.id, it->second);
    return out;
}

bool NoteCategoryAssignments::hasChanges() const { return !changes().empty(); }

qint64 NoteCategoryAssignments::selectedCount() const
{
    qint64 count = m_category.noteCount;
    for (const auto &[id, included] : m_pending) {
        const auto it = std::find_if(m_notes.begin(), m_notes.end(), [&, id = id](const NoteOut &n) { return n.id == id; });
        if (it == m_notes.end())
            continue;
        if (included && !isMember(*it))
            ++count;
        else if (!included && isMember(*it))
            --count;
    }
    return count;
}

// --- the sheet ---

namespace {

constexpr int kAssignRowMinHeight = 44;
constexpr int kAssignRowInset = 8;

// A row as wide as the list, its title wrapped to two lines at most.
class AssignRowDelegate : public QStyledItemDelegate {
public:
    explicit AssignRowDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize base = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(Qt::UserRole).toString().isEmpty())
            return {rowWidth(), base.height()};   // the empty text or "Load more" keeps its own height
        return {rowWidth(), std::max(kAssignRowMinHeight, base.height())};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem inset(option);
        inset.rect.adjust(kAssignRowInset, 0, -kAssignRowInset, 0);
        QStyledItemDelegate::paint(painter, inset, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        QStyleOptionViewItem probe(*option);
        probe.rect = QRect(0, 0, rowWidth() - 2 * kAssignRowInset, kAssignRowMinHeight);
        const QStyle *style = m_list->style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
        const int width = style->subElementRect(QStyle::SE_ItemViewItemText, &probe, m_list).width() - 2 * margin;
        option->text = NoteCategoryAssignSheet::titleLines(option->text, option->font, width).join(QChar::LineSeparator);
        option->features |= QStyleOptionViewItem::WrapText;
    }

private:
    int rowWidth() const { return std::max(1, m_list->viewport()->width() - 2 * m_list->spacing()); }
    QListWidget *m_list;
};

} // namespace

QStringList NoteCategoryAssignSheet::titleLines(const QString &title, const QFont &font, int width)
{
    width = std::max(1, width);
    QTextLayout layout(title, font);
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return {title};
    }
    first.setLineWidth(width);
    const int end = first.textStart() + first.textLength();
    layout.endLayout();
    QStringList lines{title.left(end).trimmed()};
    const QString rest = title.mid(end).trimmed();
    if (!rest.isEmpty())
        lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    return lines;
}

NoteCategoryAssignSheet::NoteCategoryAssignSheet(NoteCategoryOut category, Actions actions, QWidget *parent,
                                                 NotificationCenter &center)
    : QDialog(parent)
    , m_state(std::move(category))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.notes.assignSheet"));
    setWindowTitle(Strings::Categories::addExistingNotes());
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto *title = new QLabel(Strings::Categories::addExistingNotes(), this);
    QFont bold = title->font();
    bold.setPointSizeF(15 * 0.75);
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    auto *name = new QLabel(m_state.category().name, this);
    name->setObjectName(QStringLiteral("ostrel.notes.assignSheet.category"));
    name->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    followMutedTextColor(name);
    auto *head = new QVBoxLayout;
    head->setSpacing(4);
    head->addWidget(title);
    head->addWidget(name);
    layout->addLayout(head);

    // Return in the field reaches the sheet's own Return (below), which applies once.
    m_search = new AppSearchField(Strings::Notes::searchNotes(), QStringLiteral("ostrel.search.input"), Typography::font(13), {}, this);
    layout->addWidget(m_search);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ostrel.notes.assignSheet.notes"));
    // Read as the sheet's heading.
    m_list->setAccessibleName(Strings::Categories::addExistingNotes());
    m_list->setSpacing(2);
    m_list->setItemDelegate(new AssignRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);   // rows follow the list's width
    layout->addWidget(m_list);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("ostrel.notes.assignSheet.error"));
    m_error->setWordWrap(true);
    // The appearance's red, also after a switch: a fixed dark red is unreadable on dark.
    followTextColor(m_error, SystemColor::red);
    layout->addWidget(m_error);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    auto *footer = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("ostrel.notes.assignSheet.count"));
    m_count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    followMutedTextColor(m_count);
    footer->addWidget(m_count);
    footer->addStretch();
    // The dialog buttons of the house; Return and Escape are the sheet's own (keyPressEvent, QDialog).
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("ostrel.notes.assignSheet.cancel"));
    m_apply = new DialogActionButton(Strings::App::apply(), ButtonRole::none, this);
    m_apply->setObjectName(QStringLiteral("ostrel.notes.assignSheet.apply"));
    m_apply->setPrimary(true);
    m_apply->setDefaultAction(false);
    footer->addWidget(cancel);
    footer->addWidget(m_apply);
    layout->addLayout(footer);

    connect(m_search, &AppSearchField::textChanged, this, [this](const QString &text) {
        m_state.query = text;
        render();
    });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (m_rendering || item->data(Qt::UserRole).toString().isEmpty())
            return;
        m_state.choose(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
        // The row stays: rebuilding the list would delete the item whose signal runs.
        renderFooter();
    });
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QAbstractButton::clicked, this, &NoteCategoryAssignSheet::applyChoices);
    // Another account's notes are not this sheet's business: close without changing anything.
    m_authObserver = ScopedObserver(center, QStringLiteral("ostrel.authChanged"), [this](const Notification &) { reject(); });
    m_search->focusInput();
    render();
}

QLineEdit *NoteCategoryAssignSheet::search() const
{
    return m_search->input();
}

int NoteCategoryAssignSheet::noteRowCount() const
{
    int rows = 0;
    for (int i = 0; i < m_list->count(); ++i)
        rows += !m_list->item(i)->data(Qt::UserRole).toString().isEmpty();
    return rows;
}

void NoteCategoryAssignSheet::render()
{
    m_rendering = true;
    const auto listed = m_state.listedNotes();
    // The list owns its row widgets and drops them with its rows.
    m_list->clear();
    m_empty = nullptr;
    m_loadMore = nullptr;
    for (const auto &n : listed) {
        auto *item = new QListWidgetItem(n.displayTitle(), m_list);
        item->setData(Qt::UserRole, n.id);
        item->setToolTip(n.displayTitle());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_state.isIncluded(n) ? Qt::Checked : Qt::Unchecked);
    }
    const auto addRow = [this](QWidget *widget, int height) {
        auto *item = new QListWidgetItem(m_list);
        item->setFlags(Qt::ItemIsEnabled);
        item->setSizeHint(QSize(0, height));
        m_list->setItemWidget(item, widget);
        widget->show();
    };
    // The empty text and "Load more" are the list's last rows, inside its fixed height.
    if (listed.empty()) {
        m_empty = new QLabel(m_state.query.isEmpty() ? Strings::Notes::noNotesYet() : Strings::Notes::noNotesMatch());
        m_empty->setObjectName(QStringLiteral("ostrel.notes.assignSheet.empty"));
        m_empty->setMinimumHeight(64);
        m_empty->setContentsMargins(8, 0, 8, 0);
        m_empty->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        m_empty->setWordWrap(true);
        followMutedTextColor(m_empty);
        addRow(m_empty, std::max(64, m_empty->sizeHint().height()));
    }
    if (m_state.more()) {
        m_loadMore = new QPushButton(Strings::Common::loadMore());
        m_loadMore->setObjectName(QStringLiteral("ostrel.notes.assignSheet.loadMore"));
        m_loadMore->setAutoDefault(false);   // Return stays Apply's
        connect(m_loadMore, &QPushButton::clicked, this, [this] { loadNextPage(); });
        addRow(m_loadMore, 40 - 2 * m_list->spacing());
    }
    const int height = int(listed.size()) * 48 + (m_state.more() ? 40 : 0);
    m_list->setFixedHeight(std::clamp(height, 88, 264));
    m_error->setVisible(!m_error->text().isEmpty());
    renderFooter();
    m_rendering = false;
}

void NoteCategoryAssignSheet::renderFooter()
{
    m_count->setText(QString::number(m_state.selectedCount()) + QStringLiteral(" selected"));
    m_apply->setEnabled(m_state.hasChanges());
}

QCoro::Task<> NoteCategoryAssignSheet::loadFirstPage()
{
    QPointer<NoteCategoryAssignSheet> self(this);
    m_owner = m_actions.account ? m_actions.account() : std::nullopt;
    if (m_actions.cachedNotes)
        m_state.setNotes(m_actions.cachedNotes());
    render();
    if (!m_actions.listNotes)
        co_return;
    try {
        auto page = co_await m_actions.listNotes(NotesListQuery{});
        if (!self)
            co_return;
        m_state.firstPage(std::move(page));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error->setText(FriendlyError::messageFromText(FriendlyError::localizedDescription(e)));
    }
    render();
}

QCoro::Task<> NoteCategoryAssignSheet::loadNextPage()
{
    QPointer<NoteCategoryAssignSheet> self(this);
    const auto cursor = m_state.cursor();
    if (!cursor || !m_actions.listNotes)
        co_return;
    NotesListQuery query;
    query.before = *cursor;
    try {
        const auto page = co_await m_actions.listNotes(query);
        if (!self)
            co_return;
        m_state.nextPage(page);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_error->setText(FriendlyError::messageFromText(FriendlyError::localizedDescription(e)));
    }
    render();
}

void NoteCategoryAssignSheet::keyPressEvent(QKeyEvent *event)
{
    // Return is Apply's shortcut from anywhere in the sheet; while Apply is off it does nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (m_apply->isEnabled())
            applyChoices();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NoteCategoryAssignSheet::applyChoices()
{
    if (!m_state.hasChanges())
        return;
    const auto now = m_actions.account ? m_actions.account() : std::nullopt;
    if (now == m_owner) {
        for (const auto &[id, included] : m_state.changes())
            if (m_actions.categorize)
                m_actions.categorize(id, included);
        if (m_actions.changed)
            m_actions.changed();
    }
    accept();
}

} // namespace ostrel

#include "moc_NoteCategoryAssignSheet.cpp"
