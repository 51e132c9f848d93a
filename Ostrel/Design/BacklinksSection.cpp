/*
 * Fetches the links that point at one target, asks again on a timer, and shows them in a card that
 * folds shut. The model holds the target, the activity flags and the last answer; a new target or
 * activity goes through restart, which raises a generation number so that answers to older
 * requests are ignored. Whatever changes the list or the folding ends in the changed signal, and
 * the section redraws itself wholly from the model in render. A header click takes the same route:
 * it stores the preference in the model, whose signal brings render back. A row click posts a
 * notification carrying a URL.
 */
#include "Ostrel/Design/BacklinksSection.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <cmath>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

using Strings::TextLookup;

QString kindName(const BacklinkOut &link)
{
    if (link.sourceKind == DocumentKind::meeting)
        return QStringLiteral("meeting");
    // Encoded so that a raw value with a slash or a space still fills exactly one part of the URL.
    // The encoded bytes are plain ASCII, so reading them as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(link.sourceKind.rawValue()));
}

// The card's header: the arrow icon, "Backlinks", the count, and a chevron at the end that turns
// down while expanded; 14 in on three sides, 10 below while expanded. It takes Tab and Return.
class BacklinksHeaderButton : public RingOnlyButton {
public:
    explicit BacklinksHeaderButton(QWidget *parent) : RingOnlyButton(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_Hover);
    }
    // Stores what to draw; it does not make the widget visible. It hides QWidget::show() by name,
    // so the section has to cast to this class to reach it.
    void show(int count, bool expanded)
    {
        m_count = count;
        m_expanded = expanded;
        // The height hint depends on the expanded state, so the layout has to ask for it again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF title(titleFont());
        // With a title 16 high this gives 14 + 16 + 10 = 40 while expanded and 44 while collapsed.
        // The body has no top margin, so the 10 is the whole gap above the first row.
        return {200, int(std::ceil(14 + title.height() + (m_expanded ? 10 : 14)))};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        const QColor label = SystemColors::color(SystemColor::label, a);
        const QColor muted = SystemAppearance::metadataLabel(a);
        const QFont title = titleFont();
        const QFontMetricsF metrics(title);
        const double line = metrics.height();
        // Measured from the top rather than centred, so the title stays put when the height
        // changes with the expanded state.
        const double top = 14;
        const double middle = top + line / 2;
        double x = 14;
        const QPixmap arrow = Icons::pixmap(QStringLiteral("arrow.turn.up.left"), 12, muted, false, devicePixelRatioF());
        p.drawPixmap(QRectF(x, middle - 6, 12, 12), arrow, QRectF(arrow.rect()));
        x += 12 + 7;
        const QString text = TextLookup::localizedText("Backlinks");
        p.setFont(title);
        p.setPen(label);
        p.drawText(QRectF(x, top, metrics.horizontalAdvance(text) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + 7;
        // A count of zero is left out; that is the state in which the card shows only its offline
        // notice.
        if (m_count > 0) {
            const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
            const QString number = QString::number(qint64(m_count));
            p.setFont(caption);
            p.setPen(muted);
            p.drawText(QRectF(x, top, QFontMetricsF(caption).horizontalAdvance(number) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, number);
        }
        const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.right"), 10, label, false, devicePixelRatioF());
        // The centre of a 10-wide glyph that ends 14 from the edge: at width 200 it is 181, so the
        // glyph spans 176 to 186. Drawing it around the origin lets the rotation turn it in place.
        const QPointF centre(width() - 14 - 5, middle);
        p.save();
        p.translate(centre);
        if (m_expanded)
            p.rotate(90);
        p.drawPixmap(QRectF(-5, -5, 10, 10), chevron, QRectF(chevron.rect()));
        p.restore();
        // A widget can have only one active painter, so this one ends before the base class paints
        // over the content.
        p.end();
        RingOnlyButton::paintEvent(event);
    }

private:
    // Shared by sizeHint and paintEvent, so the height reserved fits the line drawn.
    static QFont titleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold)); }
    int m_count = 0;
    bool m_expanded = true;
};

// One backlink: the source's symbol in a 15-wide column, its title (one line) and snippet (one
// line) beside it, 5 and 7 in; a rounded wash of the control colour under the pointer.
class BacklinkRowButton : public RingOnlyButton {
public:
    // The shown strings are worked out once, here. A row does not follow later changes of its
    // link; render makes new rows instead.
    BacklinkRowButton(const BacklinkOut &link, QWidget *parent)
        : RingOnlyButton(parent), m_symbol(BacklinksModel::symbol(link)), m_title(BacklinksModel::shownTitle(link)),
          m_snippet(BacklinksModel::shownSnippet(link))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setText(m_snippet.isEmpty() ? m_title : m_title + QLatin1Char('\n') + m_snippet);
        // The shared coordinator decides the wash, so it follows scrolling under a still pointer.
        new RowHoverRegion(this, [this](bool hovered) {
            m_hovering = hovered;
            update();
        });
    }
    bool hovering() const { return m_hovering; }
    QSize sizeHint() const override
    {
        double h = QFontMetricsF(titleFont()).height();
        if (!m_snippet.isEmpty())
            h += 1 + QFontMetricsF(captionFont()).height();
        // The 10 is 5 above and 5 below. With a title 16 and a snippet 13 high the row is 16 + 1 +
        // 13 + 10 = 40; without a snippet it is 26.
        return {200, int(std::ceil(h + 10))};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance a = Environment::appearance(this);
        if (m_hovering) {
            QColor wash = SystemColors::color(SystemColor::control, a);
            // Scales the alpha the colour already has, so a translucent control colour stays
            // translucent: 0.5 becomes 0.45.
            wash.setAlphaF(wash.alphaF() * 0.9f);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(shape, wash);
        }
        const QColor label = SystemColors::color(SystemColor::label, a);
        const QColor muted = SystemAppearance::metadataLabel(a);
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF captionMetrics(captionFont());
        // The text starts at 31: the inset, the symbol's column and a gap.
        const double left = 7 + 15 + 9;
        // At width 200 this leaves 200 - 31 - 7 = 162. Below 38 it would turn negative, hence the
        // floor at zero.
        const double width = std::max(0.0, this->width() - left - 7);
        const QPixmap glyph = Icons::pixmap(m_symbol, 11, muted, false, devicePixelRatioF());
        // The 2 centres the 11-wide glyph in its 15-wide column. Vertically it is centred on the
        // title line, not the row, so a snippet does not move it.
        p.drawPixmap(QRectF(7 + 2, 5 + (titleMetrics.height() - 11) / 2, 11, 11), glyph, QRectF(glyph.rect()));
        p.setFont(titleFont());
        p.setPen(label);
        p.drawText(QRectF(left, 5, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(m_title, Qt::ElideRight, width));
        if (!m_snippet.isEmpty()) {
            p.setFont(captionFont());
            p.setPen(muted);
            // Line breaks and runs of spaces in the snippet are folded to single spaces first, so
            // it stays on its one line.
            p.drawText(QRectF(left, 5 + titleMetrics.height() + 1, width, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       captionMetrics.elidedText(m_snippet.simplified(), Qt::ElideRight, width));
        }
        p.end();
        RingOnlyButton::paintEvent(event);
    }

private:
    static QFont titleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)); }
    static QFont captionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }
    QString m_symbol, m_title, m_snippet;
    bool m_hovering = false;
};

} // namespace

// Nothing is asked until a target is set. The defaults are kept by reference and must outlive the
// model.
BacklinksModel::BacklinksModel(Fetch fetch, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_defaults(defaults)
{
    // One sleep, then one load, then the next sleep: a slow answer never overlaps the next ask.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshSeconds * 1000);
    connect(&m_refresh, &QTimer::timeout, this, &BacklinksModel::refreshTick);
}

bool BacklinksModel::refreshes() const
{
    // Offline or not, the one retry is the half-minute refresh, which waits for the person's use
    // of the program.
    return m_appActive && !m_id.isEmpty() && m_refreshAllowed;
}

// Brings the timer in line with the flags, and may be called at any time. A running timer is left
// alone, since starting it again would push the next refresh back. While a refresh is waiting for
// its answer the timer stays off, and refreshOnce starts it afterwards.
void BacklinksModel::updateRefresh()
{
    if (!refreshes())
        m_refresh.stop();
    else if (!m_refresh.isActive() && !m_refreshing)
        m_refresh.start();
}

void BacklinksModel::refreshTick()
{
    // Checked again here because this can also be called directly, without the timer.
    if (refreshes() && !m_refreshing)
        refreshOnce();
}

QCoro::Task<> BacklinksModel::refreshOnce()
{
    // The model may be deleted while the coroutine waits, so no member may be touched after the
    // wait until this pointer has been checked.
    QPointer<BacklinksModel> self(this);
    const std::uint64_t generation = m_generation;
    m_refreshing = true;
    m_refresh.stop();
    co_await load();
    // A restart meanwhile began a refresh of its own.
    if (!self || generation != m_generation)
        co_return;
    // Cleared before updateRefresh, which does not start the timer while the flag is set.
    m_refreshing = false;
    updateRefresh();
}

void BacklinksModel::restart()
{
    // A new target or activity cancels what runs: late answers are dropped by generation.
    ++m_generation;
    // A refresh overtaken by the new generation returns without clearing this flag, so it is
    // cleared here; left set, it would keep the timer from starting again.
    m_refreshing = false;
    m_refresh.stop();
    if (!m_appActive || m_id.isEmpty())
        return;
    // A QCoro task starts at once and runs on after its returned object is dropped, so nothing has
    // to hold it.
    load();
    updateRefresh();
}

void BacklinksModel::setTarget(Target kind, const QString &id)
{
    // Setting the same target again is free: without this check it would discard a request under
    // way and send another.
    if (kind == m_kind && id == m_id)
        return;
    m_kind = kind;
    m_id = id;
    restart();
}

void BacklinksModel::setAppActive(bool active)
{
    if (active == m_appActive)
        return;
    m_appActive = active;
    restart();
}

// Unlike the other setters this does not restart: a load under way is still wanted, and only the
// timer is affected.
void BacklinksModel::setRefreshAllowed(bool allowed)
{
    if (allowed == m_refreshAllowed)
        return;
    m_refreshAllowed = allowed;
    updateRefresh();
}

QCoro::Task<> BacklinksModel::load()
{
    QPointer<BacklinksModel> self(this);
    const std::uint64_t generation = m_generation;
    // A new id drops the old list and announces that before asking, so the last id's links are not
    // on show during the wait. A refresh of the same id keeps its list until the answer comes. The
    // stored id starts unset, so the first load counts as new.
    if (m_loadedTargetID != m_id) {
        m_loadedTargetID = m_id;
        m_backlinks.clear();
        m_loadFailed = false;
        Q_EMIT changed();
    }
    std::vector<BacklinkOut> answer;
    std::exception_ptr error;
    try {
        answer = co_await m_fetch(m_kind, m_id);
    } catch (...) {
        // Kept for later instead of handled here, so that the check for a deleted model or a newer
        // generation covers failures too.
        error = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!error) {
        m_backlinks = std::move(answer);
        m_loadFailed = false;
    } else if (FriendlyError::isCancellation(error)) {
        // A cancelled request says nothing about the links, so the state stays as it is and no
        // change is announced.
        co_return;
    } else {
        // Failure is shown only when there is nothing else to show. With three links loaded, a
        // lost connection leaves the three in place; with none, it brings up the offline notice,
        // while any other error leaves the card hidden.
        m_loadFailed = m_backlinks.empty() && FriendlyError::isConnectivityFailure(error);
    }
    updateRefresh();
    // Sent last, since listeners read the list and the failure flag from within the signal.
    Q_EMIT changed();
}

bool BacklinksModel::expanded() const
{
    // Read from the defaults each time, not kept in a member; a preference never stored counts as
    // expanded.
    return m_defaults.boolValue(QString::fromLatin1(kExpandedKey)).value_or(true);
}

void BacklinksModel::setExpanded(bool expanded)
{
    // Stored before the signal, because render reads the preference back through expanded().
    m_defaults.set(QString::fromLatin1(kExpandedKey), expanded);
    Q_EMIT changed();
}

QString BacklinksModel::openURL(const BacklinkOut &link)
{
    return QStringLiteral("ostrel://") + kindName(link) + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(link.sourceID));
}

QString BacklinksModel::shownSnippet(const BacklinkOut &link)
{
    // An empty result also makes the row one line high. The title of a locked source is still
    // shown.
    return link.sourceLocked ? QString() : link.snippet;
}

QString BacklinksModel::shownTitle(const BacklinkOut &link)
{
    return link.title.isEmpty() ? TextLookup::localizedText("Untitled") : link.title;
}

QString BacklinksModel::symbol(const BacklinkOut &link)
{
    // The lock comes before the kind, so a locked meeting shows the lock and not the waveform.
    if (link.sourceLocked)
        return QStringLiteral("lock.fill");
    return link.sourceKind == DocumentKind::meeting ? QStringLiteral("waveform") : QStringLiteral("note.text");
}

QString BacklinksModel::tooltip(const BacklinkOut &link)
{
    return TextLookup::localizedText(link.sourceKind == DocumentKind::meeting ? "Open meeting" : "Open note");
}

void BacklinksModel::open(const BacklinkOut &link, NotificationCenter &center)
{
    // The notification's name and its "url" key are what a listener relies on, so both must change
    // together with it.
    center.post(QStringLiteral("ziririvi.openRoute"), nullptr, {{QStringLiteral("url"), openURL(link)}});
}

BacklinksSection *BacklinksSection::make(NotificationCenter &center, QWidget *parent)
{
    auto *model = new BacklinksModel(
        [](BacklinksModel::Target kind, QString id) { return ServerClient().fetchBacklinks(kind, std::move(id)); },
        UserDefaults::standard());
    auto *section = new BacklinksSection(*model, center, parent);
    // The section's constructor needs the model, so the model is made first without a parent and
    // handed to the section here, which then deletes it.
    model->setParent(section);
    // The signals connected below report changes only, so the present activity and gate state are
    // copied in first.
    model->setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    ForegroundReadActivity &gate = ForegroundReadActivity::shared();
    model->setRefreshAllowed(gate.allowsRefresh());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, model,
                     [model](Qt::ApplicationState state) { model->setAppActive(state == Qt::ApplicationActive); });
    QObject::connect(&gate, &ForegroundReadActivity::allowsRefreshChanged, model, &BacklinksModel::setRefreshAllowed);
    return section;
}

// Both references are kept, not owned: the model and the notification centre must outlive the
// section.
BacklinksSection::BacklinksSection(BacklinksModel &model, NotificationCenter &center, QWidget *parent)
    : QWidget(parent), m_model(model), m_center(center)
{
    setObjectName(QStringLiteral("ostrel.backlinks"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new BacklinksHeaderButton(this);
    m_header->setObjectName(QStringLiteral("ostrel.backlinks.header"));
    m_header->setAccessibleName(TextLookup::localizedText("Backlinks"));
    connect(m_header, &QToolButton::clicked, this, [this] {
        // Set before the preference changes, because render runs inside setExpanded, through the
        // changed signal.
        m_animateNext = true;
        m_model.setExpanded(!m_model.expanded());
    });
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("ostrel.backlinks.body"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(14, 0, 14, 14);
    m_bodyLayout->setSpacing(2);
    column->addWidget(m_body);
    // Starts at the stored state, so a card that is already expanded does not ease open when first
    // drawn.
    m_reveal = new MotionProgress(m_body, m_model.expanded() ? 1 : 0);
    connect(m_reveal, &MotionProgress::valueChanged, this, [this](double value) {
        // Part open, the body is capped at a share of its natural height: 0.25 of 120 is 30. Fully
        // open the cap is lifted, so that later rows can make the body grow.
        m_body->setMaximumHeight(value >= 1 ? QWIDGETSIZE_MAX : int(std::round(value * m_body->sizeHint().height())));
    });
    connect(m_reveal, &MotionProgress::settled, this, [this](double value) {
        // The preference is checked as well as the value, so a card that is to be expanded by then
        // keeps its rows.
        if (value <= 0 && !m_model.expanded()) {
            clearBody();
            m_body->hide();
        }
    });
    connect(&m_model, &BacklinksModel::changed, this, &BacklinksSection::render);
    render();
}

void BacklinksSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    QPainterPath path;
    // The half-unit inset centres the 1-wide border on the pixels at the edge and keeps it inside
    // the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = SystemColors::color(SystemColor::control, a);
    fill.setAlphaF(fill.alphaF() * 0.55f);
    painter.fillPath(path, fill);
    painter.setPen(QPen(SystemColors::color(SystemColor::separator, a), 1));
    painter.drawPath(path);
}

void BacklinksSection::clearBody()
{
    // takeAt hands over the layout item, which must be deleted here; deleting it does not delete
    // its widget. The widget goes through deleteLater because the rebuild may be running inside
    // one of that widget's own events.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void BacklinksSection::render()
{
    setVisible(m_model.isShown());
    const auto &links = m_model.backlinks();
    const bool expanded = m_model.expanded();
    static_cast<BacklinksHeaderButton *>(m_header)->show(int(links.size()), expanded);
    m_header->setText(links.empty() ? TextLookup::localizedText("Backlinks")
                                    : TextLookup::localizedText("Backlinks") + QLatin1Char(' ') + QString::number(qint64(links.size())));
    m_header->setAccessibleDescription(TextLookup::localizedText(expanded ? "Expanded" : "Collapsed"));
    DesignAccessibility::setExpanded(m_header, expanded);
    // The flag is used up by this one pass, even if nothing is animated, so a later refresh does
    // not ease. A hidden card or reduced motion changes at once.
    const bool animate = std::exchange(m_animateNext, false) && isVisible() && !Motion::reduced(this);
    if (!expanded) {
        // Closing: what the body holds stays while it eases shut, and goes once it is shut.
        m_reveal->moveTo(0, Motion::easeOut(BacklinksModel::kExpandMs), animate);
        // While the ease runs, the settled handler empties and hides the body at its end; without
        // an ease it is done right below.
        if (m_reveal->isRunning())
            return;
        clearBody();
        m_body->hide();
        return;
    }
    clearBody();
    m_body->show();
    // The notice is only ever visible after a lost connection: an empty list without a failure
    // hides the whole card.
    if (links.empty()) {
        auto *offline = new QuietStateView({TextLookup::localizedText("Backlinks are unavailable offline"),
                                            TextLookup::localizedText("They will appear when the connection returns.")},
                                           QStringLiteral("wifi.slash"), QuietStateView::Placement::inline_, false, m_body);
        m_bodyLayout->addWidget(offline);
    } else {
        for (const BacklinkOut &link : links) {
            auto *row = new BacklinkRowButton(link, m_body);
            row->setObjectName(QStringLiteral("ostrel.backlinks.row"));
            row->setToolTip(BacklinksModel::tooltip(link));
            row->setAccessibleName(BacklinksModel::tooltip(link) + QStringLiteral(", ") + BacklinksModel::shownTitle(link));
            // The link is captured by copy, since the next answer replaces the list this loop
            // walks through.
            connect(row, &QPushButton::clicked, this, [this, link] { BacklinksModel::open(link, m_center); });
            m_bodyLayout->addWidget(row);
        }
    }
    // When the body is already open or opening, a refresh only swaps the rows and leaves the ease
    // alone.
    if (m_reveal->target() < 1) {
        // Opening from shut: held at no height until the first step of the ease.
        if (animate && m_reveal->value() <= 0)
            m_body->setMaximumHeight(0);
        m_reveal->moveTo(1, Motion::easeOut(BacklinksModel::kExpandMs), animate);
    }
}

} // namespace ostrel

#include "moc_BacklinksSection.cpp"
