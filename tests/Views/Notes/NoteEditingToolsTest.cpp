// The open note's editing tools: the toolbar and its insert menu, the editor requests, AI
// writing results and their undo, the AI menu's runs and cards, the template sheet and the
// category suggestions.

#include "NotesPageBed.h"

#include "OstrelKit/Saves/NoteText.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Notes/NoteCategorySuggester.h"
#include "Ostrel/Notes/NoteEditingTools.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Writing/TemplateGenerateSheet.h"
#include <cmath>
#include "Ostrel/Design/AppPrimaryColor.h"
#include <QtWidgets/QPlainTextEdit>
#include "Ostrel/Design/DelayedProgressView.h"
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollBar>
#include <QtGui/QScreen>
#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ostrel::test {
namespace {

QCoro::Task<> editingPause(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

std::optional<WritingChangeError::Kind> refusalOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const WritingChangeError &e) {
        return e.kind;
    }
    return std::nullopt;
}

// A page with notes "n" (open) and "m", editing tools and a category store.
struct EditingBed : PageBed {
    std::shared_ptr<FakeCategoryBackend> fakeCategories = std::make_shared<FakeCategoryBackend>();
    std::unique_ptr<NoteCategoryStore> store;
    std::unique_ptr<NoteEditingTools> tools;
    std::optional<QString> scope = QStringLiteral("account-a");

    NotesPageModel &open(const QString &body, std::vector<QString> tags = {})
    {
        NoteOut n = NotesFakeService::note("n", "N", 20, false, std::move(tags));
        n.bodyMD = body;
        n.title = NoteTitle::from(body);
        service.add(n);
        service.add(NotesFakeService::note("m", "M", 10));
        service.add(NotesFakeService::note("l", "L", 5, false, {}, true));
        store = std::make_unique<NoteCategoryStore>(fakeCategories);
        store->reloadFromCache();
        categoryStore = store.get();
        NotesPageModel &m = make();
        runTask(m.loadNotes());
        NoteEditingTools::Environment env;
        env.accountScope = [this] { return scope; };
        env.outboxGeneration = [this] { return generation; };
        tools = std::make_unique<NoteEditingTools>(m, env);
        select(QStringLiteral("n"));
        return m;
    }
    void select(const QString &id)
    {
        model->setSelection(id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->currentNote() && model->currentNote()->id == id && model->body(); }));
    }
};

// At the default width the insert menu shows its whole title; narrow, it is an icon square.
TEST(NoteToolbar, TheInsertMenuFitsItsTitle)
{
    NoteToolbar bar(AIActionsModel::Services{});
    bar.addLeading(new QLabel(QStringLiteral("128 words")));
    for (const int width : {720, 400, 720}) {
        bar.resize(width, 50);
        bar.show();
        QApplication::processEvents();
        DetailCommandMenu *insert = bar.insertMenu();
        if (width >= 430) {
            EXPECT_EQ(insert->title(), QStringLiteral("Insert"));
            EXPECT_GE(insert->width(), 30 + QFontMetrics(insert->font()).horizontalAdvance(QStringLiteral("Insert"))) << width;
        } else {
            EXPECT_TRUE(insert->title().isEmpty());
            EXPECT_EQ(insert->width(), 30);
        }
    }
}

// The note's actions are made before the row and added at its end (as the notes page does): Tab
// still goes through the row from left to right, and on to what follows it.
TEST(NoteToolbar, TabGoesThroughTheRowInItsOrder)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *actions = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("Note actions"), &window);
    auto *bar = new NoteToolbar(AIActionsModel::Services{}, &window);
    bar->addTrailing(actions);
    auto *after = new QLineEdit(&window);
    column->addWidget(before);
    column->addWidget(bar);
    column->addWidget(after);
    window.resize(720, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    // The writing tools have no actions here (no note), so Tab passes them by.
    const std::vector<QWidget *> expected{bar->insertMenu(), bar->focusButton(), actions, after};
    std::vector<QWidget *> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, expected);
}

TEST(NoteWritingTitles, ValidatedTitlesAndTheTitleLineBothWays)
{
    const struct {
        QString proposed;
        std::optional<QString> title;
    } titles[] = {
        {QStringLiteral("  \"# Plan for May\"  "), QStringLiteral("Plan for May")},
        {QStringLiteral("'Trip'"), QStringLiteral("Trip")},
        // Blanks between the marks are trimmed with them, as one set.
        {QStringLiteral("# \"Plan for May\""), QStringLiteral("Plan for May")},
        {QStringLiteral("\" 'Trip' \" #"), QStringLiteral("Trip")},
        {QStringLiteral("# \" \n"), std::nullopt},
        {QStringLiteral("## \n"), std::nullopt},
        {QStringLiteral("two\nlines"), std::nullopt},
        {QStringLiteral("a\rb"), std::nullopt},
        {QString(500, u'a'), QString(500, u'a')},
        {QString(501, u'a'), std::nullopt},
        {QString(500, u'a') + QStringLiteral("e\u0301"), std::nullopt},
    };
    for (const auto &c : titles) {
        SCOPED_TRACE(c.proposed.left(20).toStdString());
        if (c.title) {
            EXPECT_EQ(validatedWritingTitle(c.proposed), *c.title);
        } else {
            EXPECT_EQ(refusalOf([&] { validatedWritingTitle(c.proposed); }), WritingChangeError::Kind::invalidTitle);
        }
    }

    // Replacing, then an edit below the title line, then restoring: the edit stays.
    const struct {
        QString before;
        QString retitled;
        QString restored;   // of the retitled body with " more" appended to its last line
    } lines[] = {
        {QStringLiteral("# Old\n\ntext"), QStringLiteral("# New\n\ntext"), QStringLiteral("# Old\n\ntext more")},
        {QStringLiteral("  ## Sub\nx"), QStringLiteral("# New\nx"), QStringLiteral("  ## Sub\nx more")},
        {QStringLiteral("plain\nx"), QStringLiteral("# New\nplain\nx"), QStringLiteral("plain\nx more")},
        // A tag line is no heading: it stays below the new title and after the undo.
        {QStringLiteral("#work #q3\nx"), QStringLiteral("# New\n#work #q3\nx"), QStringLiteral("#work #q3\nx more")},
        {QStringLiteral("####### seven\nx"), QStringLiteral("# New\n####### seven\nx"), QStringLiteral("####### seven\nx more")},
        {QStringLiteral("###\nx"), QStringLiteral("# New\nx"), QStringLiteral("###\nx more")},
        {QString(), QStringLiteral("# New\n"), QString()},
    };
    for (const auto &c : lines) {
        SCOPED_TRACE(c.before.toStdString());
        const QString retitled = noteBodyReplacingTitle(c.before, QStringLiteral("New"));
        EXPECT_EQ(retitled, c.retitled);
        EXPECT_EQ(noteBodyFirstLineTitle(retitled), QStringLiteral("New"));
        const QString edited = c.before.isEmpty() ? retitled : retitled + QStringLiteral(" more");
        EXPECT_EQ(noteBodyRestoringTitle(edited, QStringLiteral("New"), c.before), c.restored);
    }
    EXPECT_EQ(noteBodyFirstLineTitle(QStringLiteral("#T\nx")), QStringLiteral("#T"));
    // A heading edited after the retitle, even by a trailing space, is not taken back.
    EXPECT_EQ(refusalOf([] { noteBodyRestoringTitle(QStringLiteral("# New \nx"), QStringLiteral("New"), QStringLiteral("x")); }),
              WritingChangeError::Kind::changed);
}

TEST(NoteToolbar, InsertMenuWidthFocusHelpAndTheLockedNote)
{
    QStringList chosen;
    int templates = 0;
    const auto spec = [&](int width, bool focus, bool locked) {
        return noteToolbarSpec(width, focus, locked, [&](const QString &raw) { chosen << raw; }, [&] { ++templates; });
    };
    const NoteToolbarSpec narrow = spec(429, false, false);
    EXPECT_FALSE(narrow.insertShowsTitle);
    EXPECT_TRUE(spec(430, false, false).insertShowsTitle);
    QStringList ids;
    for (const Command &c : narrow.insertCommands)
        ids << (c.separator ? QStringLiteral("|") : c.id + QLatin1Char('=') + c.title);
    EXPECT_EQ(ids.join(QLatin1Char(',')),
              QStringLiteral("heading=Heading,bulletList=Bullet list,numberedList=Numbered list,checklist=Checklist,quote=Quote,"
                             "code=Code block,divider=Divider,table=Table,image=Image,pdf=PDF,audio=Audio,|,"
                             "Generate a template\u2026=Generate a template\u2026"));
    // Every block shows its icon (a symbol missing from the table draws nothing).
    for (const Command &c : narrow.insertCommands) {
        if (!c.separator && c.icon) {
            EXPECT_TRUE(Icons::menuIconImage(*c.icon)) << c.id.toStdString() << " " << c.icon->toStdString();
        }
    }
    narrow.insertCommands[3].action();
    narrow.insertCommands.back().action();
    EXPECT_EQ(chosen, QStringList{QStringLiteral("checklist")});
    EXPECT_EQ(templates, 1);
    EXPECT_EQ(narrow.focusHelp, QStringLiteral("Focus on this note"));
    EXPECT_EQ(spec(600, true, false).focusHelp, QStringLiteral("Show Organizer"));
    EXPECT_TRUE(narrow.showsAIButton);
    EXPECT_FALSE(spec(600, false, true).showsAIButton);

    // The widget follows its width and the lock.
    NoteToolbar bar(AIActionsModel::Services{});
    bar.resize(429, 50);
    bar.show();
    EXPECT_EQ(bar.insertMenu()->title(), QString());
    bar.resize(430, 50);
    EXPECT_EQ(bar.insertMenu()->title(), QStringLiteral("Insert"));
    bar.setState(false, true);
    EXPECT_FALSE(bar.aiButton()->isVisible());
    QStringList emitted;
    QObject::connect(&bar, &NoteToolbar::blockChosen, [&](const QString &raw) { emitted << raw; });
    bar.insertMenu()->commands().front().action();
    EXPECT_EQ(emitted, QStringList{QStringLiteral("heading")});
}

TEST(NoteEditorRequests, EveryRequestIsNewAndACommandEndsWithTheSelection)
{
    EditingBed bed;
    bed.open(QStringLiteral("# N\n\nbody"));
    NoteEditingTools &tools = *bed.tools;
    tools.insertBlock(QStringLiteral("table"));
    const EditorCommand first = *tools.editorCommand();
    tools.insertBlock(QStringLiteral("table"));
    EXPECT_EQ(tools.editorCommand()->name, QStringLiteral("table"));
    EXPECT_NE(tools.editorCommand()->id, first.id);
    tools.insertMarkdown(QStringLiteral("## Goals"));
    const QUuid insert = tools.editorInsert()->id;
    tools.insertMarkdown(QStringLiteral("## Goals"));
    EXPECT_NE(tools.editorInsert()->id, insert);
    bed.select(QStringLiteral("m"));
    EXPECT_FALSE(tools.editorCommand());

    // The AI actions of a note, and the editor's own choices.
    EXPECT_EQ(tools.aiActionIDs(QStringLiteral("m"), QStringLiteral("# M\n\nbody")),
              (QStringList{"continue", "title", "organize", "cleanup", "concise", "summarize"}));
    EXPECT_EQ(tools.aiActionIDs(QStringLiteral("m"), QStringLiteral("# Only a heading\n- [ ]\n- ")),
              (QStringList{"continue", "organize", "cleanup", "concise", "summarize"}));
    int sheets = 0;
    QObject::connect(&tools, &NoteEditingTools::templateSheetRequested, [&] { ++sheets; });
    tools.handleEditorAIAction(QStringLiteral("template"));
    tools.handleEditorAIAction(QStringLiteral("concise"));
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(tools.slashAIAction(), QStringLiteral("concise"));
    // An action chosen in one note's editor is never carried out on the next note.
    bed.select(QStringLiteral("n"));
    EXPECT_FALSE(tools.slashAIAction());
}

TEST(NoteWritingResults, AppliedResultsAndTheirRefusals)
{
    EditingBed bed;
    NotesPageModel &model = bed.open(QStringLiteral("# N\n\nbody of n"));
    NoteEditingTools &tools = *bed.tools;
    const QString n = QStringLiteral("n");
    const QString start = *model.body();

    // Replaced whole; shown afresh and saved like an edit.
    const qint64 revision = model.bodyRevision();
    tools.applyWritingResult(QStringLiteral("concise"), QStringLiteral("# N\n\nshort"), n, start);
    EXPECT_EQ(model.body(), QStringLiteral("# N\n\nshort"));
    EXPECT_EQ(model.bodyRevision(), revision + 1);
    EXPECT_EQ(bed.saves->pendingContent(SaveHub::Kind::note, n).value_or(QString()), QStringLiteral("# N\n\nshort"));

    // Appended after exactly one blank line, whatever white space surrounds either part.
    model.commitBody(QStringLiteral("\n\n  first part \n\n\n"), n);
    tools.applyWritingResult(QStringLiteral("continue"), QStringLiteral("\n  next part\n"), n, *model.body());
    EXPECT_EQ(model.body(), QStringLiteral("first part\n\nnext part"));

    const struct {
        const char *name;
        QString action;
        QString result;
        std::function<void()> arrange;
        WritingChangeError::Kind kind;
    } refusals[] = {
        {"typed since", QStringLiteral("concise"), QStringLiteral("x"), [] {}, WritingChangeError::Kind::changed},
        {"title of nothing", QStringLiteral("title"), QStringLiteral("T"),
         [&] { model.commitBody(QStringLiteral("# Heading\n- [ ]\n- "), n); }, WritingChangeError::Kind::unavailable},
        {"long title", QStringLiteral("title"), QString(501, u'x'), [&] { model.commitBody(QStringLiteral("words here"), n); },
         WritingChangeError::Kind::invalidTitle},
        {"title on two lines", QStringLiteral("title"), QStringLiteral("a\nb"), [] {}, WritingChangeError::Kind::invalidTitle},
        {"another note", QStringLiteral("concise"), QStringLiteral("x"), [&] { bed.select(QStringLiteral("m")); },
         WritingChangeError::Kind::unavailable},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const std::optional<QString> selected = model.selection();
        const QString before = model.body().value_or(QString());
        const QString stale = std::string_view(c.name) == "typed since" ? before + QStringLiteral(" earlier") : before;
        EXPECT_EQ(refusalOf([&] { tools.applyWritingResult(c.action, c.result, n, stale); }), c.kind);
        EXPECT_EQ(model.body().value_or(QString()), before);
        EXPECT_EQ(model.selection(), selected);
    }

    // The open note is locked.
    model.setSelection(QStringLiteral("l"));
    EXPECT_EQ(refusalOf([&] { tools.applyWritingResult(QStringLiteral("concise"), QStringLiteral("x"), QStringLiteral("l"), QString()); }),
              WritingChangeError::Kind::unavailable);

    // Retitling a note that is still being made.
    runTask(model.createOrReuseNote(false));
    ASSERT_TRUE(model.creatingNoteID());
    const QString fresh = *model.creatingNoteID();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.body().has_value(); }));
    model.commitBody(QStringLiteral("some words"), fresh);
    EXPECT_EQ(refusalOf([&] { tools.applyWritingResult(QStringLiteral("title"), QStringLiteral("T"), fresh, QStringLiteral("some words")); }),
              WritingChangeError::Kind::unavailable);
}

TEST(NoteWritingResults, UndoRestoresOnlyWhatTheChangeLeftAsItWas)
{
    EditingBed bed;
    NotesPageModel &model = bed.open(QStringLiteral("# Old\n\ntext"));
    NoteEditingTools &tools = *bed.tools;
    const QString n = QStringLiteral("n");

    // A retitle is taken back below later edits.
    WritingUndo retitle = tools.applyWritingResult(QStringLiteral("title"), QStringLiteral("\"New\""), n, *model.body());
    EXPECT_EQ(model.body(), QStringLiteral("# New\n\ntext"));
    model.commitBody(QStringLiteral("# New\n\ntext and more"), n);
    runTask(retitle.restore());
    EXPECT_EQ(model.body(), QStringLiteral("# Old\n\ntext and more"));

    // A rewrite is taken back only while the body is exactly what it wrote.
    WritingUndo appended = tools.applyWritingResult(QStringLiteral("continue"), QStringLiteral("next"), n, *model.body());
    model.commitBody(*model.body() + QStringLiteral("!"), n);
    EXPECT_EQ(refusalOf([&] { runTask(appended.restore()); }), WritingChangeError::Kind::changed);
    EXPECT_EQ(model.body(), QStringLiteral("# Old\n\ntext and more\n\nnext!"));

    WritingUndo rewrite = tools.applyWritingResult(QStringLiteral("cleanup"), QStringLiteral("clean"), n, *model.body());
    bed.select(QStringLiteral("m"));
    EXPECT_EQ(refusalOf([&] { runTask(rewrite.restore()); }), WritingChangeError::Kind::unavailable);
    bed.select(n);
    // After a sign-out or a reset of the outbox the undo ends as a cancellation and changes nothing.
    ++bed.generation;
    try {
        runTask(rewrite.restore());
        ADD_FAILURE() << "the undo ran in another generation";
    } catch (const std::exception &e) {
        EXPECT_TRUE(FriendlyError::isCancellation(e));
    }
    EXPECT_EQ(model.body(), QStringLiteral("clean"));
    --bed.generation;
    runTask(rewrite.restore());
    EXPECT_EQ(model.body(), QStringLiteral("# Old\n\ntext and more\n\nnext!"));
}

// The AI menu over a transform that answers "<action>: <input>" after `delay` ms, or throws.
struct AIBed {
    ActionFeedbackStore store;
    std::optional<QString> owner = QStringLiteral("account-a:1");
    int delay = 0;
    std::optional<QString> failure;
    std::vector<std::tuple<QString, QString, QString>> applied;
    std::vector<std::pair<QString, QString>> retitled;
    std::function<std::optional<WritingUndo>()> applyOutcome = [] { return WritingUndo{[]() -> QCoro::Task<> { co_return; }}; };
    std::unique_ptr<AIActionsModel> model;

    AIBed()
    {
        store.owner = [this] { return owner; };
        AIActionsModel::Services services;
        services.transform = [this](QString action, QString text, std::optional<QString>) -> QCoro::Task<QString> {
            if (delay)
                co_await editingPause(delay);
            if (failure)
                throw std::runtime_error(failure->toStdString());
            co_return action + QStringLiteral(": ") + text;
        };
        model = std::make_unique<AIActionsModel>(services);
        model->setFeedback(&store);
        model->setInputs(inputs(QStringLiteral("hello world")));
    }
    AIActionsModel::Inputs inputs(const QString &body)
    {
        AIActionsModel::Inputs in;
        in.noteBody = body;
        in.noteID = QStringLiteral("n");
        in.feedbackKey = QStringLiteral("note:n");
        in.onApply = [this](QString action, QString text, QString input) {
            applied.emplace_back(action, text, input);
            return applyOutcome();
        };
        in.onRetitle = [this](QString title, QString input) {
            retitled.emplace_back(title, input);
            return WritingUndo{[]() -> QCoro::Task<> { co_return; }};
        };
        return in;
    }
    AIAction action(const QString &id) const
    {
        for (const AIAction &a : AIActionsModel::catalogue())
            if (a.id == id)
                return a;
        return {};
    }
    const NotificationCardContent *card() const
    {
        const auto id = store.entryForKey(QStringLiteral("note:n"));
        for (const auto &e : store.entries())
            if (id && e.id == *id)
                return &e.content;
        return nullptr;
    }
};

TEST(AIActions, TheMenuListsTheOfferedActionsInCatalogueOrder)
{
    AIBed bed;
    const struct {
        std::optional<QStringList> ids;
        QString menu;
    } cases[] = {
        {std::nullopt, QStringLiteral("Organize thoughts,Clean up,Shorten,Summarize,|,Continue writing,Retitle,Elaborate")},
        {QStringList{"elaborate", "summarize"}, QStringLiteral("Summarize,|,Elaborate")},
        {QStringList{"cleanup", "concise", "concise"}, QStringLiteral("Clean up,Shorten")},
        {QStringList{"continue", "title", "elaborate"}, QStringLiteral("Continue writing,Retitle,Elaborate")},
        {QStringList{"title", "bogus"}, QStringLiteral("Retitle")},
        {QStringList{}, QString()},
    };
    for (const auto &c : cases) {
        AIActionsModel::Inputs in = bed.inputs(QStringLiteral("hello"));
        in.actionIDs = c.ids;
        bed.model->setInputs(in);
        QStringList titles;
        for (const AIMenuCommand &command : bed.model->commands())
            titles << (command.separator ? QStringLiteral("|") : command.title);
        EXPECT_EQ(titles.join(QLatin1Char(',')), c.menu);
    }
    AIActionsModel::Inputs in = bed.inputs(QStringLiteral("body"));
    in.inputOverrides[QStringLiteral("title")] = QString();
    bed.model->setInputs(in);
    EXPECT_EQ(bed.model->inputFor(bed.action(QStringLiteral("title"))), QString());
    EXPECT_EQ(bed.model->inputFor(bed.action(QStringLiteral("concise"))), QStringLiteral("body"));
    bed.model->setInputs(bed.inputs(QStringLiteral(" \n ")));
    EXPECT_FALSE(bed.model->menuEnabled());
}

TEST(AIActions, ReviewApplyRetitleAndTheirCards)
{
    AIBed bed;
    // A rewrite waits for review; applying hands it to the host and offers Undo.
    bed.model->run(bed.action(QStringLiteral("concise")));
    ASSERT_TRUE(bed.model->preview());
    EXPECT_EQ(bed.model->preview()->result, QStringLiteral("concise: hello world"));
    EXPECT_FALSE(bed.model->busy());
    bed.model->apply(*bed.model->preview(), bed.model->preview()->result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.applied.empty(); }));
    EXPECT_FALSE(bed.model->preview());
    EXPECT_EQ(bed.applied[0], std::make_tuple(QStringLiteral("concise"), QStringLiteral("concise: hello world"), QStringLiteral("hello world")));
    ASSERT_TRUE(bed.card());
    EXPECT_EQ(bed.card()->headline, QStringLiteral("Shorten applied."));
    EXPECT_EQ(bed.card()->primaryLabel, QStringLiteral("Undo"));

    // The title is applied at once, without review.
    bed.model->run(bed.action(QStringLiteral("title")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.retitled.empty(); }));
    EXPECT_FALSE(bed.model->preview());
    EXPECT_EQ(bed.card()->headline, QStringLiteral("Retitle applied."));
    EXPECT_EQ(bed.store.entries().size(), 1u);

    // A refusal of the host shows its sentence and no Try again.
    bed.applyOutcome = []() -> std::optional<WritingUndo> { throw WritingChangeError(WritingChangeError::Kind::changed); };
    bed.model->run(bed.action(QStringLiteral("cleanup")));
    ASSERT_TRUE(bed.model->preview());
    bed.model->apply(*bed.model->preview(), bed.model->preview()->result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bed.card() && bed.card()->tone == ActionTone::destructive; }));
    EXPECT_EQ(bed.card()->headline, QStringLiteral("Couldn't rewrite this note"));
    EXPECT_EQ(bed.card()->context, QStringLiteral("This item changed after the action. Your latest changes were kept."));
    EXPECT_FALSE(bed.card()->primaryLabel);

    // A failed transform offers Try again; the next edit of the body takes the card away.
    bed.failure = QStringLiteral("boom");
    bed.model->run(bed.action(QStringLiteral("summarize")));
    ASSERT_TRUE(bed.card());
    EXPECT_EQ(bed.card()->primaryLabel, QStringLiteral("Try again"));
    EXPECT_TRUE(bed.model->failureVisible());
    bed.model->setInputs(bed.inputs(QStringLiteral("hello world!")));
    EXPECT_FALSE(bed.card());
    EXPECT_FALSE(bed.model->failureVisible());
}

TEST(AIActions, AHostThatRedrawsWhileWritingKeepsItsCallbackAlive)
{
    AIBed bed;
    // The page hands in new inputs while the result is written (the body changed); the running
    // callback's own values must outlive that.
    std::vector<QString> seen;
    AIActionsModel::Inputs in = bed.inputs(QStringLiteral("hello world"));
    in.onApply = [&bed, &seen, note = QStringLiteral("note-n")](QString, QString text, QString) -> std::optional<WritingUndo> {
        bed.model->setInputs(bed.inputs(text));
        seen.push_back(note);
        return std::nullopt;
    };
    bed.model->setInputs(in);
    bed.model->run(bed.action(QStringLiteral("concise")));
    ASSERT_TRUE(bed.model->preview());
    bed.model->apply(*bed.model->preview(), bed.model->preview()->result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }));
    EXPECT_EQ(seen[0], QStringLiteral("note-n"));
}

TEST(AIActions, LateResultsAreDroppedQuietly)
{
    AIBed bed;
    bed.delay = 50;
    // The body changed while the transform ran: no sheet, no card, the menu back at once.
    bed.model->run(bed.action(QStringLiteral("concise")));
    EXPECT_TRUE(bed.model->busy());
    bed.model->run(bed.action(QStringLiteral("cleanup")));   // one run at a time
    EXPECT_EQ(bed.model->running(), QStringLiteral("concise"));
    bed.model->setInputs(bed.inputs(QStringLiteral("hello again")));
    EXPECT_FALSE(bed.model->busy());
    QTest::qWait(120);
    EXPECT_FALSE(bed.model->preview());
    EXPECT_TRUE(bed.store.entries().empty());

    // Another account meanwhile: dropped.
    bed.model->run(bed.action(QStringLiteral("concise")));
    bed.owner = QStringLiteral("account-b:1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.model->busy(); }));
    EXPECT_FALSE(bed.model->preview());
    EXPECT_TRUE(bed.store.entries().empty());

    // A trigger is consumed even when it names nothing offered.
    int consumed = 0;
    AIActionsModel::Inputs in = bed.inputs(QStringLiteral("hello again"));
    in.actionIDs = QStringList{QStringLiteral("concise")};
    bed.model->setInputs(in);
    bed.model->handleTrigger(QStringLiteral("title"), [&] { ++consumed; });
    EXPECT_EQ(consumed, 1);
    EXPECT_FALSE(bed.model->busy());
}

TEST(AIActions, TheButtonShowsBusyAndTheReviewSheetAppends)
{
    AIActionsButton button(AIActionsModel::Services{[](QString action, QString text, std::optional<QString>) -> QCoro::Task<QString> {
                                                        co_await editingPause(30);
                                                        co_return action + QLatin1Char(':') + text;
                                                    },
                                                    {}});
    std::vector<QString> applied;
    AIActionsModel::Inputs in;
    in.noteBody = QStringLiteral("- [x] done\n- [ ] open");
    in.feedbackKey = QStringLiteral("note:n");
    in.onApply = [&](QString, QString text, QString) -> std::optional<WritingUndo> {
        applied.push_back(text);
        return std::nullopt;
    };
    button.model().setInputs(in);
    button.show();
    EXPECT_TRUE(button.menu()->isVisible());
    // Chosen from the menu, whose commands the run's own redraw replaces.
    const auto commands = button.menu()->commands();
    const auto next = std::find_if(commands.begin(), commands.end(), [](const Command &c) { return c.id == QLatin1String("continue"); });
    ASSERT_NE(next, commands.end());
    button.menu()->setCommands(commands);
    button.menu()->commands()[std::size_t(next - commands.begin())].action();
    EXPECT_TRUE(button.busyButton()->isVisible());
    EXPECT_FALSE(button.menu()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.sheet() != nullptr; }));
    EXPECT_EQ(button.sheet()->confirmButton()->title(), QStringLiteral("Append"));
    EXPECT_FALSE(button.sheet()->findChild<QWidget *>(QStringLiteral("ai.preview.current")));
    EXPECT_GE(button.sheet()->minimumWidth(), 520);
    button.sheet()->confirmButton()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !applied.empty(); }));
    EXPECT_EQ(applied[0], QStringLiteral("continue:- [x] done\n- [ ] open"));
}

// Every writing action has an icon of the set (the menu and the review sheet show it).
TEST(AIActions, EveryActionHasAnIcon)
{
    for (const AIAction &action : AIActionsModel::catalogue())
        EXPECT_TRUE(Icons::has(action.icon)) << action.id.toStdString() << " -> " << action.icon.toStdString();
}

// The review sheet's header is the action's icon in the accent before its title, read as a
// heading; the current text is dimmed on a faint box, the proposed one stands at full strength
// on a stronger box; each column's label is a heading.
TEST(AIActions, TheReviewSheetShowsTheActionAndSetsTheColumnsApart)
{
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("polish"), QStringLiteral("Polish"), QStringLiteral("sparkles"), QString()};
    payload.input = QStringLiteral("teh plan");
    payload.result = QStringLiteral("The plan");
    AIPreviewSheet sheet(payload, {});
    sheet.show();
    auto *icon = sheet.findChild<QLabel *>(QStringLiteral("ai.preview.icon"));
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("ai.preview.title"));
    ASSERT_TRUE(title);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Polish"));
    EXPECT_LT(icon->geometry().left(), title->geometry().left()) << "the icon before the title";
    for (const char *name : {"ai.preview.current", "ai.preview.result"}) {
        SCOPED_TRACE(name);
        QWidget *column = sheet.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_TRUE(column);
        auto *label = column->findChild<QLabel *>();
        ASSERT_TRUE(label);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->role(), QAccessible::Heading);
    }
    QWidget *current = sheet.findChild<QWidget *>(QStringLiteral("ai.preview.current.box"));
    QWidget *result = sheet.findChild<QWidget *>(QStringLiteral("ai.preview.result.box"));
    ASSERT_TRUE(current && result);
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(current->graphicsEffect());
    ASSERT_TRUE(dim);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.75);
    EXPECT_FALSE(result->graphicsEffect()) << "the proposed text at full strength";
    // The proposed box's edge is tinted by the accent, the current one's is the grey separator.
    const QImage shot = sheet.grab().toImage();
    const QPoint resultEdge = result->mapTo(&sheet, QPoint(result->width() / 2, 0));
    const QPoint currentEdge = current->mapTo(&sheet, QPoint(current->width() / 2, 0));
    const QColor a = shot.pixelColor(resultEdge * sheet.devicePixelRatioF());
    const QColor c = shot.pixelColor(currentEdge * sheet.devicePixelRatioF());
    EXPECT_NE(a, c);
    EXPECT_GT(a.blue() - a.red(), c.blue() - c.red()) << "the accent (blue) in the proposed edge";
}

// The header's icon takes the accent of the appearance shown, again after a switch.
TEST(AIActions, TheReviewSheetsIconFollowsTheAppearance)
{
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("polish"), QStringLiteral("Polish"), QStringLiteral("sparkles"), QString()};
    payload.input = QStringLiteral("teh plan");
    payload.result = QStringLiteral("The plan");
    AIPreviewSheet sheet(payload, {});
    sheet.show();
    auto *icon = sheet.findChild<QLabel *>(QStringLiteral("ai.preview.icon"));
    ASSERT_TRUE(icon);
    // The colour of the icon's most opaque pixel.
    const auto ink = [icon] {
        const QImage image = icon->pixmap().toImage();
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        best.setAlpha(255);
        return best;
    };
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 12;
    };
    const QColor lightAccent = AppPrimaryColor::shared().pairColor().resolve(Appearance::light());
    const QColor darkAccent = AppPrimaryColor::shared().pairColor().resolve(Appearance::darkAppearance());
    ASSERT_FALSE(near(lightAccent, darkAccent)) << "the accent's two values differ";
    EXPECT_TRUE(near(ink(), lightAccent)) << ink().name().toStdString();
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_TRUE(near(ink(), darkAccent)) << ink().name().toStdString() << " for " << darkAccent.name().toStdString();
}

// Each column's label is a caption: the caption size at semibold, in the secondary text colour of
// the appearance shown (not the label colour), following a switch between light and dark.
TEST(AIActions, TheReviewColumnsAreLabelledInTheCaptionStyle)
{
    AppearanceRestore restore;
    AppearanceMonitor::shared().setOverride(Appearance::light());
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("polish"), QStringLiteral("Polish"), QStringLiteral("sparkles"), QString()};
    payload.input = QStringLiteral("teh plan");
    payload.result = QStringLiteral("The plan");
    AIPreviewSheet sheet(payload, {});
    sheet.show();
    for (const Appearance appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.dark ? "dark" : "light");
        AppearanceMonitor::shared().setOverride(appearance);
        for (const char *name : {"ai.preview.current.label", "ai.preview.result.label"}) {
            SCOPED_TRACE(name);
            auto *label = sheet.findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->font(), Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::DemiBold));
            const QColor ink = label->palette().color(QPalette::WindowText);
            EXPECT_EQ(ink, SystemAppearance::secondaryTextColor().resolve(appearance));
            EXPECT_NE(ink, SystemColors::color(SystemColor::label, appearance));
        }
    }
}

// Task markers in a preview become the renderer's ballot boxes: a dash item only, the checked
// box with a check, whatever the letter case.
TEST(AIActions, TheReviewSheetShowsTaskMarkersAsBallotBoxes)
{
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("polish"), QStringLiteral("Polish"), QStringLiteral("sparkles"), QString()};
    payload.input = QStringLiteral("- [X] done");
    payload.result = QStringLiteral("- [x] done\n  - [ ] open\n* [x] star\n+ [ ] plus");
    AIPreviewSheet sheet(payload, {});
    sheet.show();
    QWidget *column = sheet.findChild<QWidget *>(QStringLiteral("ai.preview.result"));
    ASSERT_TRUE(column);
    auto *text = column->findChild<SelectableMarkdownText *>();
    ASSERT_TRUE(text);
    const QString shown = text->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2611 done"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\u2610 open"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar(0x2612))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[x] star"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[ ] plus"))) << shown.toStdString();
}

// A long note's review scrolls inside its boxes: the sheet stays on the screen with its buttons
// in reach, however tall the text.
TEST(AIActions, TheReviewSheetOfALongNoteStaysOnTheScreen)
{
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("concise"), QStringLiteral("Shorten"), QStringLiteral("sparkles"), QString()};
    QStringList paragraphs;
    for (int i = 0; i < 300; ++i)
        paragraphs << QStringLiteral("Paragraph %1 of a long meeting note, with words enough to wrap once or twice.").arg(i);
    payload.input = paragraphs.join(QStringLiteral("\n\n"));
    payload.result = payload.input;
    AIPreviewSheet sheet(payload, {});
    sheet.show();
    QCoreApplication::processEvents();
    const QRect screen = sheet.screen()->availableGeometry();
    EXPECT_LE(sheet.height(), screen.height());
    EXPECT_GE(sheet.height(), 460);
    EXPECT_GE(sheet.width(), 760);
    const QRect apply(sheet.confirmButton()->mapTo(&sheet, QPoint(0, 0)), sheet.confirmButton()->size());
    EXPECT_TRUE(sheet.rect().contains(apply)) << "Apply within the sheet";
    auto *text = sheet.findChild<QWidget *>(QStringLiteral("ai.preview.result"))->findChild<SelectableMarkdownText *>();
    ASSERT_TRUE(text);
    EXPECT_GT(text->verticalScrollBar()->maximum(), 0) << "the text scrolls in its box";
    // Both open at their first line, also the one the keyboard lands in.
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QCoreApplication::processEvents();
    for (auto *box : sheet.findChildren<SelectableMarkdownText *>()) {
        box->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    }
}

// Return applies the reviewed result, also while a text box holds the keyboard; Escape cancels.
TEST(AIActions, ReturnAppliesTheReviewAndEscapeCancelsIt)
{
    AIPreviewPayload payload;
    payload.action = {QStringLiteral("concise"), QStringLiteral("Shorten"), QStringLiteral("sparkles"), QString()};
    payload.input = QStringLiteral("a long text");
    payload.result = QStringLiteral("short");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        QStringList applied;
        AIPreviewSheet sheet(payload, [&](const QString &text) { applied << text; });
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        auto *text = sheet.findChild<QWidget *>(QStringLiteral("ai.preview.current"))->findChild<SelectableMarkdownText *>();
        ASSERT_TRUE(text);
        text->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
        if (key == Qt::Key_Escape) {
            EXPECT_TRUE(applied.isEmpty());
        } else {
            EXPECT_EQ(applied, QStringList{QStringLiteral("short")});
        }
        EXPECT_FALSE(sheet.isVisible());
    }
}

TEST(TemplateSheet, GeneratesInsertsAndKeepsTheLastResultOnAFailure)
{
    std::vector<QString> asked;
    bool fail = false;
    std::vector<QString> inserted;
    TemplateGenerateSheet sheet([&](const QString &markdown) { inserted.push_back(markdown); },
                                [&](QString action, QString text, std::optional<QString> noteID) -> QCoro::Task<QString> {
                                    EXPECT_EQ(action, QStringLiteral("template"));
                                    EXPECT_FALSE(noteID);
                                    asked.push_back(text);
                                    if (fail)
                                        throw std::runtime_error("The service can't be reached.");
                                    co_return QStringLiteral("## Goals\n- [ ] one");
                                });
    sheet.setDescription(QStringLiteral("   \n"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    sheet.generate();
    EXPECT_TRUE(asked.empty());

    sheet.setDescription(QStringLiteral("  sprint planning \n"));
    sheet.primaryAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value(); }));
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("sprint planning")});
    EXPECT_EQ(sheet.primaryButton()->title(), QStringLiteral("Insert"));
    // The result sits 12 points inside its bordered area on every side.
    sheet.show();
    auto *area = sheet.findChild<QScrollArea *>(QStringLiteral("ostrel.notes.templateResult"));
    auto *text = area ? area->findChild<SelectableMarkdownText *>() : nullptr;
    ASSERT_TRUE(text);
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->isVisible() && text->width() + 24 == area->viewport()->width(); }))
        << text->width() << " in " << area->viewport()->width();
    EXPECT_EQ(text->mapTo(area->viewport(), QPoint(0, 0)), QPoint(12, 12));
    {
        // Its outline is the accent at 35 % over the sheet, not a solid selection colour.
        const QImage shot = sheet.grab().toImage();
        const QPoint top = area->mapTo(&sheet, QPoint(area->width() / 2, 0));
        const QColor under = shot.pixelColor(top - QPoint(0, 3));
        const QColor accent = AppPrimaryColor::shared().accentColor().resolve(AppearanceMonitor::shared().current());
        const QColor edge = shot.pixelColor(top);
        const auto mixed = [&](int a, int b) { return int(std::lround(a * 0.35 + b * 0.65)); };
        EXPECT_NEAR(edge.red(), mixed(accent.red(), under.red()), 14) << edge.name().toStdString();
        EXPECT_NEAR(edge.green(), mixed(accent.green(), under.green()), 14) << edge.name().toStdString();
        EXPECT_NEAR(edge.blue(), mixed(accent.blue(), under.blue()), 14) << edge.name().toStdString();
    }

    fail = true;
    sheet.againButton()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }));
    EXPECT_EQ(sheet.result(), QStringLiteral("## Goals\n- [ ] one"));
    ASSERT_TRUE(sheet.errorDialog());
    EXPECT_TRUE(sheet.errorDialog()->presented());
    sheet.errorDialog()->setPresented(false);

    EXPECT_TRUE(inserted.empty());
    sheet.primaryAction();
    EXPECT_EQ(inserted, std::vector<QString>{QStringLiteral("## Goals\n- [ ] one")});
}

// The sheet is headed by the sparkles and a heading; its three side lines are captions; a request
// under way shows the small spinner, not a progress bar.
TEST(TemplateSheet, HeadedBySparklesAndAHeadingWithTheSmallSpinner)
{
    TemplateGenerateSheet sheet({}, [&](QString, QString, std::optional<QString>) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        co_return QStringLiteral("## Goals");
    });
    sheet.show();
    auto *icon = sheet.findChild<QLabel *>(QStringLiteral("ostrel.notes.templateIcon"));
    ASSERT_TRUE(icon) << "no sparkles before the title";
    EXPECT_FALSE(icon->pixmap().isNull());
    auto *title = sheet.findChild<QLabel *>(QStringLiteral("ostrel.notes.templateTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    const QFont caption = Typography::font(Typography::pointSize(ContrastTextStyle::caption), QFont::Normal);
    for (const QString &text : {Strings::Notes::aReusableStructureFromYour(), Strings::Notes::trySprintPlanningForA(),
                                Strings::Notes::nothingIsAddedUntilYou()}) {
        const QList<QLabel *> labels = sheet.findChildren<QLabel *>();
        const auto it = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == text; });
        ASSERT_NE(it, labels.end()) << text.toStdString();
        EXPECT_EQ((*it)->font(), caption) << text.toStdString() << " at " << (*it)->font().pointSizeF();
    }
    // The description field is named by its title for a screen reader.
    auto *field = sheet.findChild<QPlainTextEdit *>(QStringLiteral("ostrel.notes.templateDescription"));
    ASSERT_TRUE(field);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("Describe the template you need"));
    sheet.setDescription(QStringLiteral("sprint planning"));
    sheet.primaryAction();
    auto *spinner = sheet.findChild<DelayedProgressView *>(QStringLiteral("ostrel.notes.templateProgress"));
    ASSERT_TRUE(spinner) << "the request shows no small spinner";
    EXPECT_TRUE(spinner->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.result().has_value(); }));
    EXPECT_FALSE(spinner->isVisible());
}

// The description grows with its text from two lines to five, then scrolls; it shows the focus
// outline, and Tab leaves it for the sheet's buttons rather than typing a tab into it.
TEST(TemplateSheet, TheDescriptionGrowsFromTwoToFiveLinesAndTabLeavesIt)
{
    TemplateGenerateSheet sheet({}, [](QString, QString, std::optional<QString>) -> QCoro::Task<QString> { co_return QString(); });
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto *field = sheet.findChild<QPlainTextEdit *>(QStringLiteral("ostrel.notes.templateDescription"));
    ASSERT_TRUE(field);
    const auto heightFor = [&](const QString &text) {
        sheet.setDescription(text);
        QCoreApplication::processEvents();
        return field->height();
    };
    const int empty = heightFor(QString());
    const int one = heightFor(QStringLiteral("sprint planning"));
    const int three = heightFor(QStringLiteral("a\nb\nc"));
    const int five = heightFor(QStringLiteral("a\nb\nc\nd\ne"));
    const int eight = heightFor(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh"));
    const int line = field->fontMetrics().lineSpacing();
    EXPECT_EQ(one, empty) << "two lines at least";
    EXPECT_EQ(three - one, line);
    EXPECT_EQ(five - three, 2 * line);
    EXPECT_EQ(eight, five) << "five lines at most";

    // The field's outline: the house's focus outline while it has the keyboard, its resting one
    // otherwise (read at the edge, away from the insertion point).
    sheet.setDescription(QStringLiteral("sprint planning"));
    field->clearFocus();
    const QPoint edge(1, field->height() / 2);
    const QColor resting = field->grab().toImage().pixelColor(edge);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(field->hasFocus());
    EXPECT_NE(field->grab().toImage().pixelColor(edge), resting) << "no focus outline";
    EXPECT_EQ(field->height(), one) << "the outline moves nothing";
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus()) << "Tab stays in the description";
    EXPECT_EQ(field->toPlainText(), QStringLiteral("sprint planning"));
}

// Suggestions over the page, the category store and a feedback store with an owner.
struct SuggestBed : EditingBed {
    ActionFeedbackStore feedback;
    std::optional<QString> owner = QStringLiteral("account-a:1");
    QString reply;
    int delay = 0;
    std::optional<QString> failure;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> steps;   // undo, redo
    std::unique_ptr<NoteCategorySuggester> suggester;

    NotesPageModel &openWith(std::vector<QString> tags = {})
    {
        fakeCategories->add(QStringLiteral("c-ideas"), QStringLiteral("Ideas"));
        NotesPageModel &m = open(QStringLiteral("# N\n\nplans for work and travel"), std::move(tags));
        feedback.owner = [this] { return owner; };
        NoteCategorySuggester::Environment env;
        env.aiTransform = [this](QString action, QString, std::optional<QString> noteID) -> QCoro::Task<QString> {
            EXPECT_EQ(action, QStringLiteral("tags"));
            EXPECT_EQ(noteID, QStringLiteral("n"));
            if (delay)
                co_await editingPause(delay);
            if (failure)
                throw std::runtime_error(failure->toStdString());
            co_return reply;
        };
        env.registerUndo = [this](const QString &name, std::function<void()> undo, std::function<void()> redo) {
            EXPECT_EQ(name, QStringLiteral("Suggested categories"));
            steps.emplace_back(std::move(undo), std::move(redo));
        };
        env.outboxGeneration = [this] { return generation; };
        suggester = std::make_unique<NoteCategorySuggester>(m, *tools, env);
        suggester->setFeedback(&feedback);
        return m;
    }
    const ActionFeedbackStore::Entry *card(const QString &key) const
    {
        const auto id = feedback.entryForKey(key);
        for (const auto &e : feedback.entries())
            if (id && e.id == *id)
                return &e;
        return nullptr;
    }
};

TEST(NoteCategorySuggestions, AppliedSuggestionsAndTakingThemBackFromEveryPlace)
{
    SuggestBed bed;
    bed.openWith();
    ASSERT_TRUE(bed.suggester->offered());
    // Work (leading #), work again (a duplicate), Ideas (an existing key), Travel, and a fourth.
    bed.reply = QStringLiteral("#Work, work,  ideas\n- Travel, Fourth");
    bed.suggester->suggest(QStringLiteral("n"), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.suggester->busy(); }));
    const std::vector<std::pair<QString, QString>> filed{{"n", "cat-work"}, {"n", "c-ideas"}, {"n", "cat-travel"}};
    EXPECT_EQ(bed.fakeCategories->categorized, filed);
    ASSERT_EQ(bed.suggester->changes().size(), 1u);
    const QString change = bed.suggester->changes().begin()->first;
    EXPECT_EQ(change, change.toUpper());
    EXPECT_EQ(bed.tools->editorCommand()->name, QStringLiteral("recordCategoryChange"));
    EXPECT_EQ(bed.tools->editorCommand()->argument, change);
    const auto *card = bed.card(QStringLiteral("notes.category-suggestions:") + change);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->content.headline, QStringLiteral("Added 3 suggested categories"));
    EXPECT_EQ(card->content.primaryLabel, QStringLiteral("Undo"));
    ASSERT_EQ(bed.steps.size(), 1u);

    // The card's Undo removes exactly those, closes the card and tells the editor.
    runTask(bed.feedback.runAction(card->id));
    EXPECT_EQ(bed.fakeCategories->removed, filed);
    EXPECT_FALSE(bed.card(QStringLiteral("notes.category-suggestions:") + change));
    EXPECT_EQ(bed.tools->editorCommand()->name, QStringLiteral("undoCategoryChange"));
    // ...and can itself be undone from the window's stack, which files them again.
    ASSERT_EQ(bed.steps.size(), 2u);
    bed.steps.back().first();
    EXPECT_EQ(bed.fakeCategories->categorized.size(), 6u);
    EXPECT_EQ(bed.tools->editorCommand()->name, QStringLiteral("recordCategoryChange"));
    bed.steps.back().second();
    EXPECT_EQ(bed.fakeCategories->removed.size(), 6u);

    // The editor's own history: no command back to the editor, no new step on the window's stack.
    const QUuid lastCommand = bed.tools->editorCommand()->id;
    bed.suggester->applyEditorHistory(QStringLiteral("n"), change, true);
    EXPECT_EQ(bed.fakeCategories->categorized.size(), 9u);
    EXPECT_EQ(bed.tools->editorCommand()->id, lastCommand);
    EXPECT_EQ(bed.steps.size(), 2u);
    bed.suggester->applyEditorHistory(QStringLiteral("m"), change, false);
    EXPECT_EQ(bed.fakeCategories->removed.size(), 6u);
}

TEST(NoteCategorySuggestions, NothingNewFailuresAndRunsThatNoLongerCount)
{
    SuggestBed bed;
    NotesPageModel &model = bed.openWith({QStringLiteral("work"), QStringLiteral("Ideas")});
    // Every name is already a tag of the note.
    bed.reply = QStringLiteral("WORK, #ideas");
    bed.suggester->suggest(QStringLiteral("n"), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.suggester->busy(); }));
    const auto *nothing = bed.card(QStringLiteral("notes.category-suggestions"));
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->content.headline, Strings::Categories::noNewCategoriesToAdd());
    EXPECT_FALSE(nothing->content.primaryLabel);
    EXPECT_TRUE(bed.fakeCategories->categorized.empty());

    // Another note chosen while the service answers: idle at once, nothing applied or shown.
    bed.feedback.dismissByKey(QStringLiteral("notes.category-suggestions"));
    bed.reply = QStringLiteral("Travel");
    bed.delay = 50;
    bed.suggester->suggest(QStringLiteral("n"), QString());
    EXPECT_TRUE(bed.suggester->busy());
    bed.suggester->suggest(QStringLiteral("n"), QString());   // one run at a time
    bed.select(QStringLiteral("m"));
    EXPECT_FALSE(bed.suggester->busy());
    QTest::qWait(120);
    EXPECT_TRUE(bed.fakeCategories->categorized.empty());
    EXPECT_TRUE(bed.feedback.entries().empty());

    // A failure says so in the note's notice; nothing is applied.
    bed.select(QStringLiteral("n"));
    bed.delay = 0;
    bed.failure = QStringLiteral("boom");
    bed.suggester->suggest(QStringLiteral("n"), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bed.suggester->busy(); }));
    ASSERT_TRUE(model.notices().notice());
    EXPECT_EQ(model.notices().notice()->message, Strings::Notes::couldntSuggestTags() + QLatin1Char(' ') + FriendlyError::messageFromText("boom"));
    EXPECT_TRUE(bed.fakeCategories->categorized.empty());

    // No owner (signed out), or a locked note: no run starts.
    bed.failure.reset();
    bed.owner.reset();
    bed.suggester->suggest(QStringLiteral("n"), QString());
    EXPECT_FALSE(bed.suggester->busy());
    bed.owner = QStringLiteral("account-a:1");
    bed.suggester->suggest(QStringLiteral("l"), QString());
    EXPECT_FALSE(bed.suggester->busy());
}

} // namespace
} // namespace ostrel::test
