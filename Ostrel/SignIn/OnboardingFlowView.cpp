#include "Ostrel/SignIn/OnboardingFlowView.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "Ostrel/SignIn/OnboardingLayoutSpec.h"
#include "Ostrel/SignIn/OnboardingNavigation.h"
#include "Ostrel/SignIn/SignInTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QMetaMethod>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QTimer>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using signin::text;

using signin::label;

QColor accent() { return AppPrimaryColor::shared().pairColor().resolve(AppearanceMonitor::shared().current()); }

QColor cardAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

// A rounded card whose fill and outline are looked up each time it paints, so that a switch
// between light and dark (or a new accent) recolours it while it is shown.
class OnboardingCard : public QFrame {
public:
    struct Look {
        QColor fill;
        QColor outline;
        double outlineWidth = 0;
    };
    OnboardingCard(double radius, std::function<Look()> look, QWidget *parent)
        : QFrame(parent), m_radius(radius), m_look(std::move(look))
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const Look look = m_look();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double inset = look.outlineWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setPen(look.outlineWidth > 0 ? QPen(look.outline, look.outlineWidth) : QPen(Qt::NoPen));
        p.setBrush(look.fill);
        p.drawRoundedRect(box, m_radius - inset, m_radius - inset);
        QFrame::paintEvent(event);
    }
    void changeEvent(QEvent *event) override
    {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            update();
    }

private:
    double m_radius;
    std::function<Look()> m_look;
};

// An icon drawn in an appearance-dependent colour, drawn anew on each paint.
class OnboardingTintedIcon : public QWidget {
public:
    OnboardingTintedIcon(QString name, int size, std::function<QColor()> color, QWidget *parent)
        : QWidget(parent), m_name(std::move(name)), m_size(size), m_color(std::move(color))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(rect(), Icons::pixmap(m_name, m_size, m_color()));
    }

private:
    QString m_name;
    int m_size;
    std::function<QColor()> m_color;
};

Appearance cardAppearance() { return AppearanceMonitor::shared().current(); }

} // namespace

QString OnboardingFlowView::title(int step)
{
    switch (step) {
    case 0: return text("Your account");
    case 2: return text("Connect your calendar");
    case 3: return text("Set up permissions");
    case 4: return text("Choose your plan");
    case 5: return text("Welcome to Ostrel");
    }
    return {};
}

QString OnboardingFlowView::subtitle(int step)
{
    switch (step) {
    case 0: return text("You’re signed in and ready to continue.");
    case 2: return text("Choose the account you use for meetings.");
    case 3: return text("Choose the access you want to give Ostrel.");
    case 4: return text("The beta is free. No payment details needed.");
    case 5: return text("Your space is ready for your first note.");
    }
    return {};
}

QString OnboardingFlowView::hint(int step)
{
    switch (step) {
    case 2: return text("You can manage your calendars in Settings.");
    case 3: return text("You can manage permissions in Settings.");
    case 4: return text("Free during beta. No payment details needed.");
    }
    return {};
}

namespace {

// A critically damped spring with a response of 0.2 s, over the 0.2 s it takes to settle.
qreal stepSpring(qreal progress)
{
    const auto spring = [](double p) { return 1.0 - (1.0 + 2 * M_PI * p) * std::exp(-2 * M_PI * p); };
    return progress >= 1 ? 1.0 : spring(progress) / spring(1.0);
}

} // namespace

Motion::Timing OnboardingFlowView::stepTiming()
{
    QEasingCurve curve;
    curve.setCustomType(&stepSpring);
    return {200, curve};
}

OnboardingFlowView::OnboardingFlowView(OnboardingFlow &flow, Steps steps, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_steps(std::move(steps))
{
    setObjectName(QStringLiteral("onboarding.flow"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The bar is placed by hand in the page's column (placeNavigation); this holds its room.
    m_navigationRoom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    outer->addItem(m_navigationRoom);
    m_navigation = new OnboardingNavigation(this);
    m_pages = new QStackedLayout;
    outer->addLayout(m_pages, 1);
    connect(m_navigation, &OnboardingNavigation::backRequested, &m_flow, &OnboardingFlow::goBack);
    connect(&m_flow, &OnboardingFlow::changed, this, &OnboardingFlowView::render);
    m_entrance = new MotionProgress(this, 1);
    connect(m_entrance, &MotionProgress::valueChanged, this, [this](double value) {
        if (m_page)
            Motion::setOpacity(m_page, value);
    });
    // Another account signed in, or nobody: the binding is looked at again.
    m_authChanged = ScopedObserver(NotificationCenter::defaultCenter(), QStringLiteral("ostrel.authChanged"),
                                   [this](const Notification &) { m_flow.authenticationChanged(); });
    // Return moves on where nothing in the page takes it (keyPressEvent); this is the same key
    // with the keyboard outside the page or nowhere, which no control can claim.
    auto *forward = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // The window's: the pressed button goes with the page it was on.
    forward->setContext(Qt::WindowShortcut);
    connect(forward, &QShortcut::activated, this, &OnboardingFlowView::moveOnByKeyboard);
    qApp->installEventFilter(this);
    render();
}

void OnboardingFlowView::moveOnByKeyboard()
{
    if (!m_flow.accountMatches())
        return;
    // On the import step: the page's own default button (the one shown and enabled of those it
    // marks), so that one Return key serves the window.
    if (m_flow.step() == OnboardingFlow::kImport) {
        if (m_page)
            for (QPushButton *button : m_page->findChildren<QPushButton *>())
                if (button->property("onboardingDefault").toBool() && button->isVisible() && button->isEnabled()) {
                    button->click();
                    return;
                }
        return;
    }
    if (m_flow.step() == OnboardingFlow::kWelcome)
        m_flow.finish();
    else
        m_flow.advance();
}

namespace {

bool isPlainReturn(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier);
}

// The signal's receivers are only QObject's to ask; a pointer to the member named through a
// subclass is the language's way to reach it.
struct SignalReceivers : QObject {
    static bool any(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalReceivers::isSignalConnected))(signal);
    }
};

// Controls that act on Return and still pass the key on to their parents, as Qt's line edits and
// item views do: the step must not move on as well. Asked after the control's answer, which may
// have disabled it or moved the focus away.
bool answersReturnAndPassesItOn(const QObject *origin)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(origin))
        return SignalReceivers::any(edit, QMetaMethod::fromSignal(&QLineEdit::returnPressed));
    if (const auto *view = qobject_cast<const QAbstractItemView *>(origin))
        return SignalReceivers::any(view, QMetaMethod::fromSignal(&QAbstractItemView::activated));
    return false;
}

} // namespace

bool OnboardingFlowView::event(QEvent *event)
{
    // Return from inside the page reaches here only when no control below claimed it before the
    // shortcuts: claim it, so that the key itself goes to the focused control first and comes back
    // to keyPressEvent if that control leaves it.
    if (event->type() == QEvent::ShortcutOverride && isPlainReturn(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool OnboardingFlowView::eventFilter(QObject *watched, QEvent *event)
{
    // The first object a Return key is given to is the control it was meant for; the page hears it
    // after that control passed it on. Each key press comes after its shortcut check and before
    // its release.
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress || type == QEvent::KeyRelease)
        && isPlainReturn(static_cast<QKeyEvent *>(event))) {
        if (type != QEvent::KeyPress)
            m_returnOrigin.reset();
        // The window system hands the key to the window first, which forwards it to the
        // focused control: the control is the origin.
        else if (!m_returnOrigin && watched->isWidgetType())
            m_returnOrigin = QPointer<QObject>(watched);
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingFlowView::keyPressEvent(QKeyEvent *event)
{
    if (!isPlainReturn(event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QObject *origin = m_returnOrigin ? m_returnOrigin->data() : this;
    m_returnOrigin.reset();
    if (origin == this || !answersReturnAndPassesItOn(origin))
        moveOnByKeyboard();
}

QWidget *OnboardingFlowView::stepContent(int step)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    switch (step) {
    case OnboardingFlow::kAccount: {
        auto *card = new OnboardingCard(10, [] {
            return OnboardingCard::Look{cardAlpha(SystemColors::color(SystemColor::label, cardAppearance()), 0.035), {}, 0};
        }, content);
        card->setObjectName(QStringLiteral("onboarding.accountCard"));
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(20, 20, 20, 20);
        v->setSpacing(8);
        const QString name = m_steps.accountDisplayName ? m_steps.accountDisplayName() : QString();
        const QString email = m_steps.accountEmail ? m_steps.accountEmail() : QString();
        if (!name.isEmpty())
            v->addWidget(label(name, card, 16, QFont::DemiBold));
        if (!email.isEmpty())
            v->addWidget(label(email, card));
        // A group read by what it shows, not an unnamed frame.
        QStringList shown;
        for (const QString &part : {name, email})
            if (!part.isEmpty())
                shown << part;
        DesignAccessibility::setRole(card, QAccessible::Grouping);
        card->setAccessibleName(shown.join(QStringLiteral(", ")));
        column->addWidget(card);
        break;
    }
    case OnboardingFlow::kCalendar:
        if (m_steps.calendarAccounts)
            column->addWidget(m_steps.calendarAccounts());
        break;
    case OnboardingFlow::kPermissions:
        if (m_steps.permissions)
            column->addWidget(m_steps.permissions());
        break;
    case OnboardingFlow::kPlan: {
        auto *card = new OnboardingCard(12, [] {
            const QColor a = accent();
            return OnboardingCard::Look{cardAlpha(a, 0.045), cardAlpha(a, 0.55), 1.5};
        }, content);
        card->setObjectName(QStringLiteral("onboarding.planCard"));
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(24, 24, 24, 24);
        v->setSpacing(24);
        auto *nameRow = new QHBoxLayout;
        nameRow->addWidget(label(text("Free beta"), card, 16, QFont::DemiBold));
        nameRow->addStretch(1);
        nameRow->addWidget(new OnboardingTintedIcon(QStringLiteral("checkmark.circle.fill"), 18, [] { return accent(); }, card));
        v->addLayout(nameRow);
        auto *priceRow = new QHBoxLayout;
        priceRow->setSpacing(8);
        priceRow->addWidget(label(QStringLiteral("$0"), card, 39, QFont::DemiBold), 0, Qt::AlignBaseline);
        priceRow->addWidget(label(text("during beta"), card), 1, Qt::AlignBaseline);
        v->addLayout(priceRow);
        auto *features = new QVBoxLayout;
        features->setSpacing(14);
        for (const char *feature : {"Notes, tasks, meetings and calendar", "Your content, together in Ostrel", "No payment details needed"}) {
            // A label with its icon: the mark is drawn, not typed into the text.
            auto *row = new QHBoxLayout;
            row->setSpacing(8);
            auto *mark = new OnboardingTintedIcon(QStringLiteral("checkmark"), 13, [] {
                return SystemColors::color(SystemColor::label, cardAppearance());
            }, card);
            mark->setObjectName(QStringLiteral("onboarding.planFeatureIcon"));
            row->addWidget(mark, 0, Qt::AlignVCenter);
            row->addWidget(label(text(feature), card), 1);
            features->addLayout(row);
        }
        v->addLayout(features);
        column->addWidget(card);
        column->addSpacing(18 - column->spacing());
        auto *footer = new QHBoxLayout;
        footer->addWidget(label(text("More plans"), content));
        footer->addStretch(1);
        auto *later = label(text("Coming later"), content);
        later->setWordWrap(false);
        footer->addWidget(later);
        column->addLayout(footer);
        break;
    }
    default:
        break;
    }
    column->addStretch(1);
    return content;
}

void OnboardingFlowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNavigation();
}

void OnboardingFlowView::placeNavigation()
{
    const QWidget *frame = window() ? window() : this;
    const OnboardingLayoutSpec spec = OnboardingLayoutSpec::make(m_flow.step(), frame->size());
    const int barWidth = std::max(0, std::min(520, width() - 2 * spec.sideMargin));
    m_navigation->setGeometry(OnboardingNavigation::frameFor(QRect((width() - barWidth) / 2, spec.navigationTop, barWidth, m_navigation->height()),
                                                             layoutDirection()));
    // The page's side margins are the frame's; 24 points under every step but the welcome.
    if (m_page && m_page->layout()) {
        const QMargins margins(spec.sideMargin, 0, spec.sideMargin, m_flow.step() == OnboardingFlow::kWelcome ? 0 : 24);
        if (m_page->layout()->contentsMargins() != margins)
            m_page->layout()->setContentsMargins(margins);
    }
    m_navigation->raise();
    // Stacked above the content with 12 below it, or over the top of the welcome, taking no room.
    const bool room = m_navigation->isVisibleTo(this) && m_flow.step() != OnboardingFlow::kWelcome;
    // Without a bar (the account-changed screen) the content starts 52 points down.
    const int height = room ? spec.navigationTop + m_navigation->height() + 12 : m_navigation->isVisibleTo(this) ? 0 : 52;
    if (m_navigationRoom->sizeHint().height() != height) {
        m_navigationRoom->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
    }
}

void OnboardingFlowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown in place of the sign-in form, whose field held the focus: the step's way forward takes
    // it, so the keyboard works from the first step on.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !focused->isVisible() || (focused->window() == window() && !isAncestorOf(focused)))
        if (QWidget *target = forwardControl())
            target->setFocus(Qt::OtherFocusReason);
}

QWidget *OnboardingFlowView::forwardControl() const
{
    const auto shown = [this](const QWidget *w) { return w->isVisibleTo(m_page) && w->isEnabled(); };
    for (const char *name : {"onboarding.continue", "onboarding.getStarted", "onboarding.import.continue", "onboarding.close"})
        if (auto *button = m_page->findChild<QPushButton *>(QString::fromLatin1(name)); button && shown(button))
            return button;
    // A hosted page: the button it marks as its way on, else its first control.
    for (QPushButton *button : m_page->findChildren<QPushButton *>())
        if (button->property("onboardingDefault").toBool() && shown(button))
            return button;
    for (QWidget *w = m_page->nextInFocusChain(); w && w != m_page; w = w->nextInFocusChain())
        if (m_page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && shown(w))
            return w;
    return nullptr;
}

void OnboardingFlowView::render()
{
    const int step = m_flow.step();
    const bool matches = m_flow.accountMatches();
    // Read before the bar and the page change: the focus there moves on to the new step below.
    QWidget *focused = QApplication::focusWidget();
    const bool focusOnPage = focused && m_page && m_page->isAncestorOf(focused);
    const bool focusOnBack = focused && focused == m_navigation->backButton();
    m_navigation->setVisible(matches);
    m_navigation->setState(step, step != OnboardingFlow::kImport || m_flow.importBackEnabled(), true);
    placeNavigation();
    if (step == m_shownStep && matches == m_shownMatch && m_page)
        return;
    // A move between steps (not the first page, not the account-changed screen) comes in on the
    // spring and then takes the screen reader to its title.
    const bool stepChanged = m_page && step != m_shownStep && matches && m_shownMatch;
    m_shownStep = step;
    m_shownMatch = matches;
    // The old page goes with the keyboard on it: a screen reader heard Back on every step.
    m_holdingFocus = focusOnPage;
    if (m_page) {
        m_pages->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_page = new QWidget(this);
    m_heading = nullptr;
    auto *centre = new QHBoxLayout(m_page);
    auto *column = new QWidget(m_page);
    column->setMaximumWidth(520);
    // The column takes the whole width inside the margins up to 520 points, centred beyond that.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, step == OnboardingFlow::kWelcome ? 12 : 0, 0, step == OnboardingFlow::kWelcome ? 12 : 0);
    stack->setSpacing(24);

    if (!matches) {
        stack->addWidget(label(text("This account changed. Close setup and reopen it to continue."), column, 16, QFont::DemiBold));
        auto *close = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, column);
        close->setObjectName(QStringLiteral("onboarding.close"));
        close->setText(text("Close"));
        connect(close, &QPushButton::clicked, &m_flow, &OnboardingFlow::close);
        stack->addWidget(close);
        stack->addStretch(1);
    } else if (step == OnboardingFlow::kImport) {
        if (m_steps.importPage) {
            QWidget *importPage = m_steps.importPage(m_flow);
            stack->addWidget(importPage, 1);
            // The import page brings its own title: a move to this step takes the reader there.
            m_heading = importPage->findChild<QLabel *>(QStringLiteral("onboarding.import.title"));
        } else {
            // Without the import page: its onboarding hint and its two ways on.
            stack->addWidget(label(text("You can import notes later in Settings."), column));
            auto *next = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, column);
            next->setObjectName(QStringLiteral("onboarding.import.continue"));
            next->setText(text("Continue to calendar"));
            connect(next, &QPushButton::clicked, this, [this] { m_flow.goTo(OnboardingFlow::kCalendar); });
            stack->addWidget(next);
            stack->addStretch(1);
            connect(&m_flow, &OnboardingFlow::importBackRequested, next, [this] { m_flow.goTo(OnboardingFlow::kAccount); });
        }
    } else {
        const Qt::Alignment align = step == OnboardingFlow::kWelcome ? Qt::AlignHCenter : Qt::AlignLeft;
        if (step == OnboardingFlow::kWelcome)
            stack->addStretch(1);
        if (step == OnboardingFlow::kWelcome) {
            const auto green = [] { return SystemColors::color(SystemColor::green, cardAppearance()); };
            auto *badge = new OnboardingCard(34, [green] { return OnboardingCard::Look{cardAlpha(green(), 0.1), {}, 0}; }, column);
            badge->setObjectName(QStringLiteral("onboarding.welcomeBadge"));
            badge->setFixedSize(68, 68);
            auto *mark = new QVBoxLayout(badge);
            mark->setContentsMargins(0, 0, 0, 0);
            mark->addWidget(new OnboardingTintedIcon(QStringLiteral("checkmark"), 28, green, badge), 0, Qt::AlignCenter);
            // The title beside it says what the check mark shows.
            DesignAccessibility::setDecorative(badge);
            stack->addWidget(badge, 0, Qt::AlignHCenter);
        }
        auto *header = new QVBoxLayout;
        header->setSpacing(10);
        auto *heading = label(title(step), column, 28, QFont::Bold);
        heading->setObjectName(QStringLiteral("onboarding.title"));
        m_heading = heading;
        DesignAccessibility::setRole(heading, QAccessible::Heading);
        heading->setAlignment(align);
        auto *sub = label(subtitle(step), column);
        sub->setAlignment(align);
        header->addWidget(heading);
        header->addWidget(sub);
        stack->addLayout(header);
        if (step == OnboardingFlow::kWelcome) {
            auto *start = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, column);
            start->setObjectName(QStringLiteral("onboarding.getStarted"));
            start->setText(text("Get started"));
            start->setIcon(Icons::symbolIcon(QStringLiteral("arrow.right")));
            connect(start, &QPushButton::clicked, &m_flow, &OnboardingFlow::finish);
            stack->addWidget(start);
            stack->addStretch(1);
        } else {
            auto *scroll = new QScrollArea(column);
            scroll->setFrameShape(QFrame::NoFrame);
            // Tab goes to the controls inside; the area itself is no stop.
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->setWidgetResizable(true);
            scroll->setWidget(stepContent(step));
            // The window's surface shows through, as it does around the area.
            scroll->viewport()->setAutoFillBackground(false);
            scroll->widget()->setAutoFillBackground(false);
            stack->addWidget(scroll, 1);
            auto *actions = new QVBoxLayout;
            actions->setSpacing(18);
            auto *forward = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, column);
            forward->setObjectName(QStringLiteral("onboarding.continue"));
            forward->setText(step == OnboardingFlow::kPlan ? text("Start with Free beta") : text("Continue"));
            forward->setIcon(Icons::symbolIcon(QStringLiteral("arrow.right")));
            connect(forward, &QPushButton::clicked, &m_flow, &OnboardingFlow::advance);
            actions->addWidget(forward);
            if (!hint(step).isEmpty()) {
                auto *h = label(hint(step), column);
                h->setAlignment(Qt::AlignHCenter);
                actions->addWidget(h);
            }
            stack->addLayout(actions);
        }
    }
    m_pages->addWidget(m_page);
    m_pages->setCurrentWidget(m_page);
    placeNavigation();
    m_holdingFocus = false;
    // The pressed button goes with its page; left to Qt the focus would fall on Back, and a second
    // Space would go back. Back pressed from the keyboard keeps it while Back is shown.
    QWidget *target = focusOnPage || (focusOnBack && !m_navigation->backButton()->isVisibleTo(this)) ? forwardControl() : nullptr;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else if (QWidget *held = QApplication::focusWidget(); focusOnPage && held && !held->isVisible())
        focusNextChild();
    // The welcome lies under the bar: the bar stays on top of the new page, so Back takes clicks.
    m_navigation->raise();
    if (!stepChanged)
        return;
    m_entrance->moveTo(0, {}, false);
    Motion::setOpacity(m_page, 0);
    m_entrance->moveTo(1, stepTiming(), !Motion::reduced(this));
    // After the keyboard's own move, so the title is what is heard last.
    if (m_heading)
        QTimer::singleShot(0, m_heading, [heading = m_heading] {
            if (heading && heading->isVisible()) {
                QAccessibleEvent focus(heading.data(), QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        });
}

bool OnboardingFlowView::focusNextPrevChild(bool next)
{
    if (m_holdingFocus)
        return true;
    return QWidget::focusNextPrevChild(next);
}

} // namespace ostrel

#include "moc_OnboardingFlowView.cpp"
