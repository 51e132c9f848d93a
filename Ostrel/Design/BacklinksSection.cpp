#include "Ostrel/Design/BacklinksSection.h"

#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/QuietStateView.h"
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
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

using Strings::TextLookup;

QString kindName(const BacklinkOut &link)
{
    if (link.sourceKind == DocumentKind::meeting)
        return QStringLiteral("meeting");
    return QString::fromLatin1(QUrl::toPercentEncoding(link.sourceKind.rawValue()));
}

} // namespace

BacklinksModel::BacklinksModel(Fetch fetch, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_defaults(defaults)
{
    m_refresh.setInterval(kRefreshSeconds * 1000);
    connect(&m_refresh, &QTimer::timeout, this, &BacklinksModel::refreshTick);
}

bool BacklinksModel::refreshes() const
{
    // The half-minute refresh waits for the person's use of the program; the offline retry only
    // for the program to be active, so that the links follow the connection's return while
    // someone reads the note without touching anything.
    return m_appActive && !m_id.isEmpty() && (m_refreshAllowed || m_loadFailed);
}

void BacklinksModel::updateRefresh()
{
    if (!refreshes())
        m_refresh.stop();
    else if (!m_refresh.isActive())
        m_refresh.start();
}

void BacklinksModel::refreshTick()
{
    if (refreshes())
        load();
}

void BacklinksModel::restart()
{
    // A new target or activity cancels what runs: late answers are dropped by generation.
    ++m_generation;
    m_refresh.stop();
    if (!m_appActive || m_id.isEmpty())
        return;
    load();
    updateRefresh();
}

void BacklinksModel::setTarget(Target kind, const QString &id)
{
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
        error = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!error) {
        m_backlinks = std::move(answer);
        m_loadFailed = false;
    } else if (FriendlyError::isCancellation(error)) {
        co_return;
    } else {
        m_loadFailed = m_backlinks.empty() && FriendlyError::isConnectivityFailure(error);
    }
    const int interval = (m_loadFailed ? kOfflineRetrySeconds : kRefreshSeconds) * 1000;
    if (m_refresh.interval() != interval)
        m_refresh.setInterval(interval);
    updateRefresh();
    Q_EMIT changed();
}

bool BacklinksModel::expanded() const
{
    return m_defaults.boolValue(QString::fromLatin1(kExpandedKey)).value_or(true);
}

void BacklinksModel::setExpanded(bool expanded)
{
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
    return link.sourceLocked ? QString() : link.snippet;
}

QString BacklinksModel::shownTitle(const BacklinkOut &link)
{
    return link.title.isEmpty() ? TextLookup::localizedText("Untitled") : link.title;
}

QString BacklinksModel::symbol(const BacklinkOut &link)
{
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
    center.post(QStringLiteral("ziririvi.openRoute"), nullptr, {{QStringLiteral("url"), openURL(link)}});
}

BacklinksSection *BacklinksSection::make(NotificationCenter &center, QWidget *parent)
{
    auto *model = new BacklinksModel(
        [](BacklinksModel::Target kind, QString id) { return ServerClient().fetchBacklinks(kind, std::move(id)); },
        UserDefaults::standard());
    auto *section = new BacklinksSection(*model, center, parent);
    model->setParent(section);
    model->setAppActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    ForegroundReadActivity &gate = ForegroundReadActivity::shared();
    model->setRefreshAllowed(gate.allowsRefresh());
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, model,
                     [model](Qt::ApplicationState state) { model->setAppActive(state == Qt::ApplicationActive); });
    QObject::connect(&gate, &ForegroundReadActivity::allowsRefreshChanged, model, &BacklinksModel::setRefreshAllowed);
    return section;
}

BacklinksSection::BacklinksSection(BacklinksModel &model, NotificationCenter &center, QWidget *parent)
    : QWidget(parent), m_model(model), m_center(center)
{
    setObjectName(QStringLiteral("ostrel.backlinks"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("ostrel.backlinks.header"));
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::body), QFont::DemiBold));
    m_header->setIcon(Icons::symbolIcon(QStringLiteral("arrow.turn.up.left")));
    m_header->setAccessibleName(TextLookup::localizedText("Backlinks"));
    connect(m_header, &QToolButton::clicked, this, [this] { m_model.setExpanded(!m_model.expanded()); });
    column->addWidget(m_header);
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(14, 0, 14, 14);
    m_bodyLayout->setSpacing(2);
    column->addWidget(m_body);
    connect(&m_model, &BacklinksModel::changed, this, &BacklinksSection::render);
    render();
}

void BacklinksSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QColor fill = palette().color(QPalette::Button);
    fill.setAlphaF(0.55f);
    painter.fillPath(path, fill);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(path);
}

void BacklinksSection::render()
{
    setVisible(m_model.isShown());
    const auto &links = m_model.backlinks();
    const bool expanded = m_model.expanded();
    QString title = TextLookup::localizedText("Backlinks");
    if (!links.empty())
        title += QStringLiteral("  ") + QString::number(qint64(links.size()));
    m_header->setText(title);
    DesignAccessibility::setExpanded(m_header, expanded);
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_body->setVisible(expanded);
    if (!expanded)
        return;
    if (links.empty()) {
        auto *offline = new QuietStateView({TextLookup::localizedText("Backlinks are unavailable offline"),
                                            TextLookup::localizedText("They will appear when the connection returns.")},
                                           QStringLiteral("wifi.slash"), QuietStateView::Placement::inline_, false, m_body);
        m_bodyLayout->addWidget(offline);
        return;
    }
    for (const BacklinkOut &link : links) {
        auto *row = new QPushButton(m_body);
        row->setObjectName(QStringLiteral("ostrel.backlinks.row"));
        row->setFlat(true);
        row->setIcon(Icons::symbolIcon(BacklinksModel::symbol(link)));
        const QString snippet = BacklinksModel::shownSnippet(link);
        row->setText(snippet.isEmpty() ? BacklinksModel::shownTitle(link)
                                       : BacklinksModel::shownTitle(link) + QLatin1Char('\n') + snippet);
        row->setToolTip(BacklinksModel::tooltip(link));
        row->setAccessibleName(BacklinksModel::tooltip(link) + QStringLiteral(", ") + BacklinksModel::shownTitle(link));
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 5px 7px;"));
        connect(row, &QPushButton::clicked, this, [this, link] { BacklinksModel::open(link, m_center); });
        m_bodyLayout->addWidget(row);
    }
}

} // namespace ostrel

#include "moc_BacklinksSection.cpp"
