/*
 * Draws the meeting capture widgets together on one page and saves a PNG of it for each
 * appearance. Small builders make the statuses and stages, capturePage() arranges them in three
 * columns, and the test shows, grabs and compares the result. The popovers share one UserDefaults
 * object, backed by a temporary folder that is new for each appearance. That object has to outlive
 * the page, which holds widgets given its address.
 */
#include "Ostrel/Capture/MeetingSessionControl.h"
#include "Ostrel/Capture/PipelineChecklist.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/SmallViews.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

using capture::MeetingSessionStatus;
using Kind = MeetingSessionStatus::Kind;

// A variable that is unset or empty gives the compiled-in folder.
QString captureGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The title is long on purpose, to show how narrow placements treat it. Elapsed time is filled in
// only for a capture, paused ones included; the other kinds leave it as it was.
MeetingSessionStatus galleryStatus(Kind kind, const QString &label, bool paused = false, std::optional<QString> warning = {},
                                   bool retryable = false)
{
    MeetingSessionStatus s;
    s.kind = kind;
    s.title = QStringLiteral("Quarterly planning with the design and research teams");
    s.label = label;
    if (kind == Kind::capture)
        s.elapsed = QStringLiteral("12:42");
    s.paused = paused;
    s.warning = std::move(warning);
    s.retryable = retryable;
    return s;
}

StageOut galleryStage(const char *stage, const char *state)
{
    StageOut r;
    r.stage = StageName(QString::fromLatin1(stage));
    r.state = StageState(QString::fromLatin1(state));
    return r;
}

// The session controls in the toolbar and the sidebar, the popover in its moments, the processing
// checklist and the level meter.
QWidget *capturePage(UserDefaults &defaults)
{
    // The page has no parent, so the caller owns it. The widgets below are its children and are
    // deleted with it.
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);

    auto *controls = new QVBoxLayout;
    controls->setSpacing(10);
    const QString warning = QStringLiteral("System audio is not being captured. Check your output device.");
    // The popovers further down pick from this list by index: 0 is starting, 1 taking notes, 3 the
    // audio warning and 5 the failure. A new entry in the middle would shift them.
    const std::vector<MeetingSessionStatus> statuses = {
        galleryStatus(Kind::starting, QStringLiteral("Starting…")),
        galleryStatus(Kind::capture, QStringLiteral("Taking notes")),
        galleryStatus(Kind::capture, QStringLiteral("Paused"), true),
        galleryStatus(Kind::capture, QStringLiteral("Taking notes"), false, warning),
        galleryStatus(Kind::preparation, QStringLiteral("Writing the meeting notes…")),
        galleryStatus(Kind::failure, QStringLiteral("Meeting needs a retry"), false, warning, true),
    };
    for (const auto &status : statuses) {
        auto *toolbar = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::toolbar, page);
        toolbar->setStatus(status);
        // The hint is read after setStatus(), so the toolbar control takes the size its own status
        // asks for. The sidebar one is held to 220 instead, whatever the text.
        toolbar->setFixedSize(toolbar->sizeHint());
        auto *sidebar = new capture::MeetingSessionControl(capture::MeetingSessionControl::Placement::sidebar, page);
        sidebar->setStatus(status);
        sidebar->setFixedWidth(220);
        auto *pair = new QHBoxLayout;
        pair->addWidget(toolbar);
        pair->addWidget(sidebar);
        pair->addStretch(1);
        controls->addLayout(pair);
    }
    // The two checklists differ in their second stage, running here and failed in the next.
    auto *checklist = new capture::PipelineChecklist(
        capture::PipelineSteps::rows(QStringLiteral("processing"), {galleryStage("transcribe", "succeeded"), galleryStage("enhance", "running")}),
        true, page);
    controls->addWidget(checklist);
    controls->addWidget(new capture::PipelineChecklist(
        capture::PipelineSteps::rows(QStringLiteral("processing"), {galleryStage("transcribe", "succeeded"), galleryStage("enhance", "failed")}),
        false, page));
    auto *meter = new InputLevelMeter(QStringLiteral("Microphone"), 22, 80, page);
    // A fixed level, so the meter draws the same on each run.
    meter->setLevel(0.35f);
    controls->addWidget(meter);
    controls->addStretch(1);
    row->addLayout(controls);

    capture::MeetingSessionActions none;
    // Every popover gets the same defaults, so what one stores there can be seen by the next. Keep
    // the order in which they are built, since the reminder's showing depends on it.
    auto popover = [&](const MeetingSessionStatus &status) {
        auto *view = new capture::MeetingSessionPopover(status, none, [] {}, &defaults, [](const QString &) { return true; }, page);
        view->setAutoFillBackground(true);
        return view;
    };
    auto *first = new QVBoxLayout;
    first->addWidget(popover(statuses[1]));
    first->addWidget(popover(statuses[0]));
    first->addStretch(1);
    row->addLayout(first);
    auto *second = new QVBoxLayout;
    second->addWidget(popover(statuses[3])); // the reminder's second showing: with Dismiss
    second->addWidget(popover(statuses[5]));
    second->addStretch(1);
    row->addLayout(second);
    return page;
}

} // namespace

TEST(Gallery, RendersTheCaptureViewsInEveryAppearance)
{
    QDir dir(captureGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    QImage previous;
    for (const Appearance &appearance : Appearance::all()) {
        // A new folder each round keeps stored values from one appearance out of the next. The
        // page is declared last, so it is destroyed first, then the defaults, then the folder.
        TempFolder folder;
        UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        std::unique_ptr<QWidget> page(capturePage(defaults));
        page->setPalette(DesignSystem::palette(appearance));
        // Not adjustSize(): that caps a window at part of the (small offscreen) screen.
        page->resize(page->sizeHint());
        page->show();
        QApplication::processEvents();
        const QImage image = page->grab().toImage();
        ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("capture-%1.png").arg(appearance.name()))));
        // Compares each image with the one just before it, so three appearances give two
        // comparisons, and the first and third are not compared. It is an EXPECT, so the remaining
        // images are still written after a match.
        if (!previous.isNull()) {
            EXPECT_NE(image, previous) << "appearances draw alike";
        }
        previous = image;
    }
    // Clears the override on the shared monitor for whatever test runs next.
    monitor.setOverride(std::nullopt);
}

} // namespace ostrel::test
