#pragma once

// An editor of one of a meeting's notes (the summary or the person's own) as the meetings page
// places it. The rich editor needs the web engine, so the program's web module makes it; the page
// asks for one only once a meeting shows and keeps its plain text fields when there is none.

#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPoint>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace ostrel {

class MeetingNotesEditor : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString markdown;
        QString documentID;
        QString placeholder;
        // The text field's name for assistive technology.
        QString accessibleName;
        // Raised when the text was rewritten from outside: the editor then takes `markdown`.
        qint64 contentVersion = 0;
        // Takes the keyboard once it shows this document: what is typed at once lands in it.
        bool autofocus = false;
        // With autofocus: the caret starts on a line of its own below the text.
        bool autofocusBelowText = false;
        server::SaveKind saveKind = server::SaveKind::meetingNotes;
        // Off: the editor fetches nothing from other hosts (no pictures, link lookups or previews).
        bool allowsRemoteRequests = true;
        // The edited text of a document, by its id: it may be the one shown before a switch.
        std::function<void(QString documentID, QString markdown)> onCommit;
        // A selected passage to explain from the meeting; none offers nothing.
        std::function<void(QString passage, QPoint globalAt)> onMeetingContext;
        // A block to insert, by its name ("table", "checklist", ...); a new id asks again.
        std::optional<QUuid> commandID;
        QString commandName;
        std::optional<QString> commandArgument;
        // Markdown to insert at the caret, once per id; a new id asks again.
        std::optional<QUuid> insertID;
        QString insertMarkdown;
    };
    using Factory = std::function<MeetingNotesEditor *(QWidget *parent)>;

    using QWidget::QWidget;
    virtual void setInputs(const Inputs &inputs) = 0;
    // Hands what was typed to onCommit, also when the editor goes away right after.
    virtual void flush() = 0;
    // Hands what was typed to onCommit and answers whether the host's copy of the shown document
    // is up to date (false when the editor could not tell).
    virtual QCoro::Task<bool> flushForHost()
    {
        flush();
        co_return true;
    }
    // Images and files dropped on `host` (the column around the editor) go into this editor.
    virtual void takeDropsOn(QWidget *host) { (void)host; }
    // The editor is as tall as its text inside `document`: typing and caret moves scroll it.
    virtual void keepCaretIn(QScrollArea *document) { (void)document; }
    // A press on `surface` beside or below the editor that no control takes puts the caret in
    // its text (at the end, below it).
    virtual void takePressesOn(QWidget *surface) { (void)surface; }
};

} // namespace ostrel
