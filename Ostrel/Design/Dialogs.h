#pragma once

#include "Ostrel/Design/ActionButtons.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <functional>
#include <memory>

class QBoxLayout;
class QLabel;

namespace ostrel {

// What a dialog's keys run: Escape the cancel-role button, Return the default button; set when
// those buttons are shown, emptied after each dismissal.
struct DialogKeyActions {
    std::function<void()> cancel;
    std::function<void()> primary;
    bool choseAction = false;
};

enum class ButtonRole { none, cancel, destructive };

// The button of every dialog: the subtle solid look, padded like an empty-state action; primary
// (unless cancel) or destructive is filled. Inside a dialog presentation it closes the dialog after
// its own action and registers itself for Escape (cancel role) or Return (default action).
class DialogActionButton : public StyledButton {
    Q_OBJECT
public:
    DialogActionButton(const QString &title, ButtonRole role = ButtonRole::none, QWidget *parent = nullptr);

    void setPrimary(bool primary);
    void setDefaultAction(bool defaultAction);
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    ButtonRole role() const { return m_role; }
    bool primary() const { return m_primary; }
    bool defaultAction() const { return m_defaultAction; }

    // The two steps of a click: the button's own action, then the dialog's completion.
    void trigger();
    // The look the button is drawn with.
    static SubtleSolidButtonStyle lookFor(bool primary, ButtonRole role);

    // Set by the presenting dialog.
    void attach(std::shared_ptr<DialogKeyActions> keyActions, std::function<void()> completion);

protected:
    void showEvent(QShowEvent *event) override;
    // A name that was the title follows it: a screen reader hears what the button now says.
    void titleChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void registerKeys();
    // Outside a dialog presentation, in a sheet: Escape presses a cancel-role button and Return
    // a default one, when no control of the sheet took the key first.
    void watchSheetKeys();

    QString m_namedTitle;
    ButtonRole m_role;
    bool m_primary = false;
    bool m_defaultAction = false;
    std::function<void()> m_action;
    std::function<void()> m_completion;
    std::shared_ptr<DialogKeyActions> m_keyActions;
    QPointer<QWidget> m_keyWindow;
};

// The chrome every sheet's content gets: body text, dialog buttons, 36-point fields, the text
// background behind it.
void applyDialogChrome(QWidget *content);

// A sheet is exactly as big as its content, at the width its owner fixed when it fixed one, and
// follows the content as it grows or shrinks: a window that can be resized gets the window
// manager's resize handle, drawn as a strip under the sheet. `fitSheetToContent` fits it once;
// `keepSheetToContent` fits it again at each layout change and each showing.
void fitSheetToContent(QDialog *sheet);
void keepSheetToContent(QDialog *sheet);
// The least size a sheet is fitted to when its content asks for less (in place of setMinimumSize,
// which the fit overrides).
void setSheetMinimumSize(QDialog *sheet, QSize minimum);

// A sheet around a caller's view, inside the dialog chrome (window-modal over `parent`).
class AppDialogSheet : public QDialog {
    Q_OBJECT
public:
    AppDialogSheet(QWidget *content, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

    // Content that guards its own leaving: Escape and the window's close ask it instead of
    // dismissing the sheet, and it closes the sheet through its host when it agrees.
    void setDismissRequest(std::function<void()> request) { m_dismissRequest = std::move(request); }
    // A press in the window under the sheet dismisses it as Escape does.
    void dismissOnPressBehind();
    void reject() override;

private:
    QWidget *m_content = nullptr;
    std::function<void()> m_dismissRequest;
};

// A titled confirmation with a message and a row of actions: Return runs the default action,
// Escape the cancel action, and any action closes the dialog after it has run. With `primary`
// the caller's buttons are drawn primary and take Return.
class AppDialogPresentation : public QDialog {
    Q_OBJECT
public:
    AppDialogPresentation(const QString &title, bool primary, bool showsCancel, QWidget *parent = nullptr);

    void setMessage(QWidget *message);
    void setMessageText(const QString &text);
    DialogActionButton *addAction(const QString &title, ButtonRole role, std::function<void()> action);
    DialogActionButton *cancelButton() const { return m_cancel; }
    // In the order they were added: the actions, then Cancel.
    std::vector<DialogActionButton *> buttons() const;

    // The binding: showing and hiding; hiding runs the dismissal handler after the dialog has gone.
    void setPresented(bool presented);
    bool presented() const { return isVisible(); }
    const DialogKeyActions &keyActions() const { return *m_keyActions; }
    bool actionsStacked() const { return m_stacked; }
    void setVisible(bool visible) override;

signals:
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void arrangeActions();
    void fitHeight();
    void placeOverWindow();
    void complete();
    void dismissalHandler();

    bool m_primary;
    std::shared_ptr<DialogKeyActions> m_keyActions = std::make_shared<DialogKeyActions>();
    QBoxLayout *m_layout;
    QLabel *m_title;
    QWidget *m_message = nullptr;
    QWidget *m_actionRow;
    DialogActionButton *m_cancel = nullptr;
    std::vector<DialogActionButton *> m_actions;
    bool m_stacked = false;
    bool m_dismissalQueued = false;
};

// The question before something is deleted for good ("Permanently delete “title”?"), opened over
// `parent`: "Delete permanently" runs `confirm`; then, and after Cancel, Escape or closing,
// `dismissed` runs. It deletes itself when closed. `primary` draws the action as the default.
AppDialogPresentation *askToDeletePermanently(const QString &title, bool primary, QWidget *parent, std::function<void()> confirm,
                                              std::function<void()> dismissed = {});

// A notice in the house sheet over `parent`: the title, the message when there is one, and one
// "OK", the default (Return); Escape closes it too. It deletes itself once dismissed; the caller opens it
// (`open()`) or waits for it (`exec()`).
AppDialogPresentation *appAlert(const QString &title, const QString &message, QWidget *parent);
// The alert look for a question or failure shown on its own: flat rounded buttons at least 80 x 36,
// the first (the default) of two or more filled with the accent under white, the others on the
// control colour; a lone button is never accented. Run once its buttons are added.
void styleAppAlert(AppDialogPresentation &alert);

} // namespace ostrel
