#pragma once

// The sheet in which the service writes a starting structure from the user's description.
// Nothing reaches the note until Insert hands the text to the presenter.

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QScrollArea;

namespace ostrel {

class AppDialogPresentation;
class DelayedProgressView;
class DialogActionButton;
class QuietStateView;
class SelectableMarkdownText;

class TemplateGenerateSheet : public QDialog {
    Q_OBJECT
public:
    using Transform = std::function<QCoro::Task<QString>(QString action, QString text, std::optional<QString> noteID)>;
    // Without a transform the sheet asks the service.
    explicit TemplateGenerateSheet(std::function<void(const QString &)> onInsert, Transform transform = {}, QWidget *parent = nullptr);

    void setDescription(const QString &text);
    void generate();
    // Insert when a template is there, else Generate.
    void primaryAction();
    const std::optional<QString> &result() const { return m_result; }
    bool running() const { return m_running; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    DialogActionButton *primaryButton() const { return m_primary; }
    DialogActionButton *againButton() const { return m_again; }
    AppDialogPresentation *errorDialog() const { return m_errorDialog; }

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> request(QString text);
    QString trimmedDescription() const;
    void render();
    void paintIcon();

    std::function<void(const QString &)> m_onInsert;
    Transform m_transform;
    std::optional<QString> m_result;
    bool m_running = false;
    std::optional<QString> m_errorMessage;
    QPlainTextEdit *m_description;
    QScrollArea *m_resultArea;
    SelectableMarkdownText *m_resultView;
    QuietStateView *m_loading;
    DelayedProgressView *m_progress;
    QLabel *m_icon = nullptr;
    DialogActionButton *m_again;
    DialogActionButton *m_primary;
    AppDialogPresentation *m_errorDialog = nullptr;
};

} // namespace ostrel
