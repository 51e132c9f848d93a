#include "Ostrel/Capture/MeetingConsentSheet.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::capture {

namespace S = ostrel::Strings;

namespace {

QFont contrastFont(ContrastTextStyle style, QFont::Weight weight = QFont::Normal)
{
    return Typography::font(Typography::contrastFont(style, weight));
}

// The message itself, on a raised rounded box of its own.
class ConsentMessageBox : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(shape, ColorTokens::raisedControlSurface().resolve(Environment::appearance(this)));
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

bool copyToDesktopClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    clipboard->setText(text);
    return clipboard->text() == text;
}

QString MeetingConsentMessage::text() { return S::App::consentMessage(); }

MeetingConsentMessage::MeetingConsentMessage(QWidget *parent, std::function<bool(const QString &)> write)
    : QWidget(parent), m_write(std::move(write))
{
    if (!m_write)
        m_write = copyToDesktopClipboard;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *heading = new QLabel(S::App::messageForYourMeeting(), this);
    heading->setFont(contrastFont(ContrastTextStyle::body, QFont::Medium));
    column->addWidget(heading);
    auto *message = new ConsentMessageBox(text(), this);
    message->setObjectName(QStringLiteral("ostrel.meeting.consent.message"));
    message->setFont(contrastFont(ContrastTextStyle::body));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message->setWordWrap(true);
    message->setContentsMargins(12, 12, 12, 12);
    column->addWidget(message);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_copy = new QuietActionButton(S::App::copyMessage(), QStringLiteral("doc.on.doc"), ActionTone::neutral, this);
    m_copy->setObjectName(QStringLiteral("ostrel.meeting.consent.copy"));
    connect(m_copy, &QAbstractButton::clicked, this, [this] { copyMessage(); });
    row->addWidget(m_copy);
    m_confirmation = new QLabel(S::App::copied(), this);
    m_confirmation->setFont(contrastFont(ContrastTextStyle::caption));
    row->addWidget(m_confirmation);
    row->addStretch(1);
    column->addLayout(row);
    m_failure = new QLabel(S::App::couldntCopySelectTheMessage(), this);
    m_failure->setFont(contrastFont(ContrastTextStyle::caption));
    m_failure->setWordWrap(true);
    column->addWidget(m_failure);
    m_reset.setSingleShot(true);
    connect(&m_reset, &QTimer::timeout, this, [this] {
        m_copied = false;
        refresh();
    });
    refresh();
}

void MeetingConsentMessage::copyMessage()
{
    const bool wasCopied = m_copied;
    const bool ok = m_write(text());
    m_copied = ok;
    m_copyFailed = !ok;
    // A second copy while "Copied" shows does not extend it.
    if (ok && !wasCopied)
        m_reset.start(2000);
    if (!ok)
        m_reset.stop();
    refresh();
}

void MeetingConsentMessage::refresh()
{
    m_copy->setAccessibleDescription(m_copied ? S::App::copied() : QString());
    m_copy->setIconName(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    // Kept in the layout while hidden so the row does not jump.
    QSizePolicy keep = m_confirmation->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_confirmation->setSizePolicy(keep);
    m_confirmation->setVisible(m_copied);
    m_failure->setVisible(m_copyFailed);
}

MeetingConsentSheet::MeetingConsentSheet(bool joiningMeeting, std::function<void()> onCancel, std::function<void()> onStart,
                                         QWidget *parent)
    : QDialog(parent), m_onCancel(std::move(onCancel)), m_onStart(std::move(onStart))
{
    setObjectName(QStringLiteral("ostrel.meeting.consent"));
    setWindowTitle(S::App::beforeYouTakeNotes());
    setFixedWidth(440);
    keepSheetToContent(this);
    QPalette surface = palette();
    surface.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, Environment::appearance(parent ? parent : this)));
    setPalette(surface);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    auto *title = new QLabel(S::App::beforeYouTakeNotes(), this);
    title->setFont(Typography::font(16, QFont::DemiBold));
    title->setAccessibleName(S::App::beforeYouTakeNotes());
    DesignAccessibility::setRole(title, QAccessible::Heading);
    column->addWidget(title);
    auto *explanation = new QLabel(S::App::tellEveryoneThatOstrelWill(), this);
    explanation->setFont(contrastFont(ContrastTextStyle::body));
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    m_message = new MeetingConsentMessage(this);
    column->addWidget(m_message);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto *cancel = new QuietActionButton(S::App::cancel(), std::nullopt, ActionTone::neutral, this);
    cancel->setObjectName(QStringLiteral("ostrel.meeting.consent.cancel"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    buttons->addWidget(cancel);
    m_start = new DialogActionButton(joiningMeeting ? S::Meeting::joinAndTakeNotes() : S::App::startTakingNotes(),
                                     ButtonRole::none, this);
    m_start->setObjectName(QStringLiteral("ostrel.meeting.consent.start"));
    m_start->setPrimary(true);
    m_start->setAction([this] {
        if (m_onStart)
            m_onStart();
    });
    buttons->addWidget(m_start);
    column->addLayout(buttons);
}

QString MeetingConsentSheet::startTitle() const { return m_start->text(); }

void MeetingConsentSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_onStart)
            m_onStart();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MeetingConsentSheet::reject()
{
    if (m_onCancel)
        m_onCancel();
    QDialog::reject();
}

MeetingConsentReminder::MeetingConsentReminder(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *line = new QLabel(S::App::rememberToGetEveryonesConsent(), this);
    line->setFont(contrastFont(ContrastTextStyle::metadata));
    row->addWidget(line);
    auto *info = new RowActionButton(QStringLiteral("info.circle"), S::App::viewConsentMessage(), this);
    info->setObjectName(QStringLiteral("ostrel.meeting.consent.reminder.info"));
    info->setFixedSize(22, 22);
    connect(info, &QAbstractButton::clicked, this, &MeetingConsentReminder::togglePresented);
    row->addWidget(info);
    row->addStretch(1);
    m_button = info;
}

void MeetingConsentReminder::togglePresented()
{
    if (presented()) {
        m_popup->close();
        return;
    }
    // A fresh message each time, with its own "Copied" state.
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new MeetingConsentMessage(popup));
    popup->setFixedWidth(340);
    popup->adjustSize();
    const QPoint anchor = m_button->mapToGlobal(QPoint(m_button->width() / 2, 0));
    popup->move(anchor.x() - popup->width() / 2, anchor.y() - popup->height());
    popup->show();
    m_popup = popup;
}

void installConsentPresentation(MeetingConsentGate &gate, std::function<QWidget *()> parent)
{
    QPointer<MeetingConsentGate> weak(&gate);
    auto sheet = std::make_shared<QPointer<MeetingConsentSheet>>();
    QObject::connect(&gate, &MeetingConsentGate::requestChanged, &gate, [weak, sheet, parent] {
        if (!weak)
            return;
        const auto request = weak->request();
        if (!request) {
            // Closed by the gate (start confirmed, cancelled or reset): the approved start runs.
            if (*sheet) {
                MeetingConsentSheet *open = *sheet;
                *sheet = nullptr;
                open->done(QDialog::Accepted);
                open->deleteLater();
            }
            weak->runApproved();
            return;
        }
        if (*sheet)
            return;
        const Uuid id = request->id;
        auto *dialog = new MeetingConsentSheet(
            request->joiningMeeting, [weak] { if (weak) weak->reset(); },
            [weak, id] { if (weak) weak->acknowledge(id); }, parent ? parent() : nullptr);
        dialog->setWindowModality(Qt::WindowModal);
        *sheet = dialog;
        dialog->open();
    });
    NotificationCenter::defaultCenter().addObserver(AuthClient::kAuthChanged, [weak](const Notification &) {
        QMetaObject::invokeMethod(weak, [weak] {
            if (weak)
                weak->revalidate();
        }, Qt::QueuedConnection);
    });
}

} // namespace ostrel::capture

#include "moc_MeetingConsentSheet.cpp"
