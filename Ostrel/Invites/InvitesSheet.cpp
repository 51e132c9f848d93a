#include "Ostrel/Invites/InvitesSheet.h"

#include <cmath>

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;

namespace {
QString invitesSheetText(const char *key)
{
    return TextLookup::localizedText(key);
}

QColor invitesErrorColor()
{
    const Appearance a = AppearanceMonitor::shared().current();
    return SystemAppearance::readableColor(a, DynamicColor([](const Appearance &ap) { return SystemColors::color(SystemColor::red, ap); }));
}

void invitesSetColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// Runs a model operation detached; the model's own guards handle overlap.
void invitesRun(QCoro::Task<> task)
{
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}
} // namespace

// ---- sharing control -----------------------------------------------------------------------

InvitationSharingControl::InvitationSharingControl(QWidget *parent, IconSource icons) : QPushButton(parent)
{
    if (!icons)
        icons = [](const QString &symbol) { return Icons::menuIconImage(symbol); };
    setObjectName(QStringLiteral("invite-share"));
    setText(invitesSheetText("Share invite…"));
    setAccessibleName(text());
    if (const auto icon = icons(QStringLiteral("square.and.arrow.up")))
        setIcon(*icon);
    setMinimumHeight(36);
    m_menu = new QMenu(this);
    // Without its link symbol the copy entry is left out; the other ways to share still work.
    if (const auto linkIcon = icons(QStringLiteral("link"))) {
        QAction *copy = m_menu->addAction(*linkIcon, invitesSheetText("Copy link"));
        copy->setObjectName(QStringLiteral("invite-share.copy"));
        connect(copy, &QAction::triggered, this, [this] {
            if (!m_payload)
                return;
            QGuiApplication::clipboard()->setText(m_payload->link.toString(QUrl::FullyEncoded));
            if (onShared)
                onShared(true);
        });
    }
    QAction *mail = m_menu->addAction(invitesSheetText("Send by email…"));
    mail->setObjectName(QStringLiteral("invite-share.mail"));
    connect(mail, &QAction::triggered, this, [this] {
        if (!m_payload)
            return;
        QUrl url(QStringLiteral("mailto:"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), invitesSheetText("Invitation to Ostrel"));
        query.addQueryItem(QStringLiteral("body"), m_payload->message);
        url.setQuery(query);
        const bool opened = openMail ? openMail(url) : QDesktopServices::openUrl(url);
        if (opened) {
            if (onShared)
                onShared(false);
        } else if (onFailure) {
            onFailure();
        }
    });
    // After every use of the menu, chosen or not, the owner prepares a fresh payload.
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        QMetaObject::invokeMethod(this, [this] {
            if (onClosed)
                onClosed();
        }, Qt::QueuedConnection);
    });
    // The menu opens on the press; opened from the keys it starts on its first entry, so the
    // first Return chooses.
    connect(this, &QPushButton::pressed, this, &InvitationSharingControl::openMenu);
    refresh();
}

void InvitationSharingControl::openMenu()
{
    if (!m_payload || !m_allowed)
        return;
    const bool fromKeys = QGuiApplication::mouseButtons() == Qt::NoButton;
    m_menu->popup(mapToGlobal(QPoint(0, height())));
    if (fromKeys)
        for (QAction *action : m_menu->actions())
            if (action->isEnabled() && !action->isSeparator()) {
                m_menu->setActiveAction(action);
                break;
            }
}

void InvitationSharingControl::keyPressEvent(QKeyEvent *event)
{
    // Not the sheet's default button (Return belongs to the e-mail field there), yet Return on the
    // focused button opens the menu as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        openMenu();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void InvitationSharingControl::setPayload(std::optional<InvitesModel::SharePayload> payload)
{
    m_payload = std::move(payload);
    refresh();
}

void InvitationSharingControl::setAllowed(bool allowed)
{
    m_allowed = allowed;
    refresh();
}

QSize InvitationSharingControl::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const int titleWidth = fontMetrics().horizontalAdvance(text());
    const int fontSize = int(std::lround(font().pointSizeF() > 0 ? font().pointSizeF() : 13));
    return {std::max(base.width(), titleWidth + 32 + fontSize + 6), std::max(base.height(), 36)};
}

void InvitationSharingControl::refresh()
{
    const bool usable = m_allowed && m_payload.has_value();
    // While it holds the keyboard (a fresh invitation is being prepared after a share) it stays
    // enabled, so the keyboard does not move on to the next button; it is read as unavailable
    // and refuses presses until the payload is back.
    m_inert = !usable && isEnabled() && window()->focusWidget() == this;
    setEnabled(usable || m_inert);
    DesignAccessibility::setUnavailable(this, m_inert);
}

void InvitationSharingControl::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (m_inert)
        refresh();
}

// ---- sheet ---------------------------------------------------------------------------------

InvitesSheet::InvitesSheet(InvitesModel *model, std::function<void()> dismiss, NotificationCenter &center,
                           ForegroundReadActivity *foreground, QWidget *parent)
    : QWidget(parent), m_model(model), m_dismiss(std::move(dismiss)), m_foreground(foreground)
{
    setObjectName(QStringLiteral("ostrel.invites.sheet"));
    m_model->setParent(this);
    setFixedWidth(kWidth);
    Environment::set(this, Environment::appColorIdentity, int(AppColorIdentity::notes));
    // Return belongs to the e-mail field: no button of the sheet is the dialog's default.
    const auto noDefault = [](QPushButton *button) {
        button->setAutoDefault(false);
        button->setDefault(false);
    };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(invitesSheetText("Invite someone"), this);
    m_title->setFont(Typography::font(19, QFont::Bold));
    m_title->setAccessibleName(m_title->text());
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    header->addWidget(m_title);
    header->addStretch(1);
    m_done = new QuietActionButton(invitesSheetText("Done"), std::nullopt, ActionTone::neutral, this);
    m_done->setObjectName(QStringLiteral("invite-done"));
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_dismiss)
            m_dismiss();
    });
    header->addWidget(m_done);
    column->addLayout(header);
    column->addSpacing(10);

    m_intro = new QLabel(invitesSheetText("Know someone who'd like Ostrel? Send them an invitation."), this);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);
    column->addSpacing(26);
    auto *fieldLabel = new QLabel(invitesSheetText("Email address"), this);
    fieldLabel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    column->addWidget(fieldLabel);
    column->addSpacing(7);

    auto *composer = new QHBoxLayout;
    composer->setSpacing(10);
    m_emailBox = new AppTextField(this);
    m_emailBox->setMinimumFieldHeight(36);
    m_emailBox->setShowsFocusOutline(true);
    m_email = m_emailBox->lineEdit();
    m_email->setObjectName(QStringLiteral("invite-email-address"));
    m_email->setAccessibleName(fieldLabel->text());
    m_email->setPlaceholderText(QStringLiteral("name@example.com"));
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setComposerDraft(text); });
    connect(m_email, &QLineEdit::returnPressed, this, &InvitesSheet::submit);
    composer->addWidget(m_emailBox, 1);
    m_send = new DialogActionButton(invitesSheetText("Send invitation"), ButtonRole::none, this);
    m_send->setObjectName(QStringLiteral("invite-send"));
    m_send->setPrimary(true);
    m_send->setMinimumHeight(36);
    connect(m_send, &QAbstractButton::clicked, this, &InvitesSheet::submit);
    composer->addWidget(m_send);
    column->addLayout(composer);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("invite-feedback"));
    m_status->setWordWrap(true);
    m_status->setMinimumHeight(28);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    column->addSpacing(10);
    column->addWidget(m_status);
    column->addSpacing(10);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addSpacing(20);

    m_share = new InvitationSharingControl(this);
    m_share->onShared = [this](bool copied) {
        m_model->setComposerError(std::nullopt);
        m_model->setShareError(std::nullopt);
        m_model->setShareFeedback(copied ? invitesSheetText("Link copied") : invitesSheetText("Invitation shared"));
    };
    m_share->onFailure = [this] { m_model->setShareError(invitesSheetText("Couldn't share the invitation. Try again.")); };
    m_share->onClosed = [this] { invitesRun(m_model->prepareShare()); };
    noDefault(m_share);
    column->addWidget(m_share, 0, Qt::AlignLeft);

    auto *outcome = new QHBoxLayout;
    outcome->setSpacing(10);
    m_shareOutcome = new QLabel(this);
    m_shareOutcome->setObjectName(QStringLiteral("invite-share-outcome"));
    m_shareOutcome->setWordWrap(true);
    m_shareOutcome->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    outcome->addWidget(m_shareOutcome, 1, Qt::AlignTop);
    m_shareRetry = new QuietActionButton(invitesSheetText("Try again"), std::nullopt, ActionTone::neutral, this);
    m_shareRetry->setObjectName(QStringLiteral("invite-share-retry"));
    connect(m_shareRetry, &QAbstractButton::clicked, this, [this] { invitesRun(m_model->prepareShare()); });
    outcome->addWidget(m_shareRetry, 0, Qt::AlignTop);
    column->addSpacing(10);
    column->addLayout(outcome);

    connect(m_model, &InvitesModel::changed, this, &InvitesSheet::render);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &InvitesSheet::render);

    // While an e-mail sent from here waits for delivery, the list is read again now and then.
    m_poll.setInterval(std::chrono::milliseconds(kPollMs));
    connect(&m_poll, &ContinuousTimer::timeout, this, [this] {
        const bool allowed = !m_foreground || m_foreground->allowsRefresh();
        if (allowed && m_model->composerReceipt() && m_model->hasPendingDeliveries())
            invitesRun(m_model->load());
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.opsDrained"), [this](const Notification &) {
        if (m_model->composerReceipt() && m_model->hasPendingDeliveries())
            invitesRun(m_model->load());
    });
    m_observers.emplace_back(center, QStringLiteral("ostrel.authChanged"), [this](const Notification &) {
        m_model->deactivate();
        if (m_dismiss)
            m_dismiss();
    });
    render();
}

InvitesSheet::~InvitesSheet() = default;

void InvitesSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_email->setFocus(Qt::OtherFocusReason);
    m_poll.start();
    invitesRun(m_model->prepareShare());
}

void InvitesSheet::submit()
{
    if (!m_model->canSubmitComposer())
        return;
    QPointer<InvitesSheet> self(this);
    [](QPointer<InvitesSheet> sheet) -> QCoro::Task<> {
        co_await sheet->m_model->submitComposer();
        if (sheet)
            sheet->m_email->setFocus(Qt::OtherFocusReason);
    }(self);
}

void InvitesSheet::render()
{
    const InvitesModel &m = *m_model;
    if (m_email->text() != m.composerDraft())
        m_email->setText(m.composerDraft());
    m_emailBox->setEnabled(!m.isComposing());
    const QString sendTitle = m.isComposing() ? invitesSheetText("Sending…") : invitesSheetText("Send invitation");
    if (m_send->title() != sendTitle) {
        m_send->setTitle(sendTitle);
        m_send->setAccessibleName(sendTitle);
    }
    m_send->setEnabled(m.canSubmitComposer());
    const std::optional<QString> status = m.composerStatus();
    // A space keeps the line's height while there is nothing to say.
    m_status->setText(status.value_or(QStringLiteral(" ")));
    m_status->setAccessibleName(status.value_or(QString()));
    // The blank that keeps the line's height is not read out.
    DesignAccessibility::setConcealed(m_status, !status);
    const Appearance a = AppearanceMonitor::shared().current();
    invitesSetColor(m_intro, ContrastForeground::color(m_intro, false));
    invitesSetColor(m_status, m.composerError() ? invitesErrorColor() : SystemAppearance::secondaryTextColor().resolve(a));
    m_share->setPayload(m.sharePayload());
    m_share->setAllowed(!m.isComposing());
    if (m.shareError()) {
        m_shareOutcome->setText(*m.shareError());
        invitesSetColor(m_shareOutcome, invitesErrorColor());
        m_shareOutcome->show();
        m_shareRetry->show();
        m_shareRetry->setActionEnabled(!m.isPreparingShare());
    } else if (m.shareFeedback()) {
        m_shareOutcome->setText(*m.shareFeedback());
        invitesSetColor(m_shareOutcome, ContrastForeground::color(m_shareOutcome, false));
        m_shareOutcome->show();
        m_shareRetry->hide();
    } else {
        m_shareOutcome->hide();
        m_shareRetry->hide();
    }
}

// ---- presentation --------------------------------------------------------------------------

InvitesSheetPresenter::InvitesSheetPresenter(InvitesModel::Services services, NotificationCenter &center, QWidget *window)
    : QDialog(window), m_window(window)
{
    setObjectName(QStringLiteral("ostrel.invites.presenter"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TextLookup::localizedText("Invite someone"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Every opening starts with a new, empty model.
    m_sheet = new InvitesSheet(new InvitesModel(std::move(services)), [this] { close(); }, center,
                               &ForegroundReadActivity::shared(), this);
    layout->addWidget(m_sheet);
    applyDialogChrome(this);
    keepSheetToContent(this);
    if (m_window)
        qApp->installEventFilter(this);
}

bool InvitesSheetPresenter::eventFilter(QObject *watched, QEvent *event)
{
    // A press into the window behind closes the sheet and does nothing else there.
    if (event->type() == QEvent::MouseButtonPress && m_window && isVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == m_window) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_InvitesSheet.cpp"
