/*
 * Builds the support dialog's content and carries out its two actions, copying the address and
 * starting a mail to it. Buttons and keys lead to copyAddress or openEmail; each records its
 * outcome in m_state and lets refresh bring the copy button and the status line in step with it.
 * With an injected opener the mail answer is there at once. Otherwise a coroutine waits on
 * openMailLink and reports back only if the sheet still exists and no newer press has been made.
 */
#include "Ostrel/Design/ContactSupportSheet.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QCoro/QCoroProcess>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

// The address on the inset fill, in a rounded rectangle of radius 8.
class AddressRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The fill is resolved on each paint, so a new appearance needs a repaint and no stored
        // colour to update.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorTokens::insetFillColor().resolve(Environment::appearance(this)));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

QString supportEmailAddress()
{
    // Unset and empty variables both fall back to the built-in address, since qgetenv returns an
    // empty array for either.
    const QByteArray overridden = qgetenv("OSTREL_SUPPORT_EMAIL");
    return overridden.isEmpty() ? QStringLiteral("support@corvinta.com") : QString::fromUtf8(overridden);
}

QUrl supportMailURL(const std::optional<QString> &articleTitle)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportEmailAddress());
    // Only an absent title drops the subject: an empty one still gives "Question about " with
    // nothing after it.
    if (articleTitle) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Question about ") + *articleTitle);
        url.setQuery(query);
    }
    return url;
}

// The parameters are taken by value because the coroutine keeps its own copies across the awaits;
// references could dangle once the caller has moved on.
QCoro::Task<bool> openMailLink(QUrl url, std::function<bool(const QUrl &)> open)
{
    // xdg-open starts in the background and answers "started" even when nothing handles mailto.
    // The desktop is asked without holding the window: its answer may take seconds.
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    // Without xdg-mime there is nothing to ask, and the link is opened straight away.
    if (!mime.isEmpty()) {
        QProcess query;
        query.setProgram(mime);
        query.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
        auto asked = qCoro(query);
        // Only a query that ends normally and prints nothing but white space counts as "no mail
        // program". If it fails to start, crashes or runs past 3000 ms, the answer is unknown and
        // the link is tried anyway. The exit code is not looked at.
        if (co_await asked.start(QIODevice::ReadOnly) && co_await asked.waitForFinished(3000)
            && query.exitStatus() == QProcess::NormalExit && query.readAllStandardOutput().trimmed().isEmpty())
            co_return false;
    }
    co_return open ? open(url) : QDesktopServices::openUrl(url);
}

QString ContactSupportState::statusText() const
{
    // Both flags can be set, as after a copy followed by a failed mail. A later successful open
    // clears only the failure, and the copy confirmation then shows again.
    if (emailFailed)
        return Strings::TextLookup::localizedText("Your email app couldn't open. Copy the address and email us directly.");
    if (copied)
        return Strings::TextLookup::localizedText("Email address copied.");
    return QStringLiteral(" ");
}

ContactSupportSheet::ContactSupportSheet(std::optional<QString> articleTitle, OpenEmail openEmail, QWidget *parent)
    : QWidget(parent), m_articleTitle(std::move(articleTitle)), m_openEmail(std::move(openEmail))
{
    applyDialogChrome(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    // With margins of 24 on both sides, the fixed 420 leaves 372 for the wrapping labels, so
    // longer text adds height and not width.
    setFixedWidth(420);

    auto *title = new QLabel(Strings::TextLookup::localizedText("We're here to help"), this);
    title->setObjectName(QStringLiteral("ostrel.contact.title"));
    title->setFont(Typography::font(15, QFont::DemiBold));
    title->setAccessibleName(title->text());
    DesignAccessibility::setRole(title, QAccessible::Heading);
    layout->addWidget(title);
    auto *body = new QLabel(Strings::TextLookup::localizedText("Have a question or any feedback? Email us and we'll get back to you within 4 hours."), this);
    body->setObjectName(QStringLiteral("ostrel.contact.body"));
    body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    body->setWordWrap(true);
    m_body = body;
    layout->addSpacing(8);
    layout->addWidget(body);
    layout->addSpacing(24);

    auto *row = new AddressRow(this);
    row->setObjectName(QStringLiteral("ostrel.contact.addressRow"));
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(14, 8, 8, 8);
    rowLayout->setSpacing(8);
    auto *address = new QLabel(supportEmailAddress(), row);
    // Selected and copied by keyboard too: Tab reaches it, Ctrl+A and Ctrl+C work.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    address->setFocusPolicy(Qt::StrongFocus);
    rowLayout->addWidget(address, 1);
    m_copy = new QuietActionButton(Strings::TextLookup::localizedText("Copy"), QStringLiteral("doc.on.doc"), ActionTone::neutral, row);
    m_copy->setObjectName(QStringLiteral("ostrel.contact.copy"));
    m_copy->setAccessibleName(Strings::TextLookup::localizedText("Copy email address"));
    connect(m_copy, &QAbstractButton::clicked, this, &ContactSupportSheet::copyAddress);
    rowLayout->addWidget(m_copy);
    layout->addWidget(row);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("ostrel.contact.status"));
    m_status->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    // A minimum and not a fixed height, so a status text that wraps to more lines still fits.
    m_status->setMinimumHeight(18);
    m_status->setWordWrap(true);
    layout->addSpacing(8);
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The quiet neutral button beside the dialog's primary one; Escape presses it (keyPressEvent).
    auto *close = new QuietActionButton(Strings::TextLookup::localizedText("Close"), std::nullopt, ActionTone::neutral, this);
    close->setObjectName(QStringLiteral("ostrel.contact.close"));
    connect(close, &QAbstractButton::clicked, this, &ContactSupportSheet::closeRequested);
    buttons->addWidget(close);
    auto *email = new DialogActionButton(Strings::TextLookup::localizedText("Email us"), ButtonRole::none, this);
    email->setIconName(QStringLiteral("envelope"));
    email->setPrimary(true);
    email->setObjectName(QStringLiteral("ostrel.contact.email"));
    email->setAction([this] { this->openEmail(); });
    m_email = email;
    buttons->addWidget(email);
    layout->addSpacing(16);
    layout->addLayout(buttons);
    // Needs m_body and m_status, and refresh below needs m_copy and m_status, so both calls come
    // after the widgets are made.
    applyForeground();
    // With the sheet as receiver, Qt drops the connection when the sheet is destroyed, though the
    // shared monitor lives on.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &ContactSupportSheet::applyForeground);
    refresh();
}

void ContactSupportSheet::applyForeground()
{
    // The false asks for the secondary text colour and not the icon one. The palette is copied,
    // changed in its WindowText alone and set back, so the label's other colours stay.
    for (QLabel *label : {m_body, m_status}) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
        label->setPalette(colours);
    }
}

void ContactSupportSheet::copyAddress()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Clearing first makes the comparison below meaningful: an address left from an earlier copy
    // would otherwise match even if setText had no effect.
    clipboard->clear();
    clipboard->setText(supportEmailAddress());
    // Read back from the clipboard, so "Copied" appears only when the text really arrived; a
    // failed repeat also takes an earlier confirmation away.
    m_state.copied = clipboard->text() == supportEmailAddress();
    refresh();
}

void ContactSupportSheet::openEmail()
{
    const QUrl link = supportMailURL(m_articleTitle);
    // This path finishes within the call, so it needs no attempt number.
    if (m_openEmail) {
        showEmailAnswer(m_openEmail(link));
        return;
    }
    // The desktop's answer comes later; the last press's answer is the one shown.
    const quint64 attempt = ++m_emailAttempts;
    // The lambda captures nothing on purpose: its closure dies at the end of this statement while
    // the coroutine may still be suspended, whereas parameters are kept in the coroutine's frame.
    // The QPointer turns null if the sheet is deleted meanwhile. The returned task is dropped, and
    // QCoro lets the coroutine run on without it.
    [](QPointer<ContactSupportSheet> sheet, QUrl link, quint64 attempt) -> QCoro::Task<> {
        // Named: GCC 12 destroys a temporary made inside an await twice.
        const std::function<bool(const QUrl &)> desktop;
        // The empty function makes openMailLink use the desktop's opener.
        const bool opened = co_await openMailLink(link, desktop);
        // Two quick presses take the numbers 1 and 2; when the answer to 1 arrives the counter
        // stands at 2, so it is discarded. The sheet must be tested first, before its counter is
        // read.
        if (sheet && sheet->m_emailAttempts == attempt)
            sheet->showEmailAnswer(opened);
    }(this, link, attempt);
}

void ContactSupportSheet::showEmailAnswer(bool opened)
{
    m_state.emailFailed = !opened;
    refresh();
}

void ContactSupportSheet::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad's key. Keys get here only when the focused child has not used them
    // itself; returning without the base call keeps the event accepted, so it does not travel on
    // to the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openEmail();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ContactSupportSheet::refresh()
{
    // Derived wholly from m_state, so it can be called at any time and repeatedly. "Copied" stays
    // until a later copy fails, as no timer resets it.
    m_copy->setTitle(m_state.copied ? Strings::TextLookup::localizedText("Copied") : Strings::TextLookup::localizedText("Copy"));
    m_copy->setIconName(m_state.copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_status->setText(m_state.statusText());
    m_status->setAccessibleName(m_state.statusAccessible() ? m_state.statusText() : QString());
    // The placeholder space is no status: not read until there is one.
    DesignAccessibility::setConcealed(m_status, !m_state.statusAccessible());
}

ContactSupportSheet *presentContactSupport(QWidget *window, std::optional<QString> articleTitle,
                                           ContactSupportSheet::OpenEmail openEmail)
{
    // Made without a parent, then handed to the dialog that will hold it.
    auto *sheet = new ContactSupportSheet(std::move(articleTitle), std::move(openEmail));
    auto *dialog = new AppDialogSheet(sheet, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // What a screen reader calls the dialog: the sheet's own title.
    dialog->setWindowTitle(Strings::TextLookup::localizedText("We're here to help"));
    // The sheet does not close itself: the Close button and Escape both just emit closeRequested,
    // and rejecting the dialog then deletes it.
    QObject::connect(sheet, &ContactSupportSheet::closeRequested, dialog, &QDialog::reject);
    dialog->show();
    sheet->emailButton()->setFocus(Qt::OtherFocusReason);
    // Valid only until the dialog closes; a caller that keeps it longer needs a guarded pointer
    // such as QPointer.
    return sheet;
}

} // namespace ostrel

#include "moc_ContactSupportSheet.cpp"
