/*
 * Covers a window with a dimmer and a centred card that follow the sign-out coordinator's phase.
 * Both coordinator signals lead to render(), which compares the phase and the remaining count with
 * those last drawn and builds a new card when either differs. The card's buttons only call the
 * coordinator; the view moves on when the coordinator signals. Two progress values drive the
 * motion: one fades the whole overlay, the other fades a picture of the previous card over its
 * successor. On Idle the card stays, disabled, until the overlay's fade settles at 0.
 */
#include "Ostrel/SignIn/SignOutFlowOverlay.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include <QtCore/QPointer>

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/TabularDigitsLabel.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/SignInTexts.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QShortcut>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using Case = SignOutCoordinator::Phase::Case;

constexpr int kFadeMs = 150;

using signin::text;

void paint(QLabel *label, const QColor &color)
{
    // Changes a copy of the label's own palette, so its other colour roles stay as they were.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

QLabel *heading(const QString &s, QWidget *parent)
{
    auto *l = new QLabel(s, parent);
    l->setFont(Typography::font(15, QFont::DemiBold));
    paint(l, SystemColors::color(SystemColor::label, AppearanceMonitor::shared().current()));
    l->setWordWrap(true);
    // The card's constructor finds the heading by this name to give the dialog its accessible
    // name, so the two must change together.
    l->setObjectName(QStringLiteral("signOut.heading"));
    return l;
}

QLabel *message(const QString &s, QWidget *parent)
{
    auto *l = new QLabel(s, parent);
    l->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    l->setWordWrap(true);
    paint(l, ContrastForeground::color(l, false));
    l->setObjectName(QStringLiteral("signOut.message"));
    return l;
}


// The dialog's filled destructive button: white label on the red made readable under it.
DialogActionButton *destructive(const QString &s, QWidget *parent, const std::function<void()> &action)
{
    auto *b = new DialogActionButton(s, ButtonRole::destructive, parent);
    b->setPrimary(true);
    b->setObjectName(QStringLiteral("signOut.confirm"));
    // Keeps its own copy of the callback, which the caller may have left empty; calling an empty
    // std::function would throw.
    b->setAction([action] {
        if (action)
            action();
    });
    return b;
}

DialogActionButton *cancelButton(QWidget *parent, const std::function<void()> &onCancel)
{
    auto *b = new DialogActionButton(text("Cancel"), ButtonRole::cancel, parent);
    b->setObjectName(QStringLiteral("signOut.cancel"));
    b->setAction([onCancel] {
        if (onCancel)
            onCancel();
    });
    // Escape goes through the button's click, so it does nothing once the card is disabled for its
    // fade out. Its parent is the card, so the shortcut goes when the card does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), parent);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, b, &QAbstractButton::click);
    return b;
}

// The large spinner of a phase that waits.
DelayedProgressView *busy(QWidget *parent)
{
    auto *spinner = new DelayedProgressView(std::chrono::milliseconds(0), true, parent);
    spinner->setObjectName(QStringLiteral("signOut.progress"));
    spinner->setFixedSize(32, 32);
    return spinner;
}

// The last card as drawn, fading out over its successor: its choices are gone with it.
class LeavingCard : public QWidget {
public:
    // Holds the progress by reference: it must outlive this widget. The widget doesn't watch it
    // either; the overlay calls update() whenever the value changes.
    LeavingCard(const QPixmap &picture, const MotionProgress &amount, QWidget *parent)
        : QWidget(parent), m_picture(picture), m_amount(amount)
    {
        setObjectName(QStringLiteral("signOut.leavingCard"));
        // The picture lies above the new card, so clicks must pass through it to the buttons
        // underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        DesignAccessibility::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_amount.value());
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    const MotionProgress &m_amount;
};

} // namespace

QString SignOutFlowCard::remainingText(int remaining)
{
    // The singular has its own catalogue entry; all other counts take the plural, so 3 gives "3
    // changes left" and 0 gives "0 changes left".
    return remaining == 1 ? text("1 change left") : Strings::TextLookup::format("%lld changes left", {qint64(remaining)});
}

QString SignOutFlowCard::unsyncedText(int count)
{
    // The number agrees only in the first sentence; the second, on what signing out clears,
    // follows for any count.
    return (count == 1 ? text("1 change hasn't synced and will be lost.")
                       : Strings::TextLookup::format("%lld changes haven't synced and will be lost.", {qint64(count)}))
        + QLatin1Char(' ') + text("Signing out clears this computer's copy of your notes, tasks, meetings, and images.");
}

SignOutFlowCard::SignOutFlowCard(SignOutCoordinator::Phase phase, std::optional<int> remaining, Callbacks callbacks, QWidget *parent,
                                 int preparationNotes)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("signOut.card"));
    setMaximumWidth(380);
    setMinimumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // Cancel is made first, so Tab and a screen reader meet the buttons in the order drawn.
    const auto buttonRow = [&](const std::function<QAbstractButton *()> &makeConfirm, int topPadding) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->setContentsMargins(0, topPadding, 0, 0);
        row->addStretch(1);
        row->addWidget(cancelButton(this, callbacks.onCancel));
        // Taken as a function and called only here: a finished button passed in would have been
        // created before Cancel and so come ahead of it in the Tab order.
        row->addWidget(makeConfirm());
        column->addLayout(row);
    };
    switch (phase.value) {
    case Case::ConfirmingIntent: {
        const bool everywhere = phase.kind == SignOutCoordinator::Kind::SignOutEverywhere;
        column->setSpacing(12);
        column->addWidget(heading(everywhere ? text("Sign out everywhere?") : text("Sign out?"), this));
        QString said = (everywhere ? text("Signs out every device and clears this computer's data. Synced work returns when you sign in.")
                                   : text("Clears this computer's data. Synced work returns when you sign in."))
            + QStringLiteral("\n\n") + text("Meeting chat history and drafts exist only on this computer and will be permanently deleted.");
        // With no notes to lose, the message ends at the chat history and drafts.
        if (preparationNotes > 0)
            said += QLatin1Char(' ') + Strings::Settings::signOutPreparationNotesText(preparationNotes);
        column->addWidget(message(said, this));
        buttonRow(
            [&] {
                DialogActionButton *confirm =
                    destructive(everywhere ? text("Sign out everywhere") : text("Sign out"), this, callbacks.onConfirmIntent);
                // Puts the consequences on the button itself, so a screen reader that lands on it
                // need not have read the message first.
                confirm->setAccessibleDescription(text("Clears this computer's copy of your notes, tasks, meetings, and images. "
                                                       "Permanently deletes meeting chat history and drafts saved only on this computer."));
                return confirm;
            },
            8);
        break;
    }
    case Case::Draining: {
        column->setSpacing(14);
        column->addWidget(busy(this), 0, Qt::AlignHCenter);
        auto *h = heading(text("Syncing before sign-out…"), this);
        h->setAlignment(Qt::AlignHCenter);
        column->addWidget(h);
        auto *m = message(text("Making sure your recent changes reach the server before this computer's copy is cleared."), this);
        m->setAlignment(Qt::AlignHCenter);
        column->addWidget(m);
        // No value means no progress is known, and the line is left out; a known 0 still shows as
        // "0 changes left".
        if (remaining) {
            auto *count = new TabularDigitsLabel(remainingText(*remaining), Qt::AlignHCenter, this);
            count->setObjectName(QStringLiteral("signOut.remaining"));
            count->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
            paint(count, ContrastForeground::color(count, false));
            count->setAlignment(Qt::AlignHCenter);
            column->addWidget(count);
        }
        column->addSpacing(2);
        column->addWidget(cancelButton(this, callbacks.onCancel), 0, Qt::AlignHCenter);
        break;
    }
    case Case::Confirming: {
        column->setSpacing(16);
        auto *titleRow = new QHBoxLayout;
        auto *icon = new QLabel(this);
        icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 15,
                                      SystemColors::color(SystemColor::label, AppearanceMonitor::shared().current())));
        // Part of the title beside it: a screen reader hears the title alone.
        DesignAccessibility::setDecorative(icon);
        titleRow->addWidget(icon);
        titleRow->addWidget(heading(text("Unsynced changes"), this), 1);
        column->addLayout(titleRow);
        // The warning speaks of at least one change: a count of 0 reads "1 change hasn't synced",
        // a count of 4 stays 4.
        column->addWidget(message(unsyncedText(std::max(1, phase.count)), this));
        buttonRow([&] { return destructive(text("Sign out anyway"), this, callbacks.onConfirmUnsynced); }, 0);
        break;
    }
    // Neither Cancel nor its Escape shortcut is made here: this phase offers no way back.
    case Case::Finishing:
        column->setSpacing(14);
        column->addWidget(busy(this), 0, Qt::AlignHCenter);
        column->addWidget(heading(text("Signing out…"), this), 0, Qt::AlignHCenter);
        break;
    case Case::CleanupFailed: {
        column->setSpacing(16);
        auto *h = heading(text("Finish signing out"), this);
        DesignAccessibility::setRole(h, QAccessible::Heading);
        column->addWidget(h);
        column->addWidget(message(text("Some account data could not be removed from this device. Try again before signing in. "
                                       "If this continues, restart Ostrel."),
                                  this));
        auto *retry = new QuietActionButton(text("Try again"), std::nullopt, ActionTone::neutral, this);
        retry->setObjectName(QStringLiteral("signOut.retry"));
        // The callbacks parameter is gone once the constructor returns, so the click handler keeps
        // a copy.
        connect(retry, &QAbstractButton::clicked, this, [cb = callbacks.onRetryCleanup] {
            if (cb)
                cb();
        });
        // The overlay gives the keyboard to the card, not to this button; the window-wide shortcut
        // lets Return retry without tabbing to it first.
        auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, retry, &QAbstractButton::click);
        column->addWidget(retry, 0, Qt::AlignLeft);
        break;
    }
    // The overlay returns before building a card for Idle, so there is nothing to lay out.
    case Case::Idle:
        break;
    }
    // The card takes the keyboard as it comes: a screen reader hears it as a dialog by its title.
    DesignAccessibility::setRole(this, QAccessible::Dialog);
    if (auto *title = findChild<QLabel *>(QStringLiteral("signOut.heading")))
        setAccessibleName(title->text());
    // Wrapped messages need the height of their lines at the card's width; the centring layout
    // above gives only the size hint, which cut them off.
    setFixedWidth(std::clamp(sizeHint().width(), minimumWidth(), maximumWidth()));
    // The width is settled first because the height depends on it: a hint of 460 is held to 380,
    // one of 290 is raised to 320, and the lines are then measured at that width.
    if (column->hasHeightForWidth())
        setMinimumHeight(column->totalHeightForWidth(width()));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 77));
    setGraphicsEffect(shadow);
}

bool SignOutFlowCard::focusNextPrevChild(bool next)
{
    // The window behind is out of use while the card is up: Tab goes round the card's controls.
    QList<QWidget *> stops;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // card and keeps only the card's own usable Tab stops.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    // An empty list must leave here: the remainder below would divide by zero.
    if (stops.isEmpty())
        return QFrame::focusNextPrevChild(next);
    const qsizetype at = stops.indexOf(focusWidget());
    // With the card itself focused, at is -1: Tab goes to the first stop, Shift+Tab to the last.
    // Otherwise it wraps: with two stops, Tab from 1 gives (1 + 1) % 2 = 0 and Shift+Tab from 0
    // gives (0 + 1) % 2 = 1. Adding size - 1 instead of subtracting 1 keeps the sum from going
    // negative.
    const qsizetype to = at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SignOutFlowCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    // The colour is read at each paint, and the corners outside the rounded path stay unpainted so
    // the dimmer shows there.
    p.fillPath(path, SystemColors::color(SystemColor::textBackground, AppearanceMonitor::shared().current()));
}

SignOutFlowOverlay::SignOutFlowOverlay(SignOutCoordinator &coordinator, QWidget *window, Count preparationNotes)
    : QWidget(window), m_coordinator(coordinator), m_preparationNotes(std::move(preparationNotes))
{
    setObjectName(QStringLiteral("signOut.overlay"));
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    // No layout of the window holds the overlay, so it watches for resizes and takes the new size
    // itself.
    window->installEventFilter(this);
    setGeometry(window->rect());
    m_fade = new MotionProgress(this, 0);
    connect(m_fade, &MotionProgress::valueChanged, this, &SignOutFlowOverlay::applyFade);
    connect(m_fade, &MotionProgress::settled, this, [this](double target) {
        applyFade(target);
        // The phase is checked as well as the target: if a new phase came during the fade out,
        // m_card is its card and must stay.
        if (target == 0 && m_shown && m_shown->value == Case::Idle) {
            hide();
            dropLeaving();
            if (m_card) {
                m_card->deleteLater();
                m_card = nullptr;
            }
        }
    });
    m_crossFade = new MotionProgress(this, 0);
    connect(m_crossFade, &MotionProgress::valueChanged, this, [this] {
        if (m_leaving)
            m_leaving->update();
    });
    // render() first puts this value at 1 and then runs it to 0, so only arriving at 0 means the
    // picture is finished with.
    connect(m_crossFade, &MotionProgress::settled, this, [this](double target) {
        if (target == 0)
            dropLeaving();
    });
    connect(&coordinator, &SignOutCoordinator::phaseChanged, this, &SignOutFlowOverlay::render);
    connect(&coordinator, &SignOutCoordinator::drainProgressChanged, this, &SignOutFlowOverlay::render);
    // Draws a phase already under way when the overlay is made. It uses both progress objects, so
    // they must exist by now.
    render();
}

double SignOutFlowOverlay::shownAmount() const
{
    // A hidden overlay counts as 0, whatever value its fade holds.
    return isVisible() ? m_fade->value() : 0;
}

double SignOutFlowOverlay::leavingAmount() const
{
    return m_leaving ? m_crossFade->value() : 0;
}

void SignOutFlowOverlay::dropLeaving()
{
    if (!m_leaving)
        return;
    // Hidden at once and deleted later, since this can run from a progress signal; the pointer is
    // cleared so the slots stop using it.
    m_leaving->hide();
    m_leaving->deleteLater();
    m_leaving = nullptr;
}

void SignOutFlowOverlay::applyFade(double value)
{
    // The group is drawn through the effect only while it fades: a settled overlay draws directly.
    const bool fading = value < 1;
    // The effect is made at the first value below 1 and then kept, switched off at 1 and on again
    // for the next fade.
    if (fading && !m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_opacity);
    }
    if (m_opacity) {
        m_opacity->setOpacity(value);
        m_opacity->setEnabled(fading);
    }
}

bool SignOutFlowOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is only observed, not consumed, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

void SignOutFlowOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 82));
}

void SignOutFlowOverlay::mousePressEvent(QMouseEvent *event)
{
    // The dimmer takes the click and does nothing with it.
    event->accept();
}

void SignOutFlowOverlay::render()
{
    const SignOutCoordinator::Phase phase = m_coordinator.phase();
    const auto progress = m_coordinator.drainProgress();
    const std::optional<int> remaining = progress ? std::optional<int>(int(progress->remaining)) : std::nullopt;
    // Both signals can report a state already drawn; rebuilding for it would throw the keyboard
    // back from a button to the card.
    if (m_shown == phase && m_shownRemaining == remaining)
        return;
    // Keyed to the phase: a new count of changes left swaps its line at once.
    const bool phaseMoved = m_shown && m_shown->value != Case::Idle && phase.value != Case::Idle && !(*m_shown == phase);
    // Stored only after phaseMoved has compared against the phase drawn before. When Draining goes
    // from 5 left to 4, the phase is equal and only the count differs, so the card is rebuilt
    // without a cross-fade.
    m_shown = phase;
    m_shownRemaining = remaining;
    const bool animate = !AppearanceMonitor::shared().current().reduceMotion;
    if (phase.value == Case::Idle) {
        // The last card fades out with the dimmer; its choices are over.
        if (m_fade->value() == 0 && !m_fade->isRunning()) {
            // A value of 0 alone doesn't mean hidden: a fade in that has just begun is also at 0,
            // but it is running and has to be turned round below.
            hide();
            return;
        }
        if (m_card)
            m_card->setEnabled(false);
        m_fade->moveTo(0, Motion::easeOut(kFadeMs), animate && isVisible());
        return;
    }
    const bool crossFade = phaseMoved && animate && m_card && isVisible();
    if (crossFade) {
        // A quick second change can find the previous picture still fading; it goes first, or its
        // pointer would be overwritten and the widget left behind.
        dropLeaving();
        m_leaving = new LeavingCard(m_card->grab(), *m_crossFade, this);
        m_leaving->setGeometry(m_card->geometry());
        // Jumps to full, so the picture hides the swap beneath it; the run to 0 starts once the
        // new card is in place.
        m_crossFade->moveTo(1, Motion::easeOut(kFadeMs), false);
    }
    // The last card goes only once the new one holds the keyboard: hidden first, it would hand the
    // keyboard to the window's next control, and a screen reader would hear that on the way.
    QPointer<SignOutFlowCard> last = m_card;
    // Out of the layout, the old card no longer takes room from the new one, yet it stays visible
    // and keeps the keyboard for now.
    if (last)
        layout()->removeWidget(last);
    m_card = nullptr;
    SignOutFlowCard::Callbacks callbacks;
    callbacks.onCancel = [this] { m_coordinator.cancel(); };
    callbacks.onConfirmIntent = [this] { m_coordinator.confirmIntent(); };
    callbacks.onConfirmUnsynced = [this] { m_coordinator.signOutAnyway(); };
    callbacks.onRetryCleanup = [this] { m_coordinator.retryCleanup(); };
    // The notes are counted afresh for each ConfirmingIntent card, and only if a counter was
    // given.
    const int notes = phase.value == Case::ConfirmingIntent && m_preparationNotes ? m_preparationNotes() : 0;
    m_card = new SignOutFlowCard(phase, remaining, std::move(callbacks), this, notes);
    layout()->addWidget(m_card);
    setGeometry(parentWidget()->rect());
    const bool wasShown = isVisible();
    show();
    raise();
    // Placed and shown now, not at the layout's next pass, so focus lands and nothing flickers.
    layout()->activate();
    m_card->show();
    m_card->setFocus();
    if (last) {
        last->hide();
        // Not deleted outright: if the coordinator signals from within a button's callback, this
        // runs inside the click of a button on that very card.
        last->deleteLater();
    }
    // A card rebuilt for a new count keeps the leaving picture over it.
    if (m_leaving) {
        // The new card was created after the picture and would otherwise be stacked above it.
        m_leaving->show();
        m_leaving->raise();
    }
    if (crossFade)
        m_crossFade->moveTo(0, Motion::easeOut(kFadeMs), true);
    // Coming from hidden, no value change has set the opacity yet; without this the first frame
    // could appear at full strength before the fade in.
    if (!wasShown)
        applyFade(m_fade->value());
    // Also turns round a fade out still running when a new phase follows Idle.
    m_fade->moveTo(1, Motion::easeOut(kFadeMs), animate);
}

} // namespace ostrel

#include "moc_SignOutFlowOverlay.cpp"
