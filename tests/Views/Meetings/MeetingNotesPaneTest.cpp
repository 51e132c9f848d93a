#include "Ostrel/Design/QuickAddField.h"
#include "Ostrel/Meetings/MeetingNotesPane.h"

#include "Ostrel/Meetings/MeetingDetailModel.h"
#include "OstrelKit/Models/MeetingContent.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

MeetingContent notesOf(const QString &id, const QString &summary, const QString &mine)
{
    MeetingContent content;
    content.id = id;
    content.notes = summary;
    content.personalNotes = mine;
    return content;
}

MeetingOut withStatus(const QString &id, const char *status)
{
    MeetingOut m;
    m.id = id;
    m.status = MeetingStatus(QString::fromLatin1(status));
    return m;
}

// The pane over a detail model that reads nothing, with the plain fields (no editor factory).
struct NotesPaneBed {
    MeetingDetailModel detail{MeetingDetailModel::Services{}};
    std::unique_ptr<MeetingNotesPane> pane = std::make_unique<MeetingNotesPane>(detail, MeetingNotesPane::Services{});
    QPlainTextEdit *summary() const { return pane->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.summary")); }
    QPlainTextEdit *mine() const { return pane->findChild<QPlainTextEdit *>(QStringLiteral("meetings.detail.personalNotes")); }
    QWidget *part(const char *name) const { return pane->findChild<QWidget *>(QString::fromLatin1(name)); }
};

} // namespace

// The fields take a meeting's text when it is another meeting (or rewritten notes) only: a redraw
// of the same meeting keeps what the person typed.
TEST(MeetingNotesPane, TheFieldsTakeTheTextOfAnotherMeetingButKeepTypingOverTheSameOne)
{
    NotesPaneBed b;
    ASSERT_TRUE(b.summary() && b.mine());
    EXPECT_TRUE(b.pane->isFresh(QStringLiteral("M1")));
    b.pane->setContent(notesOf(QStringLiteral("M1"), QStringLiteral("Summary"), QStringLiteral("Mine")), std::nullopt, true);
    EXPECT_EQ(b.summary()->toPlainText(), QStringLiteral("Summary"));
    EXPECT_EQ(b.mine()->toPlainText(), QStringLiteral("Mine"));
    EXPECT_FALSE(b.summary()->isReadOnly());
    EXPECT_FALSE(b.pane->isFresh(QStringLiteral("M1")));
    EXPECT_TRUE(b.pane->isFresh(QStringLiteral("M2")));

    b.mine()->setPlainText(QStringLiteral("Mine, typed on"));
    b.pane->setContent(notesOf(QStringLiteral("M1"), QStringLiteral("Summary"), QStringLiteral("Mine")), std::nullopt,
                       b.pane->isFresh(QStringLiteral("M1")));
    EXPECT_EQ(b.mine()->toPlainText(), QStringLiteral("Mine, typed on"));

    // Without a summary the summary field goes and takes no typing.
    b.pane->setContent(notesOf(QStringLiteral("M2"), QString(), QStringLiteral("Only mine")), std::nullopt, b.pane->isFresh(QStringLiteral("M2")));
    EXPECT_TRUE(b.summary()->isHidden());
    EXPECT_TRUE(b.summary()->isReadOnly());
    EXPECT_EQ(b.mine()->toPlainText(), QStringLiteral("Only mine"));

    b.pane->forgetShown();
    EXPECT_TRUE(b.pane->isFresh(QStringLiteral("M2")));
}

// A meeting still being processed shows its stages until notes exist, then "Updating…" over them.
TEST(MeetingNotesPane, AMeetingBeingProcessedShowsItsStagesOrUpdatingOverNotesWrittenBefore)
{
    NotesPaneBed b;
    struct Case {
        const char *status;
        const char *summary;
        bool stages;
        bool updating;
    };
    const Case cases[] = {
        {"processing", "", true, false},
        {"processing", "Notes from before", false, true},
        {"queued", "", true, false},
        {"complete", "Notes", false, false},
        {"failed", "", false, false},
    };
    for (const Case &c : cases) {
        const MeetingContent content = notesOf(QStringLiteral("M1"), QString::fromLatin1(c.summary), QString());
        b.pane->renderChecklist(content, withStatus(QStringLiteral("M1"), c.status));
        EXPECT_EQ(!b.part("meetings.detail.processing")->isHidden(), c.stages) << c.status << " / " << c.summary;
        EXPECT_EQ(!b.part("meetings.detail.updating")->isHidden(), c.updating) << c.status << " / " << c.summary;
    }
}

// An action item added in a meeting; another meeting is chosen and, before its content arrives,
// the first one again: the add's answer is not heard back (another meeting was opened meanwhile),
// so the entry row must start afresh instead of staying disabled.
TEST(MeetingNotesPane, TheEntryRowIsFreedWhenItsAddIsNotHeardBack)
{
    std::vector<MeetingDetailModel::Reply> pending;
    MeetingDetailModel::Services s;
    s.cachedContent = [](const QString &id) -> std::optional<MeetingContent> {
        if (id == QStringLiteral("M"))
            return notesOf(id, QStringLiteral("Summary"), QString());
        return std::nullopt;
    };
    s.addTask = [&](const QString &, const QString &, std::optional<Date>, std::int64_t, std::optional<QString>,
                    std::optional<std::int64_t>, MeetingDetailModel::Reply reply) { pending.push_back(std::move(reply)); };
    MeetingDetailModel detail(s);
    MeetingNotesPane pane(detail, MeetingNotesPane::Services{});
    detail.select(QStringLiteral("M"));
    pane.setContent(*detail.content(), std::nullopt, true);
    auto *entry = pane.findChild<QWidget *>(QStringLiteral("meetings.detail.entry"));
    auto *field = pane.findChild<QuickAddField *>(QStringLiteral("meetings.detail.newTask"));
    ASSERT_TRUE(entry && field);
    field->setText(QStringLiteral("Send the budget"));
    QMetaObject::invokeMethod(entry, "submitted");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_FALSE(entry->isEnabled());

    detail.select(QStringLiteral("N"));   // still loading: nothing of it is drawn
    detail.select(QStringLiteral("M"));
    pane.setContent(*detail.content(), std::nullopt, pane.isFresh(QStringLiteral("M")));
    pending.at(0)({});
    EXPECT_TRUE(entry->isEnabled()) << "the entry row stays disabled";
}
