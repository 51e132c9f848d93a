#pragma once

#include "OstrelKit/Calendar/ComposeLink.h"
#include "OstrelKit/Models/FollowupDraft.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace ostrel {

class AppDialogPresentation;
class AppTextEditorField;
class AppTextField;
class DetailCommandMenu;
class DialogActionButton;
class FlowLayout;
class QuietStateView;
class StyledButton;

// The follow-up e-mail of a meeting: a draft the service writes in a chosen tone, edited here and
// then copied or handed to a mail program. Nothing is sent from here and nothing is saved.
class FollowUpEmailModel : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<QCoro::Task<FollowupDraft>(QString meetingID, QString tone)> requestDraft;
        std::function<void(const QString &text)> copyText;
        std::function<bool(const QUrl &url)> openURL;
    };
    static Services defaultServices();
    static const QStringList &tones();   // "neutral", "warm", "formal", "brief"
    static QString toneLabel(const QString &tag);

    FollowUpEmailModel(QString meetingID, QStringList fallbackAttendees, Services services, QObject *parent = nullptr);

    bool loading = true;
    std::optional<QString> errorMessage;
    QString subject;
    QString draftBody;
    QStringList recipients;
    QString newRecipient;
    QString tone = QStringLiteral("neutral");
    std::optional<QString> toast;
    QString lastServerBody;
    QString lastServerSubject;
    bool confirmingToneChange = false;
    QString pendingTone = QStringLiteral("neutral");
    int toastMilliseconds = 4000;

    bool edited() const { return draftBody != lastServerBody || subject != lastServerSubject; }
    std::vector<QString> validRecipients() const;
    bool canHandOff() const { return !loading && !validRecipients().empty(); }

    QCoro::Task<> load();
    // The user picked `tone` (the previous one was `from`).
    void chooseTone(const QString &tone);
    void cancelToneChange();
    void rewriteDraft();
    void copyDraft();
    void openCompose(ComposeLink::Target target);
    void showToast(const QString &text);
    void addRecipient();
    void removeRecipient(const QString &entry);

signals:
    void changed();

private:
    void toneChanged(const QString &from);

    QString m_meetingID;
    QStringList m_fallbackAttendees;
    Services m_services;
};

// The sheet: header with the tone picker, the draft's fields (or its loading or failed state),
// and a footer with the status line, Close, Copy, Open in email app and the other mail programs.
class FollowUpEmailSheet : public QWidget {
    Q_OBJECT
public:
    FollowUpEmailSheet(FollowUpEmailModel *model, QWidget *parent = nullptr);
    FollowUpEmailModel *model() const { return m_model; }
    std::function<void()> dismiss = [] {};
    QString statusText() const;

private:
    void refresh();
    void rebuildChips(bool retint = false);
    void askBeforeRewriting();

    FollowUpEmailModel *m_model;
    QComboBox *m_tone;
    QStackedWidget *m_pages;
    QuietStateView *m_quiet;
    QWidget *m_retry;
    QWidget *m_chips;
    FlowLayout *m_chipFlow;
    AppTextField *m_recipientBox;
    QLineEdit *m_recipientField;
    QLineEdit *m_subject;
    QPlainTextEdit *m_body;
    QLabel *m_status;
    QWidget *m_copy;
    DialogActionButton *m_openMail;
    DetailCommandMenu *m_more;
    QStringList m_shownRecipients;
    bool m_syncing = false;
    QPointer<AppDialogPresentation> m_toneQuestion;
};

} // namespace ostrel
