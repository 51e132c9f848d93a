// The guided import's plan: groups from a draft, the planned draft, and the saved snapshot.

#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Import/GuidedImportPlan.h"

#include <gtest/gtest.h>

namespace ostrel {
namespace {

// The key is also passed as the third argument of make and, for notes, acts as the source path: a
// key such as "Work/a.md" puts the note into the group of its folder Work. A key without a slash
// has no folder, so its tags or metadata decide the group.
ImportCandidate item(const QString &key, const QString &kind, QStringList tags = {}, std::map<QString, QString> metadata = {})
{
    ImportCandidate c;
    c.item = ImportItem::make(key, kind, key, QString());
    c.item.tags = std::move(tags);
    c.item.sourceMetadata = std::move(metadata);
    return c;
}

ImportDraft draftOf(std::vector<ImportCandidate> candidates)
{
    ImportDraft draft = ImportDraft::make(QStringLiteral("export.zip"), std::move(candidates));
    // The selection holds item ids, not keys. The ids are read from the finished draft because the
    // argument was moved from. Each test thus starts with everything selected and takes away what
    // it needs to.
    for (const ImportCandidate &c : draft.candidates)
        draft.selected.insert(c.item.id);
    return draft;
}

// Returns a reference into the draft, so the draft must outlive it; callers keep the planned draft
// in a named variable for this reason. A missing key throws, which fails the test at once.
const ImportItem &byKey(const ImportDraft &draft, const QString &key)
{
    for (const ImportCandidate &c : draft.candidates)
        if (c.item.key == key)
            return c.item;
    throw std::runtime_error("no such item");
}

// Each source's traits: its raw value (only the exact lower-case text reads back), the store
// of this desktop it reads, whether a service connection reads it, and the kinds of file its
// chooser takes (none, not an empty list, where any file goes).
TEST(GuidedImportSources, EachSourcesTraits)
{
    using S = GuidedImportSource;
    using D = GuidedImportSources::DesktopStore;
    struct Case {
        S source;
        const char *raw;
        std::optional<D> store;
        bool connected;
        std::optional<QStringList> extensions;
    };
    const Case cases[] = {
        {S::notes, "notes", D::notes, false, std::nullopt},
        {S::reminders, "reminders", D::taskLists, false, std::nullopt},
        {S::notion, "notion", std::nullopt, true, QStringList{"zip", "md", "markdown", "csv", "html"}},
        {S::bear, "bear", std::nullopt, false, QStringList{"textbundle", "textpack", "zip", "md", "markdown"}},
        {S::obsidian, "obsidian", std::nullopt, false, QStringList{"zip", "md", "markdown", "txt"}},
        {S::evernote, "evernote", std::nullopt, false, QStringList{"enex"}},
        {S::todoist, "todoist", std::nullopt, true, QStringList{"csv"}},
        {S::files, "files", std::nullopt, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        const QString raw = QString::fromLatin1(c.raw);
        EXPECT_EQ(GuidedImportSources::rawValue(c.source), raw);
        EXPECT_EQ(GuidedImportSources::fromRawValue(raw), c.source);
        QString capital = raw;
        // Turns "notes" into "Notes", which must not be read as a source.
        capital[0] = capital[0].toUpper();
        EXPECT_EQ(GuidedImportSources::fromRawValue(capital), std::nullopt);
        EXPECT_EQ(GuidedImportSources::desktopStore(c.source), c.store);
        EXPECT_EQ(GuidedImportSources::isConnected(c.source), c.connected);
        EXPECT_EQ(GuidedImportSources::fileExtensions(c.source), c.extensions);
    }
}

TEST(GuidedImportPlan, FolderPathsLookInsideArchivesAndPastDocumentBundles)
{
    // The file name is dropped, and so is everything up to the last archive:
    // "Outer.ZIP/x/Inner.zip/y/z.md" leaves "y", with the suffix matched in either case. A bundle
    // such as Trip.textbundle is itself the document, so the path stops at its parent, "Notes".
    // Empty parts vanish, turning "/a//b" into "a/b", while dots inside a name, as in "a..b",
    // stay.
    const std::pair<const char *, const char *> cases[] = {
        {"Export.zip/Notes/Work/Page.md", "Notes/Work"},
        {"Notes/Trip.textbundle/text.md", "Notes"},
        {"Page.md", ""},
        {"/a//b/c.md", "a/b"},
        {"Outer.ZIP/x/Inner.zip/y/z.md", "y"},
        {"in/Doc.rtfd/TXT.rtf", "in"},
        {"Box.textpack/text.md", ""},
        {"a..b/c.md", "a..b"},
    };
    for (const auto &[path, folder] : cases)
        EXPECT_EQ(importFolderPath(QString::fromUtf8(path)), QString::fromUtf8(folder)) << path;
}

TEST(GuidedImportPlan, ItemsFallIntoSortedGroupsWithTheirOrigins)
{
    // Each item takes a different way to its group. The later lines reach items by position, so
    // their order matters. loose.md has no folder and is grouped by its tag Trips; plain.md has
    // neither and lands in Uncategorized; the unknown kind goes to Needs attention.
    ImportDraft draft = draftOf({
        item("Export.zip/Work/Plan.md", "note", {"work", "ideas"}),
        item("Export.zip/Work/Other.md", "note"),
        item("Projects abc 0123456789abcdef0123456789ABCDEF/Page.md", "note"),
        item("loose.md", "note", {"Trips"}),
        item("plain.md", "note"),
        item("t1", "task", {}, {{"project_id", "p1"}}),
        item("t2", "task", {}, {{"container_id", "c1"}, {"project_id", "p1"}}),
        item("odd", "unknown"),
        item("far", "note", {}, {{"folder", "Shared/Docs"}, {"account", "me@example.com"}}),
    });
    // Position 5 is t1, whose group is then titled Errands; t2 has no list and falls back to
    // Tasks.
    draft.candidates[5].item.list = QStringLiteral("Errands");
    // Position 1 is Other.md. Deselecting it does not remove its group; it shows up below as a
    // choice of false.
    draft.selected.remove(draft.candidates[1].item.id);

    const GuidedImportPlan notion = GuidedImportPlan::make(GuidedImportSource::notion, draft, false);
    // A group id joins four parts with colons: kind, folder or account, container or project id,
    // and title. t2 carries both a container and a project id, and the container wins, giving
    // "task::c1:Tasks". The folder part keeps the raw name with the page id even where the title
    // drops it, so two pages with the same title stay apart.
    QStringList ids;
    for (const auto &group : notion.groups)
        ids << group.id;
    // By kind, then title, then id; the Notion page id is taken off the folder's title.
    EXPECT_EQ(ids, (QStringList{"note:me@example.com::Docs", "note:Projects abc 0123456789abcdef0123456789ABCDEF::Projects abc",
                                "note:::Trips", "note:::Uncategorized", "note:Work::Work", "task::p1:Errands",
                                "task::c1:Tasks", "unknown:::Needs attention"}))
        << ids.join(u'\n').toStdString();
    // The last argument of make decides whether the groups start out chosen: false gives none,
    // true gives all of them. A new plan starts at the scope step.
    EXPECT_TRUE(notion.selectedGroups.empty());
    EXPECT_EQ(notion.step, GuidedImportStep::scope);

    const GuidedImportPlan files = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    EXPECT_EQ(files.groups.size(), notion.groups.size());
    EXPECT_EQ(files.selectedGroups.size(), files.groups.size());
    // Outside a Notion import the hex text may be a real part of the folder's name, so the title
    // keeps it.
    EXPECT_TRUE(std::any_of(files.groups.begin(), files.groups.end(), [](const auto &g) {
        return g.title == "Projects abc 0123456789abcdef0123456789ABCDEF";
    }));
    // Origins and choices are keyed by item key, not by item id. The folder tag is the tag that
    // matches the folder apart from case, in the tag's own spelling: folder Work, tag "work".
    const GuidedImportPlan::Origin &plan = files.origins.at("Export.zip/Work/Plan.md");
    EXPECT_EQ(plan.group, "note:Work::Work");
    EXPECT_EQ(plan.folderTag, "work");
    EXPECT_EQ(files.origins.at("Export.zip/Work/Other.md").folderTag, std::nullopt);
    // Choices start from the draft's selection at the time the plan is made.
    EXPECT_TRUE(files.choices.at("Export.zip/Work/Plan.md"));
    EXPECT_FALSE(files.choices.at("Export.zip/Work/Other.md"));

    const GuidedImportPlan empty = GuidedImportPlan::make(GuidedImportSource::files, ImportDraft::make("x", {}), true);
    EXPECT_TRUE(empty.groups.empty() && empty.origins.empty() && empty.choices.empty() && empty.selectedGroups.empty());
    EXPECT_TRUE(empty.plannedDraft(ImportDraft::make("x", {}), {}).selected.isEmpty());
}

TEST(GuidedImportPlan, OneDestinationPutsEverythingUnderTheTypedName)
{
    ImportDraft draft = draftOf({
        item("Work/a.md", "note", {"work", "x"}),
        item("t", "task"),
        item("plain.md", "note"),
    });
    draft.candidates[1].item.list = QStringLiteral("Errands");
    GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::obsidian, draft, true);
    plan.singleDestination = true;
    // The name is trimmed before use, so the padded text must come out as "Work" everywhere below.
    plan.destination = QStringLiteral("  Work \n");
    const ImportDraft planned = plan.plannedDraft(draft, {});
    EXPECT_EQ(planned.selected.size(), 3);
    for (const char *key : {"Work/a.md", "plain.md"}) {
        const ImportItem &note = byKey(planned, QString::fromUtf8(key));
        // The whole tag list is replaced: "x" goes as well as "work", and the untagged plain.md
        // gains the destination as its tag.
        EXPECT_EQ(note.tags, QStringList{"Work"}) << key;
        EXPECT_EQ(note.sourceMetadata.at("category"), "Work");
        EXPECT_EQ(note.sourceMetadata.at("destination"), "Work");
        EXPECT_EQ(note.sourceMetadata.at("import_app"), "obsidian");
    }
    const ImportItem &task = byKey(planned, "t");
    // A task gets its destination as its list, so Errands is replaced. The marker below is the
    // text "true", not a boolean, since the metadata maps text to text.
    EXPECT_EQ(task.list, "Work");
    EXPECT_EQ(task.sourceMetadata.at("_ostrel_merge_lists"), "true");
    // Planning keeps the draft's id, so the planned draft still stands for the same import.
    EXPECT_EQ(planned.id, draft.id);
}

TEST(GuidedImportPlan, EachGroupBecomesItsOwnDestination)
{
    // Longer than the 40 characters a destination may have, so the check further down expects the
    // title cut from 60 to 40.
    const QString longTitle = QString(60, u'L');
    // The category "ideas" matches the tag "Ideas" in spite of the case. The task arrives with a
    // merge marker already set, to show that separate destinations take it off again.
    ImportDraft draft = draftOf({
        item("Projects/p.md", "note", {"projects", "Ideas"}, {{"category", "ideas"}}),
        item("plain.md", "note"),
        item(longTitle + "/n.md", "note"),
        item("t", "task", {}, {{"_ostrel_merge_lists", "true"}}),
    });
    const GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    const ImportDraft planned = plan.plannedDraft(draft, {});
    // The folder tag goes, Ideas goes as the category, the group's title comes in.
    const ImportItem &projects = byKey(planned, "Projects/p.md");
    EXPECT_EQ(projects.tags, QStringList{"Projects"});
    EXPECT_EQ(projects.sourceMetadata.at("category"), "Projects");
    const ImportItem &plain = byKey(planned, "plain.md");
    // Uncategorized is recorded as the destination but must not turn into a category or a tag of
    // the note.
    EXPECT_EQ(plain.sourceMetadata.count("category"), 0u);
    EXPECT_EQ(plain.sourceMetadata.at("destination"), "Uncategorized");
    EXPECT_TRUE(plain.tags.isEmpty());
    EXPECT_EQ(byKey(planned, longTitle + "/n.md").sourceMetadata.at("destination"), QString(40, u'L'));
    const ImportItem &task = byKey(planned, "t");
    EXPECT_EQ(task.list, "Tasks");
    EXPECT_EQ(task.sourceMetadata.count("_ostrel_merge_lists"), 0u);
}

TEST(GuidedImportPlan, TheSelectionFollowsGroupsChoicesCompletedTasksAndParents)
{
    // Positions matter here: 0 is completed, 1 is blocked, 3 hangs below 2, 4 below 3, and 5 has a
    // parent that is not in the draft.
    ImportDraft draft = draftOf({
        item("done", "task"),
        item("blocked", "task"),
        item("parent", "task"),
        item("child", "task"),
        item("grandchild", "task"),
        item("orphan-ok", "task"),
    });
    draft.candidates[0].item.completed = true;
    draft.candidates[1].blocked = true;
    draft.candidates[3].item.parentKey = QStringLiteral("parent");
    draft.candidates[4].item.parentKey = QStringLiteral("child");
    draft.candidates[5].item.parentKey = QStringLiteral("imported-before");
    GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    // Leaving out the parent must take the child with it and, through the child, the grandchild,
    // although both are still chosen themselves.
    plan.choices["parent"] = false;
    // Added after the plan was made: never selected, left as it is.
    ImportCandidate late = item("late", "task");
    // The draft selects this item, but the plan has no origin or choice for it, and the plan
    // decides.
    draft.candidates.push_back(late);
    draft.selected.insert(late.item.id);

    auto selectedKeys = [&](const GuidedImportPlan &p) {
        // The second argument names keys imported earlier. A parent found there counts as present,
        // which is what keeps orphan-ok selected.
        const ImportDraft planned = p.plannedDraft(draft, {QStringLiteral("imported-before")});
        QStringList keys;
        for (const ImportCandidate &c : planned.candidates)
            if (planned.selected.contains(c.item.id))
                keys << c.item.key;
        // Compares the whole candidate, so any tag, list or metadata written to an item outside
        // the plan would show up.
        EXPECT_EQ(planned.candidates.back(), late);
        return keys;
    };
    EXPECT_EQ(selectedKeys(plan), QStringList{"orphan-ok"});
    // Brings back only the completed task; blocked stays out whatever the settings.
    plan.includeCompleted = true;
    EXPECT_EQ(selectedKeys(plan), (QStringList{"done", "orphan-ok"}));
    // The whole chain returns with this one change, because planning never cleared the children's
    // own choices.
    plan.choices["parent"] = true;
    EXPECT_EQ(selectedKeys(plan), (QStringList{"done", "parent", "child", "grandchild", "orphan-ok"}));
    // Choices are still true here, but an item also needs its group to be chosen.
    plan.selectedGroups.clear();
    EXPECT_TRUE(selectedKeys(plan).isEmpty());
}

TEST(GuidedImportPlan, RefreshingChoicesLeavesItemsThePlanDoesNotOffer)
{
    ImportDraft draft = draftOf({item("a.md", "note", {"A"}), item("b.md", "note", {"B"}), item("done", "task")});
    draft.candidates[2].item.completed = true;
    GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    // From here b.md is not on offer because its group is not chosen, and the completed task is
    // not because includeCompleted is off.
    plan.selectedGroups.erase("note:::B");
    draft.selected.clear();
    // Copies the now empty selection into the choices of offered items. a.md turns false; the
    // other two keep true, so they come back as chosen if their group or completed tasks are
    // switched on later.
    plan.refreshChoices(draft);
    EXPECT_FALSE(plan.choices.at("a.md"));
    EXPECT_TRUE(plan.choices.at("b.md"));
    EXPECT_TRUE(plan.choices.at("done"));
}

// Reads the bytes the way a saved import is read back. Unreadable input throws, which the
// broken-plan test counts on.
GuidedImportSnapshot readSnapshot(const QByteArray &bytes)
{
    const JsonDocument document(bytes);
    return GuidedImportSnapshot::decode(document.root());
}

TEST(GuidedImportPlan, TheSnapshotKeepsTheDraftsKeysAndThePlanUnderPreparation)
{
    const ImportDraft draft = draftOf({item("Work/a.md", "note", {"work"}), item("t", "task")});
    GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::evernote, draft, true);
    plan.step = GuidedImportStep::review;

    // Optional keys only when they hold something; always-written ones even when empty.
    const nlohmann::ordered_json json = plan.toJson();
    // ordered_json keeps insertion order, so this comparison fixes the order of the keys as well
    // as their names. A plan without batches, as here, writes no key for them.
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"source", "groups", "origins", "selectedGroups", "choices", "singleDestination",
                                              "destination", "includeCompleted", "step", "appleSelection",
                                              "appleIncludedCompleted"}));
    EXPECT_EQ(json["appleSelection"].dump(), "[]");
    // The item has no folder tag, so that key is left out, while the empty tag list is still
    // written.
    EXPECT_EQ(json["origins"]["t"].dump(), R"({"group":"task:::Tasks","tags":[]})");

    const QByteArray saved = GuidedImportSnapshot{draft, plan}.encode();
    const JsonDocument document(saved);
    // The draft's own keys sit at the top level and the plan is nested under "preparation". This
    // lets a plain draft and a full snapshot go through the same decoder.
    EXPECT_TRUE(document.root()["candidates"].isPresent());
    EXPECT_TRUE(document.root()["preparation"].isPresent());
    EXPECT_EQ(readSnapshot(saved), (GuidedImportSnapshot{draft, plan}));

    // Everything filled in comes back as it was.
    plan.singleDestination = true;
    plan.destination = QStringLiteral("Inbox");
    plan.connectedSelection = std::set<QString>{"page-1"};
    plan.appleSelection = {"folder-1", "folder-2"};
    plan.appleIncludedCompleted = true;
    // Batch and asset values are given by position. "b1" and "op1" are both text, so a changed
    // field order could swap them without a compile error.
    plan.batches = std::vector<GuidedImportPlan::Batch>{{std::map<QString, QString>{{"k", "v"}}, "b1", "op1", {"Work/a.md"},
                                                         {{QString(64, u'a'), "a.png", "image", "image/png", std::nullopt}}}};
    plan.cancellationRequested = false;
    plan.previousSelectionApplied = true;
    plan.reviewSelectionInitialized = true;
    plan.step = GuidedImportStep::completed;
    EXPECT_EQ(readSnapshot(GuidedImportSnapshot{draft, plan}.encode()), (GuidedImportSnapshot{draft, plan}));

    // With the candidates' text made once, the same bytes: with and without a plan, with assets.
    ImportDraft withAssets = draft;
    // The quotes in the text need escaping, so both ways of encoding must escape alike to give
    // equal bytes.
    withAssets.assets.push_back({QString(64, u'b'), "b.png", "image", "image/png", QStringLiteral("a \"quoted\" word")});
    for (const ImportDraft &d : {draft, withAssets}) {
        // The text must come from the same candidates as the draft it is passed with; after a
        // change to the candidates it has to be made again.
        const std::string candidates = ImportDraft::candidatesText(d.candidates);
        EXPECT_EQ(GuidedImportSnapshot::encode(d, plan, candidates), (GuidedImportSnapshot{d, plan}.encode()));
        EXPECT_EQ(GuidedImportSnapshot::encode(d, std::nullopt, candidates), (GuidedImportSnapshot{d, std::nullopt}.encode()));
    }

    // A bare draft comes back as a files import, every group chosen, at the review step.
    const GuidedImportSnapshot bare = readSnapshot(draft.encode());
    // Must hold before the plan is dereferenced below. The two groups are the note's Work and the
    // task's Tasks.
    ASSERT_TRUE(bare.plan);
    EXPECT_EQ(bare.plan->source, GuidedImportSource::files);
    EXPECT_EQ(bare.plan->selectedGroups.size(), 2u);
    EXPECT_FALSE(bare.plan->includeCompleted);
    // Differs from a plan built by make, which begins at the scope step.
    EXPECT_EQ(bare.plan->step, GuidedImportStep::review);
}

TEST(GuidedImportPlan, ASnapshotWithABrokenPlanIsUnreadableAsAWhole)
{
    const ImportDraft draft = draftOf({item("a.md", "note")});
    const GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    // Builds a good snapshot afresh for each case and damages just the plan, so one change cannot
    // leak into the next and the draft part stays readable.
    auto broken = [&](const std::function<void(nlohmann::ordered_json &)> &change) {
        nlohmann::ordered_json json = draft.toJson();
        json["preparation"] = plan.toJson();
        change(json["preparation"]);
        return QByteArray::fromStdString(json.dump());
    };
    // Keys that are written even when empty are required when reading: if one is gone, decoding
    // fails instead of filling in a default.
    const std::vector<std::pair<const char *, std::function<void(nlohmann::ordered_json &)>>> cases = {
        {"unknown step", [](auto &p) { p["step"] = "done"; }},
        {"unknown source", [](auto &p) { p["source"] = "paper"; }},
        {"no appleSelection", [](auto &p) { p.erase("appleSelection"); }},
        {"no selectedGroups", [](auto &p) { p.erase("selectedGroups"); }},
        {"no includeCompleted", [](auto &p) { p.erase("includeCompleted"); }},
        {"group without kind", [](auto &p) { p["groups"][0].erase("kind"); }},
        {"batch without keys", [](auto &p) {
             // The plan has no batches to damage, so one is built by hand with an id, an operation
             // id and an empty asset list, but no keys.
             nlohmann::ordered_json batch = nlohmann::ordered_json::object();
             batch["id"] = "b";
             batch["operationID"] = "o";
             batch["assets"] = nlohmann::ordered_json::array();
             p["batches"] = nlohmann::ordered_json::array();
             p["batches"].push_back(batch);
         }},
    };
    // A bare draft without a plan is readable, but a plan that is present and broken must not fall
    // back to that; otherwise the user's choices would be dropped silently.
    for (const auto &[name, change] : cases)
        EXPECT_THROW(readSnapshot(broken(change)), std::exception) << name;
}

TEST(GuidedImportPlan, ADamagedPlanRepeatingAGroupStillPlans)
{
    const ImportDraft draft = draftOf({item("a.md", "note", {"A"})});
    GuidedImportPlan plan = GuidedImportPlan::make(GuidedImportSource::files, draft, true);
    // Two groups now share one id but have the titles "A" and "Other", so a lookup by id is
    // ambiguous.
    plan.groups.push_back({plan.groups.front().id, QStringLiteral("Other"), QString(), QStringLiteral("note")});
    const ImportDraft planned = plan.plannedDraft(draft, {});
    EXPECT_EQ(planned.selected.size(), 1);
    // The first group with the id wins, so the note goes to A, and the repeated group neither
    // fails the planning nor selects the note twice.
    EXPECT_EQ(planned.candidates.front().item.sourceMetadata.at("destination"), "A");
}

} // namespace
} // namespace ostrel
