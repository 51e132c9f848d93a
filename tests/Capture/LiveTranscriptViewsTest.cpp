#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"
#include "Ostrel/Design/ActionButtons.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPalette>
#include <QtGui/QTextDocumentFragment>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <utility>

using namespace ostrel;
using namespace ostrel::transcript;

namespace {

// What a label shows, without its markup.
QString shownText(const QLabel *label)
{
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

Uuid viewsId(int n)
{
    return *Uuid::parse(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// Words of alternating speakers, one second apart, each its own turn.
live::LiveSnapshot viewsPage(int turns, const char *text = "words of this turn", std::int64_t revision = 1)
{
    live::LiveSnapshot s;
    s.state = QStringLiteral("live");
    s.revision = revision;
    s.coverage = {{}, {}};
    for (int i = 0; i < turns; ++i)
        s.turns.push_back({viewsId(i + 1), viewsId(900), 0, std::int64_t(i) * 48000, std::int64_t(i) * 48000 + 16000,
                           i % 2 ? QStringLiteral("Bo") : QStringLiteral("Ann"), QString::fromUtf8(text), revision});
    return s;
}

// A click where the button stands once the layout has placed it.
void press(QAbstractButton *button)
{
    QCoreApplication::processEvents();
    QTest::mouseClick(button, Qt::LeftButton);
}

template <typename T>
T *named(QWidget &root, const QString &name)
{
    return root.findChild<T *>(name);
}

TEST(LiveTranscriptViews, ThePaneFollowsTheStateAndKeepsRowsByIdentity)
{
    LiveTranscriptState state;
    LiveMeetingTranscriptView pane(&state);
    int notes = 0;
    int resumes = 0;
    pane.setOnNotes([&] { ++notes; });
    pane.resize(600, 800);
    pane.show();

    // Connecting: progress in the status block, the placeholder without its note button.
    EXPECT_EQ(pane.statusView()->objectName(), QStringLiteral("ostrel.meeting.transcript.status.connecting"));
    EXPECT_TRUE(pane.emptyView()->isVisible());
    EXPECT_FALSE(pane.emptyView()->actionButton()->isVisible());

    state.setStatus(LiveTranscriptStatus::live);
    EXPECT_EQ(pane.statusView()->objectName(), QStringLiteral("ostrel.meeting.transcript.status.waiting"));
    StyledButton *writeNote = pane.emptyView()->actionButton();
    ASSERT_TRUE(writeNote->isVisible());
    EXPECT_EQ(writeNote->objectName(), QStringLiteral("ostrel.meeting.transcript.write-note"));
    press(writeNote);
    EXPECT_EQ(notes, 1);

    state.applySnapshot(viewsPage(3));
    EXPECT_FALSE(pane.emptyView()->isVisible());
    auto rows = pane.turns();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0]->turn().speaker, QStringLiteral("Ann"));
    EXPECT_EQ(rows[1]->turn().timestamp, QStringLiteral("0:03"));
    EXPECT_EQ(pane.findChild<QWidget *>(QStringLiteral("live-transcript-bottom"))->height(), 1);

    // A revised paragraph is the same row with the new text; an interim comes after the turns.
    MeetingTranscriptTurn *first = rows[0];
    state.applySnapshot(viewsPage(3, "revised words", 2));
    state.updateInterim(1, QStringLiteral("still coming"), viewsId(900), 200000);
    rows = pane.turns();
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0], first);
    EXPECT_EQ(shownText(first->textLabel()), QStringLiteral("revised words"));
    EXPECT_TRUE(rows[3]->turn().provisional);
    EXPECT_EQ(rows[3]->accessibleName(), QStringLiteral("Still transcribing: still coming"));

    // A selected source highlights only its turn.
    pane.setSelectedSource(viewsId(2));
    EXPECT_NE(pane.turns()[1]->background().alpha(), 0);
    EXPECT_EQ(pane.turns()[0]->background().alpha(), 0);

    // Paused with a resume action: the status block's one button resumes.
    pane.setOnResume([&] { ++resumes; });
    state.setStatus(LiveTranscriptStatus::paused);
    StyledButton *resume = pane.statusView()->actionButton();
    ASSERT_TRUE(resume->isVisible());
    EXPECT_EQ(resume->objectName(), QStringLiteral("ostrel.meeting.transcript.resume"));
    press(resume);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(notes, 1);

    // Complete: no provisional rows, the closing line names the speakers.
    state.setStatus(LiveTranscriptStatus::complete);
    EXPECT_EQ(pane.turns().size(), 3U);
    EXPECT_FALSE(pane.statusView()->actionButton()->isVisible());
    QStringList texts;
    for (QLabel *label : pane.findChildren<QLabel *>())
        if (label->isVisible())
            texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("End of transcript")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2 speakers")));
}

TEST(LiveTranscriptViews, TheStatusBlockPutsItsButtonUnderTheTextsWhenNarrow)
{
    LiveTranscriptState state;
    LiveMeetingTranscriptView pane(&state);
    pane.setOnResume([] {});
    state.setStatus(LiveTranscriptStatus::paused);
    pane.resize(900, 400);
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.statusView()->isWide());
    pane.resize(260, 600);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.statusView()->isWide());
    EXPECT_GT(pane.statusView()->actionButton()->y(), 20);
}

// The scroll view over a growing transcript, driven like a reader would.
TEST(LiveTranscriptViews, TheScrollViewFollowsNewWordsLetsTheReaderGoAndComesBack)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(4));
    LiveTranscriptScrollView view;
    view.setReduceMotion(true);
    view.setWidget(new LiveMeetingTranscriptView(&state));
    view.resize(500, 300);
    view.show();
    view.follow(&state, QStringLiteral("job-1"));
    QScrollBar *bar = view.verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && view.isAtEnd(); }, 3000));

    state.applySnapshot(viewsPage(12, "words of this turn", 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600 && view.isAtEnd(); }, 3000));

    // The reader wheels up well away from the end: following stops, the button shows, and new
    // words leave the view where the reader put it.
    for (int turn = 0; turn < 50 && bar->value() >= bar->maximum() - 200; ++turn) {
        QWheelEvent wheel(QPointF(100, 100), view.viewport()->mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120 * 5), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered as the window system does: to the widget under the pointer, then up its
        // parents until one takes it (a sent event is not passed up by itself).
        for (QWidget *w = view.childAt(view.viewport()->mapTo(&view, QPoint(100, 100))); w; w = w->parentWidget()) {
            wheel.ignore();
            QCoreApplication::sendEvent(w, &wheel);
            if (wheel.isAccepted() || w == &view)
                break;
        }
    }
    ASSERT_LT(bar->value(), bar->maximum() - 200);
    QTest::qWait(LiveTranscriptScrollView::kWheelSettleMs + 100);
    EXPECT_FALSE(view.follower().following().followsLatest);
    ASSERT_TRUE(view.latestButton()->isVisible());
    EXPECT_EQ(view.latestButton()->objectName(), QStringLiteral("ostrel.meeting.live-transcript.latest"));
    const int readerAt = bar->value();
    state.applySnapshot(viewsPage(16, "words of this turn", 3));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), readerAt);

    press(view.latestButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isAtEnd(); }, 3000));
    EXPECT_FALSE(view.latestButton()->isVisible());

    // Page Up with the focus in the view is the reader's own scrolling too.
    view.setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&view, Qt::Key_PageUp);
    QTest::qWait(LiveTranscriptScrollView::kWheelSettleMs + 100);
    EXPECT_FALSE(view.follower().following().followsLatest);
    EXPECT_LT(bar->value(), bar->maximum() - 200);
    press(view.latestButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isAtEnd(); }, 3000));

    // A finished transcript is not followed any more.
    state.setStatus(LiveTranscriptStatus::complete);
    bar->setValue(0);
    state.applySnapshot(viewsPage(20, "words of this turn", 4));
    QTest::qWait(50);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(view.latestButton()->isVisible());
}


// A paragraph's label keeps the height it found for a width; whatever changes the wrapped text's
// height (the text, the width, the font, selectability) must still give the height a label
// without that memory finds for the same.
TEST(LiveTranscriptViews, AParagraphsHeightFollowsItsTextWidthAndFont)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(2, "a paragraph of the meeting"));
    LiveMeetingTranscriptView pane(&state);
    pane.resize(500, 600);
    pane.show();
    QCoreApplication::processEvents();
    QLabel *text = pane.turns().front()->textLabel();
    const auto plainHeight = [&](int width) {
        QLabel plain;
        plain.setWordWrap(true);
        plain.setTextFormat(text->textFormat());
        plain.setFont(text->font());
        plain.setTextInteractionFlags(text->textInteractionFlags());
        plain.setText(text->text());
        return plain.heightForWidth(width);
    };
    const QString longer = QStringLiteral("a paragraph of the meeting that has grown with the words said since, long enough to wrap "
                                          "over several lines at the narrower of the widths asked for here");
    for (int width : {420, 160, 420}) {
        EXPECT_EQ(text->heightForWidth(width), plainHeight(width)) << width;
        EXPECT_EQ(text->heightForWidth(width), plainHeight(width)) << width;
    }
    const int shortAt160 = text->heightForWidth(160);
    state.applySnapshot(viewsPage(2, longer.toUtf8().constData(), 2));
    ASSERT_EQ(shownText(text), longer);
    EXPECT_GT(text->heightForWidth(160), shortAt160);
    EXPECT_EQ(text->heightForWidth(160), plainHeight(160));
    QFont larger = text->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    const int before = text->heightForWidth(160);
    text->setFont(larger);
    EXPECT_GT(text->heightForWidth(160), before);
    EXPECT_EQ(text->heightForWidth(160), plainHeight(160));
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    EXPECT_EQ(text->heightForWidth(160), plainHeight(160));
}

// A paragraph's lines stand 5 points further apart than the font's own line height, the
// interim's too; its breaks and spaces are kept as said.
TEST(LiveTranscriptViews, AParagraphsLinesStandFivePointsApart)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(2, "one line"));
    state.updateInterim(1, QStringLiteral("still coming"), viewsId(900), 200000);
    LiveMeetingTranscriptView pane(&state);
    pane.resize(500, 600);
    pane.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(pane.turns().size(), 3U);
    for (MeetingTranscriptTurn *turn : {pane.turns().front(), pane.turns().back()}) {
        QLabel *text = turn->textLabel();
        const int line = QFontMetrics(text->font()).lineSpacing();
        const int one = text->heightForWidth(420);
        text->setText(text->text().replace(QStringLiteral("one line"), QStringLiteral("one\ntwo  and\nthree")).replace(
            QStringLiteral("still coming"), QStringLiteral("one\ntwo  and\nthree")));
        ASSERT_EQ(shownText(text), QStringLiteral("one\ntwo  and\nthree"));
        EXPECT_NEAR(text->heightForWidth(420) - one, 2 * (line + 5), 2) << "two more lines, each 5 points apart";
    }
}

// While recording, the page hands the pane its selection and actions every second and on every
// interim; drawing a mark renders its symbol, so a refresh that changes no mark draws none again,
// and a status that changes its mark draws the new one.
TEST(LiveTranscriptViews, RefreshesThatChangeNoMarkDrawNoneAgain)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(3));
    LiveMeetingTranscriptView pane(&state);
    pane.setOnNotes([] {});
    pane.resize(500, 600);
    pane.show();
    QCoreApplication::processEvents();
    const auto marks = [&] {
        std::vector<qint64> keys;
        for (QLabel *label : pane.findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                keys.push_back(label->pixmap().cacheKey());
        return keys;
    };
    const auto statusMark = [&] {
        for (QLabel *label : pane.statusView()->findChildren<QLabel *>())
            if (!label->pixmap().isNull())
                return label->pixmap().toImage();
        return QImage();
    };
    const std::vector<qint64> drawn = marks();
    ASSERT_GE(drawn.size(), 2U);
    for (int second = 0; second < 3; ++second) {
        pane.setSelectedSource(std::nullopt);
        pane.setOnResume(nullptr);
        state.updateInterim(0, QStringLiteral("still coming %1").arg(second), viewsId(900), 4 * 48000);
        pane.refresh();
    }
    EXPECT_EQ(marks(), drawn);

    const QImage liveMark = statusMark();
    ASSERT_FALSE(liveMark.isNull());
    state.setStatus(LiveTranscriptStatus::paused);
    EXPECT_NE(statusMark(), liveMark);
}

// Counts the layout passes a widget's layout makes (requests and resizes).
struct LayoutPasses : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            ++count;
        return false;
    }
};

// A growing interim re-lays out only itself: the finished turns' layout makes no pass, however
// long the transcript, while the interim grows under them where it always stood, also when the
// pane must first be made taller to hold the new line.
TEST(LiveTranscriptViews, AnInterimUpdateLeavesTheFinishedTurnsLaidOut)
{
    // A view taller than the pane, and one the pane outgrows, so that the scroll view must grow
    // it with each line the interim gains.
    for (const auto &[length, viewHeight] : {std::pair{3, 4400}, std::pair{40, 4400}, std::pair{3, 200}, std::pair{40, 600}}) {
        SCOPED_TRACE(length);
        SCOPED_TRACE(viewHeight);
        LiveTranscriptState state;
        state.setStatus(LiveTranscriptStatus::live);
        state.applySnapshot(viewsPage(length));
        state.updateInterim(0, QStringLiteral("still"), viewsId(900), std::int64_t(length) * 48000);
        LiveTranscriptScrollView view;
        // The bar stays, so the width, and with it every finished turn's height, holds.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto *pane = new LiveMeetingTranscriptView(&state);
        view.setWidget(pane);
        view.resize(500, viewHeight);
        view.show();
        QTest::qWait(100);

        auto rows = pane->turns();
        ASSERT_EQ(rows.size(), std::size_t(length) + 1);
        MeetingTranscriptTurn *last = rows[std::size_t(length) - 1];
        MeetingTranscriptTurn *interim = rows.back();
        ASSERT_TRUE(interim->turn().provisional);
        const QRect lastPlace(last->mapTo(pane, QPoint()), last->size());
        const int firstHeight = interim->height();

        LayoutPasses passes;
        QWidget *finishedBox = last->parentWidget();
        finishedBox->installEventFilter(&passes);
        for (MeetingTranscriptTurn *row : rows)
            if (row != interim)
                row->installEventFilter(&passes);
        QString text = QStringLiteral("still");
        // Each step a word that keeps the interim's height, then one that adds a line.
        for (int update = 0; update < 6; ++update) {
            state.updateInterim(0, text + QStringLiteral(" and"), viewsId(900), std::int64_t(length) * 48000);
            QTest::qWait(10);
            text += QStringLiteral(" coming in longer words than one line holds");
            state.updateInterim(0, text, viewsId(900), std::int64_t(length) * 48000);
            QTest::qWait(10);
        }

        EXPECT_EQ(passes.count, 0);
        EXPECT_EQ(pane->turns(), rows);
        EXPECT_EQ(QRect(last->mapTo(pane, QPoint()), last->size()), lastPlace);
        EXPECT_GT(interim->height(), firstHeight);
        EXPECT_EQ(interim->mapTo(pane, QPoint()).y(), lastPlace.bottom() + 1 + 28);
        EXPECT_EQ(shownText(interim->textLabel()), text);
    }
}

} // namespace

// The latest button fades in and out over 0.12 seconds (ease-out); fading out it takes no clicks,
// and once faded it is hidden. A view closed half-way leaves it whole, never half-shown; with
// reduce motion it comes and goes at once.
TEST(LiveTranscriptViews, TheLatestButtonFadesInAndOutAndIsNeverLeftHalfShown)
{
    QWidget host;
    host.resize(200, 200);
    auto *button = new LiveTranscriptLatestButton(&host);
    button->hide();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    button->setShown(true);
    EXPECT_TRUE(button->isVisible());
    ASSERT_TRUE(button->fade().isRunning());
    EXPECT_EQ(button->fade().animation().duration(), LiveTranscriptLatestButton::kFadeMs);
    EXPECT_EQ(LiveTranscriptLatestButton::kFadeMs, 120);
    EXPECT_EQ(button->fade().animation().easingCurve(), Motion::easeOut());
    EXPECT_EQ(button->fade().value(), 0.0) << "it starts clear";
    button->fade().finish();
    EXPECT_EQ(button->fade().value(), 1.0);

    button->setShown(false);
    EXPECT_TRUE(button->isVisible()) << "it fades before it goes";
    EXPECT_TRUE(button->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(button->fade().isRunning());
    button->fade().finish();
    EXPECT_TRUE(button->isHidden());

    button->setShown(true);
    ASSERT_TRUE(button->fade().isRunning());
    host.hide();
    EXPECT_FALSE(button->fade().isRunning());
    EXPECT_EQ(button->fade().value(), 1.0);
    EXPECT_FALSE(button->isHidden());
    EXPECT_FALSE(button->testAttribute(Qt::WA_TransparentForMouseEvents));

    host.show();
    button->setReduceMotion(true);
    button->setShown(false);
    EXPECT_FALSE(button->fade().isRunning());
    EXPECT_TRUE(button->isHidden());
    button->setShown(true);
    EXPECT_EQ(button->fade().value(), 1.0);
    EXPECT_TRUE(button->isVisible());
}

namespace {

// The page's surface as a picture brush in a format with alpha, as the meeting page hands it
// down; `alpha` below 255 makes it see-through.
QPalette surfacePalette(QSize size, int alpha)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(x, y, QColor(200 + x % 40, 210, 220 + y % 30, alpha));
    QPalette palette;
    QBrush window(picture);
    window.setColor(QColor(220, 210, 230));
    palette.setBrush(QPalette::Window, window);
    return palette;
}

// Sums the area the pane paints.
struct PaintedArea : QObject {
    double area = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                area += double(r.width()) * r.height();
        return false;
    }
};

} // namespace

// Over an opaque picture of the page's surface the pane shows the same pixels, and a step of the
// scroll moves what is painted, repainting only the uncovered strip; a see-through picture is
// kept as it is.
TEST(LiveTranscriptViews, AScrollStepOverThePagesSurfaceRepaintsOnlyTheUncoveredStrip)
{
    for (int alpha : {255, 128}) {
        SCOPED_TRACE(alpha);
        LiveTranscriptState state;
        state.setStatus(LiveTranscriptStatus::live);
        state.applySnapshot(viewsPage(40));
        QWidget page;
        const QPalette surface = surfacePalette(QSize(60, 50), alpha);
        page.setPalette(surface);
        auto *view = new LiveTranscriptScrollView(&page);
        view->setReduceMotion(true);
        auto *pane = new LiveMeetingTranscriptView(&state);
        view->setWidget(pane);
        view->setGeometry(0, 0, 500, 300);
        page.resize(500, 300);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = view->verticalScrollBar();
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 3000));

        const QImage shown = pane->palette().brush(QPalette::Window).textureImage();
        const QImage given = surface.brush(QPalette::Window).textureImage();
        ASSERT_EQ(shown.size(), given.size());
        EXPECT_EQ(shown.hasAlphaChannel(), alpha < 255);
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 21), QPoint(59, 49)})
            EXPECT_EQ(shown.pixel(p), given.pixel(p)) << p.x() << "," << p.y();

        PaintedArea painted;
        pane->installEventFilter(&painted);
        QCoreApplication::processEvents();
        painted.area = 0;
        bar->setValue(bar->value() + 12);
        QTest::qWait(30);
        const QSize vp = view->viewport()->size();
        const double whole = double(vp.width()) * vp.height();
        if (alpha == 255)
            EXPECT_LT(painted.area, whole / 2) << "the step repainted " << painted.area / whole << " of the viewport";
        else
            EXPECT_GE(painted.area, whole) << "a see-through pane must repaint under what moved";
        pane->removeEventFilter(&painted);
    }
}
