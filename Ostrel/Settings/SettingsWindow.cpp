/*
 * Shows one settings page at a time beside the sidebar and keeps the title, subtitle, scroll
 * position, row highlight and toast in step with the model. A sidebar click goes to the model
 * first; the model's categoryChanged comes back to buildPage, which swaps the page and a turn
 * later reports the rows it shows. Reveal, scroll and toast changes arrive through signals of the
 * same model. The title, subtitle and scroll area are made once and reused, while the page is
 * replaced. The scroll marker has to save the old page's position before it is given the new
 * page's key.
 */
#include "Ostrel/Settings/SettingsWindow.h"

#include "Ostrel/Shell/WindowRegions.h"

#include "Ostrel/Design/SplitViewAutosave.h"

#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/NotificationCard.h"
#include "Ostrel/Design/SessionScroll.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SettingsAnchor.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Settings/SettingsSidebar.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/Design/Typography.h"

#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

namespace {

// The detail column's background: the page surface, frosted when the picture is on.
class DetailBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPainterPath shape;
        shape.addRect(QRectF(rect()));
        AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::content, std::nullopt);
    }
};

// A wrapped text whose height is measured at the width it is drawn at: the column asks at its own
// width, wider than the text's cap, and would leave the page below too little room.
class CappedWidthLabel : public QLabel {
public:
    using QLabel::QLabel;
    // With a cap of 480 and a column 660 wide the text is measured at 480. Without a cap the
    // maximum is QWIDGETSIZE_MAX, so the asked width is used as it is.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

} // namespace

// The state reads m_options, which works because m_options is declared before m_state. The widgets
// come first, then the connections, then the first page.
SettingsWindow::SettingsWindow(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)),
      m_state(m_options.requests, m_options.defaults ? *m_options.defaults : UserDefaults::standard(), m_options.sidebarCollapsed)
{
    setObjectName(QStringLiteral("ostrel.settings"));
    m_model = std::make_unique<SettingsWindowModel>(m_state);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new SettingsSidebar(this);

    auto *detailHost = new DetailBackground(this);
    m_detailHost = detailHost;
    // The detail can change its size while the window keeps its own, for example when the sidebar
    // collapses. Watching the host itself lets eventFilter move the toast in both cases.
    detailHost->installEventFilter(this);
    detailHost->setMinimumWidth(app::AppNavigation::kDetailMinimumWidth);
    auto *detailLayout = new QVBoxLayout(detailHost);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(detailHost);
    m_scroll->setObjectName(QStringLiteral("ostrel.settings.detail"));
    WindowRegions::mark(m_scroll, WindowRegions::Region::detail);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    detailLayout->addWidget(m_scroll);
    // Frosted surfaces draw the picture fixed to the window: scrolling repaints, never blits.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_scroll->viewport(), qOverload<>(&QWidget::update));

    auto *centre = new QWidget(m_scroll);
    centre->setAutoFillBackground(false);
    auto *centreRow = new QHBoxLayout(centre);
    // The column takes the width first, up to 660, and the two stretches share the rest. In a
    // viewport 800 wide the margins take 56 and the column 660, which leaves 84, or 42 on each
    // side.
    centreRow->setContentsMargins(28, 32, 28, 96);
    m_column = new QWidget(centre);
    m_column->setMaximumWidth(660);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    centreRow->addStretch(0);
    centreRow->addWidget(m_column, 1);
    centreRow->addStretch(0);
    m_title = new QLabel(m_column);
    m_title->setObjectName(QStringLiteral("ostrel.settings.page-title"));
    QFont titleFont = m_title->font();
    titleFont = Typography::font(25, QFont::Weight(titleFont.weight()));
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_subtitle = new CappedWidthLabel(m_column);
    m_subtitle->setObjectName(QStringLiteral("ostrel.settings.page-subtitle"));
    m_subtitle->setWordWrap(true);
    // A secondary text: stronger with the contrast setting, and again at each appearance switch
    // while the page stays on screen.
    followContrastForeground(m_subtitle);
    m_columnLayout->addWidget(m_title);
    m_columnLayout->addWidget(m_subtitle);
    // A short page keeps its header at the top; the room left over goes below the page.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(centre);
    // setWidget turns the background filling on: the column's frosted surface must show through.
    centre->setAutoFillBackground(false);
    m_navigation = new app::AppNavigation(m_state.sidebarCollapsedBinding(), m_sidebar, detailHost, this);
    m_navigation->setObjectName(QStringLiteral("ostrel.settings.navigation"));
    row->addWidget(m_navigation);
    // The sidebar's width is kept across launches, as in the other sections.
    (new SplitViewAutosave(m_sidebar, m_options.defaults ? *m_options.defaults : UserDefaults::standard()))
        ->apply(QStringLiteral("settings"));

    m_scrollMarker = new SessionScrollMarker(m_scroll, SessionScrollMemory::shared());

    // The sidebar does not switch the page itself. Its signal changes the model, and buildPage
    // then sets the sidebar's selection from the model, so a category chosen elsewhere takes the
    // same path.
    connect(m_sidebar, &SettingsSidebar::selected, m_model.get(), &SettingsWindowModel::select);
    connect(m_model.get(), &SettingsWindowModel::categoryChanged, this, &SettingsWindow::buildPage);
    connect(m_model.get(), &SettingsWindowModel::revealChanged, this, &SettingsWindow::applyReveal);
    connect(m_model.get(), &SettingsWindowModel::scrollRequested, this, &SettingsWindow::scrollTo);
    connect(m_model.get(), &SettingsWindowModel::toastChanged, this, &SettingsWindow::showToast);
    connect(m_model.get(), &SettingsWindowModel::sidebarCollapsedChanged, m_navigation, &app::AppNavigation::refresh);
    // The callback uses m_model. m_observers is declared after it and is therefore destroyed
    // first.
    m_observers.emplace_back(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"),
                             [this](const Notification &) { m_model->authChanged(); });
    // Last, because buildPage uses the scroll marker, the sidebar and the column's layout made
    // above.
    buildPage();
}

SettingsWindow::~SettingsWindow() = default;

// Runs once at construction and then at each category change. A call for the category already
// built leaves the page alone, unless the page has been destroyed meanwhile: m_page is then null
// and a new one is made.
void SettingsWindow::buildPage()
{
    const SettingsCategory category = m_model->category();
    m_sidebar->setSelection(category);
    if (m_builtFor == category && m_page)
        return;
    // Saved while the old page is still in the column. Taking it out changes the column's height,
    // and with it the scroll range and position.
    if (m_builtFor)
        m_scrollMarker->save();
    m_builtFor = category;
    if (m_page) {
        // deleteLater keeps the page alive until control is back in the event loop, so a signal
        // sent from inside the page may lead here. Hiding it takes it off the screen at once and
        // makes its rows fail the visibility check in scrollTo.
        m_page->hide();
        m_columnLayout->removeWidget(m_page);
        m_page->deleteLater();
    }

    m_title->setText(SettingsCatalog::title(category));
    // The title label is shared by all pages. An anchor left from the previous page would make it
    // answer to that page's destination as well.
    for (SettingsAnchor *old : SettingsAnchor::anchors(m_column))
        if (old->target() == m_title)
            delete old;
    // The title is the scroll target of the page's own destination (none for the notes page).
    if (const auto destination = SettingsCatalog::pageDestination(category))
        SettingsAnchor::markPageHeader(m_title, *destination);
    const auto subtitle = SettingsCatalog::subtitle(category);
    const bool calendars = category == SettingsCategory::calendars || category == SettingsCategory::accounts;
    m_subtitle->setVisible(bool(subtitle));
    // The calendars page spaces its subtitle's lines 3 points further apart.
    m_subtitle->setTextFormat(calendars ? Qt::RichText : Qt::PlainText);
    // Plain text shows characters such as < literally; the line-spaced variant needs rich text for
    // its markup. The format is set before the text so that the label reads it the right way.
    m_subtitle->setText(calendars ? lineSpacedText(subtitle.value_or(QString()), 3) : subtitle.value_or(QString()));
    m_subtitle->setMaximumWidth(calendars ? 480 : QWIDGETSIZE_MAX);
    // The title carries the gap to what follows it: 8 to a subtitle, 28 straight to the page when
    // the subtitle is hidden.
    m_title->setContentsMargins(0, 0, 0, subtitle ? 8 : 28);
    m_subtitle->setContentsMargins(0, 0, 0, calendars ? 32 : 28);

    SettingsPageContext context;
    context.appState = m_options.appState;
    context.defaults = m_options.defaults;
    context.window = m_model.get();
    // For the suffix "a" this looks for a widget named "import.history.a" and scrolls its top to
    // the top of the view. The position is taken in the scrolled widget's coordinates, which is
    // what the scroll bar counts in. A name that is not found leaves the position unchanged.
    context.revealHistory = [this](const QString &suffix) {
        if (QWidget *target = m_column->findChild<QWidget *>(QStringLiteral("import.history.") + suffix))
            m_scroll->verticalScrollBar()->setValue(target->mapTo(m_scroll->widget(), QPoint(0, 0)).y());
    };
    // A category without a page of its own yields null and gets a quiet placeholder with the
    // category's title and symbol, so the code below can rely on a widget.
    QWidget *page = SettingsPages::make(category, context);
    if (!page)
        page = new QuietStateView({SettingsCatalog::title(category), Strings::Shell::sectionNotInThisVersion()},
                                  SettingsSidebar::symbol(category), QuietStateView::Placement::detail, false);
    // A name the page gave itself is kept; otherwise the name is built from the category's page
    // key.
    page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("ostrel.settings.page.") + SettingsCatalog::pageKey(category)
                                                     : page->objectName());
    applySettingsControlStyle(page);
    m_page = page;
    // The layout holds the title at 0, the subtitle at 1 and the stretch last. Index 2 puts the
    // page between them, provided the old page has been removed before.
    m_columnLayout->insertWidget(2, page);
    m_scrollMarker->update(SessionScrollContext{m_model->scrollKey(), true, m_model->restoresScroll(), QPointF(0, 0)}, isVisible());
    // The new page's anchors did not exist when the reveal was announced, so they are given the
    // current one here.
    applyReveal();
    // Once the page has laid out, the window learns which rows it shows.
    QTimer::singleShot(0, this, &SettingsWindow::reportAnchors);
}

// Runs from the event loop after a build or a show. The category is read now, not when the call
// was queued, so two quick page changes both report the last page. While the window is hidden
// nothing is reported; showEvent queues another call.
void SettingsWindow::reportAnchors()
{
    if (!m_page || !isVisible())
        return;
    // Forces a pending layout through, so the rows have their final places when they are listed.
    m_column->layout()->activate();
    m_model->anchorsReported(SettingsAnchor::mounted(m_column), m_model->category());
}

// An empty reveal is passed on like a set one, so the anchors and the sidebar learn of its end
// too.
void SettingsWindow::applyReveal()
{
    const auto &reveal = m_model->reveal();
    const bool reduceMotion = Environment::appearance(this).reduceMotion;
    for (SettingsAnchor *anchor : SettingsAnchor::anchors(m_column))
        anchor->applyReveal(reveal, reduceMotion);
    m_sidebar->setReveal(reveal);
    m_scrollMarker->update(SessionScrollContext{m_model->scrollKey(), true, m_model->restoresScroll(), QPointF(0, 0)}, isVisible());
}

// The first matching anchor whose target is not hidden within the column wins; without one the
// position stays. The scroll bar limits the value to its range: in a page 1200 high seen through a
// view of 500 the largest value is 700, so a row at 900 ends up 200 below the top.
void SettingsWindow::scrollTo(SettingsDestination destination)
{
    for (SettingsAnchor *anchor : SettingsAnchor::anchors(m_column))
        if (anchor->destination() == destination && anchor->target() && anchor->target()->isVisibleTo(m_column)) {
            m_scroll->verticalScrollBar()->setValue(anchor->target()->mapTo(m_scroll->widget(), QPoint(0, 0)).y());
            return;
        }
}

void SettingsWindow::showToast()
{
    const auto &toast = m_model->toast();
    const bool animated = m_model->toastChangeAnimated() && !Motion::reduced(this);
    if (!toast) {
        // The card stays on screen while it moves out; the settled handler made with it below
        // drops it at the end. With nothing to animate it goes at once.
        if (m_toastCard && m_toastMotion && animated)
            m_toastMotion->moveTo(0, Motion::easeIn(kToastOutMs), true);
        else
            dropToast();
        return;
    }
    // A toast replacing one on screen takes its place at once; one arriving comes in.
    const bool arriving = !m_toastCard || !m_toastMotion || m_toastMotion->target() <= 0;
    // Has to follow the test above, because it clears the card and the motion that the test reads.
    // A card already on its way out has a target of 0, so the next one counts as arriving.
    dropToast();
    auto *card = new NotificationCard(toast->content, NotificationCardPresentation::inApp, QIcon::fromTheme(QStringLiteral("ostrel")), m_detailHost);
    card->setObjectName(QStringLiteral("ostrel.settings.toast"));
    // Both signals only tell the model. Its toastChanged then brings control back to this method,
    // which takes the card away.
    connect(card, &NotificationCard::activated, m_model.get(), &SettingsWindowModel::dismissToast);
    connect(card, &NotificationCard::closeRequested, m_model.get(), &SettingsWindowModel::dismissToast);
    m_toastCard = card;
    auto *motion = new MotionProgress(card, arriving && animated ? 0 : 1);
    m_toastMotion = motion;
    connect(motion, &MotionProgress::valueChanged, this, &SettingsWindow::placeToast);
    // A replaced card lives on until its deferred deletion, and its motion may still settle. The
    // comparison keeps it from dropping the newer card.
    connect(motion, &MotionProgress::settled, this, [this, card](double value) {
        if (value <= 0 && m_toastCard == card)
            dropToast();
    });
    // Placed before it is shown, so its first frame is already in the right spot; raised so that
    // it lies above the scroll area.
    placeToast();
    card->show();
    card->raise();
    motion->moveTo(1, Motion::easeOut(kToastInMs), animated);
}

void SettingsWindow::dropToast()
{
    // Closed from the card's own button: it goes once the click has returned.
    QPointer<NotificationCard> card = m_toastCard;
    // The members are cleared before the card is touched, so a placeToast called from here on
    // finds no card.
    m_toastCard = nullptr;
    m_toastMotion = nullptr;
    if (!card)
        return;
    card->hide();
    card->deleteLater();
}

// Called at each step of the motion and at each resize of the detail. With a host 600 high and a
// card 80 high the resting top is 600 - 18 - 80 = 502. Half shown, it lies 49 lower at 551; at 0
// it lies at 600, just outside the edge.
void SettingsWindow::placeToast()
{
    if (!m_toastCard || m_toastCard->handedOff())
        return;
    const double shown = m_toastMotion ? m_toastMotion->value() : 1.0;
    Motion::setOpacity(m_toastCard, shown);
    m_toastCard->adjustSize();
    // Comes up from below the detail's bottom edge.
    const int rest = m_detailHost->height() - 18 - m_toastCard->height();
    const int below = int(std::lround((1 - shown) * (18 + m_toastCard->height())));
    m_toastCard->move(m_detailHost->width() - 20 - m_toastCard->width(), rest + below);
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_detailHost && event->type() == QEvent::Resize)
        placeToast();
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // The report queued by the first build may have found the window hidden and done nothing, so a
    // show asks for another.
    QWidget::showEvent(event);
    m_model->appeared();
    QTimer::singleShot(0, this, &SettingsWindow::reportAnchors);
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Saved before the model hears of the hiding, while the marker still stands for the page that
    // was on screen.
    m_scrollMarker->save();
    // Hidden while the window stays up: another section took its place. A minimised or closed
    // window keeps the page as it was.
    if (!event->spontaneous() && window() != this && window()->isVisible())
        m_model->leftWindow();
    else
        m_model->disappeared();
}

} // namespace ostrel

#include "moc_SettingsWindow.cpp"
