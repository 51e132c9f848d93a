/*
 * Builds the blocking update screen and keeps its contents in step with the policy centre and the
 * update readiness. Signals from either object lead to refresh(), which works out the phase from
 * their current values and rewrites the texts, button states and visibility. A press on the main
 * button takes the opposite path: performPrimaryAction() works out the phase again and calls the
 * matching callback or starts a policy check. Only the open or closed state of the help is kept
 * here, so a change to m_showingHelp must be followed by refresh() to become visible.
 */
#include "Ostrel/App/RequiredUpdateView.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/LineSpacedText.h"
#include "Ostrel/Design/RequiredUpdateBrand.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/ClientPolicyCenter.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::app {
namespace {

using Strings::TextLookup;

// The English wording serves as the lookup key, so editing a literal passed here also changes
// which translation is found.
QString text(const char *key) { return TextLookup::localizedText(key); }

Appearance currentAppearance() { return AppearanceMonitor::shared().current(); }

// Top alignment suits labels that have a minimum height: a short text starts at the same place as
// a long one. Callers may override it, as the title does.
QLabel *wrappingLabel(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// `widget` as wide as the row lets it be, up to its maximum width, centred in the rest.
QHBoxLayout *centredRow(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(0);
    // Only the widget has a stretch factor, so it takes the width first and the two sides share
    // what its maximum leaves. With 600 available and a maximum of 430, the widget gets 430 and
    // each side 85.
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

QFont contrastCaption(ContrastTextStyle style) { return Typography::font(Typography::contrastFont(style, QFont::Normal)); }

// A link in the help: a button with the link's look and role, so Tab reaches it, Return and Space
// open it, and a screen reader reads and presses it as a link.
QPushButton *linkButton(QWidget *parent, const QString &title, const QString &objectName)
{
    auto *link = new QPushButton(title, parent);
    link->setObjectName(objectName);
    link->setFlat(true);
    link->setAutoDefault(true);   // Return opens it as a link's Return does
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(contrastCaption(ContrastTextStyle::caption));
    // Set explicitly because assistive technology would otherwise announce a QPushButton as a
    // button.
    DesignAccessibility::setRole(link, QAccessible::Link);
    return link;
}

// The help toggle's label: the words, 8 apart from the chevron, padded 8 on each side, at least 32
// high; the whole rectangle takes clicks.
class HelpToggle : public QToolButton {
public:
    static constexpr int kPadding = 8, kGap = 8, kMinimumHeight = 32;
    using QToolButton::QToolButton;

    QSize sizeHint() const override
    {
        // For words 100 wide and a 9 pixel icon the width is 8 + 100 + 8 + 9 + 8 = 133. The height
        // stays 32 until the font or the icon is taller than that.
        const QFontMetrics metrics(font());
        const int width = kPadding + metrics.horizontalAdvance(text()) + kGap + iconSize().width() + kPadding;
        return {width, std::max(kMinimumHeight, std::max(metrics.height(), iconSize().height()))};
    }
    // Keeps a layout from squeezing the toggle below its full label, since paintEvent() does not
    // shorten the words.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        const int content = textWidth + kGap + iconSize().width();
        // Words and chevron are centred as one block. At the hinted width of 133 the block is 117
        // wide, so left is 8, the same as kPadding; extra width is split evenly between the sides.
        const int left = (width() - content) / 2;
        p.setFont(font());
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QSize side = iconSize();
        icon().paint(&p, QRect(left + textWidth + kGap, (height() - side.height()) / 2, side.width(), side.height()));
        // Drawn last so that the ring lies over the label, and inset by 1 so that its stroke is
        // not cut off at the widget's edge.
        FocusRing::paintIfFocused(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
    }
};

} // namespace

RequiredUpdatePhase requiredUpdatePhase(bool requiredUpdate, bool installing, UpdateReadiness::Availability availability)
{
    // Tested first, so the other two arguments do not matter without a required update: (false,
    // true, ready) gives paused, not installing.
    if (!requiredUpdate)
        return RequiredUpdatePhase::paused;
    if (installing)
        return RequiredUpdatePhase::installing;
    // Any availability other than ready ends in required, including values added to the enum
    // later.
    if (availability == UpdateReadiness::Availability::ready)
        return RequiredUpdatePhase::ready;
    return RequiredUpdatePhase::required;
}

// `checking` changes only the button text of the paused phase; the other phases ignore it.
RequiredUpdateTexts requiredUpdateTexts(RequiredUpdatePhase phase, bool checking)
{
    switch (phase) {
    case RequiredUpdatePhase::required:
        return {text("An update.") + QLatin1Char('\n') + text("Then, back to it."),
                text("Pardon the interruption. Ostrel needs an update before you can continue."), text("Update Ostrel")};
    case RequiredUpdatePhase::ready:
        return {text("Ready to return."),
                text("The update is downloaded. Install and relaunch Ostrel to continue your work."),
                text("Install and relaunch")};
    case RequiredUpdatePhase::installing:
        return {text("Updating Ostrel."),
                text("Ostrel is installing the update and relaunching. Your saved work will be here when you return."),
                text("Relaunching\u2026")};
    // Leaves the switch for the return below it, which also gives the function a result if the
    // value matches no case.
    case RequiredUpdatePhase::paused:
        break;
    }
    return {text("Changes are temporarily paused"), text("We\u2019re resolving a problem. Check again in a little while."),
            checking ? text("Checking\u2026") : text("Check again")};
}

// The policy and readiness objects are held by reference and read on every refresh and press, so
// both must outlive the view. The actions are moved in, and each callback is tested before it is
// called because it may be empty.
RequiredUpdateView::RequiredUpdateView(ClientPolicyCenter &policy, UpdateReadiness &readiness, Actions actions, QWidget *parent)
    : QWidget(parent), m_policy(policy), m_readiness(readiness), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("ostrel.required-update"));
    setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page grows to fill the viewport, which gives the stretches above and below the column
    // room to centre it. Once the column is taller than the viewport, the page scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *centring = new QVBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    auto *column = new QWidget(page);
    // 366 for the content plus the 32 margin on each side that the items layout sets below; change
    // the two together.
    column->setMaximumWidth(366 + 64);
    // Centred by the stretches beside it, not by an alignment: an aligned item is laid out at its
    // size hint's width but given the height of the full width, which cuts wrapped text.
    centring->addLayout(centredRow(column), 0);
    centring->addStretch(1);

    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(32, 32, 32, 32);
    // With no automatic spacing, each gap is an explicit spacer or a label's own margin. A hidden
    // label therefore takes its gap away with it.
    items->setSpacing(0);

    auto *icon = new QLabel(column);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    icon->setFixedSize(48, 48);
    icon->setObjectName(QStringLiteral("ostrel.required-update.icon"));
    // The title says what the screen is; the program's icon adds nothing to hear.
    DesignAccessibility::setDecorative(icon);
    items->addWidget(icon, 0, Qt::AlignHCenter);
    items->addSpacing(32);

    m_title = wrappingLabel(column, QStringLiteral("ostrel.required-update.title"));
    m_title->setFont(RequiredUpdateBrand::displayFont(44));
    m_title->setMinimumHeight(96);
    // Replaces the top alignment from wrappingLabel(), so a one-line title sits in the middle of
    // its minimum height.
    m_title->setAlignment(Qt::AlignCenter);
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    items->addWidget(m_title);

    items->addSpacing(20);
    m_message = wrappingLabel(column, QStringLiteral("ostrel.required-update.message"));
    m_message->setFont(Typography::font(15));
    m_message->setMinimumHeight(72);
    m_message->setTextFormat(Qt::RichText);
    items->addWidget(m_message);

    m_policyMessage = wrappingLabel(column, QStringLiteral("ostrel.required-update.policy-message"));
    m_policyMessage->setFont(contrastCaption(ContrastTextStyle::body));
    m_policyMessage->setTextFormat(Qt::RichText);
    items->addWidget(m_policyMessage);

    m_savedWork = wrappingLabel(column, QStringLiteral("ostrel.required-update.saved-work"));
    m_savedWork->setTextFormat(Qt::RichText);
    // This text does not depend on the phase, so it is set once here and refresh() leaves it
    // alone.
    m_savedWork->setText(lineSpacedText(text("Your notes and pending changes are saved on this computer."), 4));
    m_savedWork->setFont(contrastCaption(ContrastTextStyle::body));
    m_savedWork->setMaximumWidth(280);
    m_savedWork->setMinimumHeight(42);
    m_savedWork->setContentsMargins(0, 13, 0, 27);
    items->addLayout(centredRow(m_savedWork));

    // Created without text: its words and enabled state come from refresh(), its colours from
    // applyColors().
    m_primary = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, column);
    m_primary->setObjectName(QStringLiteral("ostrel.required-update.action"));
    m_primary->setMaximumWidth(224);
    connect(m_primary, &QPushButton::clicked, this, &RequiredUpdateView::performPrimaryAction);
    items->addWidget(m_primary, 0, Qt::AlignHCenter);

    items->addSpacing(30);
    m_helpToggle = new HelpToggle(column);
    m_helpToggle->setObjectName(QStringLiteral("ostrel.required-update.help"));
    // A QToolButton takes focus only from Tab by default; this lets a click focus it as well.
    m_helpToggle->setFocusPolicy(Qt::StrongFocus);
    m_helpToggle->setText(text("Having trouble?"));
    m_helpToggle->setFont(contrastCaption(ContrastTextStyle::caption));
    m_helpToggle->setCursor(Qt::PointingHandCursor);
    connect(m_helpToggle, &QToolButton::clicked, this, &RequiredUpdateView::toggleHelp);
    items->addWidget(m_helpToggle, 0, Qt::AlignHCenter);

    // One container for all the help, so a single setVisible() opens or closes it while each child
    // keeps its own shown or hidden state inside.
    m_helpActions = new QWidget(column);
    auto *help = new QVBoxLayout(m_helpActions);
    help->setContentsMargins(0, 12, 0, 0);
    help->setSpacing(8);
    m_download = linkButton(m_helpActions, text("Download manually"), QStringLiteral("ostrel.required-update.download"));
    // The address is read at the moment of the press, so a policy that arrived after the screen
    // was built is respected.
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (const auto url = m_policy.updateURL(); url && m_actions.openURL)
            m_actions.openURL(*url);
    });
    help->addWidget(m_download, 0, Qt::AlignHCenter);
    // Not made with linkButton(), so it keeps the button role: it starts a check and opens no
    // address.
    m_check = new QPushButton(m_helpActions);
    m_check->setObjectName(QStringLiteral("ostrel.required-update.check"));
    m_check->setFlat(true);
    m_check->setCursor(Qt::PointingHandCursor);
    m_check->setFont(contrastCaption(ContrastTextStyle::caption));
    connect(m_check, &QPushButton::clicked, this, &RequiredUpdateView::checkAgain);
    help->addWidget(m_check, 0, Qt::AlignHCenter);
    m_support = linkButton(m_helpActions, text("Contact support"), QStringLiteral("ostrel.required-update.support"));
    connect(m_support, &QPushButton::clicked, this, [this] {
        // A default-constructed QUrl is not valid, so a press without a support address opens
        // nothing.
        if (m_actions.openURL && m_actions.supportMail.isValid())
            m_actions.openURL(m_actions.supportMail);
    });
    help->addWidget(m_support, 0, Qt::AlignHCenter);
    m_failure = wrappingLabel(m_helpActions, QStringLiteral("ostrel.required-update.failure"));
    m_failure->setText(text("Couldn't check for changes. Check your connection and try again."));
    m_failure->setFont(contrastCaption(ContrastTextStyle::caption));
    m_failure->setContentsMargins(0, 4, 0, 0);
    help->addWidget(m_failure);
    items->addWidget(m_helpActions);

    connect(&m_policy, &ClientPolicyCenter::policyChanged, this, &RequiredUpdateView::refresh);
    connect(&m_policy, &ClientPolicyCenter::checkingChanged, this, &RequiredUpdateView::refresh);
    // A failure that arrives while the view is hidden leaves the help as it was; showEvent() opens
    // it later if the failure still stands.
    connect(&m_policy, &ClientPolicyCenter::checkFailedChanged, this, [this] {
        // The help opens by itself on a failed check; it never closes by itself.
        if (m_policy.checkFailed() && isVisible())
            m_showingHelp = true;
        refresh();
    });
    connect(&m_readiness, &UpdateReadiness::changed, this, &RequiredUpdateView::refresh);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &RequiredUpdateView::applyColors);
    // Runs after every child exists, because applyColors() and refresh() use the labels and
    // buttons without null checks.
    applyColors();
    refresh();
}

// Computed on each call and not stored, so a press acts on the current state even if the screen
// has not been redrawn yet.
RequiredUpdatePhase RequiredUpdateView::phase() const
{
    return requiredUpdatePhase(m_policy.requiredUpdate(), m_readiness.isInstalling(), m_readiness.availability());
}

QPushButton *RequiredUpdateView::primaryButton() const { return m_primary; }

// The first route that applies wins: the onUpdate override, then the configured updater, then the
// policy's download address. The method is public, so it tests for installing itself and does not
// rely on the button being disabled.
void RequiredUpdateView::performPrimaryAction()
{
    const RequiredUpdatePhase current = phase();
    if (current == RequiredUpdatePhase::installing)
        return;
    if (current == RequiredUpdatePhase::paused) {
        checkAgain();
        return;
    }
    if (m_actions.onUpdate) {
        m_actions.onUpdate();
        return;
    }
    // A configured updater ends the search even if the callback it needs is empty; the download
    // address is used only without one.
    if (m_actions.updaterConfigured && m_actions.updaterConfigured()) {
        if (current == RequiredUpdatePhase::ready) {
            if (m_actions.installNow)
                m_actions.installNow();
        } else if (m_actions.checkForUpdates) {
            m_actions.checkForUpdates();
        }
        return;
    }
    if (const auto url = m_policy.updateURL(); url && m_actions.openURL)
        m_actions.openURL(*url);
}

// Returns without waiting for the answer. The outcome reaches the screen through the policy
// centre's signals, which update the button texts and the failure line.
void RequiredUpdateView::checkAgain()
{
    // The centre runs one fetch at a time; a press during one joins it.
    [](QPointer<ClientPolicyCenter> policy) -> QCoro::Task<> {
        // The centre comes in as a parameter because parameters are copied into the coroutine's
        // frame. A capture would live in the temporary lambda, which is gone once this statement
        // ends.
        if (policy)
            co_await policy->refresh();
    }(&m_policy);
}

void RequiredUpdateView::toggleHelp()
{
    m_showingHelp = !m_showingHelp;
    refresh();
    // Done after refresh(), which may have hidden the focused help button and made Qt move the
    // focus elsewhere.
    m_helpToggle->setFocus(Qt::OtherFocusReason);
}

void RequiredUpdateView::closeHelp()
{
    // Without this test, a call while the help is closed would still pull the focus to the toggle.
    if (!m_showingHelp)
        return;
    m_showingHelp = false;
    refresh();
    m_helpToggle->setFocus(Qt::OtherFocusReason);
}

void RequiredUpdateView::keyPressEvent(QKeyEvent *event)
{
    // Escape is used up only while the help is open. The first press closes it; a second goes to
    // the base class and can reach the parent.
    if (event->key() == Qt::Key_Escape && m_showingHelp) {
        closeHelp();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RequiredUpdateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches a check that failed while the view was hidden. The help also opens again if the
    // person closed it and the view is shown once more with the failure still standing.
    if (m_policy.checkFailed() && !m_showingHelp) {
        m_showingHelp = true;
        refresh();
    }
}

void RequiredUpdateView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The colour is resolved at each paint, so after an appearance change applyColors() only has
    // to call update().
    painter.fillRect(rect(), RequiredUpdateBrand::background().resolve(currentAppearance()));
}

void RequiredUpdateView::applyColors()
{
    const Appearance appearance = currentAppearance();
    const QColor ink = RequiredUpdateBrand::text().resolve(appearance);
    const QColor secondary = RequiredUpdateBrand::secondaryText().resolve(appearance);
    const QColor accent = RequiredUpdateBrand::accent().resolve(appearance);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::ButtonText, accent);
    palette.setColor(QPalette::Link, accent);
    // Set on the view first, so that the children inherit it. The palettes read below then already
    // hold the new colours, and only the one role that differs is replaced.
    setPalette(palette);
    for (QLabel *muted : {m_message, m_failure}) {
        QPalette p = muted->palette();
        p.setColor(QPalette::WindowText, secondary);
        muted->setPalette(p);
    }
    QPalette toggle = m_helpToggle->palette();
    toggle.setColor(QPalette::ButtonText, secondary);
    m_helpToggle->setPalette(toggle);
    m_primary->setColors(accent, RequiredUpdateBrand::onAccent().resolve(appearance));
    // The chevron's colour is part of its icon and not of a palette, so the icon has to be made
    // again by refresh().
    refresh();
    update();
}

// Sets everything from the current state instead of applying a difference, so it can be called at
// any time, in any order and repeatedly.
void RequiredUpdateView::refresh()
{
    const RequiredUpdatePhase current = phase();
    const bool checking = m_policy.checking();
    const RequiredUpdateTexts texts = requiredUpdateTexts(current, checking);
    m_title->setText(texts.title);
    m_title->setAccessibleName(texts.title);
    m_message->setText(lineSpacedText(texts.message, 5));
    m_primary->setText(texts.primary);
    // A running check disables the button only in the paused phase, where a press would start that
    // same check. In the required phase it stays enabled during a check.
    m_primary->setEnabled(current != RequiredUpdatePhase::installing && !(current == RequiredUpdatePhase::paused && checking));

    const bool required = m_policy.requiredUpdate();
    const QString policyMessage = m_policy.platformEntry() ? m_policy.platformEntry()->message : QString();
    m_policyMessage->setText(lineSpacedText(policyMessage, 4));
    m_policyMessage->setContentsMargins(0, 0, 0, 13);
    // Being hidden also removes the 13 margin below it, so an empty message leaves no gap.
    m_policyMessage->setVisible(required && !policyMessage.isEmpty());

    m_helpToggle->setIcon(Icons::symbolIcon(m_showingHelp ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                            RequiredUpdateBrand::secondaryText().resolve(currentAppearance())));
    m_helpToggle->setIconSize(QSize(9, 9));
    DesignAccessibility::setExpanded(m_helpToggle, m_showingHelp);
    m_helpActions->setVisible(m_showingHelp);
    m_download->setVisible(required && m_policy.updateURL().has_value());
    // Hidden while paused, because the main button already offers the check then.
    m_check->setVisible(required);
    m_check->setText(checking ? text("Checking\u2026") : text("Check again"));
    m_check->setEnabled(!checking);
    // The label lives inside the help, so it is seen only while that is open; this is why a failed
    // check opens the help.
    m_failure->setVisible(m_policy.checkFailed());
}

} // namespace ostrel::app

#include "moc_RequiredUpdateView.cpp"
