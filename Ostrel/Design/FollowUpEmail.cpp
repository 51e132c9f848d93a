/*
 * Holds a follow-up email draft and shows it in a sheet for editing, copying and handing to a mail
 * program. The model keeps the state and reports through changed(); the sheet answers that signal
 * with refresh(), which rewrites its widgets from the model, while its input handlers write the
 * user's typing straight back. Requests, the clipboard and opening links go through the Services
 * functions, so a caller can supply others. load() has to be called for a first draft, as neither
 * constructor does it. A tone change over edits waits for the user's answer before a new draft
 * replaces them.
 */
#include "Ostrel/Design/FollowUpEmail.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

FollowUpEmailModel::Services FollowUpEmailModel::defaultServices()
{
    Services s;
    // The strings are taken by value because a coroutine keeps its parameters in its own frame:
    // the model may be destroyed while the request is suspended, and references to its members
    // would then dangle. The client lives in that frame too, until the reply is in.
    s.requestDraft = [](QString meetingID, QString tone) -> QCoro::Task<FollowupDraft> {
        const ServerClient client;
        co_return co_await client.followUpDraft(meetingID, tone);
    };
    s.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    s.openURL = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return s;
}

// These tags are what the request carries and what the picker stores as item data; toneLabel()
// gives the text shown. Their order is the picker's order, and refresh() relies on that when it
// uses a tag's position here as the combo box index.
const QStringList &FollowUpEmailModel::tones()
{
    static const QStringList tags{QStringLiteral("neutral"), QStringLiteral("warm"), QStringLiteral("formal"), QStringLiteral("brief")};
    return tags;
}

QString FollowUpEmailModel::toneLabel(const QString &tag)
{
    if (tag == QLatin1String("warm"))
        return Strings::TextLookup::localizedText("Warm");
    if (tag == QLatin1String("formal"))
        return Strings::TextLookup::localizedText("Formal");
    if (tag == QLatin1String("brief"))
        return Strings::TextLookup::localizedText("Brief");
    // Any tag not matched above reads as Neutral too.
    return Strings::TextLookup::localizedText("Neutral");
}

FollowUpEmailModel::FollowUpEmailModel(QString meetingID, QStringList fallbackAttendees, Services services, QObject *parent)
    : QObject(parent), m_meetingID(std::move(meetingID)), m_fallbackAttendees(std::move(fallbackAttendees)),
      m_services(std::move(services))
{
}

std::vector<QString> FollowUpEmailModel::validRecipients() const
{
    // The result is a separate list: recipients stays as the user entered it, and the chips go on
    // showing each entry.
    return ComposeLink::normalizedRecipients(std::vector<QString>(recipients.begin(), recipients.end()));
}

QCoro::Task<> FollowUpEmailModel::load()
{
    // The model can be deleted while the request is out. After the co_await, both the normal path
    // and the catch test this pointer before they touch a member.
    QPointer<FollowUpEmailModel> self(this);
    loading = true;
    errorMessage.reset();
    // QCoro runs a task at once up to its first suspension, so listeners see the loading state
    // before load() returns, and callers may drop the returned task.
    emit changed();
    const QString requestedTone = tone;
    try {
        const FollowupDraft draft = co_await m_services.requestDraft(m_meetingID, requestedTone);
        if (!self)
            co_return;
        // The server copies move together with the editable ones, so a fresh draft starts out with
        // nothing edited. When the request fails, none of the four is touched and the earlier text
        // stays.
        subject = lastServerSubject = draft.subject;
        draftBody = lastServerBody = draft.bodyMD;
        // Recipients the user has already reviewed survive every later draft.
        if (recipients.isEmpty()) {
            for (const FollowupRecipient &r : draft.recipients)
                recipients << r.email;
        }
        // Still empty means the draft named nobody. The fallback attendees then stand in, but just
        // those that are valid addresses, since an entry there may be something else, such as a
        // bare name.
        if (recipients.isEmpty()) {
            for (const QString &entry : m_fallbackAttendees) {
                if (ComposeLink::isValidAddress(entry))
                    recipients << entry;
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        errorMessage = FriendlyError::message(error);
    }
    // Reached after success and failure alike, so a failed request also ends the loading state and
    // lets the error page show.
    loading = false;
    emit changed();
}

void FollowUpEmailModel::chooseTone(const QString &newTone)
{
    if (newTone == tone)
        return;
    const QString from = tone;
    tone = newTone;
    // The tone is already the new one here, so the old one is passed along for a possible cancel.
    // The signal follows afterwards, and a refresh then finds confirmingToneChange set if the
    // question is needed.
    toneChanged(from);
    emit changed();
}

void FollowUpEmailModel::toneChanged(const QString &from)
{
    if (edited()) {
        // Holds the tone to go back to, not the one asked for. Going from warm to formal over
        // edits stores warm here: Cancel restores warm, while rewriting keeps formal and loads
        // with it.
        pendingTone = from;
        confirmingToneChange = true;
        return;
    }
    load();
}

void FollowUpEmailModel::cancelToneChange()
{
    confirmingToneChange = false;
    tone = pendingTone;
    // No request is made: the signal alone moves the picker back to the restored tone, and the
    // edits stay as they were.
    emit changed();
}

void FollowUpEmailModel::rewriteDraft()
{
    // Cleared before load(), whose first changed() would otherwise make the sheet ask again.
    confirmingToneChange = false;
    load();
}

void FollowUpEmailModel::copyDraft()
{
    // The subject goes first, then an empty line, then the body: "Notes" and "Thanks" give three
    // lines with the middle one blank.
    m_services.copyText(subject + QStringLiteral("\n\n") + draftBody);
    showToast(Strings::TextLookup::localizedText("Copied"));
}

void FollowUpEmailModel::openCompose(ComposeLink::Target target)
{
    ComposeLink::Draft draft;
    draft.recipients = validRecipients();
    draft.subject = subject;
    draft.body = draftBody;
    const std::optional<ComposeLink::Handoff> handoff = ComposeLink::handoff(draft, target);
    // Both checks come before any side effect, so a refused link leaves the clipboard as it was
    // and opens nothing.
    if (!handoff || !ComposeLink::isAllowed(handoff->url)) {
        showToast(Strings::TextLookup::localizedText("Temporary problem. Try again in a moment."));
        return;
    }
    // For a handoff whose body travels by clipboard, the copy is made before the link opens, so
    // that it is ready to paste when the message window appears. Just the body is copied here,
    // without the subject that copyDraft() adds.
    if (handoff->bodyOnPasteboard) {
        m_services.copyText(draftBody);
        showToast(Strings::TextLookup::localizedText("Body copied. Paste it into the message."));
    }
    m_services.openURL(handoff->url);
}

void FollowUpEmailModel::showToast(const QString &text)
{
    // The text takes the place of any toast still showing, and the signal puts it in the sheet's
    // status line at once.
    toast = text;
    emit changed();
    QPointer<FollowUpEmailModel> self(this);
    // Its own timer clears only its own text: a newer toast keeps its full time.
    QTimer::singleShot(toastMilliseconds, this, [self, text] {
        if (self && self->toast == text) {
            self->toast.reset();
            emit self->changed();
        }
    });
}

void FollowUpEmailModel::addRecipient()
{
    QString entry = newRecipient;
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Spaces and tabs go from both ends while those inside stay: " a b " becomes "a b".
    while (!entry.isEmpty() && isBlank(entry.front()))
        entry.remove(0, 1);
    while (!entry.isEmpty() && isBlank(entry.back()))
        entry.chop(1);
    // Blank and repeated entries are dropped quietly, and case counts, so "Ana" and "ana" are two
    // entries. Validity isn't tested here: an entry that is no address still gets its chip, in the
    // warning tint.
    if (!entry.isEmpty() && !recipients.contains(entry, Qt::CaseSensitive))
        recipients << entry;
    // Cleared even when nothing was added; the refresh that follows empties the field to match.
    newRecipient.clear();
    emit changed();
}

void FollowUpEmailModel::removeRecipient(const QString &entry)
{
    // The signal rebuilds the chips while the clicked chip's handler is still running, which is
    // why rebuildChips() puts off deleting them.
    recipients.removeAll(entry);
    emit changed();
}

namespace {

// A recipient: its text and a remove button on a tinted rounded plate.
class RecipientChip : public QWidget {
public:
    RecipientChip(const QString &text, QColor tint, QWidget *parent) : QWidget(parent), m_tint(std::move(tint))
    {
        setObjectName(QStringLiteral("recipientChip"));
        // The raw entry, readable from outside through the property system, since the class has no
        // accessor for it.
        setProperty("entry", text);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 3, 8, 3);
        row->setSpacing(4);
        auto *label = new QLabel(text, this);
        label->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::caption)));
        row->addWidget(label);
        remove = new RowActionButton(QStringLiteral("xmark"), Strings::TextLookup::localizedText("Remove recipient %1").arg(text), this);
        remove->setObjectName(QStringLiteral("removeRecipient"));
        remove->setSide(22);
        row->addWidget(remove);
    }
    // The sheet connects to this button's click; the chip itself doesn't know the model. As a
    // child widget it is freed with the chip.
    RowActionButton *remove = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), 6, 6);
        QColor fill = m_tint;
        // Just the plate is made faint; m_tint keeps its own alpha.
        fill.setAlphaF(0.14f);
        painter.fillPath(plate, fill);
    }

private:
    QColor m_tint;
};

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::caption)));
    return label;
}

} // namespace

// The model must exist already: the constructor connects to it and ends with a refresh() that
// reads it.
FollowUpEmailSheet::FollowUpEmailSheet(FollowUpEmailModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("followUpEmailSheet"));
    setFixedSize(620, 560);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    auto *title = new QLabel(Strings::TextLookup::localizedText("Follow-up email"), this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    header->addWidget(title);
    header->addStretch();
    m_tone = new QComboBox(this);
    m_tone->setObjectName(QStringLiteral("followUpTone"));
    m_tone->setAccessibleName(Strings::TextLookup::localizedText("Tone"));
    m_tone->setFixedWidth(120);
    for (const QString &tag : FollowUpEmailModel::tones())
        m_tone->addItem(FollowUpEmailModel::toneLabel(tag), tag);
    // Connected after the items are in, because adding the first one makes it current and would
    // otherwise count as a choice of tone. Later index changes made by refresh() are held off by
    // m_syncing.
    connect(m_tone, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_syncing)
            m_model->chooseTone(m_tone->itemData(index).toString());
    });
    header->addWidget(m_tone);
    // The picker's hidden label: on this desktop a screen reader names a combo box by the label
    // it is labelled by (its own name is the chosen tone).
    auto *toneLabel = new QLabel(Strings::TextLookup::localizedText("Tone"), this);
    toneLabel->setObjectName(QStringLiteral("followUpToneLabel"));
    toneLabel->setBuddy(m_tone);
    toneLabel->hide();
    column->addLayout(header);
    auto divider = [this] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        return line;
    };
    column->addWidget(divider());

    m_pages = new QStackedWidget(this);
    // Page 0: loading or failed, the house quiet state.
    auto *quiet = new QuietStateView({}, QStringLiteral("doc.text"), QuietStateView::Placement::detail, true, m_pages);
    auto *retry = new QuietActionButton(Strings::TextLookup::localizedText("Try again"), std::nullopt, ActionTone::neutral);
    retry->setObjectName(QStringLiteral("followUpRetry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { m_model->load(); });
    quiet->addAction(retry);
    m_quiet = quiet;
    m_retry = retry;
    // The order of adding matters: refresh() switches pages by number, 0 for this one and 1 for
    // the fields.
    m_pages->addWidget(quiet);
    // Page 1: the draft's fields.
    auto *fields = new QWidget(m_pages);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(16, 16, 16, 16);
    fieldColumn->setSpacing(10);
    fieldColumn->addWidget(captionLabel(Strings::TextLookup::localizedText("To"), fields));
    m_chips = new QWidget(fields);
    m_chipFlow = new FlowLayout(m_chips, 6, 6, false);
    // The house text fields: their chrome, focus outline and the dialog's 36-point height.
    m_recipientBox = new AppTextField(m_chips);
    m_recipientBox->setFixedWidth(150);
    m_recipientField = m_recipientBox->lineEdit();
    m_recipientField->setObjectName(QStringLiteral("followUpRecipientField"));
    m_recipientField->setPlaceholderText(Strings::TextLookup::localizedText("Add someone"));
    m_recipientField->setAccessibleName(Strings::TextLookup::localizedText("Add someone"));
    // textEdited fires for the user's typing and not for setText(), so this field and the subject
    // need no m_syncing test, unlike the body.
    connect(m_recipientField, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->newRecipient = text; });
    connect(m_recipientField, &QLineEdit::returnPressed, this, [this] { m_model->addRecipient(); });
    // The input sits in the same flow as the chips, and rebuildChips() moves it back to the end
    // after each rebuild.
    m_chipFlow->addWidget(m_recipientBox);
    fieldColumn->addWidget(m_chips);
    fieldColumn->addWidget(captionLabel(Strings::TextLookup::localizedText("Subject"), fields));
    auto *subjectBox = new AppTextField(fields);
    m_subject = subjectBox->lineEdit();
    m_subject->setObjectName(QStringLiteral("followUpSubject"));
    m_subject->setAccessibleName(Strings::TextLookup::localizedText("Subject"));
    connect(m_subject, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->subject = text; });
    fieldColumn->addWidget(subjectBox);
    // Made without a parent, because the AppTextEditorField below takes it as its child.
    m_body = new QPlainTextEdit;
    m_body->setObjectName(QStringLiteral("followUpBody"));
    m_body->setAccessibleName(Strings::TextLookup::localizedText("Body"));
    m_body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    // Tab leaves the body for the footer's buttons, as it leaves every other field.
    m_body->setTabChangesFocus(true);
    auto *bodyBox = new AppTextEditorField(m_body, fields);
    bodyBox->setMinimumFieldHeight(36);
    // textChanged also fires when refresh() sets the text itself, so the flag keeps that from
    // being written back to the model as typing.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_model->draftBody = m_body->toPlainText();
    });
    fieldColumn->addWidget(bodyBox, 1);
    m_pages->addWidget(fields);
    column->addWidget(m_pages, 1);
    column->addWidget(divider());

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 10);
    footer->setSpacing(8);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("followUpStatus"));
    m_status->setFont(Typography::font(Typography::pointSize(ContrastTextStyle::caption)));
    // Wraps rather than being cut off beside the buttons.
    m_status->setWordWrap(true);
    footer->addWidget(m_status, 1);
    auto *close = new DialogActionButton(Strings::TextLookup::localizedText("Close"), ButtonRole::cancel, this);
    close->setObjectName(QStringLiteral("followUpClose"));
    close->setAction([this] { dismiss(); });
    footer->addWidget(close);
    auto *copy = new DialogActionButton(Strings::TextLookup::localizedText("Copy"), ButtonRole::none, this);
    copy->setObjectName(QStringLiteral("followUpCopy"));
    copy->setAction([this] { m_model->copyDraft(); });
    m_copy = copy;
    footer->addWidget(copy);
    m_openMail = new DialogActionButton(Strings::TextLookup::localizedText("Open in email app"), ButtonRole::none, this);
    m_openMail->setObjectName(QStringLiteral("followUpOpenMail"));
    m_openMail->setPrimary(true);
    m_openMail->setAction([this] { m_model->openCompose(ComposeLink::Target::mail); });
    footer->addWidget(m_openMail);
    m_more = new DetailCommandMenu(QStringLiteral("ellipsis"), Strings::TextLookup::localizedText("More mail options"), this);
    m_more->setObjectName(QStringLiteral("followUpMore"));
    m_more->setTone(ActionTone::neutral);
    m_more->setStyle(HeaderActionStyle::subtleSolid);
    footer->addWidget(m_more);
    column->addLayout(footer);

    applyDialogChrome(this);
    connect(m_model, &FollowUpEmailModel::changed, this, &FollowUpEmailSheet::refresh);
    // The chips' tints and the status colour are the appearance's: made again when it changes.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        // refresh() alone would leave the chips as they are, since the recipients haven't changed,
        // so the rebuild is forced afterwards.
        applyDialogChrome(this);
        refresh();
        rebuildChips(true);
    });
    // Last, because it touches the pages, the status line and the footer's buttons, which all have
    // to exist by now.
    refresh();
}

QString FollowUpEmailSheet::statusText() const
{
    // A toast stands in for the standing hint until it is cleared.
    return m_model->toast.value_or(Strings::TextLookup::localizedText("Ostrel writes the draft. You send it from your own email."));
}

void FollowUpEmailSheet::rebuildChips(bool retint)
{
    // Skips the work when the shown list already matches, so that unrelated signals such as a
    // toast don't tear the chips down. An appearance change passes true, as the entries are then
    // equal but the colours aren't.
    if (!retint && m_shownRecipients == m_model->recipients)
        return;
    m_shownRecipients = m_model->recipients;
    // Found by object name because RecipientChip has no meta-object of its own to search by.
    // Direct children are enough, and the input box has another name, so it is spared.
    for (QWidget *chip : m_chips->findChildren<QWidget *>(QStringLiteral("recipientChip"), Qt::FindDirectChildrenOnly)) {
        m_chipFlow->removeWidget(chip);
        // Out at once (its remove button may be the one being clicked), freed later.
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    // Taken out and added again after the chips, which keeps the input last: two recipients give
    // chip, chip, input.
    m_chipFlow->removeWidget(m_recipientBox);
    const Appearance a = AppearanceMonitor::shared().current();
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(a);
    const QColor invalid = SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red));
    for (const QString &entry : m_model->recipients) {
        auto *chip = new RecipientChip(entry, ComposeLink::isValidAddress(entry) ? accent : invalid, m_chips);
        // The entry is captured by value, since the loop's reference points into a list that the
        // removal changes.
        connect(chip->remove, &QAbstractButton::clicked, this, [this, entry] { m_model->removeRecipient(entry); });
        m_chipFlow->addWidget(chip);
        chip->show();
    }
    m_chipFlow->addWidget(m_recipientBox);
}

void FollowUpEmailSheet::refresh()
{
    // Marks the changes below as the sheet's own, so that the tone and body handlers don't send
    // them back to the model. It has to be cleared again on the way out, or later choices and
    // typing would be ignored.
    m_syncing = true;
    const FollowUpEmailModel &m = *m_model;
    m_tone->setCurrentIndex(int(FollowUpEmailModel::tones().indexOf(m.tone)));
    m_tone->setEnabled(!m.loading);
    // Loading is tested before the error, and load() clears the old error as it starts, so a retry
    // goes back to the writing message straight away.
    if (m.loading) {
        m_pages->setCurrentIndex(0);
        m_quiet->setContent({Strings::TextLookup::localizedText("Writing a follow-up draft\u2026"),
                             Strings::TextLookup::localizedText("You will review the draft before opening it in your email app.")});
        m_quiet->setSymbol(QStringLiteral("doc.text"));
        if (!m_quiet->loading())
            m_quiet->setLoading(true);
        m_retry->hide();
    } else if (m.errorMessage) {
        m_pages->setCurrentIndex(0);
        m_quiet->setContent({Strings::TextLookup::localizedText("Couldn't prepare the follow-up"), *m.errorMessage});
        m_quiet->setSymbol(QStringLiteral("envelope"));
        m_quiet->setLoading(false);
        m_retry->show();
    } else {
        m_pages->setCurrentIndex(1);
        // Text is set just where it differs: setting it again would move the cursor and clear the
        // undo history while the user is in the field.
        if (m_subject->text() != m.subject)
            m_subject->setText(m.subject);
        if (m_body->toPlainText() != m.draftBody)
            m_body->setPlainText(m.draftBody);
        if (m_recipientField->text() != m.newRecipient)
            m_recipientField->setText(m.newRecipient);
        rebuildChips();
    }
    const Appearance a = AppearanceMonitor::shared().current();
    const QColor statusColor = m.toast ? AppPrimaryColor::shared().pairColor().resolve(a)
                                       : SystemAppearance::secondaryTextColor().resolve(a);
    m_status->setText(statusText());
    // HexArgb keeps the colour's alpha in the style sheet, which the plain name would drop.
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(statusColor.name(QColor::HexArgb)));
    m_copy->setEnabled(!m.loading);
    m_openMail->setEnabled(m.canHandOff());
    const bool handOff = m.canHandOff();
    std::vector<Command> commands;
    for (const auto &[title, target] : {std::pair{Strings::TextLookup::localizedText("Open in Gmail"), ComposeLink::Target::gmail},
                                        std::pair{Strings::TextLookup::localizedText("Open in Outlook"), ComposeLink::Target::outlook}}) {
        Command c;
        c.title = title;
        c.id = title;
        c.enabled = handOff;
        // The menu keeps these actions beyond this call, so each holds a guarded pointer and does
        // nothing once the model is gone.
        QPointer<FollowUpEmailModel> model(m_model);
        c.action = [model, target = target] {
            if (model)
                model->openCompose(target);
        };
        commands.push_back(c);
    }
    m_more->setCommands(commands);
    m_more->setEnabled(handOff);
    m_syncing = false;

    // Asked after m_syncing is cleared, so that the sheet's handlers are live again by the time
    // the question opens.
    if (m.confirmingToneChange)
        askBeforeRewriting();
}

void FollowUpEmailSheet::askBeforeRewriting()
{
    // Several signals may arrive while the tone is still unconfirmed, a toast running out for one,
    // and each leads here; one question at a time is enough.
    if (m_toneQuestion)
        return;
    using Strings::TextLookup;
    // Neither action takes Return: rewriting throws the user's edits away, and Cancel is Escape.
    auto *ask = new AppDialogPresentation(TextLookup::localizedText("Rewrite this draft?"), false, false, this);
    ask->setObjectName(QStringLiteral("followUpRewriteQuestion"));
    ask->setMessageText(TextLookup::localizedText("You've edited this draft. Changing the tone writes a new one and your edits go with it."));
    QPointer<FollowUpEmailModel> model(m_model);
    ask->addAction(TextLookup::localizedText("Cancel"), ButtonRole::cancel, [model] {
        if (model)
            model->cancelToneChange();
    });
    ask->addAction(TextLookup::localizedText("Rewrite draft"), ButtonRole::destructive, [model] {
        if (model)
            model->rewriteDraft();
    });
    connect(ask, &AppDialogPresentation::dismissed, ask, &QObject::deleteLater);
    // Stored before open(), so that a refresh during the opening already finds it.
    m_toneQuestion = ask;
    ask->open();
}

} // namespace ostrel

#include "moc_FollowUpEmail.cpp"
