// The backlinks card: hidden until it has something, offline only when nothing is known, late
// answers of an old target dropped, locked sources without text, and the link a row posts.

#include "Ostrel/Design/BacklinksSection.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/RowPointerTrackingView.h"
#include "tests/Views/Design/AppearanceRestore.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "OstrelKit/Server/ServerError.h"
#include "tests/support/TempFolder.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QAbstractButton>
#include <QtTest/QTest>
#include <QtGui/QImage>
#include <QtGui/QAccessible>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

#include <stdexcept>

namespace ostrel::test {
namespace {

// A coroutine that awaits opened() stays suspended until release(), which lets a test hold a fetch
// open and look at the model meanwhile. The class carries Q_OBJECT inside a .cpp file, so the moc
// include at the end of the file has to stay, or the signal has no definition.
class LinkGate : public QObject {
    Q_OBJECT
public:
    // The waiting coroutines resume on the event loop.
    void release()
    {
        // The emission wakes only coroutines that are already waiting; a fetch that starts to wait
        // afterwards needs another release().
        Q_EMIT opened();
        // Several turns rather than one, so that work posted by a resumed coroutine also runs
        // before release() returns and the caller can check the model straight away.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }
Q_SIGNALS:
    void opened();
};

// Builds one backlink whose title follows from its id: "b" gives "From b". The kind goes through
// DocumentKind, so a test may also pass one the model has no special symbol for.
BacklinkOut link(const QString &kind, const QString &id, bool locked = false)
{
    BacklinkOut out;
    out.sourceKind = DocumentKind(kind);
    out.sourceID = id;
    out.title = QStringLiteral("From ") + id;
    // The locked-row test searches the button's text for "links here", so the two wordings have to
    // change together.
    out.snippet = QStringLiteral("…links here…");
    out.sourceLocked = locked;
    return out;
}

// Answers the model's requests from a map. Its fields are read while a request runs, so a test can
// change the answer, the failure or the gate between two requests. fetch() captures this, so the
// object is declared before the models that use it and outlives them.
struct FakeBacklinks {
    std::map<QString, std::vector<BacklinkOut>> byTarget;
    enum class Failure { none, offline, http } failure = Failure::none;
    LinkGate *gate = nullptr;
    // Counts requests begun, not requests answered; a fetch held at the gate is already included.
    int requests = 0;

    BacklinksModel::Fetch fetch()
    {
        // The target's kind is ignored and only the id picks the answer, so a note "a" and a
        // meeting "a" would get the same rows. The captured this belongs to the closure and not to
        // the coroutine frame, so the function object must live as long as a suspended call.
        return [this](BacklinksModel::Target, QString id) -> QCoro::Task<std::vector<BacklinkOut>> {
            ++requests;
            // The pointer is read once, on entry. Clearing gate later does not free a fetch that
            // already waits; it only lets the following ones through.
            if (gate)
                co_await qCoro(gate, &LinkGate::opened);
            // The failure is looked at after the wait, so its value when the gate opens decides
            // how a held request ends.
            if (failure == Failure::offline)
                throw ServerError::connectivity(nullptr, QStringLiteral("offline"));
            // A plain exception and not a connectivity error: the model must tell the two apart,
            // since only being offline may show an empty card.
            if (failure == Failure::http)
                throw std::runtime_error("500");
            // An id without an entry gets an empty list, because operator[] inserts one; "empty"
            // and "c" rely on this. The explicit copy leaves the map's rows in place for the next
            // request.
            co_return std::vector<BacklinkOut>(byTarget[id]);
        };
    }
};

// Without a gate the fetch runs to its end without suspending, so the outcome of setTarget() or
// load() can be checked on the next line with no event loop turn.
TEST(Backlinks, ShownOnlyWithRowsOrWhenOfflineWithNothingKnown)
{
    TempFolder folder;
    // Each test keeps its preferences in a file of its own temporary folder, so a collapse stored
    // by one test cannot change how another begins.
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "b"), link("meeting", "m")};
    BacklinksModel model(fake.fetch(), defaults);
    model.setAppActive(false);
    // While the app is inactive the target is only remembered. Becoming active then makes the
    // request that was held back, which takes the count from 0 to 1.
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("empty"));
    EXPECT_EQ(fake.requests, 0);
    model.setAppActive(true);
    EXPECT_EQ(fake.requests, 1);
    // The request succeeded with no rows, so there is neither content nor an offline state to
    // show.
    EXPECT_FALSE(model.isShown());

    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    ASSERT_EQ(model.backlinks().size(), 2u);
    // A failed reload keeps the rows and shows no offline state.
    fake.failure = FakeBacklinks::Failure::offline;
    model.load();
    EXPECT_EQ(model.backlinks().size(), 2u);
    EXPECT_FALSE(model.loadFailed());
    // Another target: emptied at once; offline with nothing known shows the card.
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("c"));
    // The two rows of "a" must not count as something known about "c"; if they were kept, the
    // failure would be swallowed as it was for the reload above.
    EXPECT_TRUE(model.loadFailed());
    EXPECT_TRUE(model.isShown());
    // The offline card has no retry of its own: the half-minute refresh asks again.
    EXPECT_TRUE(model.refreshTimer().isActive());
    // The interval is in milliseconds, hence the factor 1000. It is checked here after a failure
    // and again below after a success, because both must wait equally long.
    EXPECT_EQ(model.refreshTimer().interval(), BacklinksModel::kRefreshSeconds * 1000);
    fake.failure = FakeBacklinks::Failure::none;
    model.load();
    EXPECT_FALSE(model.loadFailed());
    EXPECT_EQ(model.refreshTimer().interval(), BacklinksModel::kRefreshSeconds * 1000);
    fake.failure = FakeBacklinks::Failure::http;
    // The server answered with an error, so this is not the offline case: the card stays hidden
    // although nothing is known about "d".
    model.setTarget(BacklinksModel::Target::meeting, QStringLiteral("d"));
    EXPECT_FALSE(model.isShown());

    // An answer for a target no longer shown is dropped.
    LinkGate gate;
    fake.gate = &gate;
    // Has to be cleared before the gate opens, since a held fetch reads it on waking and would
    // throw instead of delivering the late rows.
    fake.failure = FakeBacklinks::Failure::none;
    // Both requests wait at the same gate, and one release answers both. The two rows of "a"
    // therefore arrive while "empty" is the target; were they not dropped, the list would hold two
    // rows instead of none.
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("empty"));
    gate.release();
    EXPECT_TRUE(model.backlinks().empty());

    // Collapsing is one preference for every target.
    EXPECT_TRUE(model.expanded());
    model.setExpanded(false);
    // A second model over the same defaults takes up the stored choice when it is built, before it
    // has any target.
    BacklinksModel other(fake.fetch(), defaults);
    EXPECT_FALSE(other.expanded());
}

// Offline with nothing known, the card asks again only as the half-minute refresh does: while
// the gate of periodic reads is closed (nobody has used the program for a while) nothing is
// asked, offline or not; once it opens the refresh goes on at its pace.
TEST(Backlinks, TheOfflineCardWaitsForTheForegroundGateLikeTheRefresh)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "b")};
    fake.failure = FakeBacklinks::Failure::offline;
    BacklinksModel model(fake.fetch(), defaults);
    // The first request is made at once and fails, so the count stands at 1 when the gate closes.
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    ASSERT_TRUE(model.loadFailed());
    EXPECT_EQ(model.refreshTimer().interval(), BacklinksModel::kRefreshSeconds * 1000);
    model.setRefreshAllowed(false);
    EXPECT_FALSE(model.refreshTimer().isActive()) << "the offline card asks past the closed gate";
    // The tick is called by hand, as the stopped timer will not fire. The method has to check the
    // gate itself: the count stays at 1 and the offline state is left as it was.
    model.refreshTick();
    EXPECT_EQ(fake.requests, 1);
    EXPECT_TRUE(model.loadFailed());

    // Opening the gate restarts the wait but asks nothing by itself; the second request comes from
    // the tick below, so the count there is 2 and not 3.
    model.setRefreshAllowed(true);
    EXPECT_TRUE(model.refreshTimer().isActive());
    EXPECT_EQ(model.refreshTimer().interval(), BacklinksModel::kRefreshSeconds * 1000);
    fake.failure = FakeBacklinks::Failure::none;
    model.refreshTick();
    EXPECT_EQ(fake.requests, 2);
    ASSERT_EQ(model.backlinks().size(), 1u);
    EXPECT_FALSE(model.loadFailed());

    // Inactive, nothing is asked, offline or not.
    fake.failure = FakeBacklinks::Failure::offline;
    // A new target asks immediately, without waiting for the timer. That is the third request, and
    // the tick made while inactive must leave the count at 3.
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("c"));
    ASSERT_TRUE(model.loadFailed());
    model.setAppActive(false);
    EXPECT_FALSE(model.refreshTimer().isActive());
    model.refreshTick();
    EXPECT_EQ(fake.requests, 3);
}

TEST(Backlinks, RowsHideLockedTextAndPostOneEncodedSegment)
{
    const BacklinkOut locked = link("meeting", "m1", true);
    EXPECT_EQ(BacklinksModel::shownSnippet(locked), QString());
    // The lock wins over the kind: the same meeting shows a waveform once it is unlocked. A kind
    // without a symbol of its own, such as "whiteboard", gets the note's.
    EXPECT_EQ(BacklinksModel::symbol(locked), QStringLiteral("lock.fill"));
    EXPECT_EQ(BacklinksModel::symbol(link("meeting", "m1")), QStringLiteral("waveform"));
    EXPECT_EQ(BacklinksModel::symbol(link("whiteboard", "w")), QStringLiteral("note.text"));
    BacklinkOut untitled = link("note", "n");
    untitled.title.clear();
    EXPECT_EQ(BacklinksModel::shownTitle(untitled), QStringLiteral("Untitled"));

    struct Case {
        const char *kind, *id, *url;
    } cases[] = {
        {"note", "abc", "ostrel://note/abc"},
        {"meeting", "m-1", "ostrel://meeting/m-1"},
        {"note", "a/b?c#d", "ostrel://note/a%2Fb%3Fc%23d"},
        {"note", "..", "ostrel://note/.."},
    };
    // The id has to stay one path segment. In "a/b?c#d" the slash becomes %2F, the question mark
    // %3F and the hash %23; unencoded, they would begin a further segment, a query and a fragment.
    // The id ".." is kept as it is and not resolved as a step up.
    for (const auto &c : cases)
        EXPECT_EQ(BacklinksModel::openURL(link(c.kind, c.id)), QLatin1String(c.url));

    NotificationCenter center;
    // Declared before the observer, whose callback writes into it, so it is destroyed after the
    // observer.
    QVariantMap posted;
    ScopedObserver observer(center, QStringLiteral("ziririvi.openRoute"), [&](const Notification &n) { posted = n.userInfo; });
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {locked};
    BacklinksModel model(fake.fetch(), defaults);
    // The section is built before the target is set, so the row found below comes from its
    // reaction to a model change and not from its constructor.
    BacklinksSection section(model, center);
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    const auto rows = section.findChildren<QAbstractButton *>(QStringLiteral("ostrel.backlinks.row"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0]->text().contains(QStringLiteral("links here")));
    // The click posts while it runs, so the captured user info can be read right after it.
    rows[0]->click();
    EXPECT_EQ(posted.value(QStringLiteral("url")).toString(), QStringLiteral("ostrel://meeting/m1"));
}

// The header and the rows are real controls: Tab reaches them, Return acts, the header says its
// state; the header is 14 above and 10 (expanded) or 14 (collapsed) below its title, and a row
// washes under the pointer.
TEST(Backlinks, TheHeaderAndRowsAreKeyboardControls)
{
    NotificationCenter center;
    QVariantMap posted;
    ScopedObserver observer(center, QStringLiteral("ziririvi.openRoute"), [&](const Notification &n) { posted = n.userInfo; });
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "n1"), link("meeting", "m1")};
    BacklinksModel model(fake.fetch(), defaults);
    // The model and the notification centre are declared earlier than the window, so they are
    // still alive when the window deletes the section that refers to them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    layout->addWidget(before);
    auto *section = new BacklinksSection(model, center, &window);
    layout->addWidget(section);
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus exists only in an active window; without this wait hasFocus() could be false
    // for reasons unrelated to the section.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    auto *header = section->findChild<QAbstractButton *>(QStringLiteral("ostrel.backlinks.header"));
    ASSERT_TRUE(header);
    // Focus starts on the field in front of the section, so the Tab press goes through the
    // window's real focus chain instead of placing focus on the header directly.
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(header->hasFocus()) << "Tab does not reach the header";
    const int expandedHeight = header->sizeHint().height();
    QTest::keyClick(header, Qt::Key_Return);
    EXPECT_FALSE(model.expanded());
    EXPECT_EQ(header->accessibleDescription(), QStringLiteral("Collapsed"));
    // Collapsed, the padding is 14 + 14 = 28; expanded it is 14 + 10 = 24. The title does not
    // change, so the height grows by exactly 4.
    EXPECT_EQ(header->sizeHint().height(), expandedHeight + 4);
    QTest::keyClick(header, Qt::Key_Space);
    EXPECT_TRUE(model.expanded());
    EXPECT_EQ(header->accessibleDescription(), QStringLiteral("Expanded"));
    // Rows discarded by the collapse may still await deleteLater(), and processEvents() alone does
    // not carry that out. Sending the deferred deletions first keeps old rows out of the count
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    const auto rows = section->findChildren<QAbstractButton *>(QStringLiteral("ostrel.backlinks.row"));
    ASSERT_EQ(rows.size(), 2);
    QTest::keyClick(header, Qt::Key_Tab);
    QAbstractButton *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    ASSERT_TRUE(focused && focused->objectName() == QStringLiteral("ostrel.backlinks.row")) << "Tab does not reach a row";
    QTest::keyClick(focused, Qt::Key_Return);
    // The first Tab stop after the header has to be the first backlink, n1, and Return has to act
    // on it just as a click does.
    EXPECT_EQ(posted.value(QStringLiteral("url")).toString(), QStringLiteral("ostrel://note/n1"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(focused)->role(), QAccessible::Button);

}

// The refresh asks once at a time: a refresh while its last answer is still awaited asks
// nothing, and the next half-minute wait starts only once that answer is in.
TEST(Backlinks, ASlowRefreshIsNotOverlappedByTheNext)
{
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "b")};
    BacklinksModel model(fake.fetch(), defaults);
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    // The request made by setTarget() is already answered, as no gate is set yet; the ones below
    // are counted from 1.
    ASSERT_EQ(fake.requests, 1);
    LinkGate gate;
    fake.gate = &gate;
    // This tick is counted and then held at the gate. From here until the release the model is
    // awaiting an answer, which must stop the timer and turn the next tick away.
    model.refreshTick();
    EXPECT_EQ(fake.requests, 2);
    EXPECT_FALSE(model.refreshTimer().isActive()) << "the next wait runs while the answer is awaited";
    model.refreshTick();
    EXPECT_EQ(fake.requests, 2) << "a second refresh overlapped the first";
    // The held fetch already awaits the signal and still wakes on release(). Clearing the pointer
    // first lets the last tick of the test be answered at once instead of waiting again.
    fake.gate = nullptr;
    gate.release();
    EXPECT_EQ(model.backlinks().size(), 1u);
    EXPECT_TRUE(model.refreshTimer().isActive());
    // With the answer in, a tick asks again: the state that turned the second tick away has been
    // reset.
    model.refreshTick();
    EXPECT_EQ(fake.requests, 3);
}

// The wash under the pointer is the shared row-hover coordinator's verdict: it comes and goes
// with where the pointer is, with no enter or leave event reaching the row.
TEST(Backlinks, ARowWashFollowsTheSharedHoverCoordinator)
{
    RowHoverCoordinator &hover = RowHoverCoordinator::shared();
    // The coordinator is shared by the whole program, so its two hooks are copied here and put
    // back by the destructor, also when a failed ASSERT leaves the test early. The reference must
    // stay the first member, because the initialisers of the copies read through it.
    struct Restore {
        RowHoverCoordinator &hover;
        decltype(RowHoverCoordinator::pointer) pointer = hover.pointer;
        decltype(RowHoverCoordinator::windowAt) windowAt = hover.windowAt;
        ~Restore()
        {
            hover.pointer = pointer;
            hover.windowAt = windowAt;
        }
    } restore{hover};
    NotificationCenter center;
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "n1"), link("meeting", "m1")};
    BacklinksModel model(fake.fetch(), defaults);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *section = new BacklinksSection(model, center, &window);
    layout->addWidget(section);
    // The place the coordinator is told the pointer is at; nullopt means it has none. The hook
    // below reads this variable anew on each call, so assigning to it moves the pointer.
    std::optional<QPoint> pointer;
    hover.pointer = [&](QWidget *) { return pointer; };
    // Reports the test window for any point, so the result does not depend on what else lies on
    // the desktop.
    hover.windowAt = [&](QPoint) -> QWidget * { return &window; };
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const auto rows = section->findChildren<QAbstractButton *>(QStringLiteral("ostrel.backlinks.row"));
    ASSERT_EQ(rows.size(), 2);
    QWidget *row = rows[1];
    // Paints the row onto a transparent image and samples one pixel near its lower left corner.
    // DrawChildren without DrawWindowBackground leaves the window's background out, so a
    // difference comes from what the row and its children paint.
    const auto corner = [&] {
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        row->render(&image, {}, {}, QWidget::DrawChildren);
        return image.pixel(3, row->height() - 3);
    };
    // scheduleUpdate() only requests the check, so the event loop has to turn before the verdict
    // reaches the rows and can be painted.
    const auto pointAt = [&](std::optional<QPoint> at) {
        pointer = at;
        hover.scheduleUpdate();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    };
    pointAt(std::nullopt);
    // The reference pixel, taken with the pointer nowhere. The last check wants exactly this value
    // back, so a wash that merely fades to something weaker fails too.
    const QRgb still = corner();
    pointAt(row->mapToGlobal(row->rect().center()));
    EXPECT_NE(corner(), still) << "no wash under the pointer";
    pointAt(rows[0]->mapToGlobal(rows[0]->rect().center()));
    EXPECT_EQ(corner(), still) << "the wash stays after the pointer moved to another row";
}

// A click on the header eases the body open and shut over 0.15 s (shut, its rows go); with the
// desktop's reduce-motion setting on it opens and shuts at once.
TEST(Backlinks, TheHeaderEasesTheBodyOpenAndShut)
{
    AppearanceRestore restore;
    NotificationCenter center;
    TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.json")));
    FakeBacklinks fake;
    fake.byTarget[QStringLiteral("a")] = {link("note", "n1"), link("meeting", "m1"), link("note", "n2")};
    BacklinksModel model(fake.fetch(), defaults);
    // Collapsed before the section is built, so that the first click in the loop opens the body.
    model.setExpanded(false);
    BacklinksSection section(model, center);
    model.setTarget(BacklinksModel::Target::note, QStringLiteral("a"));
    section.resize(400, 300);
    section.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&section));
    auto *header = section.findChild<QAbstractButton *>(QStringLiteral("ostrel.backlinks.header"));
    auto *body = section.findChild<QWidget *>(QStringLiteral("ostrel.backlinks.body"));
    ASSERT_TRUE(header && body);
    ASSERT_FALSE(body->isVisible());
    // Searches anew on each call, because the row widgets are created and deleted as the body
    // opens and shuts.
    const auto rows = [&] { return section.findChildren<QAbstractButton *>(QStringLiteral("ostrel.backlinks.row")).size(); };

    // Each round starts and ends collapsed with no rows left, so the round with reduced motion
    // begins from the same state as the animated one.
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Appearance look = Appearance::light();
        look.reduceMotion = reduce;
        AppearanceMonitor::shared().setOverride(look);
        header->click();
        ASSERT_TRUE(model.expanded());
        ASSERT_TRUE(body->isVisible());
        // QWIDGETSIZE_MAX is Qt's value for no height limit. With reduced motion the body must
        // have it as soon as the click returns, with no step in between.
        if (reduce) {
            EXPECT_EQ(body->maximumHeight(), QWIDGETSIZE_MAX);
        } else {
            // The easing works through the maximum height. The body is already visible after the
            // click, but still limited to 0.
            EXPECT_EQ(body->maximumHeight(), 0) << "opened at once";
            // Half of the 0.15 s, so the limit has to lie strictly between 0 and the body's full
            // height.
            QTest::qWait(75);
            const int full = body->sizeHint().height();
            ASSERT_GT(full, 40);
            EXPECT_GT(body->maximumHeight(), 0);
            EXPECT_LT(body->maximumHeight(), full);
            // At the end the limit is lifted and not left at the full height; otherwise a body
            // that later grows would be cut off.
            EXPECT_TRUE(QTest::qWaitFor([&] { return body->maximumHeight() == QWIDGETSIZE_MAX; }, 1000));
        }
        // Carries out pending deletions so that the count is exactly the three links, without rows
        // left from an earlier build.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(rows(), 3);

        header->click();
        ASSERT_FALSE(model.expanded());
        if (!reduce) {
            QTest::qWait(75);
            EXPECT_LT(body->maximumHeight(), body->sizeHint().height()) << "not easing shut";
            EXPECT_GT(body->maximumHeight(), 0);
        }
        if (reduce) {
            EXPECT_FALSE(body->isVisible());
        } else {
            EXPECT_TRUE(body->isVisible()) << "shut at once";
            // The rows have to stay until the easing ends, or an empty body would be seen
            // shrinking. They go only once the body is hidden.
            EXPECT_EQ(rows(), 3) << "the rows went before the body shut";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !body->isVisible(); }, 1000));
        }
        // The rows are removed by deferred deletion, so the count drops to 0 only after those
        // events are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(rows(), 0);
    }
}

} // namespace
} // namespace ostrel::test

#include "BacklinksSectionTest.moc"
