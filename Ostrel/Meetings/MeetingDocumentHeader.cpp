#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/AppSurface.h"

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/TitleRetitle.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QCollator>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int kMaxInline = 4;
constexpr int kTriggerPadding = 6;
constexpr int kTriggerRadius = 8;
constexpr int kIconSide = 13;
constexpr int kIconSpacing = 4;
constexpr int kListSpacing = 8;
constexpr int kListPadding = 12;

// The view spaces its rows by kListSpacing on every side; the first and last rows and both ends
// of each take the rest of the padding.
class OverflowNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A row is its line of text, as the list's height allows for.
        const QMargins m = margins(index);
        const QSize text = QStyledItemDelegate::sizeHint(option, index);
        return {text.width(), option.fontMetrics.height() + m.top() + m.bottom()};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem inner(option);
        inner.rect = option.rect.marginsRemoved(margins(index));
        QStyledItemDelegate::paint(painter, inner, index);
    }

private:
    static QMargins margins(const QModelIndex &index)
    {
        const int extra = kListPadding - kListSpacing;
        return {extra, index.row() == 0 ? extra : 0, extra, index.row() == index.model()->rowCount() - 1 ? extra : 0};
    }
};

// The "N more" control: its title padded 6 on either side, at least 22 tall, and a faint rounded
// fill while hovered or open; only that rounded shape takes clicks.
class AttendeeOverflowButton : public QPushButton {
public:
    AttendeeOverflowButton(std::function<bool()> highlighted, QWidget *parent) : QPushButton(parent), m_highlighted(std::move(highlighted))
    {
        setFlat(true);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * kTriggerPadding, std::max(22, metrics.height())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kTriggerRadius, kTriggerRadius);
        return shape.contains(pos);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_highlighted()) {
            QColor fill = SystemColors::color(SystemColor::label, Environment::appearance(this));
            fill.setAlphaF(0.06);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(QRectF(rect()), kTriggerRadius, kTriggerRadius);
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(kTriggerPadding, 0, -kTriggerPadding, 0), Qt::AlignCenter, text());
        FocusRing::paintIfFocused(painter, this, QRectF(rect()), kTriggerRadius);
    }

private:
    std::function<bool()> m_highlighted;
};

// An icon beside a line's text, as labels pair them.
QLabel *lineIcon(const QString &objectName, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setObjectName(objectName);
    icon->setFixedSize(kIconSide, kIconSide);
    return icon;
}

} // namespace

QStringList MeetingDocumentHeader::displayAttendeeNames(const QStringList &names)
{
    QStringList out;
    for (const QString &name : names) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    // The C locale has no collation of its own; names then sort as the root collation does.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return out;
}

QString MeetingDocumentHeader::dateText(Date date, bool allDay, const GregorianCalendar &calendar)
{
    if (allDay)
        return calendar.format(date, QStringLiteral("EEEEMMMd")) + QStringLiteral(" · ") + Strings::TextLookup::localizedText("All day");
    return calendar.format(date, QStringLiteral("EEEEMMMdjmm"));
}

int MeetingDocumentHeader::fittedCount(const QStringList &names, int available, const std::function<int(int)> &candidateWidth)
{
    for (int k = std::min<int>(int(names.size()), kMaxInline); k > 0; --k)
        if (candidateWidth(k) <= available)
            return k;
    return 0;
}

QString MeetingDocumentHeader::inlineText(const QStringList &names, int count)
{
    if (count <= 0)
        return {};
    QString text = names.mid(0, count).join(QStringLiteral(", "));
    if (count < names.size())
        text += QLatin1Char(',');
    return text;
}

int MeetingDocumentHeader::overflowListHeight(int names)
{
    return std::min(24 * names + 24, 320);
}

MeetingDocumentHeader::MeetingDocumentHeader(QWidget *parent)
    : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(Spacing::small);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ostrel.meeting.title"));
    const QFont font = Typography::font(25, QFont::Medium);
    m_title->setFont(font);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_title);
    // Selecting text in it offers "Retitle"; shown instead of the label while retitling is allowed.
    m_titleField = new QLineEdit(this);
    m_titleField->setObjectName(QStringLiteral("ostrel.meeting.title.retitle"));
    m_titleField->setAccessibleName(Strings::TextLookup::localizedText("Title"));
    m_titleField->setFont(font);
    m_titleField->setReadOnly(true);
    m_titleField->setFrame(false);
    // Only the fill is set, so the text colour keeps following the appearance (a style sheet
    // would fix the palette of the moment it was polished).
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    m_titleField->setPalette(clear);
    m_titleField->hide();
    v->addWidget(m_titleField);
    m_retitle = new TitleRetitleSelection(m_titleField);
    // The date line: the calendar's icon and the date, then the clock's and the duration.
    m_dateRow = new QWidget(this);
    auto *dateRow = new QHBoxLayout(m_dateRow);
    dateRow->setContentsMargins(Spacing::flush);
    dateRow->setSpacing(kIconSpacing);
    m_dateIcon = lineIcon(QStringLiteral("ostrel.meeting.date-icon"), m_dateRow);
    dateRow->addWidget(m_dateIcon);
    m_dateLine = new QLabel(m_dateRow);
    m_dateLine->setObjectName(QStringLiteral("ostrel.meeting.date"));
    dateRow->addWidget(m_dateLine);
    dateRow->addSpacing(Spacing::medium - kIconSpacing);
    m_durationIcon = lineIcon(QStringLiteral("ostrel.meeting.duration-icon"), m_dateRow);
    dateRow->addWidget(m_durationIcon);
    m_duration = new QLabel(m_dateRow);
    m_duration->setObjectName(QStringLiteral("ostrel.meeting.duration"));
    dateRow->addWidget(m_duration);
    dateRow->addStretch(1);
    v->addWidget(m_dateRow);
    m_attendeeLine = new QWidget(this);
    m_attendeeLine->setObjectName(QStringLiteral("ostrel.meeting.attendees"));
    auto *h = new QHBoxLayout(m_attendeeLine);
    h->setContentsMargins(Spacing::flush);
    h->setSpacing(Spacing::none);
    m_attendeesIcon = lineIcon(QStringLiteral("ostrel.meeting.attendees-icon"), m_attendeeLine);
    h->addWidget(m_attendeesIcon);
    h->addSpacing(kIconSpacing);
    m_attendees = new QLabel(m_attendeeLine);
    m_attendees->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_attendees->setMinimumHeight(22);
    h->addWidget(m_attendees);
    m_more = new AttendeeOverflowButton([this] { return overflowHighlighted(); }, m_attendeeLine);
    m_more->setObjectName(QStringLiteral("ostrel.meeting.attendees.more"));
    h->addWidget(m_more);
    // The date and attendee lines in the metadata type, the "N more" control with them.
    const QFont metadata = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateLine, m_duration, m_attendees, m_more})
        w->setFont(metadata);
    paintLineIcons();
    h->addStretch(1);
    v->addWidget(m_attendeeLine);

    // The names left over, in a list that opens below the control: the pointer over the control
    // opens it and it closes a moment after the pointer has left both; a click keeps it open
    // until Escape or a click elsewhere.
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ostrel.meeting.attendees.list"));
    m_list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    m_list->setAttribute(Qt::WA_ShowWithoutActivating);
    m_list->setFixedWidth(280);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Names 8 apart; the view puts that spacing around every row, the delegate adds the rest of
    // the list's 12-point padding.
    m_list->setSpacing(kListSpacing);
    m_list->setItemDelegate(new OverflowNameDelegate(m_list));
    AppSurface::applyPopup(m_list);
    m_list->installEventFilter(this);
    m_more->installEventFilter(this);
    connect(m_more, &QPushButton::clicked, this, [this] { openList(true); });
    m_closeDelay.setSingleShot(true);
    m_closeDelay.setInterval(kCloseDelayMilliseconds);
    connect(&m_closeDelay, &QTimer::timeout, this, [this] {
        if (!m_triggerHovered && !m_listHovered && !m_pinned)
            m_list->hide();
    });
}

void MeetingDocumentHeader::openList(bool pinned)
{
    m_closeDelay.stop();
    if (pinned && !m_pinned) {
        // Pinned, it takes the pointer and the keys like any menu: Escape or a click elsewhere closes it.
        m_pinned = true;
        const bool shown = m_list->isVisible();
        m_list->setWindowFlags(Qt::Popup);
        if (shown)
            m_list->show();
    }
    m_list->setFixedHeight(overflowListHeight(int(m_list->count())));
    m_list->move(m_more->mapToGlobal(QPoint(0, m_more->height())));
    m_list->show();
}

void MeetingDocumentHeader::scheduleClose()
{
    m_closeDelay.stop();
    if (!m_pinned)
        m_closeDelay.start();
}

bool MeetingDocumentHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_more) {
        if (event->type() == QEvent::Enter) {
            m_triggerHovered = true;
            m_more->update();
            if (isEnabled())
                openList(false);
        } else if (event->type() == QEvent::Leave) {
            m_triggerHovered = false;
            m_more->update();
            if (isEnabled())
                scheduleClose();
        } else if (event->type() == QEvent::Hide) {
            m_closeDelay.stop();
            m_list->hide();
        }
    } else if (watched == m_list) {
        if (event->type() == QEvent::Enter) {
            m_listHovered = true;
            m_closeDelay.stop();
        } else if (event->type() == QEvent::Leave) {
            m_listHovered = false;
            scheduleClose();
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            m_list->hide();
            return true;
        } else if (event->type() == QEvent::Show) {
            m_more->update();
        } else if (event->type() == QEvent::Hide) {
            // However it closed, it opens unpinned next time.
            m_more->update();
            m_closeDelay.stop();
            m_listHovered = false;
            if (m_pinned) {
                m_pinned = false;
                m_list->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MeetingDocumentHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_list->hide();
    if (event->type() == QEvent::EnabledChange)
        m_more->update();
    // The icons are painted in the appearance's colours.
    if (m_dateIcon && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintLineIcons();
}

bool MeetingDocumentHeader::overflowHighlighted() const
{
    return isEnabled() && (m_list->isVisible() || m_triggerHovered);
}

void MeetingDocumentHeader::paintLineIcons()
{
    const QColor ink = SystemColors::color(SystemColor::secondaryLabel, Environment::appearance(this));
    const double ratio = devicePixelRatioF();
    m_dateIcon->setPixmap(Icons::pixmap(QStringLiteral("calendar"), kIconSide, ink, false, ratio));
    m_durationIcon->setPixmap(Icons::pixmap(QStringLiteral("clock"), kIconSide, ink, false, ratio));
    m_attendeesIcon->setPixmap(Icons::pixmap(QStringLiteral("person.2"), kIconSide, ink, false, ratio));
    const QColor text = SystemAppearance::metadataLabel(Environment::appearance(this));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateLine, m_duration, m_attendees, m_more}) {
        QPalette palette = w->palette();
        if (palette.color(QPalette::WindowText) != text) {
            palette.setColor(QPalette::WindowText, text);
            w->setPalette(palette);
        }
    }
}

void MeetingDocumentHeader::setContent(Content content)
{
    m_content = std::move(content);
    m_title->setText(m_content.title);
    const bool retitles = bool(m_content.onRetitle);
    if (m_titleField->text() != m_content.title) {
        m_titleField->setText(m_content.title);
        // A long title reads from its start, not scrolled to its end.
        m_titleField->setCursorPosition(0);
    }
    m_title->setVisible(!retitles);
    m_titleField->setVisible(retitles);
    // The header hands the new title on as it comes; the caller keeps it.
    m_retitle->update(m_content.retitleID, m_content.title, retitles, [action = m_content.onRetitle](const QString &title) {
        if (action)
            action(title);
    });
    // The calendar (its time zone read anew) only for a date shown: a live capture's page is
    // given none, several times a second.
    m_dateLine->setText(m_content.date ? dateText(*m_content.date, m_content.allDay, GregorianCalendar::current()) : QString());
    m_dateIcon->setVisible(m_content.date.has_value());
    m_dateLine->setVisible(m_content.date.has_value());
    m_duration->setText(m_content.duration.value_or(QString()));
    m_durationIcon->setVisible(m_content.duration.has_value());
    m_duration->setVisible(m_content.duration.has_value());
    m_dateRow->setVisible(m_content.date || m_content.duration);
    const QStringList names = displayAttendeeNames(m_content.attendees);
    if (names != m_names)
        m_list->hide();   // a changed list closes what was open
    m_names = names;
    m_attendeeLine->setVisible(!m_names.isEmpty());
    fitAttendees();
}

void MeetingDocumentHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitAttendees();
}

void MeetingDocumentHeader::fitAttendees()
{
    if (m_names.isEmpty())
        return;
    const QFontMetrics metrics(m_attendees->font());
    const QFontMetrics buttonMetrics(m_more->font());
    const int n = int(m_names.size());
    const auto width = [&](int k) {
        int w = metrics.horizontalAdvance(inlineText(m_names, k));
        if (k < n)
            w += buttonMetrics.horizontalAdvance(Strings::TextLookup::format("%lld more", {qint64(n - k)})) + 2 * kTriggerPadding;
        return w;
    };
    const int k = fittedCount(m_names, this->width() - kIconSide - kIconSpacing, width);
    m_attendees->setText(inlineText(m_names, k));
    m_attendees->setVisible(k > 0);
    const int rest = n - k;
    m_more->setVisible(rest > 0);
    m_more->setText(Strings::TextLookup::format("%lld more", {qint64(rest)}));
    m_more->setAccessibleName(Strings::TextLookup::format("Show %lld more participants", {qint64(rest)}));
    // The list it opens shows without taking the keyboard: a screen reader hears the names here.
    m_more->setAccessibleDescription(m_names.mid(k).join(QStringLiteral(", ")));
    m_list->clear();
    for (int i = k; i < n; ++i)
        m_list->addItem(m_names[i]);
}

} // namespace ostrel

#include "moc_MeetingDocumentHeader.cpp"
