/*
 * Puts a VeskEditor behind the MeetingNotesEditor interface, so a host passes inputs, asks for
 * flushes and hands over its drops, presses and scroll area through virtual calls alone.
 */
#pragma once

#include "Ostrel/Window/MeetingNotesEditor.h"

namespace ostrel {

// Held only as pointers here, so code that calls into them needs their own headers.
class EditorCaretFollower;
class ImageDropProxy;
class VeskEditor;

// The meeting notes in the note editor, inline, saving as the meeting's documents.
class MeetingNotesWebEditor : public MeetingNotesEditor {
    Q_OBJECT
public:
    explicit MeetingNotesWebEditor(QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs) override;
    void flush() override;
    // The bool arrives through the task, so a caller must await it; flush() gives nothing to wait
    // on.
    QCoro::Task<bool> flushForHost() override;
    void takeDropsOn(QWidget *host) override;
    void keepCaretIn(QScrollArea *document) override;
    void takePressesOn(QWidget *surface) override;
    VeskEditor *editor() const { return m_editor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followContentHeight();

    VeskEditor *m_editor = nullptr;
    ImageDropProxy *m_drop = nullptr;
    EditorCaretFollower *m_caret = nullptr;
    QString m_documentID;
};

} // namespace ostrel
