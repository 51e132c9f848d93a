// Short action scripts per operation kind: enqueue, deliver, reload from disk, read. A read is
// what a page sees: the service's answer with the pending ops laid over it. Whatever has or has
// not reached the service yet, and across restarts, the read must stay the same.

#include "OstrelKit/Sync/OpFold.h"
#include "OstrelKit/Sync/OpHub.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace ostrel;
using Json = OpFold::Json;

namespace {

// run() reads op without checking that it holds a value, and expected is parsed as it stands, so a
// step is built through one of the four helpers below, which fill in the member its action needs.
struct Step {
    enum class Action { enqueue, deliver, reload, read } action;
    std::optional<SyncOp> op;   // enqueue
    int count = 0;              // deliver: how many from the head (0: all)
    const char *expected = nullptr;   // read
};

Step enqueue(SyncOp op) { return {Step::Action::enqueue, std::move(op), 0, nullptr}; }
Step deliver(int count = 0) { return {Step::Action::deliver, std::nullopt, count, nullptr}; }
Step reload() { return {Step::Action::reload, std::nullopt, 0, nullptr}; }
Step read(const char *expected) { return {Step::Action::read, std::nullopt, 0, expected}; }

// Rows without the time stamps the fold writes from the clock.
Json withoutClock(Json rows)
{
    // Rows that are not objects have no keys to drop and pass through unchanged.
    for (Json &row : rows) {
        if (row.is_object()) {
            row.erase("created_at");
            row.erase("updated_at");
        }
    }
    return rows;
}

// The service holds one entry; delivering an op lays it over the service's copy for good.
class Script {
public:
    Script(ReadCache::Kind kind, QString key, const char *service) : m_kind(kind), m_key(std::move(key)), m_service(Json::parse(service))
    {
        open();
    }

    // A failed ASSERT leaves run() only: the rest of this script is skipped, but the test that
    // called it goes on with whatever follows.
    void run(const std::vector<Step> &steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // A failure message then names the step by its index, counted from 0.
            SCOPED_TRACE(i);
            const Step &s = steps[i];
            switch (s.action) {
            case Step::Action::enqueue:
                m_hub->enqueue(*s.op);
                // The op is on disk before the next step starts, so a reload may follow any
                // enqueue directly.
                ASSERT_TRUE(m_hub->persist());
                break;
            case Step::Action::deliver: {
                // A count of 0 becomes the queue's length at this moment. The loop also stops at
                // an empty queue, so a count larger than the queue delivers what there is.
                int left = s.count == 0 ? int(m_hub->queue().size()) : s.count;
                while (left-- > 0 && !m_hub->queue().empty()) {
                    const SyncOp head = m_hub->queue().front();
                    // The op is laid over m_service before it leaves the queue. Its effect thus
                    // passes from the pending side to the service's side, and a read before or
                    // after the step gives the same rows.
                    OpFold::fold(head, ReadCache::rawValue(m_kind), m_key, m_service, false, m_hub->foldStore());
                    std::vector<SyncOp> rest(m_hub->queue().begin() + 1, m_hub->queue().end());
                    m_hub->setQueue(std::move(rest));
                    // Stored after each single op rather than once at the end, so the outbox on
                    // disk holds just the ops not yet delivered. With three ops queued, deliver(2)
                    // followed by a reload finds the third alone.
                    ASSERT_TRUE(m_hub->persist());
                }
                break;
            }
            case Step::Action::reload:
                // The old hub is gone before open() makes the next one over the same folder, so
                // two hubs never share the outbox. Only the hub is made anew: m_service and
                // m_cache live on, and the pending ops can come back only from disk.
                m_hub.reset();
                open();
                break;
            case Step::Action::read: {
                // The folded bytes are compared and dropped, never put back into m_service, so a
                // read can stand anywhere in a script without changing what later steps start
                // from.
                const QByteArray bytes = m_hub->foldPending(QByteArray::fromStdString(m_service.dump()), m_kind, m_key);
                // Both sides are parsed, so spacing in the expected text does not count. The
                // clock's fields are dropped from the actual rows only; an expected text that
                // names created_at or updated_at would not match.
                EXPECT_EQ(withoutClock(Json::parse(bytes.toStdString())), Json::parse(s.expected));
                break;
            }
            }
        }
    }

private:
    void open()
    {
        OpHub::Environment env;
        env.directory = m_folder.path();
        env.readCache = [this] { return &m_cache; };
        m_hub = std::make_unique<OpHub>(std::move(env));
    }

    // The order of these members matters. The cache's path lies in the folder, so the folder comes
    // first, and the hub comes last so that it is destroyed while the cache and the folder still
    // exist.
    test::TempFolder m_folder{false};
    ReadCache m_cache{m_folder.file(QStringLiteral("read-cache"))};
    ReadCache::Kind m_kind;
    QString m_key;
    Json m_service;
    std::unique_ptr<OpHub> m_hub;
};

QByteArray f(const char *json) { return QByteArray(json); }

} // namespace

TEST(OrderingScript, NotePatches)
{
    // The second patch both replaces the title and adds a field, so the row goes from "old"
    // through "a" to "b" with pinned set. The archive then takes the row out of the list, first as
    // a pending op and again once delivered.
    Script script(ReadCache::Kind::notes, QStringLiteral("all"), R"([{"id":"n","title":"old"}])");
    script.run({
        enqueue(SyncOp::NotePatch{"n", f(R"({"title":"a"})")}),
        read(R"([{"id":"n","title":"a"}])"),
        reload(),
        read(R"([{"id":"n","title":"a"}])"),
        enqueue(SyncOp::NotePatch{"n", f(R"({"title":"b","pinned":true})")}),
        deliver(),
        read(R"([{"id":"n","title":"b","pinned":true}])"),
        enqueue(SyncOp::NoteArchive{"n", true}),
        reload(),
        read("[]"),
        deliver(),
        read("[]"),
    });
}

TEST(OrderingScript, NoteCreateAndDelete)
{
    // The service starts with nothing, so the full row can come only from the create's default
    // fields with the patch's title laid over them. Stopping after the head and reloading makes
    // the rest of the queue come back from disk.
    Script script(ReadCache::Kind::notes, QStringLiteral("all"), "[]");
    script.run({
        enqueue(SyncOp::NoteCreate{"n"}),
        reload(),
        enqueue(SyncOp::NotePatch{"n", f(R"({"title":"t"})")}),
        deliver(1),
        reload(),
        deliver(),
        read(R"([{"id":"n","title":"t","pinned":false,"locked":false,"tags":[],"category_ids":[],"snippet":"","body_md":"","backlink_count":0}])"),
        enqueue(SyncOp::NoteDelete{"n", false}),
        read("[]"),
        reload(),
        read("[]"),
        deliver(),
        read("[]"),
    });
}

TEST(OrderingScript, TaskPatchesCompletionAndReorder)
{
    // The reorder ranks from 1 in the order of its ids: b gets 1 and a gets 2. deliver(2) sends
    // the two patches and leaves the reorder waiting, which the last read depends on, since only a
    // pending reorder can still lose b and rank a as 1.
    Script script(ReadCache::Kind::tasks, QStringLiteral("all"),
                  R"([{"id":"a","title":"A","done":false,"sort_order":0},{"id":"b","title":"B","done":false,"sort_order":0}])");
    script.run({
        enqueue(SyncOp::TaskPatch{"a", f(R"({"title":"A2"})")}),
        enqueue(SyncOp::TaskPatch{"a", f(R"({"done":true,"completion_at":"2025-01-01T00:00:00.000000Z"})")}),
        enqueue(SyncOp::TaskReorder{{"b", "a"}, false}),
        reload(),
        read(R"([{"id":"b","title":"B","done":false,"sort_order":1},{"id":"a","title":"A2","done":true,"sort_order":2}])"),
        deliver(2),
        reload(),
        read(R"([{"id":"b","title":"B","done":false,"sort_order":1},{"id":"a","title":"A2","done":true,"sort_order":2}])"),
        enqueue(SyncOp::TaskDelete{"b"}),
        deliver(),
        // The delete took b out of the pending reorder, so a alone is ranked first.
        read(R"([{"id":"a","title":"A2","done":true,"sort_order":1}])"),
    });
}

TEST(OrderingScript, TaskListsMadeHere)
{
    // The row shows the create and the patch combined: the name is the patch's "Home2", the icon
    // the create's, and the colour null because none was given. Its sort_order is the largest
    // signed 64-bit number, so the list sorts after the others. Once deleted, it must not come
    // back through the reload or the delivery.
    Script script(ReadCache::Kind::taskLists, QStringLiteral("all"), R"([{"id":1,"name":"Inbox","open_count":0}])");
    script.run({
        enqueue(SyncOp::TaskListCreate{-5, "k", "Home", "house", std::nullopt}),
        enqueue(SyncOp::TaskListPatch{-5, f(R"({"name":"Home2"})")}),
        reload(),
        read(R"([{"id":1,"name":"Inbox","open_count":0},{"id":-5,"name":"Home2","icon":"house","color":null,"sort_order":9223372036854775807,"system_key":null,"open_count":0}])"),
        enqueue(SyncOp::TaskListDelete{-5}),
        read(R"([{"id":1,"name":"Inbox","open_count":0}])"),
        reload(),
        deliver(),
        read(R"([{"id":1,"name":"Inbox","open_count":0}])"),
    });
}

TEST(OrderingScript, CategoriesAndVocabulary)
{
    Script categories(ReadCache::Kind::noteCategories, QStringLiteral("all"), "[]");
    categories.run({
        enqueue(SyncOp::NoteCategoryCreate{"c", "Work"}),
        enqueue(SyncOp::NoteCategoryChange{"c", f(R"({"name":"Job","key":"job","previous_key":"work"})")}),
        reload(),
        deliver(1),
        reload(),
        deliver(),
    });
    // Two patches to different fields of one term must add up: enabled comes from the first and
    // term from the second, and neither sets the other's field back to the service's value.
    Script vocabulary(ReadCache::Kind::vocabulary, QStringLiteral("all"), R"([{"id":"v","term":"x","enabled":true}])");
    vocabulary.run({
        enqueue(SyncOp::VocabTermPatch{"v", f(R"({"enabled":false})")}),
        enqueue(SyncOp::VocabTermPatch{"v", f(R"({"term":"y"})")}),
        reload(),
        read(R"([{"id":"v","term":"y","enabled":false}])"),
        deliver(),
        read(R"([{"id":"v","term":"y","enabled":false}])"),
        enqueue(SyncOp::VocabTermDelete{"v"}),
        reload(),
        read("[]"),
    });
}

TEST(OrderingScript, Meetings)
{
    // A meeting change names what it does in its own "action" field. The title change edits the
    // row of m in place, while the archive takes the row of k out of the list; each is read once
    // while pending and again after its delivery.
    Script script(ReadCache::Kind::meetings, QStringLiteral("all"), R"([{"id":"m","title":"Standup"},{"id":"k","title":"K"}])");
    script.run({
        enqueue(SyncOp::MeetingChange{"m", f(R"({"action":"title","title":"Daily"})")}),
        reload(),
        read(R"([{"id":"m","title":"Daily"},{"id":"k","title":"K"}])"),
        deliver(),
        enqueue(SyncOp::MeetingChange{"k", f(R"({"action":"archive","archived":true})")}),
        read(R"([{"id":"m","title":"Daily"}])"),
        reload(),
        deliver(),
        read(R"([{"id":"m","title":"Daily"}])"),
    });
}
