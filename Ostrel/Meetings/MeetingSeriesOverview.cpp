/*
 * Draws the page of one meeting series: a title, a card of open action items and a list of
 * completed meetings, all scrolling in a MeetingReviewLayout. The constructor builds the fixed
 * frame once; render then fills it from two sources, the Inputs the owner hands over and the
 * tasks, loading flag and error of the store. New inputs, the store's signals and palette or style
 * changes all end in render. Action rows are kept until their keys change, while the meetings are
 * rebuilt on each pass. User actions leave through callbacks in the inputs, looked up at the
 * moment of the click.
 */
#include "Ostrel/Meetings/MeetingSeriesOverview.h"
#include "Ostrel/Design/Spacing.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TaskDateColors.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Meetings/SeriesOverviewContent.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextLayout>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QString overviewText(const char *key)
{
    return Strings::TextLookup::localizedText(key);
}

QFont styleFont(ContrastTextStyle style, QFont::Weight weight = QFont::Normal)
{
    // Both the family of contrast styles and the weight pass through here, so the buttons, which
    // measure themselves with their own font, and the plain labels get the same font for the same
    // style.
    return Typography::font(Typography::contrastFont(style, weight));
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(16, QFont::DemiBold));
    return label;
}

QLabel *text(const QString &content, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setFont(font);
    // Wrapping makes the label's height depend on its width, so a long message grows downwards
    // instead of widening the column.
    label->setWordWrap(true);
    return label;
}

void paint(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    // Setting a role without naming a colour group sets it for active, inactive and disabled
    // alike, so the text keeps this colour when the window loses focus. The painted buttons here
    // read WindowText as well, which lets the same helper colour labels and buttons.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The card of meeting pages: the meeting-card fill in a rounded rectangle.
class SeriesCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), MeetingSeriesOverview::kCardRadius, MeetingSeriesOverview::kCardRadius);
        AppSurfaces::paintFill(painter, shape, this, AppSurfaceRole::meetingCard, std::nullopt);
    }
};

// A plain button: no chrome of its own, its content laid out inside it; the whole rectangle
// takes the click.
class PlainButton : public RingOnlyButton {
public:
    explicit PlainButton(QWidget *parent) : RingOnlyButton(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The size questions go to the layout installed on the button, so wrapped text inside it
    // decides the height. Without a layout the answers are an invalid size and -1, which Qt reads
    // as no recommendation.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }
};

// The shared ring over a painted button, and Return pressing it as Space does.
void paintRingIfFocused(QAbstractButton &button)
{
    // This opens a painter of its own on the button, and a widget takes only one active painter at
    // a time. Callers must therefore have ended theirs first: one does it by closing a scope, the
    // other by calling end().
    if (!button.hasFocus())
        return;
    QPainter painter(&button);
    FocusRing::paint(painter, &button, QRectF(button.rect()), 6);
}

// A plain button whose title wraps: the whole width of its column takes the click.
class WrappingTitleButton : public QAbstractButton {
public:
    WrappingTitleButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        setFont(styleFont(ContrastTextStyle::rowTitle));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Reached with Tab but not focused by a click, so the focus ring doesn't appear after a
        // mouse press.
        setFocusPolicy(Qt::TabFocus);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The rectangle is 1 << 20 high so that it doesn't limit the wrapped text, and the width
        // is kept at 1 or more. The flags are the ones paintEvent draws with; if the two differed,
        // the measured height would no longer match the lines drawn.
        return fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), kFlags, text()).height();
    }
    QSize sizeHint() const override
    {
        const int natural = fontMetrics().horizontalAdvance(text());
        // The preferred width is the title on one line, but the height is the one for the present
        // width. A title 500 wide in a button now 200 wide reports 500 by the height of the text
        // wrapped at 200.
        return {natural, heightForWidth(width() > 0 ? width() : natural)};
    }
    // About four characters wide and one line high, so a long title doesn't stop the page from
    // getting narrower.
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        {
            QPainter painter(this);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(rect(), kFlags, text());
        }
        paintRingIfFocused(*this);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys that clickOnReturn doesn't take go on to the base class, which handles Space.
        if (!clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
};

// An icon and a one-line title; the title is cut with an ellipsis when the button is narrower.
class IconTitleButton : public QAbstractButton {
public:
    IconTitleButton(const QString &icon, const QString &title, QWidget *parent) : QAbstractButton(parent), m_icon(icon)
    {
        setText(title);
        setFont(styleFont(ContrastTextStyle::caption));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QString iconName() const { return m_icon; }
    QSize sizeHint() const override
    {
        // The extra 1 leaves slack for the title. With an icon of 10 and a title of 80 the hint is
        // 10 + 4 + 80 + 1 = 95, so paintEvent has 81 for the words and cuts nothing; at a width of
        // 60 it has 46 and elides.
        return {iconSide() + kGap + fontMetrics().horizontalAdvance(text()) + 1, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {iconSide() + kGap + fontMetrics().averageCharWidth() * 3, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = palette().color(QPalette::WindowText);
        const int side = iconSide();
        // The pixmap is made in the text's colour and at the screen's pixel ratio, so the icon
        // matches the title and stays sharp on dense displays.
        painter.drawPixmap(QPoint(0, (height() - side) / 2), Icons::pixmap(m_icon, side, ink, false, devicePixelRatioF()));
        painter.setPen(ink);
        const QRect words(side + kGap, 0, std::max(width() - side - kGap, 0), height());
        painter.drawText(words, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, words.width()));
        // Ended by hand because paintRingIfFocused opens a second painter on the same button.
        painter.end();
        paintRingIfFocused(*this);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!clickOnReturn(*this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    // Follows the font: an ascent of 12 gives 11, and small fonts stop at 8. The size hints and
    // the painting both use it, so they agree on where the title starts.
    int iconSide() const { return std::max(fontMetrics().ascent() - 1, 8); }
    static constexpr int kGap = 4;
    QString m_icon;
};

// Text cut to a number of lines, the last ending in an ellipsis when more would follow.
class LineLimitedText : public QWidget {
public:
    LineLimitedText(const QString &text, const QFont &font, int lines, QWidget *parent) : QWidget(parent), m_text(text), m_lines(lines)
    {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The policy must announce height-for-width along with the override below, so that layouts
        // ask for the height that goes with the width they give.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Clicks pass through to the meeting row beneath, which is the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString &text() const { return m_text; }
    // The lines shown at `width`, the last one elided when the text goes on.
    QStringList shownLines(int width) const
    {
        QStringList out;
        QTextLayout layout(m_text, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A line gets its extent only when its width is set, so this comes before textStart
            // and textLength are used. The minimum of 1 keeps a zero width from reaching the
            // layout.
            line.setLineWidth(std::max(width, 1));
            // With a limit of 3, two wrapped lines are already in the list when this matches, and
            // the third takes everything that is left. A limit of 0 or less never matches and so
            // sets no limit.
            if (out.size() + 1 == m_lines) {
                // The rest of the text goes on this last line, cut where it no longer fits.
                const QString rest = m_text.mid(line.textStart()).simplified();
                // A remainder that fits is returned unchanged, so the ellipsis appears only when
                // text is really cut. simplified() has already turned line breaks into spaces,
                // which keeps this to a single line.
                out << fontMetrics().elidedText(rest, Qt::ElideRight, std::max(width, 1));
                break;
            }
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same line breaking as paintEvent, so the reserved height is the number of lines
    // drawn times the line spacing. Each call lays the text out afresh; nothing is cached.
    int heightForWidth(int width) const override { return int(shownLines(width).size()) * fontMetrics().lineSpacing(); }
    QSize sizeHint() const override
    {
        // A long paragraph asks for 480 at most: text 1200 wide on one line reports 480, and text
        // 300 wide reports 300.
        const int natural = std::min(fontMetrics().horizontalAdvance(m_text), 480);
        return {natural, heightForWidth(width() > 0 ? width() : natural)};
    }
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        int y = 0;
        for (const QString &line : shownLines(width())) {
            painter.drawText(QRect(0, y, width(), fontMetrics().lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    QString m_text;
    int m_lines;
};

// An action item's detail line: its parts side by side, centred, when they fit the width, else
// one under the other.
class DetailLine : public QWidget {
public:
    explicit DetailLine(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Keeps the pointer without taking ownership and without placing the part. The part should
    // already be a child of this line, and it is positioned at the next resize, so parts are added
    // before the line is laid out.
    void addPart(QWidget *part) { m_parts.push_back(part); }
    bool sideBySide(int width) const
    {
        int needed = 0;
        for (QWidget *part : m_parts)
            needed += part->sizeHint().width();
        // Gaps lie only between parts: widths 60 and 90 need 150 plus one kDetailSpacingH. The max
        // keeps the count of gaps from going negative when there are no parts.
        needed += std::max(int(m_parts.size()) - 1, 0) * MeetingSeriesOverview::kDetailSpacingH;
        return needed <= width;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Side by side the tallest part counts, stacked the heights add up with a gap before each
        // part after the first. Heights 14 and 16 give 16 across, or 30 plus kDetailSpacingV when
        // stacked; no parts give 0.
        int height = 0;
        const bool across = sideBySide(width);
        for (QWidget *part : m_parts)
            height = across ? std::max(height, part->sizeHint().height())
                            : height + part->sizeHint().height() + (height > 0 ? MeetingSeriesOverview::kDetailSpacingV : 0);
        return height;
    }
    QSize sizeHint() const override
    {
        int width = 0;
        for (QWidget *part : m_parts)
            width += part->sizeHint().width();
        // The preferred width is the one at which all parts just fit on one row, so the height
        // asked for with it is that of the side-by-side form.
        width += std::max(int(m_parts.size()) - 1, 0) * MeetingSeriesOverview::kDetailSpacingH;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        // Only the widest part's minimum counts, not their sum, so the line can shrink far enough
        // to switch to the stacked form. The height is left to heightForWidth.
        int width = 0;
        for (QWidget *part : m_parts)
            width = std::max(width, part->minimumSizeHint().width());
        return {width, 0};
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // Uses the same test as heightForWidth, so the arrangement always matches the height the
        // layout reserved for this width.
        const bool across = sideBySide(width());
        const int lineHeight = heightForWidth(width());
        int x = 0;
        int y = 0;
        for (QWidget *part : m_parts) {
            const QSize hint = part->sizeHint();
            if (across) {
                part->setGeometry(x, (lineHeight - hint.height()) / 2, hint.width(), hint.height());
                x += hint.width() + MeetingSeriesOverview::kDetailSpacingH;
            } else {
                // A stacked part wider than the line is narrowed to it; an IconTitleButton then
                // elides its title.
                part->setGeometry(0, y, std::min(hint.width(), width()), hint.height());
                y += hint.height() + MeetingSeriesOverview::kDetailSpacingV;
            }
        }
    }

private:
    std::vector<QWidget *> m_parts;
};

// "Try again" of the card's failure: the body text on the subtle solid look, large control height.
class RetryButton : public StyledButton {
public:
    explicit RetryButton(QWidget *parent) : StyledButton(parent)
    {
        setLook(SubtleSolidButtonStyle{});
        m_titleFont = styleFont(ContrastTextStyle::body);
        m_fixedHeight = 30;
        setTitle(overviewText("Try again"));
        // Reads the title back, so it has to follow setTitle.
        setAccessibleName(title());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        Environment::set(this, QuietStateView::kQuietStateAction, true);
    }
};

void clear(QVBoxLayout *layout)
{
    // Takes the items out until none is left. The layouts passed here hold their widgets directly;
    // for a nested layout this would delete the layout but leave its widgets behind.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Deletion waits for the event loop because a click on one of these buttons may itself
            // lead to a new render, and the sender must survive its own signal. Until then the
            // widget is still a child of its parent, so it is hidden at once.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

DetailActionButton *cardButton(const QString &icon, const QString &help, QWidget *parent)
{
    // Gives the card's two header buttons one look. A title is left to the caller: the plan button
    // gets one, the refresh button doesn't.
    auto *button = new DetailActionButton(icon, help, parent);
    button->setTone(ActionTone::neutral);
    button->setStyle(HeaderActionStyle::subtleSolid);
    button->setIconPointSize(13.5);
    button->setIconOpacity(1);
    button->setTitleInset(9);
    return button;
}

} // namespace

// Only the frame is built here. Title, rows and visibility are first set by render, when setInputs
// is called or the store emits. The store is held by reference, so it must outlive this widget.
MeetingSeriesOverview::MeetingSeriesOverview(MeetingSeriesStore &store, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("ostrel.meeting.series"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::flush);

    // The parent given here is temporary: MeetingReviewLayout moves the document into its
    // scrolling column and fixes its width there.
    auto *document = new QWidget(this);
    document->setObjectName(QStringLiteral("ostrel.meeting.series.document"));
    auto *v = new QVBoxLayout(document);
    v->setContentsMargins(Spacing::flush);
    v->setSpacing(kDocumentSpacing);

    m_header = new MeetingDocumentHeader(document);
    m_header->setObjectName(QStringLiteral("ostrel.meeting.series.title"));
    v->addWidget(m_header);

    m_card = new SeriesCard(document);
    m_card->setObjectName(QStringLiteral("ostrel.meeting.series.action-items"));
    auto *cv = new QVBoxLayout(m_card);
    cv->setContentsMargins(kCardInsetH, kCardInsetTop, kCardInsetH, kCardInsetBottom);
    cv->setSpacing(kCardSpacing);
    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::small);
    header->addWidget(heading(overviewText("Open action items"), m_card), 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_plan = cardButton(QStringLiteral("calendar"), overviewText("Plan follow-ups"), m_card);
    m_plan->setTitle(overviewText("Plan follow-ups"));
    m_plan->setObjectName(QStringLiteral("ostrel.meeting.series.plan-followups"));
    // The callback is looked up in m_inputs at each click, so a later setInputs takes effect
    // without connecting again.
    connect(m_plan, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.planFollowUps)
            m_inputs.planFollowUps();
    });
    header->addWidget(m_plan, 0, Qt::AlignVCenter);
    m_refresh = cardButton(QStringLiteral("arrow.clockwise"), overviewText("Refresh action items"), m_card);
    m_refresh->setObjectName(QStringLiteral("ostrel.meeting.series.refresh"));
    // Nothing is redrawn here; the page changes when the store emits one of the signals connected
    // at the end of the constructor.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    cv->addLayout(header);
    m_placeholder = text(QString(), styleFont(ContrastTextStyle::body), m_card);
    m_placeholder->setObjectName(QStringLiteral("ostrel.meeting.series.placeholder"));
    cv->addWidget(m_placeholder);
    // The rows have a container of their own, so renderRows can hide and refill them without
    // touching the rest of the card.
    m_items = new QWidget(m_card);
    m_itemsLayout = new QVBoxLayout(m_items);
    m_itemsLayout->setContentsMargins(Spacing::flush);
    m_itemsLayout->setSpacing(Spacing::none);
    cv->addWidget(m_items);
    m_error = text(QString(), styleFont(ContrastTextStyle::caption), m_card);
    m_error->setObjectName(QStringLiteral("ostrel.meeting.series.error"));
    cv->addWidget(m_error);
    m_retry = new RetryButton(m_card);
    m_retry->setObjectName(QStringLiteral("ostrel.meeting.series.retry"));
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_store.refresh(); });
    cv->addWidget(m_retry, 0, Qt::AlignLeft);
    v->addWidget(m_card);

    m_previous = new QWidget(document);
    m_previous->setObjectName(QStringLiteral("ostrel.meeting.series.previous"));
    m_previousLayout = new QVBoxLayout(m_previous);
    m_previousLayout->setContentsMargins(Spacing::flush);
    m_previousLayout->setSpacing(kSectionSpacing);
    v->addWidget(m_previous);
    // Takes up spare height, so a short page keeps its sections together at the top.
    v->addStretch(1);

    // No toolbar and no companion: the question dock lies over the whole detail column.
    auto *toolbar = new QWidget(this);
    // MeetingReviewLayout puts a toolbar into its stack in any case, while the companion may be
    // null. A widget of height 0 fills that place without using room.
    toolbar->setFixedHeight(0);
    m_review = new MeetingReviewLayout(toolbar, document, nullptr, this);
    m_review->setObjectName(QStringLiteral("ostrel.meeting.series.review"));
    // Turns both scroll bars off. It comes after construction because the layout's constructor
    // switches notes mode on.
    m_review->setNotesMode(false);
    outer->addWidget(m_review);

    // Connected last because render touches the widgets made above. Each signal runs a full pass,
    // so one store operation may cause several; comparing the row keys keeps the action rows from
    // being rebuilt every time.
    connect(&m_store, &MeetingSeriesStore::tasksChanged, this, &MeetingSeriesOverview::render);
    connect(&m_store, &MeetingSeriesStore::isLoadingChanged, this, &MeetingSeriesOverview::render);
    connect(&m_store, &MeetingSeriesStore::errorChanged, this, &MeetingSeriesOverview::render);
}

void MeetingSeriesOverview::setInputs(Inputs inputs)
{
    // Replaces the whole set, callbacks included: one left empty here is gone, even if an earlier
    // set had it.
    m_inputs = std::move(inputs);
    render();
}

QColor MeetingSeriesOverview::secondaryText() const
{
    return SystemAppearance::secondaryTextColor().resolve(Environment::appearance(this));
}

void MeetingSeriesOverview::render()
{
    namespace Content = SeriesOverviewContent;
    // One moment is read per pass and used throughout, so the choice of completed meetings, the
    // due texts and the due colours of rows made in this pass agree. Inputs may supply the clock
    // and the calendar; otherwise the current ones are used.
    const Date now = m_inputs.now ? m_inputs.now() : Date::now();
    const GregorianCalendar calendar = m_inputs.calendar.value_or(GregorianCalendar::current());
    // The series' title only: no date, people or renaming here.
    MeetingDocumentHeader::Content title;
    title.title = m_inputs.title;
    if (m_header->content().title != title.title)
        m_header->setContent(std::move(title));
    // Without a callback there is nothing to plan with, so the button is hidden instead of doing
    // nothing on a click.
    m_plan->setVisible(static_cast<bool>(m_inputs.planFollowUps));
    const bool loading = m_store.isLoading();
    const QString refreshHelp = loading ? overviewText("Refreshing action items…") : overviewText("Refresh action items");
    m_refresh->setToolTip(refreshHelp);
    m_refresh->setAccessibleName(refreshHelp);
    m_refresh->setBusy(loading);

    const QColor muted = secondaryText();
    // The completed meetings come first because they feed two places: the collection of action
    // items here and the list drawn by renderPrevious.
    const std::vector<MeetingOut> completed = Content::completedMeetings(m_inputs.meetings, now);
    const std::vector<TaskOut> open =
        Content::openActionItems(Content::allActionItems(m_store.tasks(), m_store.meetingIDs(), completed, m_inputs.pendingCreates));
    // The choice rests on three facts: whether there are open items, whether a load is running and
    // whether there is an error. No value means no placeholder, and the label is hidden.
    const auto placeholder = Content::placeholder(!open.empty(), loading, static_cast<bool>(m_store.error()));
    m_placeholder->setText(placeholder.value_or(QString()));
    m_placeholder->setVisible(placeholder.has_value());
    paint(m_placeholder, muted);

    // Wrapped rows are costly to make and lay out, and loading or failure changes seldom change
    // them: the rows are only made again when what they show changes.
    std::vector<RowKey> keys;
    // A key holds what a row shows and its meeting link. A value newly drawn in renderRows must be
    // added here too, or rows would keep showing the old one. Colours aren't part of it, which is
    // why changeEvent empties the stored keys.
    keys.reserve(open.size());
    for (const TaskOut &task : open)
        keys.push_back({task.id, task.title, task.done, m_inputs.pendingTaskIDs.contains(task.id), Content::dueText(task, now, calendar),
                        task.dueAt, Content::meetingLinkText(task, m_inputs.title, calendar), task.meetingID});
    // Replaced on every pass, even when the rows stay. The rows' handlers look tasks up here by
    // id, so a kept row still hands out the latest task, including fields that its key doesn't
    // cover.
    m_rowTasks = open;
    if (keys != m_rowKeys) {
        // Stored before the call, since renderRows builds from m_rowKeys.
        m_rowKeys = std::move(keys);
        renderRows(now);
    }
    m_error->setVisible(static_cast<bool>(m_store.error()));
    m_retry->setVisible(static_cast<bool>(m_store.error()));
    if (m_store.error())
        m_error->setText(Content::errorText(m_store.error()));
    paint(m_error, muted);
    renderPrevious(completed, calendar);
}

void MeetingSeriesOverview::renderPrevious(const std::vector<MeetingOut> &completed, const GregorianCalendar &calendar)
{
    // Unlike the action rows, this section is thrown away and rebuilt on each pass.
    clear(m_previousLayout);
    const Appearance appearance = Environment::appearance(this);
    // Icon colours are fixed into the pixmaps made below, so a change of appearance needs new
    // ones; changeEvent brings that about through render.
    const QColor ink = SystemColors::color(SystemColor::label, appearance);
    const double ratio = devicePixelRatioF();
    m_previousLayout->addWidget(heading(overviewText("Previous meetings"), m_previous));
    if (completed.empty()) {
        auto *empty = new QWidget(m_previous);
        empty->setObjectName(QStringLiteral("ostrel.meeting.series.no-meetings"));
        auto *ev = new QVBoxLayout(empty);
        ev->setContentsMargins(Spacing::flush);
        ev->setSpacing(Spacing::xxSmall);
        ev->addWidget(text(overviewText("No completed meetings yet"), styleFont(ContrastTextStyle::body), empty));
        QLabel *hint = text(overviewText("Completed notes linked to this series will appear here."), styleFont(ContrastTextStyle::caption), empty);
        followMutedTextColor(hint);
        ev->addWidget(hint);
        m_previousLayout->addWidget(empty);
    }
    for (const MeetingOut &meeting : completed) {
        auto *row = new PlainButton(m_previous);
        row->setObjectName(QStringLiteral("ostrel.meeting.series.meeting.") + meeting.id);
        row->setToolTip(overviewText("Open meeting"));
        // The handler keeps its own copy because the list of meetings is local to render and is
        // gone by the time of a click.
        const QString id = meeting.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (m_inputs.openMeeting)
                m_inputs.openMeeting(id);
        });
        auto *rv = new QVBoxLayout(row);
        rv->setContentsMargins(Spacing::none, kMeetingRowSpacing, Spacing::none, kMeetingRowSpacing);
        rv->setSpacing(kMeetingRowSpacing);
        auto *top = new QHBoxLayout;
        top->setSpacing(Spacing::xSmall);
        const QFont rowTitle = styleFont(ContrastTextStyle::rowTitle);
        auto *calendarIcon = new QLabel(row);
        calendarIcon->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-icon"));
        // The icon is as high as the ascent of the row's title font, so it keeps pace with the
        // date beside it.
        calendarIcon->setPixmap(Icons::pixmap(QStringLiteral("calendar"), QFontMetrics(rowTitle).ascent(), ink, false, ratio));
        top->addWidget(calendarIcon, 0, Qt::AlignVCenter);
        auto *when = new QLabel(calendar.format(meeting.startedAt, QStringLiteral("yMMMdEEEEjmm")), row);
        // The row button has no text of its own; assistive tools get the date as its name.
        row->setAccessibleName(when->text());
        when->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-date"));
        when->setFont(rowTitle);
        top->addWidget(when, 0, Qt::AlignVCenter);
        top->addStretch(1);
        auto *arrow = new QLabel(row);
        arrow->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-arrow"));
        arrow->setPixmap(Icons::pixmap(QStringLiteral("arrow.up.right"), 11, ink, false, ratio));
        top->addWidget(arrow, 0, Qt::AlignVCenter);
        rv->addLayout(top);
        auto *summary = new LineLimitedText(meeting.preview.isEmpty() ? overviewText("No summary saved. Open the meeting to view its notes.")
                                                                      : meeting.preview,
                                            styleFont(ContrastTextStyle::body), kSummaryLines, row);
        summary->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-summary"));
        rv->addWidget(summary);
        // The heading and text for personal notes are made only when there are some, so other rows
        // have no gap for them.
        if (!meeting.personalPreview.isEmpty()) {
            auto *mine = new QWidget(row);
            mine->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *mv = new QVBoxLayout(mine);
            mv->setContentsMargins(Spacing::flush);
            mv->setSpacing(Spacing::xxSmall);
            auto *mineHeading = new QLabel(overviewText("My notes"), mine);
            mineHeading->setFont(styleFont(ContrastTextStyle::caption, QFont::Medium));
            mv->addWidget(mineHeading);
            auto *mineText = new LineLimitedText(meeting.personalPreview, styleFont(ContrastTextStyle::body), kPersonalLines, mine);
            mineText->setObjectName(QStringLiteral("ostrel.meeting.series.meeting-personal"));
            mv->addWidget(mineText);
            rv->addWidget(mine);
        }
        // Labels let clicks through to the row, which is the button. The search covers nested
        // widgets too, so it also finds the notes heading, but it must run after the last label is
        // added. LineLimitedText sets this for itself.
        for (QLabel *part : row->findChildren<QLabel *>())
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_previousLayout->addWidget(row);
        auto *divider = new QFrame(m_previous);
        divider->setObjectName(QStringLiteral("ostrel.meeting.series.divider"));
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        QPalette dividerPalette = divider->palette();
        // A plain frame line is drawn in the WindowText colour, so that role carries the separator
        // colour.
        dividerPalette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::separator, appearance));
        divider->setPalette(dividerPalette);
        m_previousLayout->addWidget(divider);
    }
    // Built from the inputs on each pass, so the owner must hand over new inputs for the row to
    // show that loading has begun or to disappear at the end.
    if (m_inputs.hasMore) {
        auto *more = new LoadMoreRow(overviewText("Load more"), m_previous);
        more->setObjectName(QStringLiteral("ostrel.meeting.series.load-more"));
        more->setLoading(m_inputs.loadingMore);
        connect(more, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.loadMore)
                m_inputs.loadMore();
        });
        m_previousLayout->addWidget(more);
    }
}

const TaskOut *MeetingSeriesOverview::rowTask(const QString &id) const
{
    // The pointer leads into m_rowTasks and holds only until the next render replaces that list.
    // Null means that the task is no longer among the open items, and callers then do nothing.
    for (const TaskOut &task : m_rowTasks)
        if (task.id == id)
            return &task;
    return nullptr;
}

void MeetingSeriesOverview::changeEvent(QEvent *event)
{
    // The base class comes first. Change events can arrive before the constructor has made the
    // header, and those are skipped below. Palettes set during render go to child widgets, so they
    // don't lead back here.
    QWidget::changeEvent(event);
    // The icons and muted texts are painted in the appearance's colours.
    if (m_header && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        // The keys would compare equal after a mere change of colour; emptying them makes render
        // build the rows again.
        m_rowKeys.clear();
        render();
    }
}

void MeetingSeriesOverview::renderRows(Date now)
{
    // Filled while hidden, the rows are shown in one pass when the list is shown again; added to a
    // shown list, each row would lay out the whole page again as it appears.
    m_items->hide();
    const Appearance appearance = Environment::appearance(this);
    const QColor muted = secondaryText();
    // The old rows go before the new ones are made, and their handlers hold only ids, so none of
    // them refers to the replaced keys or tasks.
    clear(m_itemsLayout);
    for (const RowKey &key : m_rowKeys) {
        const QString id = key.id;
        auto *row = new QWidget(m_items);
        row->setObjectName(QStringLiteral("ostrel.meeting.series.task.") + key.id);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::none, kRowInsetV, Spacing::none, kRowInsetV);
        h->setSpacing(kRowSpacing);
        auto *check = new TaskCheckbox(16, row);
        check->setObjectName(QStringLiteral("ostrel.meeting.series.task-done"));
        check->setDone(key.done);
        // While the task's id is among the pending ones the box can't be clicked, so a second
        // toggle can't be started from this row.
        check->setEnabled(!key.pending);
        check->setAccessibleName(overviewText("Done") + QStringLiteral(": ") + key.title);
        connect(check, &QAbstractButton::clicked, this, [this, id] {
            // The callback gets a copy because it may set off a render, which replaces m_rowTasks
            // while the callback is still running. The title's handler does the same.
            if (const TaskOut *task = rowTask(id); task && m_inputs.toggleTask)
                m_inputs.toggleTask(TaskOut(*task));
        });
        h->addWidget(check, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kDetailSpacingV);
        auto *title = new WrappingTitleButton(key.title, row);
        title->setObjectName(QStringLiteral("ostrel.meeting.series.task-title"));
        connect(title, &QAbstractButton::clicked, this, [this, id] {
            if (const TaskOut *task = rowTask(id); task && m_inputs.openTask)
                m_inputs.openTask(TaskOut(*task));
        });
        texts->addWidget(title);
        auto *detail = new DetailLine(row);
        detail->setObjectName(QStringLiteral("ostrel.meeting.series.task-detail"));
        if (key.due) {
            auto *due = new QLabel(*key.due, detail);
            due->setObjectName(QStringLiteral("ostrel.meeting.series.task-due"));
            due->setFont(styleFont(ContrastTextStyle::caption));
            // Reads dueAt without a check of its own, so a key may carry a due text only if it
            // also has a due date.
            paint(due, dueDateColor(*key.dueAt, key.done, now).resolve(appearance));
            detail->addPart(due);
        }
        if (key.link) {
            auto *open = new IconTitleButton(QStringLiteral("arrow.up.right"), *key.link, detail);
            // The link is a button of its own within the row: it opens the meeting, while the
            // title above it opens the task.
            open->setObjectName(QStringLiteral("ostrel.meeting.series.task-meeting"));
            open->setToolTip(overviewText("Open meeting"));
            paint(open, muted);
            const QString meetingID = key.meetingID.value_or(QString());
            connect(open, &QAbstractButton::clicked, this, [this, meetingID] {
                if (m_inputs.openMeeting)
                    m_inputs.openMeeting(meetingID);
            });
            detail->addPart(open);
        }
        // Added even without a due date or link; the line then has no parts and a height of 0.
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        m_itemsLayout->addWidget(row);
    }
    m_items->show();
}

} // namespace ostrel

#include "moc_MeetingSeriesOverview.cpp"
