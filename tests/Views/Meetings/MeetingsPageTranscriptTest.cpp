// The meetings page's transcript pane: its turns, corrections, speakers and jumps.

#include "tests/Views/Meetings/MeetingsPageTestBed.h"

using namespace ostrel;
using namespace ostrel::test;
using namespace ostrel::meetings_page_test;

TEST(MeetingsPage, ATurnIsEditedInPlaceAndANewSpeakerNameIsAskedForThisTurnOnly)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi"));
    ASSERT_TRUE(turns);
    ASSERT_EQ(turns->count(), 2);

    // The pencil of the chosen turn starts its edit.
    turns->setCurrentRow(1);
    RowActionButton *pencil = b.page->transcriptPane()->turnEditButton();
    ASSERT_TRUE(pencil);
    EXPECT_FALSE(pencil->isHidden());
    EXPECT_EQ(pencil->property("turnID").toLongLong(), 1);
    pencil->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pencil->isHidden()) << "not over the turn whose editor is open";

    // The editor holds the raw text; a blank draft cannot be saved, Cancel changes nothing.
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    auto *save = turns->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(editor && save);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
    editor->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text")), editor) << "typing keeps its editor";
    editor->setPlainText(QStringLiteral("Hi there"));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.transcripts.size(), 1u);
    EXPECT_EQ(b.transcripts.back().second, QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi there\n"));

    // "New name…": Reassign waits for a name that trims to something without a line break.
    bool sawDisabled = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Reassign speaker"));
        // The app's dialog, whose heading inside it shows the whole title (a narrow window's title
        // bar cut it to "Reass…peaker").
        EXPECT_NE(qobject_cast<AppDialogPresentation *>(dialog), nullptr);
        bool titleShown = false;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            titleShown = titleShown || (label->isVisible() && label->text() == QStringLiteral("Reassign speaker") &&
                                        label->width() >= label->sizeHint().width());
        EXPECT_TRUE(titleShown);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("meetings.transcript.reassign.name"));
        auto *commit = dialog->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.reassign.commit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(commit, nullptr);
        name->setText(QStringLiteral(" \t "));
        sawDisabled = !commit->isEnabled();
        name->setText(QStringLiteral("  Cy "));
        commit->click();
    });
    b.page->transcriptPane()->reassignWithNewName(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawDisabled);
    ASSERT_EQ(b.transcripts.size(), 2u);
    EXPECT_TRUE(b.transcripts.back().second.startsWith(QStringLiteral("**Cy** [0:01]: Hello"))) << b.transcripts.back().second.toStdString();
}

// Speaker names are data: an ampersand in one is shown, not taken as a keyboard mnemonic.
TEST(MeetingsPage, TheReassignMenuShowsSpeakerNamesAsWritten)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana & Bo** [0:01]: Hello\n\n**Ben** [0:05]: Hi"));
    ASSERT_TRUE(turns && turns->count() == 2);
    QStringList shown, everyTurn;
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                shown << QAction(action->text()).iconText();
            if (QMenu *sub = action->menu())
                for (QAction *item : sub->actions())
                    if (!item->isSeparator())
                        everyTurn << QAction(item->text()).iconText();
        }
        menu->close();
    });
    Q_EMIT turns->customContextMenuRequested(turns->visualItemRect(turns->item(1)).center());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ana & Bo"), QStringLiteral("Ben"), QStringLiteral("New name…"),
                                  QStringLiteral("Rename “Ben” in every turn")}));
    // The speaker's other names for all their turns: every other speaker, then a new name.
    EXPECT_EQ(everyTurn, (QStringList{QStringLiteral("Ana & Bo"), QStringLiteral("New name…")}));
}

// The rows are not made again by a change of the detail that leaves the transcript as it was:
// a double click whose second press comes after such a change still opens the turn's editor.
TEST(MeetingsPage, ADoubleClickAcrossARedrawOfTheSameTranscriptOpensTheTurnsEditor)
{
    std::vector<std::function<void(std::optional<std::vector<TaskOut>>)>> taskReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.fetchTasks = [&](const QString &, auto reply) { taskReplies.push_back(std::move(reply)); };
    });
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: Hi"), MeetingDetailModel::Pane::transcript);
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() == 2);
    ASSERT_FALSE(taskReplies.empty());
    QListWidgetItem *ben = turns->item(1);
    const QPoint at = turns->visualItemRect(ben).center();

    // The first click; the tasks arrive; the second press reaches the list as a double click
    // only, as the window system delivers it.
    QTest::mouseClick(turns->viewport(), Qt::LeftButton, {}, at);
    TaskOut task;
    task.id = QStringLiteral("T1");
    task.title = QStringLiteral("Send notes");
    taskReplies.back()(std::vector<TaskOut>{task});
    QCoreApplication::processEvents();
    EXPECT_EQ(turns->item(1), ben) << "the same rows were made again";
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, turns->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(turns->viewport(), &twice);
    QTest::mouseRelease(turns->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_NE(editor, nullptr) << "the double click was lost";
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));

    // A changed transcript is drawn again, its editor with it.
    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello there\n\n**Ben** [0:05]: Hi");
    const std::size_t fetched = b.fetches.size();
    b.page->detail().reload();
    ASSERT_EQ(b.fetches.size(), fetched + 1);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(turns->count(), 2);
    EXPECT_TRUE(turns->item(0)->text().contains(QStringLiteral("Hello there"))) << turns->item(0)->text().toStdString();
}

// A recorded transcript reads like the live one: "Transcript saved" above its search, each turn's
// text at 18 points rewrapping as the pane narrows, and the editor in the turn's own type.
TEST(MeetingsPage, ATranscriptsTurnsAreDrawnUnderItsStatus)
{
    PageBed b;
    b.page->resize(1200, 800);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M2"), 800000000 - 3600)});
    b.state->setMeetingSelection(QStringLiteral("M2"));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M2");
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("agenda ");
    content.transcript = QStringLiteral("**Ana** [0:01]: ") + longText.trimmed() + QStringLiteral("\n\n**Ben** [0:05]: Hi");
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() == 2);
    auto *status = b.page->findChild<transcript::MeetingTranscriptStatusView *>(QStringLiteral("ostrel.meeting.transcript.status.complete"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    auto *search = b.page->findChild<QLineEdit *>(QStringLiteral("ostrel.transcript.search"));
    ASSERT_NE(search, nullptr);
    EXPECT_LT(status->mapTo(b.page.get(), QPoint(0, status->height())).y(), search->mapTo(b.page.get(), QPoint()).y());
    EXPECT_EQ(status->accessibleName(), transcript::presentationTitle(transcript::MeetingTranscriptPresentation::complete));

    // The long turn wraps onto more lines, and so grows, when the list narrows.
    QListWidgetItem *ana = turns->item(0);
    EXPECT_EQ(ana->data(TranscriptTurnDelegate::speakerRole).toString(), QStringLiteral("Ana"));
    const int wide = turns->visualItemRect(ana).height();
    const int oneLine = turns->visualItemRect(turns->item(1)).height();
    EXPECT_GT(wide, oneLine);
    // Narrowed through its layout, which would put a plain resize back.
    turns->setMaximumWidth(turns->width() / 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns->visualItemRect(ana).height() > wide; }, 2000))
        << wide << " " << turns->visualItemRect(ana).height();

    // The editor writes in the turn's type.
    b.page->transcriptPane()->model()->beginEditing(1);
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->font().pointSizeF(), Typography::font(18).pointSizeF());
}

// Words the person corrects in the transcript are counted by the vocabulary's ledger; a term
// corrected twice becomes a suggestion.
TEST(MeetingsPage, CorrectedTranscriptWordsReachTheVocabularyLedger)
{
    PageBed b;
    auto *turns = b.openTranscript(QStringLiteral("**Ana** [0:01]: Thanks Jon for joining\n\n**Ben** [0:05]: Jon will send it"));
    ASSERT_TRUE(turns);
    ASSERT_EQ(turns->count(), 2);

    const auto correct = [&](int row, const QString &text) {
        turns->setCurrentRow(row);
        RowActionButton *pencil = b.page->transcriptPane()->turnEditButton();
        ASSERT_TRUE(pencil);
        pencil->click();
        QCoreApplication::processEvents();
        auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
        auto *save = turns->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.save"));
        ASSERT_TRUE(editor && save);
        editor->setPlainText(text);
        save->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    correct(0, QStringLiteral("Thanks John for joining"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(b.corrections.ledger().suggestions(2, {}).empty()) << "once is not yet a suggestion";
    correct(1, QStringLiteral("John will send it"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(b.transcripts.size(), 2u);

    const std::vector<VocabCorrections::Suggestion> suggested = b.corrections.ledger().suggestions(2, {});
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested.front().term, QStringLiteral("John"));
    EXPECT_EQ(suggested.front().count, 2);
    EXPECT_EQ(suggested.front().heardAs, QStringList{QStringLiteral("Jon")});
    // The ledger is kept in its file, not only in memory.
    EXPECT_EQ(VocabCorrectionStore(b.folder.path()).ledger(), b.corrections.ledger());
}

// A meeting opened while the service processed it: its transcript comes only with processing's
// end, which the list reports as a new status; the page reads the meeting again then.
TEST(MeetingsPage, AMeetingShownWhileProcessingIsReadAgainWhenItsStatusChanges)
{
    PageBed b;
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QString();
    b.fetches.back().second(content, nullptr);
    ASSERT_TRUE(b.page->transcriptPane()->model());
    EXPECT_TRUE(b.page->transcriptPane()->model()->turns().empty());

    // The list read again with the same status asks nothing more.
    b.section->setMeetings({processing});
    QCoreApplication::processEvents();
    EXPECT_EQ(b.fetches.size(), 1u);

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u) << "the processed meeting was not read again";
    EXPECT_EQ(b.fetches.back().first, QStringLiteral("M1"));
    content.transcript = QStringLiteral("**You** [0:01]: Shall we start?\n\n**Speaker 1** [0:04]: Yes.\n");
    b.fetches.back().second(content, nullptr);
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_EQ(turns->count(), 2);
    EXPECT_TRUE(turns->item(0)->text().startsWith(QStringLiteral("You")));
}

// The shown meeting is read again while the service finishes it (its new status, the timed
// reads): a turn being corrected keeps its editor and draft across a newer text that holds the
// turn unchanged, and a saved correction stays over a read that the service answered before it
// had the save.
TEST(MeetingsPage, ReadsOfAMeetingBeingFinishedKeepTheTurnBeingCorrected)
{
    std::deque<MeetingDetailModel::Reply> saveReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.saveTranscript = [&](const QString &, const QString &, MeetingDetailModel::Reply reply) {
            saveReplies.push_back(std::move(reply));
        };
    });
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    const QString heard = QStringLiteral("**You** [0:01]: Shall we start\n\n**Speaker 1** [0:04]: Yes.\n");
    content.transcript = heard;
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->count() == 2);

    turns->setCurrentRow(0);
    b.page->transcriptPane()->turnEditButton()->click();
    QCoreApplication::processEvents();
    auto *editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_TRUE(editor);
    editor->setPlainText(QStringLiteral("Shall we start?"));

    // Processing ends: the list's new status reads the meeting again; the service's text has the
    // far side's turn finished, the person's turn as it was.
    MeetingOut done = meeting(QStringLiteral("M1"), 800000000 - 600);
    done.hasNotes = true;
    b.section->setMeetings({done});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u);
    content.transcript = QStringLiteral("**You** [0:01]: Shall we start\n\n**Speaker 1** [0:04]: Yes, let's.\n");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.page->transcriptPane()->model()->editingID(), std::optional<std::int64_t>(0)) << "the turn being corrected was closed";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = turns->findChild<QPlainTextEdit *>(QStringLiteral("meetings.transcript.editor.text"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Shall we start?"));
    EXPECT_TRUE(turns->item(1)->text().contains(QStringLiteral("Yes, let's.")));

    auto *save = turns->findChild<QAbstractButton *>(QStringLiteral("meetings.transcript.editor.save"));
    ASSERT_TRUE(save);
    save->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(saveReplies.size(), 1u);
    ASSERT_TRUE(turns->item(0)->text().contains(QStringLiteral("Shall we start?")));

    // A timed read answered with the text the service had before the save.
    Q_EMIT b.section->selectedContentDue(QStringLiteral("M1"));
    ASSERT_EQ(b.fetches.size(), 3u);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(turns->item(0)->text().contains(QStringLiteral("Shall we start?"))) << turns->item(0)->text().toStdString();
    saveReplies.front()(nullptr);
    // The reassignment that follows builds on the correction.
    b.page->transcriptPane()->model()->reassign(1, QStringLiteral("Maria Silva"));
    QCoreApplication::processEvents();
    ASSERT_EQ(saveReplies.size(), 2u);
    EXPECT_TRUE(b.page->detail().content()->transcript->contains(QStringLiteral("**You** [0:01]: Shall we start?")))
        << b.page->detail().content()->transcript->toStdString();
}

// The Notes and Transcript tabs are there only for a meeting with a transcript: without one the
// meeting opens on its notes, whichever pane was asked for, and a meeting still being processed
// shows its stages there.
TEST(MeetingsPage, OnlyAMeetingWithATranscriptHasTabsAndOneWithoutOpensOnItsNotes)
{
    const struct {
        const char *name;
        std::optional<QString> transcript;
        bool has;
    } transcripts[] = {
        {"absent", std::nullopt, false},
        {"white space", QStringLiteral(" \n\t\u00a0"), false},
        {"present", QStringLiteral("**Ana** [0:01]: Hello"), true},
    };
    for (const auto &t : transcripts)
        for (const bool inProgress : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (inProgress ? ", queued" : ", complete"));
            PageBed b;
            b.page->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
            MeetingOut m = meeting(QStringLiteral("M1"), 800000000 - 600);
            if (inProgress)
                m.status = MeetingStatus(QStringLiteral("queued"));
            b.section->setMeetings({m});
            b.state->setMeetingSelection(QStringLiteral("M1"));
            QCoreApplication::processEvents();
            ASSERT_EQ(b.fetches.size(), 1u);
            // Asked for before the meeting is read, as a cited turn or a capture's jump does.
            b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
            MeetingContent content;
            content.id = QStringLiteral("M1");
            content.transcript = t.transcript;
            b.fetches.back().second(content, nullptr);
            QCoreApplication::processEvents();

            auto *tabs = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.tabs"));
            auto *stages = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.processing"));
            ASSERT_TRUE(tabs && stages);
            EXPECT_EQ(tabs->isVisible(), t.has);
            EXPECT_EQ(b.page->detail().pane(), t.has ? MeetingDetailModel::Pane::transcript : MeetingDetailModel::Pane::notes);
            if (!t.has)
                EXPECT_EQ(stages->isVisible(), inProgress) << "the stages stay within reach on the notes";
            b.page->detail().setPane(MeetingDetailModel::Pane::notes);
            EXPECT_EQ(stages->isVisible(), inProgress);
        }
}

// A transcript that goes away on a later read takes the tabs with it and brings the reader back
// to the notes; one that comes back brings the tabs back.
TEST(MeetingsPage, ATranscriptThatGoesAwayReturnsTheMeetingToItsNotes)
{
    PageBed b;
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    b.openTranscript(QStringLiteral("**Ana** [0:01]: Hello"), MeetingDetailModel::Pane::transcript);
    auto *tabs = b.page->findChild<QWidget *>(QStringLiteral("meetings.detail.tabs"));
    ASSERT_TRUE(tabs);
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::transcript);

    MeetingContent content;
    content.id = QStringLiteral("M2");
    content.transcript = QStringLiteral("  \n");
    b.page->detail().reload();
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes);

    const std::size_t reads = b.fetches.size();
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello again");
    b.page->detail().reload();
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), reads + 1);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes) << "the notes stay until a tab is chosen";
}

// The reader of a transcript that was ready before the notes were written stays on the turn
// they point at when processing ends: nothing above the transcript comes or goes.
TEST(MeetingsPage, TheTranscriptStaysPutWhenProcessingEnds)
{
    PageBed b;
    b.page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(b.page.get()));
    MeetingOut processing = meeting(QStringLiteral("M1"), 800000000 - 600);
    processing.status = MeetingStatus(QStringLiteral("processing"));
    b.section->setMeetings({processing});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QStringLiteral("**You** [0:01]: Hello\n\n**Ana** [0:05]: Hi there");
    b.fetches.back().second(content, nullptr);
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    QCoreApplication::processEvents();
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_TRUE(turns && turns->isVisible() && turns->count() >= 2);
    QCoreApplication::processEvents();
    const QPoint at = turns->viewport()->mapTo(b.page.get(), turns->visualItemRect(turns->item(0)).center());

    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 2u);
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(turns->isVisible() && turns->count() >= 2);
    EXPECT_EQ(turns->viewport()->mapTo(b.page.get(), turns->visualItemRect(turns->item(0)).center()), at);
}

TEST(MeetingsPage, ASearchHitInTheTranscriptOpensItAtTheMatch)
{
    PageBed b;
    MeetingOut hit = meeting(QStringLiteral("M1"), 800000000 - 3600);
    hit.matchAt = QStringLiteral("0:05");
    b.section->setMeetings({meeting(QStringLiteral("M0"), 800000000 - 1800), hit});
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M1")));
    QCoreApplication::processEvents();
    ASSERT_FALSE(b.fetches.empty());
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.notes = QStringLiteral("Summary");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n\n**Ben** [0:05]: The budget\n\n**Ana** [0:09]: Thanks");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::transcript);
    auto *turns = b.page->findChild<QListWidget *>(QStringLiteral("meetings.transcript"));
    ASSERT_EQ(turns->count(), 3);
    EXPECT_EQ(turns->currentRow(), 1);

    // Back on the notes, a click on the open meeting's hit goes to the match again.
    b.page->detail().setPane(MeetingDetailModel::Pane::notes);
    turns->setCurrentRow(0);
    QCoreApplication::processEvents();
    QListWidgetItem *again = b.row(QStringLiteral("Meeting M1"));
    ASSERT_TRUE(again);
    Q_EMIT b.page->list()->itemClicked(again);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::transcript);
    EXPECT_EQ(turns->currentRow(), 1);

    // A plain row opens on the notes.
    b.page->list()->setCurrentItem(b.row(QStringLiteral("Meeting M0")));
    QCoreApplication::processEvents();
    b.page->detail().setPane(MeetingDetailModel::Pane::notes);
    content.id = QStringLiteral("M0");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(b.page->detail().pane(), MeetingDetailModel::Pane::notes);
}

// A transcript the service would not save is said in an alert, not in a line under the title;
// closing it forgets the failure.
TEST(MeetingsPage, AFailedTranscriptSaveIsSaidInAnAlertThatCloses)
{
    std::deque<MeetingDetailModel::Reply> saveReplies;
    PageBed b([&](MeetingsPage::Services &p) {
        p.detail.saveTranscript = [&](const QString &, const QString &, MeetingDetailModel::Reply reply) {
            saveReplies.push_back(std::move(reply));
        };
    });
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 600)});
    b.state->setMeetingSelection(QStringLiteral("M1"));
    QCoreApplication::processEvents();
    ASSERT_EQ(b.fetches.size(), 1u);
    MeetingContent content;
    content.id = QStringLiteral("M1");
    content.transcript = QStringLiteral("**Ana** [0:01]: Hello\n");
    b.fetches.back().second(content, nullptr);
    QCoreApplication::processEvents();
    b.page->detail().saveTranscript(QStringLiteral("**Ana** [0:01]: Hello there\n"));
    ASSERT_EQ(saveReplies.size(), 1u);
    saveReplies.front()(std::make_exception_ptr(std::runtime_error("disk full")));
    QCoreApplication::processEvents();
    auto *alert = b.page->findChild<AppDialogPresentation *>(QStringLiteral("meetings.transcript-error"));
    ASSERT_TRUE(alert && alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't save transcript"));
    auto *close = alert->findChild<DialogActionButton *>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(b.page->detail().transcriptError());
    EXPECT_EQ(b.page->detail().content()->transcript, QStringLiteral("**Ana** [0:01]: Hello\n")) << "the text before it is back";
}

// The meeting's document keeps where it was read, per meeting and pane, while the program runs:
// another meeting opens at its top, and coming back finds the place left.
TEST(MeetingsPage, EachMeetingAndPaneKeepsItsPlaceInTheDocument)
{
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(QStringLiteral("scope")); });
    PageBed b;
    b.page->resize(900, 500);
    b.page->show();
    b.section->setMeetings({meeting(QStringLiteral("M1"), 800000000 - 3600), meeting(QStringLiteral("M2"), 800000000 - 7200)});
    QScrollArea *scroll = nullptr;
    for (QScrollArea *area : b.page->findChildren<QScrollArea *>(QStringLiteral("meetings.review.scroll")))
        if (area->window() == b.page.get() && area->widget() && area->widget()->findChild<QWidget *>(QStringLiteral("meetings.detail.document")))
            scroll = area;
    ASSERT_TRUE(scroll);
    // A long document.
    scroll->widget()->setMinimumHeight(4000);
    const auto open = [&](const char *id) {
        b.state->setMeetingSelection(QString::fromLatin1(id));
        QCoreApplication::processEvents();
        MeetingContent content;
        content.id = QString::fromLatin1(id);
        content.personalNotes = QStringLiteral("Notes of ") + content.id;
        content.transcript = QStringLiteral("**Ana** [0:01]: Hello");
        b.fetches.back().second(content, nullptr);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    QScrollBar *bar = scroll->verticalScrollBar();
    open("M1");
    ASSERT_GT(bar->maximum(), 1500);
    for (int i = 0; i < 3; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    const int readTo = bar->value();
    ASSERT_GT(readTo, 0);

    open("M2");
    EXPECT_EQ(bar->value(), 0) << "another meeting opens at its top";
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCoreApplication::processEvents();
    open("M1");
    EXPECT_EQ(bar->value(), readTo) << "the place left in it";
    b.page->detail().setPane(MeetingDetailModel::Pane::transcript);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "its transcript has a place of its own";
    b.page->detail().setPane(MeetingDetailModel::Pane::notes);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), readTo);
    SessionScrollMemory::setSharedOwner([] { return std::optional<QString>(); });
}
