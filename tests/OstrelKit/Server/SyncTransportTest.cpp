/*
 * Checks how SyncTransport answers by itself for operations that a transport need not implement.
 * MinimalTransport overrides the required calls just so that an object can be created, and
 * inherits the rest. The test runs each inherited call through a helper that reduces the thrown
 * ServerError to a status and a body, then compares both with a table. One default throws a
 * URLError instead and is checked apart from the table.
 */
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Import/ImportReceipt.h"
#include "OstrelKit/Models/NoteCategoryOut.h"
#include "OstrelKit/Models/NoteOut.h"
#include "OstrelKit/Models/PreparationOut.h"
#include "OstrelKit/Models/ServiceResults.h"
#include "OstrelKit/Models/WorkSessionOut.h"
#include "OstrelKit/Server/ImportMutation.h"
#include "OstrelKit/Server/ServerError.h"
#include "OstrelKit/Server/SyncTransport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;

namespace {

// A transport that implements only what every transport must; its calls are never made here.
class MinimalTransport : public SyncTransport {
public:
    // Being noreturn, this lets the overrides end without a return statement. They contain no
    // co_await or co_return, so they are plain functions that return a task type, and calling one
    // would throw at the call itself.
    [[noreturn]] static void never() { throw std::logic_error("not used"); }
    // These overrides make the class concrete. If SyncTransport gains another pure virtual method,
    // the object in the test can't be created until an override is added here.
    QCoro::Task<NoteOut> createNote(std::optional<QString>) const override { never(); }
    QCoro::Task<NoteOut> patchNote(QString, FieldDictionary, std::optional<QString>) const override { never(); }
    QCoro::Task<NoteOut> setNoteArchived(QString, bool) const override { never(); }
    QCoro::Task<NoteOut> restoreNote(QString) const override { never(); }
    QCoro::Task<> deleteNote(QString, bool) const override { never(); }
    QCoro::Task<std::optional<QString>> updateNotes(QString, QString, std::optional<QString>) const override { never(); }
    QCoro::Task<TaskOut> createTask(QString, std::int64_t, std::optional<Date>, std::optional<Date>, std::optional<QString>,
                                    std::optional<std::int64_t>, std::optional<QString>, std::optional<QStringList>,
                                    std::optional<QString>, std::optional<QString>, std::optional<QString>) const override { never(); }
    QCoro::Task<TaskOut> patchTask(QString, FieldDictionary, std::optional<QString>) const override { never(); }
    QCoro::Task<> changeTaskTag(QString, std::optional<QString>) const override { never(); }
    QCoro::Task<> deleteTask(QString) const override { never(); }
    QCoro::Task<> reorderTasks(QStringList, bool) const override { never(); }
    QCoro::Task<PromoteResult> promoteTasks(QString, std::optional<QStringList>, std::optional<std::int64_t>) const override { never(); }
    QCoro::Task<TaskListOut> createTaskList(QString, QString, std::optional<QString>, std::optional<QString>) const override { never(); }
    QCoro::Task<> patchTaskList(std::int64_t, FieldDictionary) const override { never(); }
    QCoro::Task<> deleteTaskList(std::int64_t) const override { never(); }
    QCoro::Task<VocabTermOut> createVocabTerm(QString, QString, QString, QString) const override { never(); }
    QCoro::Task<VocabTermOut> patchVocabTerm(QString, FieldDictionary) const override { never(); }
    QCoro::Task<> deleteVocabTerm(QString) const override { never(); }
    QCoro::Task<QString> uploadImage(QByteArray, QString, std::optional<QByteArray>, std::optional<QString>, QString) const override { never(); }
    QCoro::Task<QString> uploadMedia(QByteArray, QString, QString, QString, QString) const override { never(); }
    QCoro::Task<> setUploadText(QString, QString) const override { never(); }
};

// Runs the call and returns the status and body of the ServerError it throws, so that one
// comparison covers both. An exception of another type isn't caught here and fails the test that
// called.
template <typename Call>
std::pair<int, QString> unavailable(Call call)
{
    try {
        call();
    } catch (const ServerError &e) {
        return {e.status(), e.body()};
    }
    // Status 0 matches no row of the table, since each expects 501, so a call that returns
    // normally shows up as a mismatch with a readable text.
    return {0, QStringLiteral("did not fail")};
}

} // namespace

TEST(SyncTransport, DefaultsFailAtOnceWithTheirOwnTexts)
{
    // The object is const, so the inherited defaults have to be callable on a const transport,
    // just as the overrides above are.
    const MinimalTransport t;
    // The requirement only labels a failing row. std::function gives the lambdas, which each have
    // a type of their own, one common type to be stored under.
    struct Case {
        const char *requirement;
        std::function<void()> call;
        const char *text;
    };
    // The tasks are dropped without being awaited. An error kept inside a task would therefore go
    // unseen, so a default has to throw before it returns one. The arguments are mostly default
    // values, as the answer must not depend on them. The five category calls share one text, and
    // the two preparation calls share another.
    const Case cases[] = {
        {"sendImport", [&] { (void)t.sendImport(server::ImportMutation{}); }, "Import unavailable"},
        {"emailInvite", [&] { (void)t.emailInvite({}, {}, {}); }, "Invitation email unavailable"},
        {"sendCalendarEvent", [&] { (void)t.sendCalendarEvent({}); }, "Event editing unavailable"},
        {"sendWorkSession", [&] { (void)t.sendWorkSession({}); }, "Work sessions unavailable"},
        {"createNoteCategory", [&] { (void)t.createNoteCategory({}, {}); }, "Categories unavailable"},
        {"renameNoteCategory", [&] { (void)t.renameNoteCategory({}, {}); }, "Categories unavailable"},
        {"deleteNoteCategory", [&] { (void)t.deleteNoteCategory({}); }, "Categories unavailable"},
        {"restoreNoteCategory", [&] { (void)t.restoreNoteCategory({}); }, "Categories unavailable"},
        {"setNoteCategory", [&] { (void)t.setNoteCategory({}, {}, true); }, "Categories unavailable"},
        {"createPreparation", [&] { (void)t.createPreparation({}, {}, {}); }, "Preparation transport unavailable"},
        {"patchPreparation", [&] { (void)t.patchPreparation({}, {}, {}); }, "Preparation transport unavailable"},
        {"updatePersonalNotes", [&] { (void)t.updatePersonalNotes({}, {}, {}); }, "Personal notes transport unavailable"},
    };
    // The pair holds an int and a QString, the same types that the helper returns, so status and
    // text are compared in one step.
    for (const Case &c : cases)
        EXPECT_EQ(unavailable(c.call), std::pair(501, QString::fromLatin1(c.text))) << c.requirement;

    // The thirteenth default fails as an unsupported address, not as a service answer.
    try {
        (void)t.sendMeetingChange(QStringLiteral("m"), R"({"action":"delete"})");
        // Reached only if the call returns normally. A ServerError wouldn't get here either: the
        // handler below takes URLError alone, so the wrong type ends the test as an uncaught
        // exception.
        ADD_FAILURE() << "meeting change default did not fail";
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), URLError::unsupportedURL);
    }
}
