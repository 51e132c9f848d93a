/*
 * Draws the live transcript in five states side by side and saves one PNG for each appearance. The
 * states are filled once, before the loop, and outlive the page that each pass builds to show
 * them. Four stand in plain columns: connecting, live with unfinished speech, paused and complete.
 * The fifth is long enough to scroll and is held halfway up, so that the button back to the latest
 * speech shows. That one needs its steps in order: show the page, follow the state, wait for the
 * end, then scroll away.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

QString transcriptGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// Pads the number with zeros to the twelve digits of the last group, so the same number gives the
// same id and a test can name a turn by its position. The number must not be negative, or the text
// does not parse and there is no value to dereference.
Uuid galleryId(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

void fillTranscript(transcript::LiveTranscriptState &state, int turns)
{
    static const char *lines[] = {"Thanks everyone for joining. Let's start with the budget for the next quarter.",
                                  "Sure. The numbers came in this morning and they look better than we expected.",
                                  "Good. Can you send the report to the team before Friday?",
                                  "Yes, I'll have it ready by Thursday afternoon."};
    live::LiveSnapshot s;
    s.state = QStringLiteral("live");
    s.revision = 1;
    s.coverage = {{}, {}};
    // Turns get ids from 1 up and alternate between two speakers. They start 112,000 apart and
    // last 96,000, so the second runs from 112,000 to 208,000 and a gap of 16,000 follows. The
    // index is widened before the multiplication, which is therefore done in 64 bits.
    for (int i = 0; i < turns; ++i)
        s.turns.push_back({galleryId(i + 1), galleryId(900), 0, std::int64_t(i) * 7 * 16000, std::int64_t(i) * 7 * 16000 + 96000,
                           i % 2 ? QStringLiteral("Bo Lindqvist") : QStringLiteral("Ann Lee"), QString::fromUtf8(lines[i % 4]), 1});
    state.applySnapshot(s);
}

QWidget *column(transcript::LiveTranscriptState &state, QWidget *parent, std::function<void(transcript::LiveMeetingTranscriptView &)> setUp = {})
{
    auto *pane = new transcript::LiveMeetingTranscriptView(&state, parent);
    pane->setOnNotes([] {});
    if (setUp)
        setUp(*pane);
    pane->setFixedWidth(380);
    return pane;
}

} // namespace

TEST(Gallery, RendersTheLiveTranscriptInEveryAppearance)
{
    QDir dir(transcriptGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    transcript::LiveTranscriptState connecting;
    transcript::LiveTranscriptState live;
    live.setStatus(transcript::LiveTranscriptStatus::live);
    fillTranscript(live, 3);
    // Starts after the last of the three turns, which ends at 2 * 112,000 + 96,000 = 320,000.
    live.updateInterim(0, QStringLiteral("and the second item on the"), galleryId(900), 400000);
    transcript::LiveTranscriptState paused;
    paused.setStatus(transcript::LiveTranscriptStatus::paused);
    transcript::LiveTranscriptState complete;
    complete.setStatus(transcript::LiveTranscriptStatus::live);
    fillTranscript(complete, 4);
    complete.setWarning(QStringLiteral("Live transcription reconnected twice."));
    // Set last, so that the turns and the warning arrive while the transcript is still live.
    complete.setStatus(transcript::LiveTranscriptStatus::complete);
    transcript::LiveTranscriptState scrolled;
    scrolled.setStatus(transcript::LiveTranscriptStatus::live);
    fillTranscript(scrolled, 12);

    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        QWidget page;
        page.setAutoFillBackground(true);
        auto *row = new QHBoxLayout(&page);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(24);
        row->addWidget(column(connecting, &page), 0, Qt::AlignTop);
        // The second turn, which belongs to the second speaker.
        row->addWidget(column(live, &page, [](auto &pane) { pane.setSelectedSource(galleryId(2)); }), 0, Qt::AlignTop);
        row->addWidget(column(paused, &page, [](auto &pane) { pane.setOnResume([] {}); }), 0, Qt::AlignTop);
        row->addWidget(column(complete, &page), 0, Qt::AlignTop);

        auto *right = new QVBoxLayout;
        auto *scroll = new transcript::LiveTranscriptScrollView(&page);
        scroll->setReduceMotion(true);
        scroll->setWidget(new transcript::LiveMeetingTranscriptView(&scrolled));
        scroll->setFixedSize(380, 420);
        right->addWidget(scroll);
        right->addStretch(1);
        row->addLayout(right);
        page.resize(2100, 1000);
        page.show();
        scroll->follow(&scrolled, QStringLiteral("gallery"));
        // The second condition matters: a view with nothing to scroll is at its end as well, so it
        // shows that the twelve turns overflow the view.
        ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->isAtEnd() && scroll->verticalScrollBar()->maximum() > 0; }, 3000));
        // A reader who scrolled up: the latest-speech button shows.
        scroll->follower().setFollowsLatest(false);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QTest::qWait(100);
        ASSERT_TRUE(scroll->latestButton()->isVisible());
        const QImage image = page.grab().toImage();
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("live-transcript-%1.png").arg(appearance.name()))));
    }
    // The override is shared by the whole process and must not leak into later tests.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
