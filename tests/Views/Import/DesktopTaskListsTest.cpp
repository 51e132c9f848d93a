/*
 * Checks how task lists are ordered, how tasks are traced to their lists, and how chosen lists
 * become an import draft. A backend held in memory stands in for the desktop's store, and each
 * test takes a fresh copy, changes its public fields and passes it straight to the reader, with no
 * bus or second thread involved. The store's contents are kept out of order, so any order in a
 * result is the reader's doing.
 */
#include "Ostrel/Import/DesktopTaskListsReader.h"
#include "OstrelKit/Import/ImportCSV.h"
#include "Platform/DesktopCalendar/DesktopCalendarBackend.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

using platform::DesktopCalendar;
using platform::DesktopTask;

// Task lists in memory, as the desktop's store would give them.
class Lists : public platform::DesktopCalendarBackend {
public:
    std::vector<DesktopCalendar> lists;
    std::vector<DesktopTask> tasks_;
    // When false, tasks() reports failure through its flag, which is how a store that can't be
    // read differs from one that has no tasks.
    bool readable = true;
    bool open(QString *) override { return true; }
    std::vector<DesktopCalendar> collections(platform::DesktopCollectionKind kind) override
    {
        // Lists are handed out for the tasks kind alone; a question about any other kind gets an
        // empty answer.
        return kind == platform::DesktopCollectionKind::tasks ? lists : std::vector<DesktopCalendar>();
    }
    std::vector<platform::DesktopCalendarEvent> events(const QStringList &, Date, Date) override { return {}; }
    std::vector<DesktopTask> tasks(const QStringList &ids, bool *ok) override
    {
        *ok = readable;
        // Matches keep the order in which they are stored, and completed tasks are included, so
        // sorting and filtering are left to the caller.
        std::vector<DesktopTask> out;
        for (const DesktopTask &t : tasks_)
            if (ids.contains(t.listID))
                out.push_back(t);
        return readable ? out : std::vector<DesktopTask>();
    }
    // An unknown task gives no value, which is different from a list with an empty id.
    std::optional<QString> listOfTask(const QString &id) override
    {
        for (const DesktopTask &t : tasks_)
            if (t.id == id)
                return t.listID;
        return std::nullopt;
    }
    void watch(std::function<void()>) override {}
    bool needsDispatch() const override { return false; }
    void dispatch() override {}
};

// The title repeats the id, so a title found in a draft tells which task it came from.
DesktopTask task(const QString &id, const QString &list, bool completed = false)
{
    DesktopTask t;
    t.id = id;
    t.title = id;
    t.listID = list;
    t.completed = completed;
    return t;
}

// Lists a and c share account and title, so only their ids can order them. Of the three tasks t2
// is the completed one, and it shares list a with t3.
Lists store()
{
    Lists s;
    s.lists = {{QStringLiteral("b"), QStringLiteral("Home"), QStringLiteral("work account"), std::nullopt},
               {QStringLiteral("a"), QStringLiteral("Errands"), QStringLiteral("Personal"), std::nullopt},
               {QStringLiteral("c"), QStringLiteral("Errands"), QStringLiteral("Personal"), std::nullopt}};
    s.tasks_ = {task(QStringLiteral("t3"), QStringLiteral("a")), task(QStringLiteral("t1"), QStringLiteral("b")),
                task(QStringLiteral("t2"), QStringLiteral("a"), true)};
    return s;
}

TEST(DesktopTaskListsReader, ListsAreOrderedByAccountTitleAndID)
{
    Lists s = store();
    std::vector<QString> order;
    for (const auto &list : DesktopTaskListsReader::lists(s))
        order.push_back(list.id);
    // "Personal" sorts before "work account": capitals come first.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
    // The unknown task is left out without failing the call, so only t1's list remains.
    EXPECT_EQ(DesktopTaskListsReader::listsHolding(s, {QStringLiteral("t1"), QStringLiteral("gone")}), QSet<QString>{QStringLiteral("b")});
}

TEST(DesktopTaskListsReader, ReadsChosenListsByTaskID)
{
    Lists s = store();
    // The index follows the order in store(): 0 is t3 and 1 is t1.
    s.tasks_[1].notes = QStringLiteral("call first");
    s.tasks_[1].url = QStringLiteral("https://example.com/x");
    s.tasks_[0].url = QStringLiteral("https://example.com/y");
    // List a is chosen twice and must not bring its tasks in twice. The titles are left empty, so
    // the name "Home" expected below has to come from the store.
    const std::vector<DesktopTaskListsReader::TaskList> chosen = {{QStringLiteral("a"), {}, {}}, {QStringLiteral("b"), {}, {}},
                                                                   {QStringLiteral("a"), {}, {}}};
    // Without completed tasks t2 falls away, leaving t1 and t3 in the order of their ids although
    // they come from different lists.
    const ImportDraft open = DesktopTaskListsReader::read(s, chosen, false);
    ASSERT_EQ(open.candidates.size(), 2u);
    EXPECT_EQ(open.candidates[0].item.title, QStringLiteral("t1"));
    // Notes and address are joined by a blank line; t3 has no notes, so its body is the address
    // alone with no empty lines before it.
    EXPECT_EQ(open.candidates[0].item.body, QStringLiteral("call first\n\nhttps://example.com/x"));
    EXPECT_EQ(open.candidates[0].item.list, QStringLiteral("Home"));
    EXPECT_EQ(open.candidates[1].item.body, QStringLiteral("https://example.com/y"));
    EXPECT_EQ(open.label, QStringLiteral("Task lists")); // the source, not the lists chosen
    const ImportDraft all = DesktopTaskListsReader::read(s, chosen, true);
    ASSERT_EQ(all.candidates.size(), 3u);
    // With completed tasks included, t2 takes its place between t1 and t3 instead of going to the
    // end.
    EXPECT_EQ(all.candidates[1].item.title, QStringLiteral("t2"));
    EXPECT_TRUE(all.candidates[1].item.completed);
}

TEST(DesktopTaskListsReader, FailuresSayWhatToDo)
{
    Lists s = store();
    using Chosen = std::vector<DesktopTaskListsReader::TaskList>;
    // Choosing nothing is an error, not an empty draft.
    EXPECT_THROW(DesktopTaskListsReader::read(s, Chosen{}, true), ImportCSV::Failure);
    // One chosen list gone since it was listed fails the whole read.
    EXPECT_THROW(DesktopTaskListsReader::read(s, Chosen{{QStringLiteral("a"), {}, {}}, {QStringLiteral("gone"), {}, {}}}, true),
                 ImportCSV::Failure);
    // Only completed tasks, without them asked for: nothing to import.
    s.tasks_ = {task(QStringLiteral("t2"), QStringLiteral("a"), true)};
    try {
        DesktopTaskListsReader::read(s, Chosen{{QStringLiteral("a"), {}, {}}}, false);
        FAIL() << "read an empty selection";
    } catch (const ImportCSV::Failure &failure) {
        // Only the opening words are compared, which leaves the advice after them free to change.
        EXPECT_TRUE(QString::fromUtf8(failure.what()).startsWith(QStringLiteral("No items were found")));
    }
    // List a is still among the lists, so this failure comes from reading its tasks and not from a
    // list that has gone.
    s.readable = false;
    EXPECT_THROW(DesktopTaskListsReader::read(s, Chosen{{QStringLiteral("a"), {}, {}}}, true), ImportCSV::Failure);
}

} // namespace
} // namespace ostrel
