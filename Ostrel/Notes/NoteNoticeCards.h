#pragma once

// The note detail's notices as the window's feedback cards: every new notice becomes a card under
// "notes.status" (a success leaves after 5 seconds, a failure stays), and a deleted category gets
// a card with Undo under "notes.category". Cards go out only while the single note is shown and
// some surface owns the cards; otherwise a notice stays with the page.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace ostrel {

class ActionFeedbackStore;
class NotesPageModel;

class NoteNoticeCards : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStatusKey = "notes.status";
    static constexpr auto kCategoryKey = "notes.category";

    // `store` finds the window's store (none outside a window); `noteShown` is false while the
    // multi-selection summary stands in place of the note.
    NoteNoticeCards(NotesPageModel &model, std::function<ActionFeedbackStore *()> store, std::function<bool()> noteShown,
                    QObject *parent = nullptr);

    // Looks at the page's notice and deleted category; posts what is new.
    void observe();

private:
    void postNotice();
    void postCategoryDeletedCard();

    NotesPageModel &m_model;
    std::function<ActionFeedbackStore *()> m_store;
    std::function<bool()> m_noteShown;
    bool m_seenNotice = false;
    QString m_seenNoticeKey;
    std::optional<QString> m_seenDeletedCategory;
};

} // namespace ostrel
