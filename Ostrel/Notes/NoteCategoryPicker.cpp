/*
 * Shows a popup with a search field over a list of categories with checkboxes, and offers to
 * create a category from the typed text. The host owns the data: it passes categories and
 * selection in through the setters, and the picker answers with the toggle, create and done
 * callbacks. Every change of text, data, appearance or creation state goes through render(), which
 * keeps the category rows when their ids and names are unchanged and otherwise makes them again.
 * Creation runs as a coroutine that may outlive the picker.
 */
#include "Ostrel/Notes/NoteCategoryPicker.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Notes/NoteCategoryName.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ostrel {

namespace {

// The create row: a plus in the accent colour, or a small spinner while the category is made,
// then "Create …", 8 apart.
class CreateRow : public PopoverRowButton {
public:
    // The creating state is fixed for the row's life; render() makes a new row when it changes.
    // The timer just asks for repaints, about 12 a second (1000 / 83), and runs only while the
    // spinner shows.
    CreateRow(const QString &title, std::function<void()> action, bool creating, QWidget *parent)
        : PopoverRowButton(title, std::move(action), nullptr, false, parent), m_creating(creating)
    {
        m_spin.setInterval(83);
        connect(&m_spin, &QTimer::timeout, this, [this] { update(); });
        if (m_creating)
            m_spin.start();
    }
    static constexpr double kMark = 12;

protected:
    double paintLeadingMark(QPainter &painter, const QColor &label) override
    {
        // Centred vertically, 8 from the left: in a row 24 high the mark's top is (24 - 12) / 2 =
        // 6.
        const QRectF mark(8, (height() - kMark) / 2, kMark, kMark);
        if (m_creating) {
            DelayedProgressView::paintSpinner(painter, mark, label, ListCardDelegate::spinnerPhase());
        } else {
            // The primary colour's own pair: no high-contrast substitute here.
            const QColor accent = AppPrimaryColor::shared().pairColor().resolve(AppearanceMonitor::shared().current());
            // The pixmap is made for the screen's pixel ratio and fitted to the 12 by 12 target;
            // the empty source rectangle means the whole pixmap.
            painter.drawPixmap(mark, Icons::pixmap(QStringLiteral("plus"), int(kMark), accent, false, devicePixelRatioF()),
                               QRectF());
        }
        // The room the mark takes before the title: 12 for the mark and 8 for the gap, 20 in all.
        return kMark + 8;
    }

private:
    bool m_creating;
    QTimer m_spin;
};

QLabel *pickerLine(const QString &text, ContrastTextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(style, QFont::Normal)));
    label->setWordWrap(true);
    label->setContentsMargins(8, 0, 8, 0);
    // Made again at each render, and the picker renders at each appearance switch.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
    label->setPalette(palette);
    return label;
}

} // namespace

NoteCategoryPicker::NoteCategoryPicker(Actions actions, QWidget *parent)
    : QFrame(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.note-categories.picker"));
    AppSurface::applyPopup(this);
    setFixedWidth(kWidth);
    setFont(Typography::font(13));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(Strings::Categories::categories(), this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch(1);
    auto *close = new RowActionButton(QStringLiteral("xmark"), Strings::Common::close(), this);
    close->setObjectName(QStringLiteral("ostrel.note-categories.close"));
    close->setTone(ActionTone::active);
    close->setSide(22);
    // The picker does not close itself; it tells the host, as Escape does.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.done)
            m_actions.done();
    });
    header->addWidget(close);
    stack->addLayout(header);

    m_search = new AppSearchField(Strings::Categories::findOrCreateACategory(), QStringLiteral("ostrel.note-categories.search"),
                                  Typography::font(13), [this] { submitSearch(); }, this);
    connect(m_search, &AppSearchField::textChanged, this, [this] {
        m_error.reset();
        render();
    });
    stack->addWidget(m_search);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ostrel.note-categories.list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // An always present bar keeps the rows' width the same whether or not they overflow, so names
    // do not wrap anew as the list grows.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    m_scroll->setWidget(m_rows);
    stack->addWidget(m_scroll);
    // The checked rows' tint and the error's red are of the appearance they were made in.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &NoteCategoryPicker::render);
    render();
}

// An empty query keeps the whole list; otherwise a name matches when it holds the query anywhere,
// so "work" finds "Homework". The order stays as given.
std::vector<NoteCategoryOut> NoteCategoryPicker::filtered(const std::vector<NoteCategoryOut> &categories, const QString &query)
{
    const QString q = NoteCategoryName::normalized(query);
    if (q.isEmpty())
        return categories;
    // Letter case by the person's language (a Turkish İ is an i), diacritics kept.
    const QLocale locale;
    const QString needle = locale.toLower(q);
    std::vector<NoteCategoryOut> out;
    for (const NoteCategoryOut &c : categories)
        if (locale.toLower(c.name).contains(needle))
            out.push_back(c);
    return out;
}

// Stricter than the filter: just an equal key blocks creation, so "work" can still be created
// while "Homework" is listed.
bool NoteCategoryPicker::canCreate(const std::vector<NoteCategoryOut> &categories, const QString &query)
{
    const QString name = NoteCategoryName::normalized(query);
    if (!NoteCategoryName::isValid(name))
        return false;
    const QString key = NoteCategoryName::key(name);
    return std::none_of(categories.begin(), categories.end(), [&](const NoteCategoryOut &c) { return c.key == key; });
}

int NoteCategoryPicker::listHeight(std::size_t categoryCount)
{
    // One row more than there are categories, 36 each, within 144 to 300: up to 3 categories give
    // 144, 5 give 216, and 8 would need 324 and get 300.
    return std::clamp(int(categoryCount + 1) * 36, 144, 300);
}

void NoteCategoryPicker::setCategories(std::vector<NoteCategoryOut> categories)
{
    m_categories = std::move(categories);
    render();
}

void NoteCategoryPicker::setSelected(QSet<QString> selected)
{
    m_selected = std::move(selected);
    render();
}

QString NoteCategoryPicker::query() const
{
    return m_search->text();
}

void NoteCategoryPicker::submitSearch()
{
    // Return creates only when no row matches. With "Homework" listed for "work", the create row
    // is offered but has to be chosen itself.
    if (filtered(m_categories, query()).empty() && canCreate(m_categories, query()))
        createCategory();
}

void NoteCategoryPicker::createCategory()
{
    // Tested again because the row's click and Return both lead here, and a second request must
    // not start while one runs.
    if (!canCreate(m_categories, query()) || m_creating || !m_actions.create)
        return;
    const QString name = NoteCategoryName::normalized(query());
    // Set and shown before runCreate(), which may finish without suspending and clear the flag
    // itself.
    m_creating = true;
    m_error.reset();
    render();
    runCreate(name);
}

QCoro::Task<> NoteCategoryPicker::runCreate(QString name)
{
    QPointer<NoteCategoryPicker> self(this);
    // Copies: the picker may close while the category is made; the note still gets it.
    const auto create = m_actions.create;
    const auto toggle = m_actions.toggle;
    try {
        const NoteCategoryOut created = co_await create(name);
        // Called before the test of self, so the new category is handed on even when the picker
        // has closed. The picker does not add it to its own list; it appears once the host calls
        // setCategories.
        if (toggle)
            toggle(created);
        if (!self)
            co_return;
        // Text typed meanwhile stays.
        if (NoteCategoryName::normalized(query()) == name)
            m_search->setText(QString());
        // The create row was disabled during the wait and may now go away, so the keyboard returns
        // to the search field.
        m_search->focusInput();
        m_creating = false;
    } catch (...) {
        if (!self)
            co_return;
        // Stays under the rows until the search text changes or another creation starts; the typed
        // text is kept for a new try.
        m_error = FriendlyError::message(std::current_exception());
        m_creating = false;
    }
    render();
}

void NoteCategoryPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (m_actions.done)
            m_actions.done();
        // Returning without the base call leaves the event accepted, so Escape does not travel on
        // to the parent.
        return;
    }
    QFrame::keyPressEvent(event);
}

void NoteCategoryPicker::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Put off until the show has been handled, so each opening starts with the keyboard in the
    // search field.
    QTimer::singleShot(0, this, [self = QPointer<NoteCategoryPicker>(this)] {
        if (self)
            self->m_search->focusInput();
    });
}

void NoteCategoryPicker::render()
{
    // Whatever is made again below, the keyboard stays on the row (or the create button) it was
    // on, so Space after Space goes on choosing.
    std::optional<QString> focused;
    // Walks up from the focused widget to the direct child of m_rows that holds it, since focus
    // sits on the checkbox inside a plate. The object name is remembered, not the pointer, because
    // the widget may be replaced; this must come before the removal below, as hiding a widget
    // takes its focus.
    if (QWidget *focus = QApplication::focusWidget(); focus && m_rows->isAncestorOf(focus))
        for (QWidget *w = focus; w && w != m_rows; w = w->parentWidget())
            if (!w->objectName().isEmpty() && w->parentWidget() == m_rows)
                focused = w->objectName();
    const Appearance appearance = AppearanceMonitor::shared().current();
    QColor tint = AppPrimaryColor::shared().pairColor().resolve(appearance);
    tint.setAlphaF(0.1f);
    const QString q = NoteCategoryName::normalized(query());
    const std::vector<NoteCategoryOut> shown = filtered(m_categories, query());
    // Id and name together identify a row: the label is set when the row is made, so a renamed
    // category needs a new one. Order counts as well.
    std::vector<std::pair<QString, QString>> keys;
    for (const NoteCategoryOut &category : shown)
        keys.emplace_back(category.id, category.name);
    // The same rows as shown: they stay, only their marks follow, so the keyboard and what a
    // screen reader follows stay where they are. The lines under them are made again.
    const bool sameRows = keys == m_rowKeys && m_rowsLayout->count() >= int(keys.size());
    // With 5 unchanged rows, a create row and the stretch, the layout has 7 items: 5 are kept and
    // the last two go. If the rows differ, all go.
    const int kept = sameRows ? int(keys.size()) : 0;
    // Takes from the same index each time, because the items behind move up. The closing stretch
    // has no widget, so just its layout item is deleted.
    while (m_rowsLayout->count() > kept) {
        QLayoutItem *item = m_rowsLayout->takeAt(kept);
        if (QWidget *w = item->widget()) {
            // A row's own click may still be on the stack: out of sight now, freed later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The old create row is on its way to deletion, so the pointer must not outlive it.
    m_create = nullptr;
    const auto paintPlate = [&tint](QFrame *plate, bool checked) {
        plate->setStyleSheet(checked ? QStringLiteral("QFrame { background: %1; border-radius: 6px; }").arg(tint.name(QColor::HexArgb))
                                     : QString());
    };
    for (int i = 0; i < int(shown.size()); ++i) {
        const NoteCategoryOut &category = shown[size_t(i)];
        const bool checked = m_selected.contains(category.id);
        if (sameRows) {
            // The kept plates are the first items and follow the order of shown, so index i is the
            // same category in both.
            auto *plate = qobject_cast<QFrame *>(m_rowsLayout->itemAt(i)->widget());
            if (auto *row = plate ? plate->findChild<CheckboxChoiceRow *>() : nullptr) {
                paintPlate(plate, checked);
                if (row->isChecked() != checked)
                    row->setChecked(checked);
            }
            continue;
        }
        auto *plate = new QFrame(m_rows);
        // The id in the name lets the focus step at the end find this category's new plate.
        plate->setObjectName(QStringLiteral("ostrel.note-categories.choice.") + category.id);
        paintPlate(plate, checked);
        auto *plateLayout = new QVBoxLayout(plate);
        plateLayout->setContentsMargins(0, 0, 0, 0);
        // A long name wraps to a second line and ends there in an ellipsis; its tip shows it whole.
        auto *row = new CheckboxChoiceRow(category.name, 34, 8, plate);
        row->setMaximumLines(2);
        row->setAccessibleName(category.name);
        row->setToolTip(category.name);
        row->setChecked(checked);
        // The row shows what the host passes: a click asks, the host's new set answers.
        connect(row, &QAbstractButton::clicked, this, [this, id = category.id] {
            // Looked up by id at the click: kept rows can outlive several setCategories calls, so
            // a copy captured here could be out of date, and a category that has left the list is
            // ignored.
            const auto current = std::find_if(m_categories.begin(), m_categories.end(), [&](const NoteCategoryOut &c) { return c.id == id; });
            // Passes a copy, since the host may call setCategories from within toggle and so
            // replace the vector that current points into.
            if (m_actions.toggle && current != m_categories.end())
                m_actions.toggle(NoteCategoryOut(*current));
            // Puts the mark back to what m_selected says, in case the host did not take the
            // change.
            render();
        });
        plateLayout->addWidget(row);
        m_rowsLayout->addWidget(plate);
    }
    m_rowKeys = std::move(keys);
    // The create row may stand below matching rows. The line about no categories or no matches
    // appears just when there are neither rows nor an offer to create.
    if (m_actions.create && canCreate(m_categories, query())) {
        m_create = new CreateRow(Strings::Categories::createCategoryText(q), [this] { createCategory(); }, m_creating, m_rows);
        m_create->setObjectName(QStringLiteral("ostrel.note-categories.create"));
        m_create->setEnabled(!m_creating);
        m_create->setMinimumHeight(24);
        m_rowsLayout->addWidget(m_create);
    } else if (shown.empty()) {
        auto *none = pickerLine(m_categories.empty() ? Strings::Categories::noCategoriesYet() : Strings::Categories::noCategoriesMatch(), ContrastTextStyle::body, m_rows);
        none->setObjectName(QStringLiteral("ostrel.note-categories.empty"));
        none->setMinimumHeight(44);
        m_rowsLayout->addWidget(none);
    }
    // Tells why no create row is offered for this text; it can appear under matching rows too.
    if (!q.isEmpty() && !NoteCategoryName::isValid(q)) {
        auto *hint = pickerLine(Strings::Categories::enterACategoryNameWith(), ContrastTextStyle::caption, m_rows);
        hint->setObjectName(QStringLiteral("ostrel.note-categories.hint"));
        m_rowsLayout->addWidget(hint);
    }
    if (m_error) {
        auto *error = pickerLine(*m_error, ContrastTextStyle::caption, m_rows);
        error->setObjectName(QStringLiteral("ostrel.note-categories.error"));
        QPalette palette = error->palette();
        palette.setColor(QPalette::WindowText, SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red)));
        error->setPalette(palette);
        m_rowsLayout->addWidget(error);
    }
    // Takes up the spare height so that few rows stay at the top; it is removed and added again at
    // each render.
    m_rowsLayout->addStretch(1);
    // Uses the count of all categories, not of the filtered ones, so the popup keeps its height
    // while the person types.
    m_scroll->setFixedHeight(listHeight(m_categories.size()));
    if (focused) {
        // Removed widgets have lost their parent by now, so this finds the new one even though an
        // old one of the same name still awaits deletion.
        QWidget *again = m_rows->findChild<QWidget *>(*focused, Qt::FindDirectChildrenOnly);
        // The layout shows what it was given only later; the keyboard needs it shown now.
        if (again && m_rows->isVisible())
            again->show();
        // A plate takes no focus itself; the checkbox row inside it does.
        if (again && again->focusPolicy() == Qt::NoFocus)
            again = again->findChild<QAbstractButton *>();
        // A row that was filtered out, or a create row disabled while it works, cannot take the
        // keyboard, so the search field gets it.
        if (again && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
        else
            m_search->focusInput();
    }
}

} // namespace ostrel

#include "moc_NoteCategoryPicker.cpp"
