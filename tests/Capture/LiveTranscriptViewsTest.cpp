#include "Ostrel/Transcript/LiveTranscriptState.h"
#include "Ostrel/TranscriptViews/LiveMeetingTranscriptView.h"
#include "Ostrel/TranscriptViews/LiveTranscriptScrollView.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ButtonStyles.h"

#include <QtGui/QImage>
#include <QtGui/QPaintEvent>
#include <QtGui/QPalette>
#include <QtGui/QScreen>
#include <QtGui/QTextDocumentFragment>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include "Ostrel/Design/QuietControls.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QApplication>
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/AppearanceMonitor.h"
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
    // The design's quiet action button: 36 high, reached with Tab, named by its title.
    ASSERT_TRUE(qobject_cast<QuietActionButton *>(resume));
    EXPECT_EQ(resume->sizeHint().height(), 36);
    EXPECT_TRUE(resume->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(resume)->text(QAccessible::Name), QStringLiteral("Resume"));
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

// The status and placeholder titles are read as headings and the marks beside them not at all;
// the start times keep their digits in equal cells, so a column of times lines up.
TEST(LiveTranscriptViews, TitlesAreHeadingsMarksAreSilentAndTimesLineUp)
{
    LiveTranscriptState state;
    LiveMeetingTranscriptView pane(&state);
    pane.resize(600, 800);
    pane.show();
    state.setStatus(LiveTranscriptStatus::live);
    ASSERT_EQ(pane.statusView()->objectName(), QStringLiteral("ostrel.meeting.transcript.status.waiting"));
    ASSERT_TRUE(pane.emptyView()->isVisible());
    for (QLabel *title : {pane.statusView()->titleLabel(), pane.emptyView()->titleLabel()})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading) << title->text().toStdString();
    QLabel *mark = pane.statusView()->iconMark();
    ASSERT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->size(), QSize(11, 11));
    QAccessibleInterface *block = QAccessible::queryAccessibleInterface(pane.statusView());
    bool titleRead = false;
    for (int i = 0; i < block->childCount(); ++i) {
        EXPECT_NE(block->child(i)->object(), mark) << "the status mark is read";
        titleRead = titleRead || block->child(i)->object() == pane.statusView()->titleLabel();
    }
    EXPECT_TRUE(titleRead);

    MeetingTranscriptTurn turn;
    turn.resize(400, 60);
    turn.show();
    const auto inkRight = [&](const QString &time) {
        TranscriptTurnSpec spec;
        spec.key = time;
        spec.timestamp = time;
        spec.speaker = QStringLiteral("Ann");
        spec.text = QStringLiteral("Hello");
        turn.setTurn(spec);
        QLabel *label = turn.timestampLabel();
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label->render(&image, {}, {}, QWidget::DrawChildren);
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) > 0)
                    right = x;
        return right;
    };
    const int zeros = inkRight(QStringLiteral("0:00"));
    ASSERT_GT(zeros, 0);
    EXPECT_EQ(inkRight(QStringLiteral("1:00")), zeros) << "the minutes' digit moves the seconds";
    EXPECT_EQ(inkRight(QStringLiteral("7:00")), zeros);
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


// The desktop's reduce-motion switch, turned on during a meeting: the next scroll to the end is
// immediate and the latest button's arrow no longer drops.
TEST(LiveTranscriptViews, TheViewFollowsTheDesktopsReduceMotionWhileItStands)
{
    Appearance moving = Appearance::named(false, false);
    moving.reduceMotion = false;
    AppearanceMonitor::shared().setOverride(moving);
    struct Restore {
        ~Restore() { AppearanceMonitor::shared().setOverride(std::nullopt); }
    } restore;
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(4));
    LiveTranscriptScrollView view;
    view.setWidget(new LiveMeetingTranscriptView(&state));
    view.resize(500, 300);
    view.show();
    std::vector<double> scrolls;
    QObject::connect(&view.follower(), &LiveTranscriptScrollFollower::scrollToEnd, [&](double seconds) { scrolls.push_back(seconds); });
    view.follow(&state, QStringLiteral("job-1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.verticalScrollBar()->maximum() > 0 && view.isAtEnd(); }, 3000));

    state.applySnapshot(viewsPage(12, "words of this turn", 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrolls.empty() && scrolls.back() > 0; }, 3000)) << "grown content scrolls animated";

    Appearance still = moving;
    still.reduceMotion = true;
    AppearanceMonitor::shared().setOverride(still);
    const std::size_t before = scrolls.size();
    state.applySnapshot(viewsPage(20, "words of this turn", 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrolls.size() > before; }, 3000));
    EXPECT_EQ(scrolls.back(), 0.0);

    view.follower().setFollowsLatest(false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view.latestButton()->isVisible());
    EXPECT_EQ(view.latestButton()->arrowOffset(), 0.0) << "no drop into place with reduce motion";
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

// The latest button is the design's subtle solid button on a text-background circle, in light and
// dark: its face is the style's soft fill over that background.
TEST(LiveTranscriptViews, TheLatestButtonWearsTheSubtleSolidLookOnTheTextBackground)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        QWidget host;
        host.resize(200, 200);
        auto *button = new LiveTranscriptLatestButton(&host);
        button->move(80, 80);
        button->setReduceMotion(true);
        host.show();
        button->setShown(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage image = button->grab().toImage();

        ButtonState idle;
        idle.appearance = appearance;
        const QColor soft = ButtonStyles::subtleSolid({}, idle).fill;
        const QColor base = SystemColors::color(SystemColor::textBackground, appearance);
        const auto mix = [&](int under, int over) { return qRound(under * (1 - soft.alphaF()) + over * soft.alphaF()); };
        const QColor face = image.pixelColor(18, 5);
        EXPECT_NEAR(face.red(), mix(base.red(), soft.red()), 2);
        EXPECT_NEAR(face.green(), mix(base.green(), soft.green()), 2);
        EXPECT_NEAR(face.blue(), mix(base.blue(), soft.blue()), 2);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The latest button takes Tab, Space presses it, and while it has the keys it shows the design's
// focus ring on its circle; it reads as a button named "Show latest speech".
TEST(LiveTranscriptViews, TheLatestButtonIsAKeyboardButtonWithAFocusRing)
{
    QWidget host;
    host.resize(200, 200);
    auto *before = new QPushButton(QStringLiteral("before"), &host);
    auto *button = new LiveTranscriptLatestButton(&host);
    button->move(80, 80);
    button->setReduceMotion(true);
    int pressed = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
    host.show();
    button->setShown(true);
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    const QColor ring = SystemColors::color(SystemColor::controlAccent, AppearanceMonitor::shared().current());
    const auto edge = [&] { return button->grab().toImage().pixelColor(1, button->height() / 2); };
    before->setFocus(Qt::OtherFocusReason);
    EXPECT_NE(edge(), ring);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(edge(), ring);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(pressed, 1);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Show latest speech"));
}

namespace {

// A brush of the page's surface as the meeting page hands it down: a colour, or a picture in a
// format with alpha (every pixel opaque) whose pixels all differ, so a part of it shown in the
// wrong place is told apart.
QBrush surfaceBrush(QSize size)
{
    QBrush window(QColor(220, 210, 230));
    if (size.isEmpty())
        return window;
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 255, y & 255, 16 * (x >> 8) + (y >> 8)));
    window.setTextureImage(picture);
    return window;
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

// A window that paints the page's surface and hands it down, with the transcript's scroll view
// inside a column that sits away from the window's corner (as the reading column does).
struct SurfacePage {
    QWidget window;
    QWidget *column = nullptr;
    LiveTranscriptScrollView *view = nullptr;
    LiveMeetingTranscriptView *pane = nullptr;

    SurfacePage(LiveTranscriptState &state, const QBrush &surface)
    {
        window.resize(560, 400);
        QPalette palette;
        palette.setBrush(QPalette::Window, surface);
        window.setPalette(palette);
        column = new QWidget(&window);
        column->setGeometry(40, 30, 480, 340);
        view = new LiveTranscriptScrollView(column);
        view->setReduceMotion(true);
        pane = new LiveMeetingTranscriptView(&state);
        view->setWidget(pane);
        view->setGeometry(0, 10, 480, 300);
        window.show();
    }
    // What the window shows on screen now.
    QImage shown()
    {
        QCoreApplication::processEvents();
        QTest::qWait(20);
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The viewport's rectangle in the window.
    QRect viewportArea() const { return QRect(view->viewport()->mapTo(&window, QPoint(0, 0)), view->viewport()->size()); }
    // Where the pane draws something of its own (texts, marks, buttons), a little widened.
    QRegion drawn() const
    {
        QRegion region;
        for (QWidget *w : view->findChildren<QWidget *>())
            if (w->isVisible() && (qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)))
                region += QRect(w->mapTo(&window, QPoint(0, 0)), w->size()).adjusted(-12, -12, 12, 12);
        return region;
    }
};

} // namespace

// The page's picture stays where the page has it while the transcript scrolls over it: every
// pixel of the viewport outside the pane's texts is the page's own pixel at that place, at the
// top, in the middle and at the end of a long transcript.
TEST(LiveTranscriptViews, ThePagesPictureStaysBehindTheTextAsItScrolls)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(60));
    const QBrush surface = surfaceBrush(QSize(560, 400));
    const QImage picture = surface.textureImage().convertToFormat(QImage::Format_RGB32);
    SurfacePage page(state, surface);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    QScrollBar *bar = page.view->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 1000; }, 3000));

    // Stepped as a follow scroll steps, then jumped, so both moved and fresh paints are seen.
    for (int value : {0, 7, 19, bar->maximum() / 2, bar->maximum() / 2 + 5, bar->maximum()}) {
        SCOPED_TRACE(value);
        bar->setValue(value);
        const QImage shown = page.shown();
        const QRect area = page.viewportArea();
        const QRegion drawn = page.drawn();
        int checked = 0;
        int wrong = 0;
        QPoint first;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (drawn.contains(QPoint(x, y)))
                    continue;
                ++checked;
                if (shown.pixel(x, y) != picture.pixel(x, y) && wrong++ == 0)
                    first = QPoint(x, y);
            }
        ASSERT_GT(checked, area.width() * area.height() / 10) << "too little background left to look at";
        EXPECT_EQ(wrong, 0) << "of " << checked << " background pixels; first at " << first.x() << "," << first.y()
                            << ": shown " << QColor(shown.pixel(first)).name().toStdString() << ", page "
                            << QColor(picture.pixel(first)).name().toStdString();
    }
}

// Over a plain colour the pane is filled with it, and a step of the scroll moves what is painted,
// repainting only the uncovered strip.
TEST(LiveTranscriptViews, AScrollStepOverAPlainSurfaceRepaintsOnlyTheUncoveredStrip)
{
    LiveTranscriptState state;
    state.setStatus(LiveTranscriptStatus::live);
    state.applySnapshot(viewsPage(40));
    SurfacePage page(state, surfaceBrush(QSize()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.window));
    QScrollBar *bar = page.view->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 600; }, 3000));

    PaintedArea painted;
    page.pane->installEventFilter(&painted);
    QCoreApplication::processEvents();
    painted.area = 0;
    bar->setValue(bar->value() + 12);
    QTest::qWait(30);
    const QSize vp = page.view->viewport()->size();
    const double whole = double(vp.width()) * vp.height();
    EXPECT_GT(painted.area, 0);
    EXPECT_LT(painted.area, whole / 2) << "the step repainted " << painted.area / whole << " of the viewport";
    page.pane->removeEventFilter(&painted);
}
