/*
 * Draws the question dock and the context popover in the states a user meets, such as waiting,
 * answered and failed, and saves each as a picture in every appearance. The tests decide when an
 * answer arrives: the dock's scene keeps the reply callbacks its store hands out, and the
 * popover's questions wait on a signal. A waiting state can thus be held for as long as a picture
 * takes. Both tests set the shared appearance override before they build any widget and clear it
 * at the end.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Meetings/MeetingContextPopover.h"
#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingDockPopover.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Meetings/SeriesSourceRow.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"
#include "OstrelKit/Server/ServerError.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>
#include <gtest/gtest.h>

#include <deque>

namespace ostrel::test {

namespace {

// An unset variable and an empty one both read as an empty array, and in either case the folder
// compiled in as a macro is used.
QString dockGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Shared by the dock's target and the prepared series answer, so the two name the same series.
const QString kDockSeries = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");

// The dock over its own archive, with answers the scene hands in.
struct DockScene {
    // The order of the members matters. The archive is built from the folder's path, the store on
    // the archive and the dock on the store; destruction runs backwards, so the folder is removed
    // last, when nothing uses it any more.
    QTemporaryDir root;
    MeetingChatArchive archive{root.path() + QStringLiteral("/chat"),
                               [] { return MeetingChatArchive::scopeFor(true, QStringLiteral("https://gallery.example"), QStringLiteral("a@b.c")); }};
    // Replies are added at the back and never taken out, so front() is the first question's reply
    // for the whole scene and back() the latest one's.
    std::deque<MeetingChatStore::Reply<MeetingChatResult>> meetingReplies;
    std::deque<MeetingChatStore::Reply<SeriesAnswer>> seriesReplies;
    std::unique_ptr<MeetingChatStore> store;
    std::unique_ptr<MeetingQuestionDock> dock;

    // Sets up the store, the dock and a target, for one meeting or for its series. The callbacks
    // below capture this, so a scene has to stay where it was built.
    explicit DockScene(bool series)
    {
        MeetingChatStore::Runs runs;
        // Starts no work: it keeps the reply for the test to call later. With nothing running
        // there is nothing to stop, hence the default Cancel.
        runs.meeting = [this](QString, QString, MeetingChatStore::History, MeetingAskMode, auto reply) {
            meetingReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        runs.series = [this](QString, QString, MeetingChatStore::History, auto reply) {
            seriesReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        store = std::make_unique<MeetingChatStore>(archive, runs);
        MeetingQuestionDock::Actions actions;
        // Every check of a source ends in a 409 error. The body has no co_await or co_return, so
        // the exception leaves the call itself and not an awaited task.
        actions.verifySeriesSource = [](QString, SeriesSource) -> QCoro::Task<SeriesSource> { throw ServerError::http(409, {}); };
        actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("U1")); };
        actions.isSignedIn = [] { return true; };
        dock = std::make_unique<MeetingQuestionDock>(*store, actions);
        MeetingQuestionDock::Target target;
        target.meetingID = QStringLiteral("M1");
        target.title = QStringLiteral("Quarterly planning with the design and research teams");
        target.transcript = QStringLiteral("**Ana** [0:05]: We ship the beta on Friday.\n\n**Ben** [1:10]: Agreed, with the new onboarding.\n");
        if (series) {
            target.seriesID = kDockSeries;
            target.seriesScope = true;
        }
        dock->setTarget(target);
        dock->resize(420, 620);
        // The key is dereferenced, so a target has to be set first.
        store->present(*dock->key());
        dock->show();
    }
    // Asks the way a user does, through the composer and the send button. The button is found by
    // its object name; if that name changes, the lookup returns null here.
    void ask(const QString &question)
    {
        dock->composer()->setPlainText(question);
        dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.send"))->click();
    }
    // The dock with an open popover drawn where it stands on the screen.
    QImage grab()
    {
        // Gives layout, painting and queued updates time to finish before the picture is taken.
        QTest::qWait(50);
        QImage shot = dock->grab().toImage();
        for (MeetingDockPopover *popover : {dock->quotePopover(), dock->sourcePopover()}) {
            if (!popover->isVisible())
                continue;
            // A popover is placed in screen coordinates and the dock's own grab does not include
            // it. Its corner is mapped into the dock's coordinates, where it may be negative when
            // it reaches out to the left or above.
            const QRect at(dock->mapFromGlobal(popover->geometry().topLeft()), popover->size());
            // The smallest area that holds both. For a dock of 420 by 620 and a popover of 300 by
            // 200 at (-30, 500) it starts at (-30, 0) and measures 450 by 700; the dock is then
            // drawn at (30, 0) and the popover at (0, 500).
            const QRect all = QRect(QPoint(0, 0), dock->size()).united(at);
            const qreal ratio = shot.devicePixelRatio();
            // An image is sized in device pixels, so at a ratio of 2 an area of 450 by 700 needs
            // 900 by 1400. Setting the ratio on the canvas before painting lets the drawing below
            // keep to logical coordinates.
            QImage canvas((QSizeF(all.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            // New image memory is undefined, and the corners that neither widget covers would show
            // it.
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            painter.drawImage(-all.topLeft(), shot);
            painter.drawImage(at.topLeft() - all.topLeft(), popover->grab().toImage());
            painter.end();
            shot = canvas;
        }
        return shot;
    }
};

} // namespace

// Each block builds a fresh scene, so no conversation leaks from one into the next. Within a block
// the pictures build on each other, and the order of the steps is part of the setup.
TEST(Gallery, RendersTheQuestionDockInEveryAppearance)
{
    QDir dir(dockGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        {
            DockScene scene(false);
            // No reply is called before the first picture, so the dock is caught while it is still
            // busy.
            scene.ask(QStringLiteral("When does the beta ship?"));
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-busy-%1.png").arg(name))));
            // A reply takes a result and an exception pointer: a null pointer means success, while
            // no result with an exception, as further down, means failure.
            scene.meetingReplies.front()(MeetingChatResult(QStringLiteral("On Friday, with the new onboarding."),
                                                           {MeetingCitation(0, QStringLiteral("Ana"), QStringLiteral("0:05"),
                                                                            QStringLiteral("We ship the beta on Friday.")),
                                                            MeetingCitation(1, QStringLiteral("Ben"), QStringLiteral("1:10"),
                                                                            QStringLiteral("Agreed, and the help articles and the release "
                                                                                           "notes go out with it on the same day."))},
                                                           true),
                                         nullptr);
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-answer-%1.png").arg(name))));
            // Stops the test before the list is indexed, should the two citations not have
            // produced two pills.
            ASSERT_EQ(scene.dock->quotePills().size(), 2u);
            // The second citation goes on differently from what Ben says in the transcript, so its
            // quote opens as one that no longer matches.
            scene.dock->quotePills()[1]->click();
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-quote-changed-%1.png").arg(name))));
            scene.ask(QStringLiteral("Who owns onboarding?"));
            // This answers the second question, as the first one's reply is still at the front.
            // The storage failure set next puts its warning into the same picture.
            scene.meetingReplies.back()(std::nullopt, std::make_exception_ptr(std::runtime_error("offline")));
            scene.archive.setStorageFailed(true);
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-failed-warning-%1.png").arg(name))));
            // Closed: the launcher bar with the way back into the conversation.
            scene.store->dismiss(*scene.dock->key());
            // Nothing lays the dock out in this test, so it is given the size that frameIn() works
            // out for the closed state in an area of 464 by 620.
            scene.dock->setFixedSize(MeetingQuestionDock::frameIn(QSize(464, 620), false).size());
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-launcher-%1.png").arg(name))));
        }
        {
            // An empty conversation: the suggested questions, reaching past the side insets.
            DockScene scene(false);
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-suggestions-%1.png").arg(name))));
            // Live in a narrow panel: the quick actions one above the other.
            MeetingQuestionDock::Target live;
            live.meetingID = QStringLiteral("M2");
            live.title = QStringLiteral("Stand-up");
            live.liveTranscript = true;
            live.liveTextAvailable = true;
            scene.dock->setTarget(live);
            // The new target has another meeting id, and with it the dock's key belongs to another
            // conversation, which has to be presented in its turn.
            scene.store->present(*scene.dock->key());
            scene.dock->resize(230, 420);
            QTest::qWait(20);
            // Scrolls back to the top after the new width has been laid out, so the picture shows
            // the start of the conversation.
            scene.dock->conversationView()->verticalScrollBar()->setValue(0);
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-live-narrow-%1.png").arg(name))));
        }
        {
            // The reader scrolled up when a new answer came: the way down lies over the conversation.
            DockScene scene(false);
            // Twelve paragraphs make the conversation long enough to scroll in the dock.
            const QString longAnswer = QStringLiteral("The beta ships on Friday with the new onboarding flow.\n\n").repeated(12);
            scene.ask(QStringLiteral("When does the beta ship?"));
            scene.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
            QTest::qWait(20);
            QScrollBar *bar = scene.dock->conversationView()->verticalScrollBar();
            // Holding the slider down around the move makes the bar send the press and release
            // signals of a real drag, which setValue() alone would not.
            bar->setSliderDown(true);
            bar->setValue(0);
            bar->setSliderDown(false);
            QTest::qWait(20);
            // Goes straight to the store and past the composer, so the scroll position is left as
            // the reader put it.
            scene.store->ask(*scene.dock->key(), QStringLiteral("And the docs?"), false, MeetingAskMode::question);
            scene.meetingReplies.back()(MeetingChatResult(longAnswer, {}, true), nullptr);
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-show-latest-%1.png").arg(name))));
        }
        {
            DockScene scene(true);
            scene.ask(QStringLiteral("What changed across the series?"));
            SeriesAnswer answer;
            answer.seriesID = kDockSeries;
            answer.answer = QStringLiteral("The launch moved twice; onboarding was added in week 3.");
            SeriesSource source;
            source.meetingID = QStringLiteral("1b5e0f4a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
            source.meetingTitle = QStringLiteral("Week 3 planning");
            source.startedAt = QStringLiteral("2027-03-04T10:00:00Z");
            source.sourceKind = SeriesSource::Kind::summary;
            source.text = QStringLiteral("**Decision:** add the onboarding flow before the beta.");
            // The copy keeps the meeting's id and title. Its start is replaced by text that is not
            // a date, to show how a row looks without a readable time.
            SeriesSource task = source;
            task.sourceKind = SeriesSource::Kind::task;
            task.startedAt = QStringLiteral("not a date");
            task.text = QStringLiteral("Ben drafts the onboarding copy");
            answer.citations = {source, task};
            scene.seriesReplies.front()(answer, nullptr);
            ASSERT_EQ(scene.dock->sourceRows().size(), 2u);
            // The click on the row comes first, as it opens the card whose button is pressed next.
            // That button runs into the 409 from the scene's actions, and the picture shows the
            // outcome.
            scene.dock->sourceRows()[0]->click();
            scene.dock->sourceCard()->openButton()->click();
            ASSERT_TRUE(scene.grab().save(dir.filePath(QStringLiteral("meetings-dock-sources-%1.png").arg(name))));
        }
    }
    monitor.setOverride(std::nullopt);
}

// Follows one popover from waiting to failed and, after a retry, to answered.
TEST(Gallery, RendersTheContextPopoverInEveryAppearance)
{
    QDir dir(dockGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const QString transcript = QStringLiteral("**Ana** [0:05]: We ship the beta on Friday.\n\n**Ben** [1:10]: Agreed, with the new onboarding.\n");
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        // Each question waits until the scene answers it; no answer fails it.
        QObject gate;
        std::optional<MeetingChatResult> answer;
        // Holds references to the gate and the answer. Both are declared before the popover and so
        // outlive it.
        MeetingContextPopover::Ask ask = [&](QString, QString) -> QCoro::Task<MeetingChatResult> {
            co_await qCoro(&gate, &QObject::objectNameChanged);
            if (!answer)
                throw std::runtime_error("offline");
            co_return *answer;
        };
        // The answer is stored before the signal, because the waiting coroutine reads it when it
        // resumes. A dot is added each time, from "" to "." to "..", since setting an unchanged
        // name sends no signal.
        const auto reply = [&](std::optional<MeetingChatResult> result) {
            answer = std::move(result);
            gate.setObjectName(gate.objectName() + QLatin1Char('.'));
            QCoreApplication::processEvents();
        };
        MeetingContextPopover popover(MeetingContextRequest{QUuid::createUuid(), QStringLiteral("M1"), QStringLiteral("Ship the beta")},
                                      transcript, ask, [] {}, [](std::int64_t) {});
        popover.show();
        QTest::qWait(300);  // past the progress indicator's grace period
        ASSERT_TRUE(popover.grab().toImage().save(dir.filePath(QStringLiteral("meetings-context-waiting-%1.png").arg(name))));
        reply(std::nullopt);
        QTest::qWait(50);
        ASSERT_TRUE(popover.grab().toImage().save(dir.filePath(QStringLiteral("meetings-context-failed-%1.png").arg(name))));
        // The retry has to come before the reply: it asks again and waits on the gate, and a
        // signal sent earlier would reach nobody.
        popover.retry();
        // The first two citations match the transcript's two lines. The third names a speaker and
        // a time that do not occur in it, to show what the popover does with such a quote.
        reply(MeetingChatResult(QStringLiteral("The team agreed to ship the beta on Friday once the new onboarding flow is in, so the date "
                                               "depends on the onboarding copy being ready."),
                                {MeetingCitation(0, QStringLiteral("Ana"), QStringLiteral("0:05"), QStringLiteral("We ship the beta on Friday.")),
                                 MeetingCitation(1, QStringLiteral("Ben"), QStringLiteral("1:10"), QStringLiteral("Agreed, with the new onboarding.")),
                                 MeetingCitation(4, QStringLiteral("Cy"), QStringLiteral("9:00"), QStringLiteral("Not in this transcript."))},
                                true));
        QTest::qWait(50);
        ASSERT_TRUE(popover.grab().toImage().save(dir.filePath(QStringLiteral("meetings-context-answered-%1.png").arg(name))));
    }
    // Lifts the override from the shared monitor, so later tests do not inherit the last
    // appearance.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
