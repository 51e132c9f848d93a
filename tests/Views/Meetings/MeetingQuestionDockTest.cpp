// The question dock: asking, answers, conversations, opening and closing.

#include "tests/Views/Meetings/MeetingQuestionDockTestBed.h"
#include <QtGui/QAccessible>

#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

using namespace ostrel;
using namespace ostrel::dock_test;

TEST(MeetingQuestionDock, AQuoteChipJumpsOnlyToATurnThatStillReadsAsQuoted)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    b.dock->setTarget(target);
    EXPECT_FALSE(b.dock->canAsk()) << "no transcript and nothing live";
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n\n**Cy** [0:30]: So.\n\n**Dee** [0:50]: Yes.\n\n**Ben** [1:05]: Sure\n");
    b.dock->setTarget(target);
    EXPECT_TRUE(b.dock->canAsk());
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("  What did Ben say?  "));
    ASSERT_EQ(b.meetingReplies.size(), 1u);
    EXPECT_EQ(b.store->conversation(QStringLiteral("M1")).messages.front().question, QStringLiteral("What did Ben say?"));
    EXPECT_TRUE(b.dock->composer()->toPlainText().isEmpty());
    b.meetingReplies.front()(MeetingChatResult(QStringLiteral("He agreed."),
                                               {MeetingCitation(3, QStringLiteral("Ben"), QStringLiteral("1:05"), QStringLiteral("Sure")),
                                                MeetingCitation(2, QStringLiteral("Dee"), QStringLiteral("0:50"), QStringLiteral("No."))},
                                               true),
                             nullptr);
    // One chip per citation, in order; a chip names who spoke and when, the passage waits in its card.
    const std::vector<MeetingQuotePill *> pills = b.dock->quotePills();
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[0]->text(), QStringLiteral("Ben · 1:05"));
    EXPECT_EQ(pills[1]->text(), QStringLiteral("Dee · 0:50"));
    const QString shown = b.shownText();
    EXPECT_TRUE(shown.contains(QStringLiteral("He agreed."))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Sure"))) << shown.toStdString();
    EXPECT_FALSE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));

    // The second quote no longer matches its turn: the card says so and offers no jump.
    pills[1]->click();
    ASSERT_TRUE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));
    EXPECT_FALSE(b.dock->quoteCard()->jumpButton()->isVisibleTo(b.dock->quoteCard()));
    EXPECT_EQ(b.dock->quoteCard()->message()->text(),
              QStringLiteral("The transcript has changed since this answer. Ask again for current sources."));

    pills[0]->click();
    ASSERT_TRUE(b.dock->quoteCard()->jumpButton()->isVisibleTo(b.dock->quoteCard()));
    b.dock->quoteCard()->jumpButton()->click();
    EXPECT_EQ(b.jumps, (std::vector<std::int64_t>{3}));
    EXPECT_FALSE(b.dock->quoteCard()->isVisibleTo(b.dock.get()));
}

TEST(MeetingQuestionDock, OnlyWellFormedSeriesSourcesOpen)
{
    DockBed b;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, true));
    const QString key = MeetingChatStore::seriesScopeKey(kSeries);
    EXPECT_EQ(b.dock->key(), key);
    b.store->present(key);
    b.type(QStringLiteral("What changed?"));
    ASSERT_EQ(b.seriesReplies.size(), 1u);
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Two things.");
    SeriesSource good;
    good.meetingID = kCited;
    good.meetingTitle = QStringLiteral("Week 2");
    SeriesSource bad;
    bad.meetingID = QStringLiteral("../../etc");
    bad.meetingTitle = QStringLiteral("Odd");
    answer.citations = {good, bad};
    b.seriesReplies.front()(answer, nullptr);
    const auto messages = b.store->conversation(key).messages;
    ASSERT_EQ(messages.size(), 1u);
    const std::vector<SeriesSourceRow *> rows = b.dock->sourceRows();
    ASSERT_EQ(rows.size(), 2u);
    // A source whose meeting id is not well formed sends nothing and opens nothing.
    rows[1]->click();
    ASSERT_TRUE(b.dock->sourceCard()->isVisibleTo(b.dock.get()));
    b.dock->sourceCard()->openButton()->click();
    EXPECT_EQ(b.verifications, 0);
    EXPECT_EQ(b.dock->sourceCard()->error()->text(), QStringLiteral("Connect to the internet to verify this source, then try again."));
    EXPECT_TRUE(b.opened.empty());

    // A good one is checked first and the service's copy opens.
    rows[0]->click();
    EXPECT_EQ(b.dock->sourceCard()->opening()->source().meetingTitle, QStringLiteral("Week 2"));
    b.dock->sourceCard()->openButton()->click();
    EXPECT_EQ(b.verifications, 1);
    EXPECT_EQ(b.opened, (std::vector<QString>{kCited}));
    EXPECT_EQ(b.openedTitles, (std::vector<QString>{QStringLiteral("Week 2 (current)")}));
    EXPECT_FALSE(b.dock->sourceCard()->isVisibleTo(b.dock.get()));
}

// The failure block and the storage warning are items of the conversation itself, after its
// messages and in that order.
TEST(MeetingQuestionDock, AFailedAnswerOffersTryAgainInTheConversationAboveTheStorageWarning)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("First?"));
    b.meetingReplies.front()(MeetingChatResult(QStringLiteral("An answer."), {}, true), nullptr);
    b.type(QStringLiteral("Hello?"));
    b.meetingReplies.back()(std::nullopt, std::make_exception_ptr(std::runtime_error("no")));
    QWidget *content = b.dock->conversationView()->widget();
    auto *error = content->findChild<QLabel *>(QStringLiteral("meetings.dock.error"));
    ASSERT_TRUE(error) << "the failure is shown in the conversation";
    EXPECT_EQ(error->text(), QStringLiteral("Couldn't answer. Your notes are unchanged. Try again."));
    auto *failed = content->findChild<QLabel *>(QStringLiteral("meetings.dock.failedQuestion"));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isVisibleTo(content));
    EXPECT_EQ(failed->text(), QStringLiteral("Hello?"));
    EXPECT_EQ(b.dock->composer()->toPlainText(), QStringLiteral("Hello?"));
    auto *retry = content->findChild<QPushButton *>(QStringLiteral("meetings.dock.retry"));
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("Try again"));
    EXPECT_TRUE(retry->isVisibleTo(content));
    EXPECT_TRUE(retry->isEnabled());

    b.archive.setStorageFailed(true);
    auto *warning = content->findChild<QLabel *>(QStringLiteral("meetings.dock.warning"));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text(), QStringLiteral("Couldn't save this conversation. Keep this window open to retain the conversation."));
    EXPECT_TRUE(warning->isVisibleTo(content));

    // Top to bottom: the messages, the failure, the storage warning.
    const auto top = [content](QWidget *w) { return w->mapTo(content, QPoint(0, 0)).y(); };
    content->layout()->activate();
    QWidget *answer = content->findChild<QWidget *>(QStringLiteral("meetings.dock.answer"));
    ASSERT_TRUE(answer);
    EXPECT_LT(top(answer), top(failed));
    EXPECT_LT(top(failed), top(error));
    EXPECT_LT(top(error), top(retry));
    EXPECT_LT(top(retry), top(warning));

    // Asked again, the question is in flight and the failure goes until it fails once more.
    retry->click();
    EXPECT_EQ(b.meetingReplies.size(), 3u);
    EXPECT_FALSE(error->isVisibleTo(content));
    b.meetingReplies.back()(std::nullopt, std::make_exception_ptr(std::runtime_error("no")));
    EXPECT_TRUE(error->isVisibleTo(content));
    EXPECT_TRUE(retry->isEnabled());

    // Live, with no text to ask about yet: the failure stays, its retry cannot run.
    target.transcript.reset();
    target.liveTranscript = true;
    b.dock->setTarget(target);
    EXPECT_TRUE(error->isVisibleTo(content));
    EXPECT_FALSE(retry->isEnabled());
}

TEST(MeetingQuestionDock, TheComposerSendsQuestionsOfAtMostTwoThousandCharacters)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    auto *send = b.dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.send"));
    auto *stop = b.dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.stop"));
    ASSERT_TRUE(send && stop);
    // Both are the design's action buttons, 30 wide, named by their help.
    for (QAbstractButton *button : {send, stop}) {
        ASSERT_TRUE(qobject_cast<DetailActionButton *>(button)) << "a stand-in for the composer's button";
        EXPECT_EQ(button->width(), 30);
        EXPECT_EQ(button->accessibleName(), button->toolTip());
    }
    // The open bar: 10 around its row and 10 after the field.
    auto *row = send->parentWidget()->layout();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->contentsMargins(), QMargins(10, 10, 10, 10));
    EXPECT_EQ(row->spacing(), 10);
    auto *tooLong = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.tooLong"));
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one character, five code points
    struct Case {
        QString draft;
        bool sendable;
        bool warned;
    };
    const Case cases[] = {
        {QString(2000, QLatin1Char('a')), true, false},
        {QString(2001, QLatin1Char('a')), false, true},
        {family.repeated(2000), true, false},
        {family.repeated(2001), false, true},
        {QStringLiteral("  \n\t "), false, false},
        // The limit counts the draft as typed: the warning and the send button agree.
        {QString(2000, QLatin1Char('a')) + QStringLiteral("  "), false, true},
    };
    for (const Case &c : cases) {
        b.dock->composer()->setPlainText(c.draft);
        EXPECT_EQ(b.dock->canSend(), c.sendable) << c.draft.size();
        EXPECT_EQ(send->isEnabled(), c.sendable) << c.draft.size();
        EXPECT_EQ(tooLong->isVisibleTo(b.dock.get()), c.warned) << c.draft.size();
        if (!c.sendable) {
            QTest::keyClick(b.dock->composer(), Qt::Key_Return);
            EXPECT_EQ(b.meetingReplies.size(), 0u) << "Return sends nothing that cannot be sent";
        }
    }
    EXPECT_EQ(send->toolTip(), QStringLiteral("Ask question (⏎)"));

    // Return sends the trimmed draft and empties the field; Shift+Return is a new line.
    b.dock->composer()->setPlainText(QStringLiteral(" Who spoke? "));
    QTest::keyClick(b.dock->composer(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(b.meetingReplies.empty());
    b.dock->composer()->setPlainText(QStringLiteral(" Who spoke? "));
    QTest::keyClick(b.dock->composer(), Qt::Key_Return);
    ASSERT_EQ(b.meetingReplies.size(), 1u);
    EXPECT_EQ(b.store->conversation(QStringLiteral("M1")).messages.front().question, QStringLiteral("Who spoke?"));
    EXPECT_TRUE(b.dock->composer()->toPlainText().isEmpty());
    // While the answer runs the stop button stands in for send.
    EXPECT_FALSE(send->isVisibleTo(b.dock.get()));
    ASSERT_TRUE(stop->isVisibleTo(b.dock.get()));
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Cancel answer"));
}

// The question field grows with the question up to three lines, then scrolls; a press on its bar
// beside it puts the keyboard in it.
TEST(MeetingQuestionDock, TheQuestionFieldGrowsToThreeLinesAndItsBarTakesTheKeyboard)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.dock->resize(520, 620);
    b.dock->show();
    QCoreApplication::processEvents();
    QPlainTextEdit *field = b.dock->composer();
    const auto heightFor = [&](const QString &text) {
        field->setPlainText(text);
        QCoreApplication::processEvents();
        return field->height();
    };
    const int one = heightFor(QStringLiteral("When?"));
    const int two = heightFor(QStringLiteral("When?\nWho?"));
    const int three = heightFor(QStringLiteral("When?\nWho?\nWhere?"));
    const int five = heightFor(QStringLiteral("When?\nWho?\nWhere?\nWhy?\nHow?"));
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(five, three);
    EXPECT_EQ(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(heightFor(QString()), one);
    EXPECT_EQ(field->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QWidget *bar = b.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.composer"));
    ASSERT_NE(bar, nullptr);
    auto *elsewhere = new QLineEdit(b.dock.get());
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_EQ(b.dock->window()->focusWidget(), elsewhere);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(3, bar->height() / 2));
    EXPECT_EQ(b.dock->window()->focusWidget(), field);
}

TEST(MeetingQuestionDock, TheClosedBarOffersResumingOnlyAConversationThatHasSomething)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    auto *resume = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.resume"));
    EXPECT_FALSE(resume->isVisibleTo(b.dock.get()));
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("What now?"));
    ASSERT_EQ(b.meetingReplies.size(), 1u);
    b.meetingReplies.front()(std::nullopt, std::make_exception_ptr(std::runtime_error("no")));
    b.store->dismiss(QStringLiteral("M1"));
    ASSERT_TRUE(b.store->conversation(QStringLiteral("M1")).error.has_value());
    EXPECT_TRUE(b.store->conversation(QStringLiteral("M1")).messages.empty());
    EXPECT_TRUE(resume->isVisibleTo(b.dock.get())) << "a failed first question can be resumed";
    EXPECT_EQ(resume->text(), QStringLiteral("Resume chat"));
}

// The closed bar is read as its button alone: no unnamed pictures inside it.
TEST(MeetingQuestionDock, TheBarHoldsNoUnnamedPictures)
{
    DockBed b;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), std::nullopt, false));
    auto *launcher = b.dock->findChild<QPushButton *>(QStringLiteral("meeting.chat.launcher"));
    ASSERT_TRUE(launcher);
    QCoreApplication::processEvents();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(launcher);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Ask about this meeting"));
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface *child = face->child(i);
        ASSERT_TRUE(child);
        EXPECT_FALSE(child->text(QAccessible::Name).isEmpty()) << "child " << i << " role " << int(child->role());
    }
}

TEST(MeetingQuestionDock, TheBarReadingBackToAnswerGoesBackToTheAnswer)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M2"), std::nullopt, false);
    b.dock->setTarget(target);
    auto *launcher = b.dock->findChild<QPushButton *>(QStringLiteral("meeting.chat.launcher"));
    launcher->click();
    EXPECT_EQ(b.returns, 0) << "no answer to go back to";
    b.store->dismiss(QStringLiteral("M2"));
    target.canReturnToAnswer = true;
    b.dock->setTarget(target);
    EXPECT_EQ(launcher->text(), QStringLiteral("Back to answer"));
    launcher->click();
    EXPECT_EQ(b.returns, 1);
    // The open panel's own button says it too: a text this button type does not draw would leave
    // an icon alone.
    auto *back = b.dock->findChild<StyledButton *>(QStringLiteral("meetings.dock.back"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), QStringLiteral("Back to answer"));
}

TEST(MeetingQuestionDock, APressElsewhereInTheWindowClosesTheOpenDockAndStillLands)
{
    QWidget window;  // outlives the bed, whose dock it holds
    DockBed b;
    window.resize(600, 500);
    auto *outside = new QPushButton(QStringLiteral("Elsewhere"), &window);
    outside->setGeometry(10, 10, 120, 30);
    int outsideClicks = 0;
    QObject::connect(outside, &QPushButton::clicked, [&] { ++outsideClicks; });
    b.dock->setParent(&window);
    b.dock->setGeometry(150, 60, 420, 420);
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow *handle = window.windowHandle();
    const QString key = QStringLiteral("M1");
    auto press = [&](QWidget *w, Qt::MouseButton button, QPoint at) {
        QTest::mouseClick(handle, button, {}, w->mapTo(&window, at));
    };

    // Closed: nothing is watched and an outside click only does its own work.
    press(outside, Qt::LeftButton, outside->rect().center());
    EXPECT_EQ(outsideClicks, 1);

    b.store->present(key);
    // Beside the header, clear of the handle's row (a click there closes the dock).
    press(b.dock.get(), Qt::LeftButton, QPoint(5, 40));
    press(b.dock.get(), Qt::RightButton, QPoint(400, 400));
    EXPECT_TRUE(b.store->conversation(key).isPresented) << "presses inside keep it open";

    press(outside, Qt::LeftButton, outside->rect().center());
    EXPECT_FALSE(b.store->conversation(key).isPresented);
    EXPECT_EQ(outsideClicks, 2) << "the press still reaches its button";

    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        b.store->present(key);
        press(&window, button, QPoint(20, 480));
        EXPECT_FALSE(b.store->conversation(key).isPresented) << int(button);
    }

    // Key presses and wheel turns are not presses; a hidden dock reports nothing.
    b.store->present(key);
    QTest::keyClick(outside, Qt::Key_Space);
    EXPECT_TRUE(b.store->conversation(key).isPresented);
    b.dock->hide();
    press(outside, Qt::LeftButton, outside->rect().center());
    EXPECT_TRUE(b.store->conversation(key).isPresented);
}

TEST(MeetingQuestionDock, TheConversationMenuListsThreadsRestoresAndDeletes)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    auto titles = [&](const std::vector<Command> &commands) {
        QStringList out;
        for (const Command &c : commands)
            out << (c.separator ? QStringLiteral("|") : c.title);
        return out;
    };
    auto commands = [&] { return MeetingQuestionDock::conversationCommands(*b.store, key, {}, {}); };
    EXPECT_EQ(titles(commands()), QStringList{QStringLiteral("New conversation")}) << "no threads: nothing else";

    // A thread whose draft is only spaces is listed, under the blank title.
    b.store->setDraft(QStringLiteral("   "), key);
    auto listed = commands();
    ASSERT_EQ(titles(listed), (QStringList{QStringLiteral("New conversation"), QStringLiteral("|"), QStringLiteral("Conversations"),
                                           QStringLiteral("|"), QStringLiteral("Delete")}));
    ASSERT_EQ(listed[2].children.size(), 1u);
    EXPECT_EQ(listed[2].children[0].title, QStringLiteral("New conversation"));
    EXPECT_TRUE(listed[2].children[0].checked);

    // A second thread with a question: newest first, the check on the active one only.
    MeetingQuestionDock::Target target = dockTarget(key, std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->startNewThread(key);
    b.store->present(key);
    b.type(QStringLiteral("What did we decide?"));
    b.meetingReplies.front()(MeetingChatResult(QStringLiteral("Friday."), {}, true), nullptr);
    b.type(QStringLiteral("Anything else?"));
    listed = commands();
    ASSERT_EQ(listed[2].children.size(), 2u);
    EXPECT_EQ(listed[2].children[0].title, QStringLiteral("What did we decide?"));
    EXPECT_TRUE(listed[2].children[0].checked);
    EXPECT_FALSE(listed[2].children[1].checked);
    EXPECT_TRUE(listed[2].children[0].help->startsWith(QStringLiteral("What did we decide?\n")));

    // Delete asks first; cancelling keeps the thread, confirming moves it to the deleted list.
    int asked = 0;
    bool answer = false;
    auto deleting = MeetingQuestionDock::conversationCommands(*b.store, key, {}, [&] {
        ++asked;
        if (answer)
            b.store->deleteActiveThread(key);
    });
    deleting.back().action();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(b.store->visibleThreads(key).size(), 2u);
    answer = true;
    deleting.back().action();
    listed = commands();
    ASSERT_EQ(titles(listed), (QStringList{QStringLiteral("New conversation"), QStringLiteral("|"), QStringLiteral("Conversations"),
                                           QStringLiteral("Recently deleted conversations"), QStringLiteral("|"), QStringLiteral("Delete")}));
    ASSERT_EQ(listed[3].children.size(), 1u);
    EXPECT_EQ(listed[3].children[0].title, QStringLiteral("Restore: What did we decide?"));
    // The check sits on the store's active thread, whichever that is now, and nowhere else.
    const auto active = b.store->activeThread(key);
    ASSERT_TRUE(active.has_value());
    for (const Command &c : listed[2].children)
        EXPECT_EQ(c.checked, c.id == active->id.uuidString()) << c.title.toStdString();
    listed[3].children[0].action();
    EXPECT_TRUE(b.store->deletedThreads(key).empty());
    EXPECT_EQ(b.store->visibleThreads(key).size(), 2u);
}

TEST(MeetingQuestionDock, TheHeaderNamesTheScopeAndOffersSeriesTabsOnlyBesideAMeeting)
{
    DockBed b;
    struct Case {
        QString meetingID;
        std::optional<QString> seriesID;
        bool seriesScope;
        QString heading;
        bool tabs;
    };
    const Case cases[] = {
        {QStringLiteral("M1"), std::nullopt, false, QStringLiteral("Meeting chat"), false},
        {QStringLiteral("M1"), kSeries, false, QStringLiteral("Meeting chat"), true},
        {QStringLiteral("M1"), kSeries, true, QStringLiteral("Series chat"), true},
        {QString(), kSeries, false, QStringLiteral("Series chat"), false},
    };
    for (const Case &c : cases) {
        MeetingQuestionDock::Target target = dockTarget(c.meetingID, c.seriesID, c.seriesScope);
        b.dock->setTarget(target);
        b.store->present(*b.dock->key());
        EXPECT_EQ(b.dock->heading()->text(), c.heading) << c.meetingID.toStdString() << c.seriesScope;
        EXPECT_EQ(b.dock->scopeTabs()->isVisibleTo(b.dock.get()), c.tabs);
    }
    // The tabs write the dock's scope: "Entire series" is the second.
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, false));
    EXPECT_EQ(b.dock->scopeTabs()->objectName(), QStringLiteral("meeting.chat.scope.") + kSeries);
    b.dock->scopeTabs()->tab(1)->click();
    b.dock->scopeTabs()->tab(0)->click();
    EXPECT_EQ(b.scopes, (std::vector<bool>{true, false}));

    // The header row keeps 10 points between its items: the icon and the titles, the menu and close.
    b.dock->resize(600, 500);
    b.dock->show();
    QCoreApplication::processEvents();
    auto *icon = b.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.chatIcon"));
    auto *options = b.dock->findChild<QWidget *>(QStringLiteral("meeting.chat.options"));
    auto *close = b.dock->findChild<QWidget *>(QStringLiteral("meeting.chat.close"));
    ASSERT_TRUE(icon && options && close);
    EXPECT_EQ(b.dock->heading()->geometry().left() - icon->geometry().right() - 1, 10);
    EXPECT_EQ(close->geometry().left() - options->geometry().right() - 1, 10);
}

TEST(MeetingQuestionDock, AnAnswerCopiesItsMarkdownAndADeletedConversationCanBeUndone)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    MeetingQuestionDock::Target target = dockTarget(key, std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(key);
    b.type(QStringLiteral("When?"));
    MeetingChatResult result(QStringLiteral("On **Friday**."), {}, true);
    result.coveredUntil = 1968000;
    b.meetingReplies.front()(result, nullptr);
    EXPECT_TRUE(b.shownText().contains(QStringLiteral("Based on the transcript through 2:03.")));
    ASSERT_NE(b.conversationButton(QStringLiteral("meetings.dock.copy")), nullptr);
    b.conversationButton(QStringLiteral("meetings.dock.copy"))->click();
    EXPECT_EQ(b.copied, (std::vector<QString>{QStringLiteral("On **Friday**.")})) << "the Markdown as received";

    auto *deleted = b.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.deleted"));
    EXPECT_FALSE(deleted->isVisibleTo(b.dock.get()));
    b.store->deleteActiveThread(key);
    ASSERT_TRUE(deleted->isVisibleTo(b.dock.get()));
    b.dock->findChild<QPushButton *>(QStringLiteral("meetings.dock.undo"))->click();
    EXPECT_FALSE(deleted->isVisibleTo(b.dock.get()));
    EXPECT_EQ(b.store->conversation(key).messages.size(), 1u);
}

TEST(MeetingQuestionDock, AnEmptyConversationOffersQuickActionsWhileLiveAndSuggestionsOnceAskable)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    auto *catchUp = b.dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.catchUp"));
    auto *readiness = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.readiness"));
    auto *suggestions = b.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.suggestions"));
    ASSERT_TRUE(catchUp && readiness && suggestions);

    // Live, no final words yet: the quick actions, disabled, and the readiness note.
    MeetingQuestionDock::Target live = dockTarget(key, std::nullopt, false);
    live.liveTranscript = true;
    b.dock->setTarget(live);
    b.store->present(key);
    EXPECT_TRUE(catchUp->isVisibleTo(b.dock.get()));
    EXPECT_FALSE(catchUp->isEnabled());
    ASSERT_TRUE(catchUp->inherits("ostrel::QuietActionButton")) << "the house's quiet action button";
    EXPECT_TRUE(static_cast<QuietActionButton *>(catchUp)->look().disabled) << "drawn disabled too";
    EXPECT_TRUE(readiness->isVisibleTo(b.dock.get()));
    EXPECT_FALSE(suggestions->isVisibleTo(b.dock.get()));

    // Words are final: the quick action sends its own prompt and leaves a typed draft alone.
    live.liveTextAvailable = true;
    b.dock->setTarget(live);
    EXPECT_TRUE(catchUp->isEnabled());
    EXPECT_FALSE(readiness->isVisibleTo(b.dock.get()));
    EXPECT_TRUE(suggestions->isVisibleTo(b.dock.get()));
    b.dock->composer()->setPlainText(QStringLiteral("half typed"));
    catchUp->click();
    ASSERT_EQ(b.meetingReplies.size(), 1u);
    EXPECT_EQ(b.store->conversation(key).messages.front().question, QStringLiteral("Catch me up on this meeting so far."));
    EXPECT_EQ(b.store->conversation(key).draft, QStringLiteral("half typed"));
    EXPECT_FALSE(suggestions->isVisibleTo(b.dock.get())) << "a pending question counts";

    // A finished meeting: no quick actions, the meeting's four suggestions; one is sent at once.
    DockBed done;
    MeetingQuestionDock::Target finished = dockTarget(key, std::nullopt, false);
    finished.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    done.dock->setTarget(finished);
    done.store->present(key);
    auto *doneSuggestions = done.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.suggestions"));
    EXPECT_FALSE(done.dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.catchUp"))->isVisibleTo(done.dock.get()));
    const auto buttons = doneSuggestions->findChildren<QPushButton *>();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("What did we decide?"));
    buttons[0]->click();
    ASSERT_EQ(done.meetingReplies.size(), 1u);
    EXPECT_EQ(done.store->conversation(key).messages.front().question, QStringLiteral("What did we decide?"));
    EXPECT_TRUE(done.store->conversation(key).draft.isEmpty());

    // The series scope has its own two.
    EXPECT_EQ(MeetingQuestionDock::suggestedQuestions(true),
              (std::vector<QString>{QStringLiteral("How have our decisions changed?"), QStringLiteral("What work is still open?")}));
}

TEST(MeetingQuestionDock, AnAnswerBelowTheReadersPlaceOffersShowLatestInsteadOfScrolling)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    MeetingQuestionDock::Target target = dockTarget(key, std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(key);
    b.dock->resize(420, 520);
    b.dock->show();
    const QString longAnswer = QStringLiteral("A long answer line.\n").repeated(40);
    QScrollBar *bar = b.dock->conversationView()->verticalScrollBar();
    b.type(QStringLiteral("First?"));
    b.meetingReplies.front()(MeetingChatResult(longAnswer, {}, true), nullptr);
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 48);
    EXPECT_EQ(bar->value(), bar->maximum()) << "following the newest answer";

    // The reader drags the scroll bar; a move the program makes is not the reader's.
    const auto readerScrollsTo = [bar](int value) {
        // The event loop runs between a person's moves.
        QCoreApplication::processEvents();
        bar->setSliderDown(true);
        bar->setValue(value);
        bar->setSliderDown(false);
    };
    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.dock->followingLatest()) << "only the reader's own scrolling leaves the end";
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();

    // The reader scrolls up; the next answer leaves them there and offers the way down.
    readerScrollsTo(0);
    EXPECT_FALSE(b.dock->followingLatest());
    b.store->ask(key, QStringLiteral("Second?"), false, MeetingAskMode::question);
    b.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    ASSERT_FALSE(b.dock->showLatestButton()->isHidden());
    {
        // Laid over the bottom edge of the conversation, centred, 8 points up.
        QCoreApplication::processEvents();
        QAbstractButton *latest = b.dock->showLatestButton();
        EXPECT_EQ(latest->parentWidget(), b.dock->conversationView());
        const QRect view = b.dock->conversationView()->viewport()->geometry();
        EXPECT_EQ(latest->geometry().bottom(), view.bottom() - 8);
        EXPECT_LE(std::abs(latest->geometry().center().x() - view.center().x()), 1);
        EXPECT_EQ(latest->text(), QStringLiteral("Show latest answer"));
    }
    b.dock->showLatestButton()->click();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(b.dock->showLatestButton()->isHidden());
    EXPECT_TRUE(b.dock->followingLatest());

    // Scrolling back near the end by hand puts the offer away too.
    readerScrollsTo(0);
    b.store->ask(key, QStringLiteral("Third?"), false, MeetingAskMode::question);
    b.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
    ASSERT_FALSE(b.dock->showLatestButton()->isHidden());
    readerScrollsTo(bar->maximum() - 10);
    EXPECT_TRUE(b.dock->showLatestButton()->isHidden());
    EXPECT_TRUE(b.dock->followingLatest());

    // Scrolled up, the reader closes the dock; the answer that comes meanwhile is at the end the
    // next time it opens.
    readerScrollsTo(0);
    EXPECT_FALSE(b.dock->followingLatest());
    b.store->ask(key, QStringLiteral("Fourth?"), false, MeetingAskMode::question);
    b.store->dismiss(key);
    QCoreApplication::processEvents();
    b.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
    QCoreApplication::processEvents();
    b.store->present(key);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the answer that came while closed is in view";
}

// Each thread's conversation starts at its top when switched to; it follows the end again on its
// next answer.
TEST(MeetingQuestionDock, SwitchingThreadsStartsTheOtherConversationAtItsTop)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    MeetingQuestionDock::Target target = dockTarget(key, std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(key);
    b.dock->resize(420, 520);
    b.dock->show();
    const QString longAnswer = QStringLiteral("A long answer line.\n").repeated(40);
    QScrollBar *bar = b.dock->conversationView()->verticalScrollBar();
    const auto askAndAnswer = [&](const QString &question) {
        b.type(question);
        b.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
        QCoreApplication::processEvents();
    };
    askAndAnswer(QStringLiteral("First?"));
    const auto first = b.store->activeThread(key);
    ASSERT_TRUE(first.has_value());
    ASSERT_GT(bar->maximum(), 48);
    ASSERT_EQ(bar->value(), bar->maximum());

    b.store->startNewThread(key);
    askAndAnswer(QStringLiteral("Second?"));
    const auto second = b.store->activeThread(key);
    ASSERT_TRUE(second.has_value());
    ASSERT_NE(second->id, first->id);
    ASSERT_GT(bar->maximum(), 48);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a question in the new thread is followed";

    // Both ways, once the rows have finished their layout.
    for (const auto &thread : {first, second, first}) {
        b.store->openThread(thread->id, key);
        QCoreApplication::processEvents();
        ASSERT_GT(bar->maximum(), 48);
        EXPECT_EQ(bar->value(), 0) << thread->id.uuidString().toStdString();
    }
    EXPECT_TRUE(b.dock->followingLatest()) << "the program's own move is not the reader's";
    b.store->ask(key, QStringLiteral("Third?"), false, MeetingAskMode::question);
    b.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum()) << "the next answer is followed again";
}

// The dock's frame follows the space it is given: a 54-point bar closed, a panel of 68 % of the
// height open (at least 240, at most 414, never within 18 of either edge), 22 in from the sides.
TEST(MeetingQuestionDock, ItsFrameFollowsTheSpaceItIsGiven)
{
    const struct {
        int height;
        int open;
    } heights[] = {{600, 408}, {1000, 414}, {300, 240}, {200, 164}, {36, 0}, {20, 0}};
    for (const auto &c : heights)
        EXPECT_EQ(MeetingQuestionDock::openHeight(c.height), c.open) << c.height;
    const struct {
        int width;
        int closed;
        int open;
    } widths[] = {{500, 456, 456}, {2000, 660, 770}, {30, 0, 0}};
    for (const auto &c : widths) {
        EXPECT_EQ(MeetingQuestionDock::frameIn(QSize(c.width, 600), false).width(), c.closed) << c.width;
        EXPECT_EQ(MeetingQuestionDock::frameIn(QSize(c.width, 600), true).width(), c.open) << c.width;
    }
    const QRect bar = MeetingQuestionDock::frameIn(QSize(1000, 600), false);
    EXPECT_EQ(bar, QRect(170, 600 - 18 - 54, 660, 54));
    EXPECT_EQ(MeetingQuestionDock::frameIn(QSize(1000, 600), true), QRect(115, 600 - 18 - 408, 770, 408));
}

// Laid over a review page, the dock takes these frames within the space under the toolbar, and
// its handle closes it with a click, a long pull or a flick, resisting an upward pull.
TEST(MeetingQuestionDock, TheHandleClosesOnAClickOrAPullAndSpringsBackOtherwise)
{
    // Without motion every frame below is taken at once.
    StillMotion still;
    DockBed b;
    auto *toolbar = new QWidget;
    toolbar->setFixedHeight(40);
    MeetingReviewLayout page(toolbar, new QWidget, b.dock.get());
    b.dock.release();   // the page owns it now
    auto *dock = page.findChild<MeetingQuestionDock *>();
    ASSERT_TRUE(dock);
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    dock->setTarget(target);
    page.resize(900, 740);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QRect space = page.scrollArea()->geometry();
    ASSERT_EQ(space.top(), 40);
    EXPECT_EQ(dock->geometry(), MeetingQuestionDock::frameIn(space.size(), false).translated(space.topLeft()));
    EXPECT_EQ(dock->height(), 54);

    const QString key = QStringLiteral("M1");
    b.store->present(key);
    const QRect open = MeetingQuestionDock::frameIn(space.size(), true).translated(space.topLeft());
    EXPECT_EQ(dock->geometry(), open);
    QWidget *handle = dock->handle();
    ASSERT_TRUE(handle && handle->isVisible());
    EXPECT_EQ(handle->objectName(), QStringLiteral("meeting.chat.handle"));
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Close chat, or drag down to close"));

    // The pointer's path in screen points, from the grip where the press began.
    const QPoint grip = handle->rect().center();
    const QPointF origin = handle->mapToGlobal(QPointF(grip));
    const auto send = [&](QEvent::Type type, int dy) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const QPointF global = origin + QPointF(0, dy);
        QMouseEvent event(type, handle->mapFromGlobal(global), global, button, held, {});
        QApplication::sendEvent(handle, &event);
    };

    // Pulled up by 100 the panel rises 12; let go, it springs back and stays open.
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseMove, -100);
    EXPECT_EQ(dock->geometry(), open.translated(0, -12));
    send(QEvent::MouseButtonRelease, -100);
    EXPECT_EQ(dock->geometry(), open);
    EXPECT_TRUE(b.store->conversation(key).isPresented);

    // A release past 75 points down closes it; so does a plain click.
    const auto pull = [&](int dy) {
        send(QEvent::MouseButtonPress, 0);
        send(QEvent::MouseMove, dy);
        const QRect dragged = dock->geometry();
        QTest::qWait(150);  // held still before letting go: no flick
        send(QEvent::MouseButtonRelease, dy);
        return dragged;
    };
    EXPECT_EQ(pull(60), open.translated(0, 60));
    EXPECT_TRUE(b.store->conversation(key).isPresented) << "a slow pull of 60 springs back";
    EXPECT_EQ(dock->geometry(), open);
    pull(80);
    EXPECT_FALSE(b.store->conversation(key).isPresented);
    EXPECT_EQ(dock->height(), 54);
    b.store->present(key);
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseButtonRelease, 0);
    EXPECT_FALSE(b.store->conversation(key).isPresented);

    // A flick: moved less than 75 but heading past 150.
    const struct {
        double dy, predicted;
        bool closes;
    } releases[] = {{60, 100, false}, {60, 200, true}, {80, 80, true}, {-10, 400, false}, {0, 200, false}};
    for (const auto &r : releases)
        EXPECT_EQ(MeetingQuestionDock::dragCloses(r.dy, r.predicted), r.closes) << r.dy << " " << r.predicted;
}

// Escape, from any control inside the open dock, closes it and gives the keyboard back to the
// launcher; the closed dock leaves Escape to others.
TEST(MeetingQuestionDock, EscapeClosesTheOpenDockAndReturnsToTheLauncher)
{
    QWidget window;
    DockBed b;
    b.dock->setParent(&window);
    b.dock->setGeometry(0, 0, 500, 420);
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    window.resize(500, 420);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString key = QStringLiteral("M1");

    QTest::keyClick(b.dock->launcher(), Qt::Key_Escape);
    EXPECT_FALSE(b.store->conversation(key).isPresented);
    b.dock->launcher()->setFocus();
    QTest::keyClick(b.dock->launcher(), Qt::Key_Space);
    ASSERT_TRUE(b.store->conversation(key).isPresented) << "the launcher opens from the keyboard";
    EXPECT_EQ(QApplication::focusWidget(), b.dock->composer()) << "and the keyboard goes to the question";
    b.dock->composer()->setPlainText(QStringLiteral("Draft"));
    QTest::keyClick(b.dock->composer(), Qt::Key_Escape);
    EXPECT_FALSE(b.store->conversation(key).isPresented);
    EXPECT_EQ(QApplication::focusWidget(), b.dock->launcher());
    EXPECT_EQ(b.store->conversation(key).draft, QStringLiteral("Draft")) << "closing keeps the draft";

    // Closed, Escape is not the dock's: a window's own Escape still gets it.
    int windowEscapes = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++windowEscapes; });
    QTest::keyClick(b.dock->launcher(), Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 1);
    b.store->present(key);
    b.dock->composer()->setFocus();
    QTest::keyClick(b.dock->composer(), Qt::Key_Escape);
    EXPECT_EQ(windowEscapes, 1) << "the open dock takes Escape first";
    EXPECT_FALSE(b.store->conversation(key).isPresented);
}

// Opening and closing with the pointer ease the frame; the keyboard, the handle's accessible
// press and reduce motion move it at once. The handle is a button to assistive technology.
TEST(MeetingQuestionDock, OpensAndClosesEaseForThePointerOnlyAndNotUnderReduceMotion)
{
    StillMotion moving(false);
    DockBed b;
    auto *toolbar = new QWidget;
    toolbar->setFixedHeight(40);
    MeetingReviewLayout page(toolbar, new QWidget, b.dock.get());
    b.dock.release();
    auto *dock = page.findChild<MeetingQuestionDock *>();
    ASSERT_TRUE(dock);
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    dock->setTarget(target);
    page.resize(900, 740);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    const QRect space = page.scrollArea()->geometry();
    const QRect bar = MeetingQuestionDock::frameIn(space.size(), false).translated(space.topLeft());
    const QRect open = MeetingQuestionDock::frameIn(space.size(), true).translated(space.topLeft());
    const QString key = QStringLiteral("M1");
    ASSERT_EQ(dock->geometry(), bar);

    // A click on the bar: open at once in the store, the frame grows over 0.28 s, and the
    // keyboard goes to the question when it is there.
    QTest::mouseClick(dock->launcher(), Qt::LeftButton);
    EXPECT_TRUE(b.store->conversation(key).isPresented);
    EXPECT_NE(dock->geometry(), open) << "the frame eases open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == open; }, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dock->composer(); }, 500));

    // A click on the handle eases it shut.
    QTest::mouseClick(dock->handle(), Qt::LeftButton);
    EXPECT_FALSE(b.store->conversation(key).isPresented);
    EXPECT_NE(dock->geometry(), bar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock->geometry() == bar; }, 1000));
    EXPECT_EQ(QApplication::focusWidget(), dock->launcher());

    // Return on the bar opens it without motion.
    QTest::keyClick(dock->launcher(), Qt::Key_Return);
    EXPECT_EQ(dock->geometry(), open);
    EXPECT_EQ(QApplication::focusWidget(), dock->composer());

    // The handle's accessible press closes it at once.
    QAccessibleInterface *handle = QAccessible::queryAccessibleInterface(dock->handle());
    ASSERT_TRUE(handle && handle->actionInterface());
    EXPECT_EQ(handle->role(), QAccessible::Button);
    EXPECT_EQ(handle->text(QAccessible::Name), QStringLiteral("Close chat, or drag down to close"));
    handle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.store->conversation(key).isPresented; }, 1000));
    EXPECT_EQ(dock->geometry(), bar);

    // Under reduce motion a pointer's open lands at once too.
    StillMotion still;
    QTest::mouseClick(dock->launcher(), Qt::LeftButton);
    EXPECT_EQ(dock->geometry(), open);
}

// The dock that stays in place keeps its open state across a key change, and closes (dropping a
// question in flight) once nothing is left to ask about; a meeting with nothing shows no dock.
TEST(MeetingQuestionDock, AKeyChangeKeepsItOpenAndLosingWhatToAskCloses)
{
    StillMotion still;
    DockBed b;
    MeetingQuestionDock::Target a = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    a.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(a);
    b.dock->show();
    b.store->present(QStringLiteral("M1"));
    MeetingQuestionDock::Target other = a;
    other.meetingID = QStringLiteral("M2");
    b.dock->setTarget(other);
    EXPECT_FALSE(b.store->conversation(QStringLiteral("M1")).isPresented);
    EXPECT_TRUE(b.store->conversation(QStringLiteral("M2")).isPresented) << "open under the new key";

    b.store->dismiss(QStringLiteral("M2"));
    b.dock->setTarget(a);
    EXPECT_FALSE(b.store->conversation(QStringLiteral("M1")).isPresented) << "closed stays closed";

    // A question in flight when the transcript goes away is dropped, and the dock closes.
    b.store->present(QStringLiteral("M1"));
    b.store->ask(QStringLiteral("M1"), QStringLiteral("What was decided?"), true, MeetingAskMode::question);
    ASSERT_TRUE(b.store->conversation(QStringLiteral("M1")).busy);
    MeetingQuestionDock::Target empty = a;
    empty.transcript = QStringLiteral("  \n");
    b.dock->setTarget(empty);
    EXPECT_FALSE(b.store->conversation(QStringLiteral("M1")).busy);
    EXPECT_FALSE(b.store->conversation(QStringLiteral("M1")).isPresented);
    EXPECT_FALSE(b.dock->isVisible()) << "nothing to ask about, nothing live: no dock";
    MeetingQuestionDock::Target live = empty;
    live.liveTranscript = true;
    b.dock->setTarget(live);
    EXPECT_TRUE(b.dock->isVisible());
}

// A question waiting for its answer says the conversation is being checked; an answer's gaps say
// whether speech may still come or was lost; a limited series answer says it drew on a selection.
TEST(MeetingQuestionDock, AnswersSayWhatTheyCouldNotCover)
{
    const auto gap = [](const char *reason) {
        MeetingTranscriptGap g;
        g.reason = QString::fromLatin1(reason);
        return g;
    };
    const QString pending = QStringLiteral("Some recent speech may still be transcribing.");
    const QString lost = QStringLiteral("Some speech could not be confirmed before the audio expired.");
    const struct {
        std::optional<std::vector<MeetingTranscriptGap>> gaps;
        std::optional<QString> note;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {std::vector<MeetingTranscriptGap>{}, std::nullopt},
        {std::vector<MeetingTranscriptGap>{gap("pending"), gap("pending")}, pending},
        {std::vector<MeetingTranscriptGap>{gap("pending"), gap("expired")}, lost},
        {std::vector<MeetingTranscriptGap>{gap("Pending")}, lost},
    };
    for (const auto &c : cases) {
        DockBed b;
        MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
        target.liveTranscript = true;
        target.liveTextAvailable = true;
        b.dock->setTarget(target);
        b.store->present(QStringLiteral("M1"));
        b.type(QStringLiteral("What was said?"));
        EXPECT_TRUE(b.shownText().contains(QStringLiteral("Checking the conversation…")));
        MeetingChatResult result;
        result.answer = QStringLiteral("Plans.");
        result.gaps = c.gaps;
        ASSERT_EQ(b.meetingReplies.size(), 1u);
        b.meetingReplies.front()(result, nullptr);
        const QString shown = b.shownText();
        EXPECT_FALSE(shown.contains(QStringLiteral("Checking the conversation…")));
        EXPECT_EQ(shown.contains(pending), c.note == pending) << shown.toStdString();
        EXPECT_EQ(shown.contains(lost), c.note == lost) << shown.toStdString();
    }

    DockBed b;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, true));
    const QString key = MeetingChatStore::seriesScopeKey(kSeries);
    b.store->present(key);
    b.type(QStringLiteral("What changed?"));
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Little.");
    answer.coverage.limited = true;
    ASSERT_EQ(b.seriesReplies.size(), 1u);
    b.seriesReplies.front()(answer, nullptr);
    EXPECT_TRUE(b.shownText().contains(QStringLiteral("Based on selected evidence from completed meetings.")));
}

// A quote of the live transcript asks the service where it lies now: the wait shows only after a
// quarter second, a failure offers "Try again", and trying again asks once more.
TEST(MeetingQuestionDock, AQuoteCardWaitsQuietlyThenOffersTryAgain)
{
    int asked = 0;
    QTimer answer;   // the service answers when it fires
    answer.setSingleShot(true);
    MeetingQuote::Resolver resolver = [&](QString, QString, QString) -> QCoro::Task<MeetingSourceResolution> {
        ++asked;
        co_await qCoro(&answer, &QTimer::timeout);
        throw std::runtime_error("offline");
    };
    auto quote = std::make_shared<MeetingQuote>(MeetingCitation(2, QStringLiteral("Ana"), QStringLiteral("0:10"), QStringLiteral("Yes."),
                                                                QStringLiteral("2A5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B"),
                                                                QStringLiteral("3A5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B")),
                                                QStringLiteral("M1"), resolver, MeetingQuote::Jumps{});
    QWidget host;
    MeetingQuoteCard card(&host);
    host.show();
    card.present(quote);
    quote->show();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(card.waiting()->isVisibleTo(&card));
    EXPECT_FALSE(card.waiting()->visibleNow()) << "no spinner at once";
    EXPECT_FALSE(card.retryButton()->isVisibleTo(&card));
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.waiting()->visibleNow(); }, 5000)) << "the spinner after its grace";

    answer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.retryButton()->isVisibleTo(&card); }, 5000));
    EXPECT_FALSE(card.waiting()->isVisibleTo(&card));
    EXPECT_EQ(card.message()->text(),
              QStringLiteral("Couldn't get an answer. Your question is kept here. Check your connection and try again."));
    card.retryButton()->click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(card.waiting()->isVisibleTo(&card));
    answer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.retryButton()->isVisibleTo(&card); }, 5000));
}

// "Open source" turns its spinner while the service checks the source, and a second press then
// asks nothing more; the card's date is the locale's abbreviated date.
TEST(MeetingQuestionDock, ASourceCardShowsItsCheckOnTheOpenButton)
{
    QTimer answer;   // the service answers when it fires
    answer.setSingleShot(true);
    int asked = 0;
    std::vector<QString> opened;
    SeriesSourceOpening::Ports ports;
    ports.verify = [&](QString, SeriesSource source) -> QCoro::Task<SeriesSource> {
        ++asked;
        co_await qCoro(&answer, &QTimer::timeout);
        co_return source;
    };
    ports.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
    ports.isSignedIn = [] { return true; };
    ports.open = [&](const SeriesSource &source) { opened.push_back(source.meetingID); };
    SeriesSource source;
    source.meetingID = kCited;
    source.meetingTitle = QStringLiteral("Week 2");
    source.startedAt = QStringLiteral("2026-03-04T10:00:00Z");
    auto opening = std::make_shared<SeriesSourceOpening>(kSeries, source, ports);
    QWidget host;
    SeriesSourceCard card(&host);
    host.show();
    card.present(opening);
    opening->show();
    EXPECT_EQ(SeriesSourceCard::dateText(source), Strings::CatalogueDates::abbreviatedDate(*parseISODate(source.startedAt)));
    EXPECT_FALSE(card.openButton()->busy());
    card.openButton()->click();
    EXPECT_TRUE(card.openButton()->busy());
    card.openButton()->click();
    EXPECT_EQ(asked, 1) << "one check at a time";
    answer.start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 5000));
    EXPECT_FALSE(card.openButton()->busy());
    EXPECT_EQ(opened, std::vector<QString>{kCited});
}

// Without a confirmation of the owner's, Delete asks in the house sheet: its texts, Cancel
// first; Return and Cancel keep the thread, only the destructive button moves it to the deleted.
TEST(MeetingQuestionDock, DeletingAConversationAsksInTheHouseSheetAndReturnDoesNotDelete)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    MeetingQuestionDock::Target target = dockTarget(key, std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(key);
    b.type(QStringLiteral("What did we decide?"));
    b.meetingReplies.front()(MeetingChatResult(QStringLiteral("Friday."), {}, true), nullptr);
    ASSERT_EQ(b.store->visibleThreads(key).size(), 1u);

    enum class Answer { returnKey, cancel, escape, remove };
    QStringList seen;
    const auto ask = [&](Answer how) {
        QTimer::singleShot(0, [how, &seen] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                EXPECT_EQ(qobject_cast<QMessageBox *>(w), nullptr) << "a stock message box opened";
                auto *box = qobject_cast<AppDialogPresentation *>(w);
                if (!box || !box->isVisible() || box->objectName() != QStringLiteral("ostrel.meeting-chat.delete"))
                    continue;
                QStringList texts;
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (label->isVisibleTo(box) && !label->text().isEmpty())
                        texts << label->text();
                for (DialogActionButton *button : box->findChildren<DialogActionButton *>())
                    texts << button->text() + (button->role() == ButtonRole::destructive ? QStringLiteral("!") : QString());
                seen = texts;
                switch (how) {
                case Answer::returnKey:
                    QTest::keyClick(box, Qt::Key_Return);
                    // Return does nothing here: the sheet stays until a choice.
                    EXPECT_TRUE(box->isVisible());
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case Answer::cancel:
                    for (DialogActionButton *button : box->findChildren<DialogActionButton *>())
                        if (button->role() == ButtonRole::cancel)
                            button->click();
                    break;
                case Answer::escape:
                    QTest::keyClick(box, Qt::Key_Escape);
                    break;
                case Answer::remove:
                    box->findChild<DialogActionButton *>(QStringLiteral("ostrel.meeting-chat.delete.confirm"))->click();
                    break;
                }
            }
        });
        const std::vector<Command> &commands = b.dock->optionsMenu()->commands();
        ASSERT_FALSE(commands.empty());
        ASSERT_EQ(commands.back().title, QStringLiteral("Delete"));
        commands.back().action();
    };
    for (Answer keep : {Answer::returnKey, Answer::cancel, Answer::escape}) {
        seen.clear();
        ask(keep);
        EXPECT_EQ(seen, (QStringList{QStringLiteral("Delete conversation"),
                                     QStringLiteral("Move this conversation to Recently deleted conversations? You can restore it from "
                                                    "conversation options."),
                                     QStringLiteral("Cancel"), QStringLiteral("Delete conversation!")}))
            << seen.join(u'|').toStdString();
        EXPECT_EQ(b.store->visibleThreads(key).size(), 1u) << int(keep);
        EXPECT_TRUE(b.store->deletedThreads(key).empty()) << int(keep);
    }
    ask(Answer::remove);
    EXPECT_TRUE(b.store->visibleThreads(key).empty());
    EXPECT_EQ(b.store->deletedThreads(key).size(), 1u);
}

// The conversation's notes are lettered and coloured as the dock's other muted texts: the
// readiness note in 14 points, the suggestions' heading and the deleted row muted, "Try again"
// in the link colour.
TEST(MeetingQuestionDock, TheConversationsNotesAreMutedAndTryAgainReadsAsALink)
{
    DockBed b;
    const Appearance appearance = Environment::appearance(b.dock.get());
    const QColor muted = ColorTokens::dockSecondaryForeground().resolve(appearance);
    auto *readiness = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.readiness"));
    auto *heading = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.suggestions.heading"));
    auto *deleted = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.deletedText"));
    auto *retry = b.dock->findChild<QPushButton *>(QStringLiteral("meetings.dock.retry"));
    ASSERT_TRUE(readiness && heading && deleted && retry);
    EXPECT_DOUBLE_EQ(readiness->font().pointSizeF(), Typography::font(14).pointSizeF());
    for (QLabel *label : {readiness, heading, deleted})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), muted) << label->objectName().toStdString();
    EXPECT_DOUBLE_EQ(deleted->font().pointSizeF(),
                     Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)).pointSizeF());
    EXPECT_EQ(retry->palette().color(QPalette::ButtonText), ColorTokens::readableLinkColor().resolve(appearance));
}
