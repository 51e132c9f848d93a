// The action items card of a meeting's notes.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"
#include "tests/Views/PopupSurfaceCheck.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtGui/QAccessible>

using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

namespace {

// A card on its own, with every action written down.
struct CardBed {
    std::vector<std::pair<QString, std::string>> patches;   // task id, the body as JSON
    std::vector<QString> opened;
    std::vector<QString> toggled;
    int shownTasks = 0;
    int entryFocused = 0;
    // The host answers an action with new tasks before it is done with the one it was given.
    bool answersAtOnce = false;
    // Declared last and so destroyed first, while the lists and counters that its actions write to
    // still exist.
    std::unique_ptr<MeetingTasksCard> card;

    explicit CardBed(std::vector<TaskOut> tasks)
    {
        MeetingTasksCard::Actions a;
        // The body is kept as its JSON text, so a comparison covers the whole patch and an extra
        // key would fail the test.
        a.onPatch = [this](const TaskOut &t, const OpFields &body) { patches.emplace_back(t.id, body.dump()); };
        // With `answersAtOnce` the card's tasks are replaced before `t.id` is read. If `t`
        // referred to an entry in the card's own list, it would be dangling by then.
        a.onOpen = [this](const TaskOut &t) {
            if (answersAtOnce)
                card->setTasks({}, std::nullopt);
            opened.push_back(t.id);
        };
        a.onToggle = [this](const TaskOut &t) { toggled.push_back(t.id); };
        a.onShowTasks = [this] { ++shownTasks; };
        a.focusEntry = [this] { ++entryFocused; };
        // A fixed clock keeps whatever the card derives from the current time the same on each
        // run.
        a.now = [] { return Date(800000000); };
        card = std::make_unique<MeetingTasksCard>(std::move(a));
        card->resize(600, 400);
        card->setTasks(std::move(tasks), std::nullopt);
        // Shown but not waited for. Tests that depend on exposure or on the active window wait for
        // it themselves.
        card->show();
    }
};

// Builds an open task with the few fields these tests need; the others keep their defaults. Id and
// title are read as Latin-1, so plain ASCII is expected.
TaskOut cardTask(const char *id, const char *title, std::int64_t priority = 0)
{
    TaskOut t;
    t.id = QString::fromLatin1(id);
    t.title = QString::fromLatin1(title);
    t.priority = priority;
    return t;
}

} // namespace

// Follows one rename from the click to the patch, with new tasks arriving in the middle of it,
// then ticks another row and folds the strip. The steps share one card, so each starts from what
// the one before left.
TEST(MeetingTasksCard, ARowIsRenamedInPlaceAndReturnGoesOnToTheEntryRow)
{
    CardBed b({cardTask("a", "Draft agenda"), cardTask("b", "Book room")});
    b.card->activateWindow();
    // Typing needs keyboard focus, and a widget has that only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.card.get()));
    RowTitle *title = b.card->title(QStringLiteral("a"));
    ASSERT_TRUE(title);
    // The title is a scrolling text widget, so mouse events go to its viewport and not to the
    // widget itself.
    QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(title->editing());
    EXPECT_EQ(b.card->editingID(), QStringLiteral("a")) << "the row being edited opens its strip";
    // Looks the row up on each call instead of keeping a pointer, because rows can be rebuilt when
    // the card's tasks change.
    const auto pill = [&](const char *id) { return qobject_cast<RowPillWidget *>(b.card->row(QString::fromLatin1(id))); };
    ASSERT_TRUE(pill("a") && pill("b"));
    EXPECT_TRUE(pill("a")->selected()) << "the row with the strip is drawn selected";
    EXPECT_FALSE(pill("b")->selected());
    auto *strip = b.card->row(QStringLiteral("a"))->findChild<QWidget *>(QStringLiteral("meetings.detail.task.strip"));
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->isVisible());
    // The click put the caret near the start of the text. End moves it behind the last letter, so
    // the typing gives "Draft agenda v2".
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" v2"));
    // Tasks arriving meanwhile do not take the field away from the typing.
    b.card->setTasks({cardTask("a", "Draft agenda"), cardTask("b", "Book room"), cardTask("c", "New")}, std::nullopt);
    // The same widget, not just an equal one: a rebuilt row would lose the caret and the letters
    // typed so far.
    EXPECT_EQ(b.card->title(QStringLiteral("a")), title);
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("a"), std::string(R"({"title":"Draft agenda v2"})")));
    // Return does two things: it sends the new title, and it asks the host to focus its entry row
    // so the next item can be typed.
    EXPECT_EQ(b.entryFocused, 1);
    // Row c arrived during the rename and is listed now, so the update was held back and not lost.
    EXPECT_EQ(b.card->shownRows(false), (QStringList{"a", "b", "c"})) << "the rows follow once the rename ends";

    // The row's box ticks its item.
    auto *box = b.card->row(QStringLiteral("b"))->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.done"));
    ASSERT_TRUE(box);
    // Well after the last click: not a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(b.toggled, std::vector<QString>{"b"}) << box->geometry().width() << "x" << box->geometry().height() << " enabled " << box->isEnabled()
        << " visible " << box->isVisible() << " checked " << box->isChecked() << " under " << QApplication::widgetAt(box->mapToGlobal(box->rect().center()))->objectName().toStdString();

    // The strip's close button folds it.
    strip = b.card->row(QStringLiteral("a"))->findChild<QWidget *>(QStringLiteral("meetings.detail.task.strip"));
    // The strip was looked up again because the rows were brought up to date after the rename, and
    // the earlier pointer may no longer be valid.
    ASSERT_TRUE(strip);
    strip->findChild<QAbstractButton *>(QStringLiteral("meetings.detail.task.close"))->click();
    // Closing clears the editing id, and both the strip and the row's selection follow from it.
    EXPECT_FALSE(b.card->editingID());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(pill("a")->selected()) << "no strip, no selection";
}

// The same steps as for an open row, but in the completed section: the patch goes out in the same
// form, while the entry row is left alone.
TEST(MeetingTasksCard, AFinishedItemIsRenamedInTheCompletedSectionAndReturnStaysThere)
{
    TaskOut done = cardTask("d", "Send notes");
    done.done = true;
    CardBed b({cardTask("a", "Draft agenda"), done});
    b.card->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(b.card.get()));
    auto *toggle = b.card->findChild<QToolButton *>(QStringLiteral("meetings.detail.completedToggle"));
    ASSERT_TRUE(toggle);
    // The completed section has to be opened first; its title must be on screen to take the click.
    toggle->click();
    QCoreApplication::processEvents();
    // `shownRows(true)` lists the completed section and `shownRows(false)` the open one, so this
    // also shows that the finished task is sorted into the right section.
    ASSERT_EQ(b.card->shownRows(true), QStringList{"d"});
    RowTitle *title = b.card->title(QStringLiteral("d"));
    ASSERT_TRUE(title);
    QTest::mouseClick(title->viewport(), Qt::LeftButton, {}, QPoint(10, 8));
    QCoreApplication::processEvents();
    ASSERT_TRUE(title->editing());
    EXPECT_TRUE(qobject_cast<RowPillWidget *>(b.card->row(QStringLiteral("d")))->selected());
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" today"));
    QTest::keyClick(title, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("d"), std::string(R"({"title":"Send notes today"})")));
    EXPECT_EQ(b.entryFocused, 0) << "a finished item adds no sibling: the focus stays off the entry row";
}

// Opens both pickers from a row's strip, then checks the patch builders directly, which covers
// exact values without steering a calendar.
TEST(MeetingTasksCard, ThePickersSendTheirOneKeyPatches)
{
    // Seven is no priority: it reads and opens as none.
    TaskOut dated = cardTask("b", "Book room");
    dated.dueAt = Date::fromUnixSeconds(1740837600);
    CardBed b({cardTask("a", "Draft agenda", 7), dated});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.card.get()));
    // Opens the strip without a click, since this test is about the strip's buttons and not about
    // the way into editing.
    b.card->setEditingID(QStringLiteral("a"));
    auto *priority = b.card->row(QStringLiteral("a"))->findChild<StyledButton *>(QStringLiteral("meetings.detail.task.priority"));
    ASSERT_TRUE(priority && priority->isVisible());
    EXPECT_EQ(priority->title(), QStringLiteral("None"));
    priority->click();
    // The task pages' flag tiles, none to high, with the task's own checked.
    QPointer<TaskCapturePriorityPicker> flags = b.card->findChild<TaskCapturePriorityPicker *>(QStringLiteral("meetings.detail.task.priorityPicker"));
    ASSERT_TRUE(flags);
    // A tile's position is the priority it sends: 0 for none up to 3 for high. The click on
    // `tiles()[3]` therefore has to send 3.
    ASSERT_EQ(flags->tiles().size(), 4u);
    std::vector<bool> checked;
    for (QAbstractButton *tile : flags->tiles())
        checked.push_back(TaskCapturePriorityPicker::isCurrent(tile));
    // The task's priority of 7 matches no tile, so the first one, none, is the one checked.
    EXPECT_EQ(checked, (std::vector<bool>{true, false, false, false}));
    flags->tiles()[3]->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.patches.size(), 1u);
    EXPECT_EQ(b.patches[0], std::make_pair(QStringLiteral("a"), std::string(R"({"priority":3})")));
    // The popover may be hidden or already deleted after a choice. The QPointer turns null on
    // deletion, so both outcomes can be tested without touching a dead object.
    EXPECT_TRUE(!flags || !flags->isVisible()) << "a choice closes the popover";

    // The due button opens the task pages' due picker.
    auto *due = b.card->row(QStringLiteral("a"))->findChild<StyledButton *>(QStringLiteral("meetings.detail.task.due"));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->title(), QStringLiteral("Due date"));
    due->click();
    auto *picker = b.card->findChild<DuePickerPopover *>(QStringLiteral("meetings.detail.task.duePicker"));
    ASSERT_TRUE(picker);
    // Closed without choosing a date, so no popover is left open when the card is destroyed.
    picker->close();

    // A date goes out in UTC to the second with the zone letter; a cleared one as null.
    EXPECT_EQ(MeetingTasksCard::duePatch(Date::fromUnixSeconds(1740837600.75)).dump(), R"({"due_at":"2025-03-01T14:00:00Z"})");
    // Clearing needs the key with an explicit null; a body without the key would not mention the
    // due date at all. In the dated patch above, the 0.75 seconds are dropped and not rounded up
    // to 14:00:01.
    EXPECT_EQ(MeetingTasksCard::duePatch(std::nullopt).dump(), R"({"due_at":null})");
    // The builder passes the text on untouched: the spaces at both ends survive, so any trimming
    // has to happen before it is called.
    EXPECT_EQ(MeetingTasksCard::titlePatch(QStringLiteral("  as typed ")).dump(), R"({"title":"  as typed "})");
}

// Starts with nothing but finished items, adds an open one to see the header change, then places
// the host's two widgets.
TEST(MeetingTasksCard, EveryItemDoneShowsAGreenCheckAndTheEntryRowClosesTheCard)
{
    TaskOut done = cardTask("d", "Send notes");
    done.done = true;
    CardBed b({done});
    auto *mark = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.tasksDone"));
    auto *count = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.taskCount"));
    ASSERT_TRUE(mark && count);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_FALSE(mark->pixmap().isNull());
    EXPECT_EQ(count->text(), QStringLiteral("Completed"));
    b.card->setTasks({done, cardTask("a", "Draft agenda")}, std::nullopt);
    EXPECT_FALSE(mark->isVisible()) << "an open item shows the count instead";
    // Counts the open items alone: there are two tasks now, and one of them is done.
    EXPECT_EQ(count->text(), QStringLiteral("1 open"));

    // The card pads its stack 8 to the sides, 20 above and 15 below; the host's entry row and
    // its error line are the stack's last rows.
    EXPECT_EQ(b.card->layout()->contentsMargins(), QMargins(8, 20, 8, 15));
    // Created without a parent. `setEntry` places both in the card, as the ancestor checks show,
    // and from then on Qt's parent-child ownership deletes them with it.
    auto *entry = new QLineEdit;
    auto *error = new QLabel(QStringLiteral("Couldn't add the task. Try again."));
    b.card->setEntry(entry, error);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.card->isAncestorOf(entry));
    EXPECT_TRUE(b.card->isAncestorOf(error));
    // The entry and the row can have different parents, so both positions are mapped to the card
    // before they are compared.
    EXPECT_GT(entry->mapTo(b.card.get(), QPoint()).y(), b.card->row(QStringLiteral("a"))->mapTo(b.card.get(), QPoint()).y());
}

// The done mark's green stays readable on the card's backgrounds in every appearance.
TEST(MeetingTasksCard, TheDoneMarksGreenIsReadableInEveryAppearance)
{
    TaskOut done = cardTask("d", "Send notes");
    done.done = true;
    // A failed check must not leave the appearance set for the tests after it.
    struct Reset {
        ~Reset() { AppearanceMonitor::shared().setOverride(std::nullopt); }
    } reset;
    for (const Appearance &appearance : Appearance::all()) {
        // Set before the card is built, so the mark's icon is drawn for this appearance.
        AppearanceMonitor::shared().setOverride(appearance);
        CardBed b({done});
        auto *mark = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.tasksDone"));
        ASSERT_TRUE(mark);
        // Makes sure the card really uses the appearance under test; otherwise the loop could
        // check one look several times and still pass.
        ASSERT_TRUE(Environment::appearance(b.card.get()) == appearance);
        // The fill is the colour most of the nearly opaque pixels carry.
        const QImage image = mark->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, int> counts;
        // Counts the colours of pixels with an alpha of at least 224 out of 255, which leaves out
        // the soft edges. The alpha is then set to full, so the same green at 230 and at 255
        // counts as one colour.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 224)
                    ++counts[image.pixel(x, y) | 0xff000000u];
        // `max_element` on an empty map returns `end()`, which must not be dereferenced, so an
        // icon without such pixels stops the test here.
        ASSERT_FALSE(counts.empty());
        const QRgb fill = std::max_element(counts.begin(), counts.end(), [](auto &l, auto &r) { return l.second < r.second; })->first;
        const std::string name = appearance.name().toStdString();
        // Within the rounding of the icon's partly covered pixels.
        const QColor expected = SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::green));
        // Adds up the differences of the three channels: being off by one in red, green and blue
        // gives 3 and still passes.
        EXPECT_LE(std::abs(qRed(fill) - expected.red()) + std::abs(qGreen(fill) - expected.green()) + std::abs(qBlue(fill) - expected.blue()), 3)
            << name << " " << QColor(fill).name().toStdString() << " for " << expected.name().toStdString();
        const auto background = ColorMath::colorRGB24(SystemColors::color(SystemColor::textBackground, appearance));
        ASSERT_TRUE(background);
        // The ratio is taken from the colour found in the pixels and not from the expected one, so
        // it holds for what is really drawn. 4.5 to 1 is the WCAG AA minimum for normal text.
        EXPECT_GE(ColorMath::contrastRatioOf(ColorMath::colorRGB24(QColor(fill)).value(), *background), 4.5) << name;
    }
}

// The two ways out of the card report differently: a row's menu item hands over its task through
// `onOpen`, while the header button calls `onShowTasks` without one.
TEST(MeetingTasksCard, OpenInTasksFromTheRowsMenuAndTheHeader)
{
    CardBed b({cardTask("a", "Draft agenda"), cardTask("b", "Book room")});
    QMenu menu;
    // The menu is filled but not popped up, so its actions can be triggered without a blocking
    // menu on screen.
    b.card->fillRowMenu(&menu, QStringLiteral("b"));
    ASSERT_FALSE(menu.actions().isEmpty());
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("Open in Tasks"));
    menu.actions().front()->trigger();
    // Events are processed before the check, so it also holds if the action reaches the host
    // through the event queue.
    QCoreApplication::processEvents();
    EXPECT_EQ(b.opened, std::vector<QString>{"b"});

    auto *header = b.card->findChild<QAbstractButton *>(QStringLiteral("meeting.action-items.open-tasks"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->toolTip(), QStringLiteral("Open in Tasks"));
    header->click();
    EXPECT_EQ(b.shownTasks, 1);

    // Without items there is nothing to open.
    b.card->setTasks({}, std::nullopt);
    // `isHidden` asks whether the button itself was hidden, whatever the state of its window.
    EXPECT_TRUE(header->isHidden());

    // The task handed out stays whole while the host replaces the card's tasks.
    b.card->setTasks({cardTask("c", "Call the venue")}, std::nullopt);
    b.answersAtOnce = true;
    QMenu again;
    b.card->fillRowMenu(&again, QStringLiteral("c"));
    again.actions().front()->trigger();
    QCoreApplication::processEvents();
    // The host emptied the card before it read the id, and still got "c", so the task it was given
    // did not go away with the list.
    EXPECT_EQ(b.opened, (std::vector<QString>{"b", "c"}));
    EXPECT_TRUE(b.card->shownRows(false).isEmpty());
}

// Checks the grouping on plain data first and then the indentation on a real card built from the
// same three tasks.
TEST(MeetingTasksCard, SubtasksAreIndentedUnderTheirParentAndOnlyRootsAreCandidates)
{
    TaskOut parent = cardTask("p", "Plan");
    TaskOut child = cardTask("c", "Call");
    child.parentID = QStringLiteral("p");
    TaskOut other = cardTask("o", "Order");
    const TaskTree tree({parent, child, other});
    const auto rows = tree.visibleRows(tree.openTopLevelTasks(), {}, true);
    const auto groups = MeetingTasksCard::sectionGroups(rows, {QStringLiteral("p"), QStringLiteral("o")}, {parent, child, other}, std::nullopt);
    // None of the three tasks has a topic, so they form a single group.
    ASSERT_EQ(groups.size(), 1u);
    // The candidates are the rows that can be dragged. The subtask is shown in the list but is not
    // among them, so it cannot be moved on its own.
    EXPECT_EQ(groups[0].candidates, (std::vector<QString>{"p", "o"}));
    EXPECT_TRUE(groups[0].draggable(QStringLiteral("p")));
    EXPECT_FALSE(groups[0].draggable(QStringLiteral("c")));

    CardBed b({parent, child, other});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.card.get()));
    // A title's x is relative to its own parent, so both are mapped to the card. With the parent
    // at 40, the subtask has to start at 60 or further right.
    const int parentLeft = b.card->title(QStringLiteral("p"))->mapTo(b.card.get(), QPoint()).x();
    const int childLeft = b.card->title(QStringLiteral("c"))->mapTo(b.card.get(), QPoint()).x();
    EXPECT_GE(childLeft - parentLeft, 20) << "a subtask stands indented under its parent";
}

// With the picture switched on the card is frosted like the page around it, not a flat colour.
TEST(MeetingTasksCard, TheCardIsFrostedWhileThePictureIsOn)
{
    // Has to come before the card so that the card is built, shown and destroyed while the picture
    // is on.
    test::PopupPictureOn picture;
    CardBed b({cardTask("a", "Draft agenda")});
    const int w = b.card->width(), h = b.card->height();
    // All four points lie in the card's padding, which is 8 at the sides and 15 below: 4 and 5
    // pixels from the sides, 5 from the bottom. They therefore meet the surface and not a row's
    // text.
    EXPECT_EQ(test::offRegionSurface(*b.card, *b.card, AppSurfaceRole::actionItems,
                                     {QPoint(4, h / 2), QPoint(w - 5, h / 2), QPoint(w / 2, h - 5), QPoint(w - 40, h - 5)}),
              QString());
}

TEST(MeetingTasksCard, TheCountAndNoneAreLetteredAsCaptionsAndTopicsAreReadAsHeadings)
{
    // Installed before any label is asked for its accessible interface, because Qt keeps the
    // interface it first creates for an object.
    DesignAccessibility::install();
    CardBed empty({});
    auto *none = empty.card->findChild<QLabel *>(QStringLiteral("meetings.detail.noTasks"));
    ASSERT_TRUE(none && none->isVisible());
    // Sizes are compared with the shared text style and not with a number, so the test still holds
    // when the style's size changes.
    EXPECT_DOUBLE_EQ(none->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)).pointSizeF());

    // One task with a topic and one without. As soon as a topic is present, the rest get a heading
    // of their own, "Other action items".
    TaskOut topical = cardTask("a", "Draft agenda");
    topical.meetingTopic = QStringLiteral("Hiring");
    CardBed b({topical, cardTask("b", "Book room")});
    auto *count = b.card->findChild<QLabel *>(QStringLiteral("meetings.detail.taskCount"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("2 open"));
    EXPECT_DOUBLE_EQ(count->font().pointSizeF(), Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)).pointSizeF());
    // `shownRows` writes a heading as "# " and its text. Without topics, as in the rename test,
    // the list holds plain ids.
    EXPECT_EQ(b.card->shownRows(false), (QStringList{"# Hiring", "a", "# Other action items", "b"}));

    QStringList headings;
    for (QLabel *label : b.card->findChildren<QLabel *>()) {
        // Labels without the `topicHeading` property are ordinary text, and the test skips them.
        if (label->property("topicHeading").toString().isEmpty())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(face);
        // A topic label with any other role is left out of the list, so the comparison at the end
        // fails if a heading is not announced as one.
        if (face->role() == QAccessible::Heading)
            headings << face->text(QAccessible::Name);
    }
    // `findChildren` does not promise the order seen on screen, so the names are sorted before
    // they are compared.
    headings.sort();
    EXPECT_EQ(headings, (QStringList{"Hiring", "Other action items"}));
}
