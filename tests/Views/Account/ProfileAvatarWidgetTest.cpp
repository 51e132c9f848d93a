/*
 * Renders an avatar widget, and the editor built around it, in a small window and checks the
 * result by pixels, by recorded requests and through the accessibility interface. The fixture
 * supplies the widget's services: a cache in a temporary folder and a fetch that answers from an
 * in-memory table. The avatar tests set name and key before showing the window, because loading
 * waits for the widget to be shown. The editor tests feed states in and count the callbacks that
 * come out.
 */
#include "Ostrel/Account/AccountPhotoControls.h"
#include "Ostrel/Design/ProfileAvatarWidget.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QBuffer>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Builds a one-colour picture. RGB32 carries no transparency and PNG is lossless, so tests may
// compare rendered pixels with the colour exactly.
QByteArray png(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fixture {
    TempFolder temp;
    // Declared after temp because its initialiser asks temp for a path; destruction runs in
    // reverse, so the folder outlives the cache.
    RemoteImageCache cache{temp.file(QStringLiteral("RemoteImageCache"))};
    QStringList asked;
    QHash<QString, QByteArray> served;
    QWidget window;
    // Owned by window as its child. The window is declared after asked and served, so the widget
    // is gone before the containers its fetch uses.
    ProfileAvatarWidget *avatar = nullptr;

    Fixture()
    {
        ProfileAvatarModel::Services s;
        s.serverURL = [] { return QStringLiteral("https://ostrel.test"); };
        s.sessionGeneration = [] { return QStringLiteral("G1"); };
        // Not a coroutine itself: the key is recorded and a missing one throws during the call,
        // before a task exists. The captured this ties the fixture to its address, so it must not
        // be copied or moved.
        s.fetch = [this](QString key, CancellationToken) -> QCoro::Task<QByteArray> {
            asked.append(key);
            if (!served.contains(key))
                throw std::runtime_error("no such upload");
            // The bytes go in as a parameter, which the coroutine keeps in its own frame; a
            // capture would die with this temporary lambda.
            return [](QByteArray bytes) -> QCoro::Task<QByteArray> { co_return bytes; }(served.value(key));
        };
        s.cache = cache;
        s.decodeThumbnail = &ProfileAvatarWidget::decodeThumbnail;
        avatar = new ProfileAvatarWidget(std::move(s), &window);
        window.resize(100, 100);
        // The pixel positions checked below count on this 64 by 64 size.
        avatar->setGeometry(10, 10, 64, 64);
    }
};

TEST(ProfileAvatarWidget, PhotoFillsACircle)
{
    Fixture f;
    // A wide photo: scaled to fill, its middle shows; decoded as a thumbnail of at most 512 px.
    ASSERT_TRUE(f.cache.store(QStringLiteral("images/me.png"), png(QColor(200, 30, 40), QSize(1200, 600))));
    f.avatar->setName(QStringLiteral("ada lovelace"));
    f.avatar->setKey(QStringLiteral("images/me.png"));
    f.window.show();
    ASSERT_TRUE(f.avatar->model().loaded());
    // The longer side is cut to 512 and the other follows: 600 * 512 / 1200 = 256.
    EXPECT_EQ(f.avatar->model().loaded()->image.value<QImage>().size(), QSize(512, 256));
    // The store above used the same key, so the photo has to come from the cache without a
    // request.
    EXPECT_TRUE(f.asked.isEmpty());

    const QImage shot = f.avatar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shot.size(), QSize(64, 64));
    // The circle has its centre at 32 and a radius of 32. Pixel (4, 4) has its middle 27.5 away on
    // both axes, about 38.9 in all, so it lies outside although it is no corner.
    for (const QPoint corner : {QPoint(0, 0), QPoint(63, 0), QPoint(0, 63), QPoint(63, 63), QPoint(4, 4)})
        EXPECT_EQ(qAlpha(shot.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // The outer three points lie 29.5 from the centre along one axis, inside the circle but clear
    // of its smoothed edge, where colours would be blended.
    for (const QPoint inside : {QPoint(32, 32), QPoint(32, 2), QPoint(2, 32), QPoint(61, 32)})
        EXPECT_EQ(QColor(shot.pixel(inside)), QColor(200, 30, 40)) << inside.x() << "," << inside.y();
}

TEST(ProfileAvatarWidget, LoadsOnlyWhileShownAndStaysOutOfAccessibility)
{
    Fixture f;
    f.served[QStringLiteral("images/a.png")] = png(Qt::blue, QSize(8, 8));
    // The fetch succeeds here, so what fails is the decoding.
    f.served[QStringLiteral("images/b.png")] = QByteArray("not a picture");
    f.avatar->setName(QStringLiteral("ada lovelace"));
    f.avatar->setForegroundColor(Qt::black);
    f.avatar->setKey(QStringLiteral("images/a.png"));
    EXPECT_TRUE(f.asked.isEmpty());   // hidden: nothing loads

    f.window.show();
    // Nothing waits between show() and this check, so the request must have gone out by the time
    // show() returns.
    EXPECT_EQ(f.asked, QStringList{QStringLiteral("images/a.png")});
    EXPECT_FALSE(f.avatar->model().shownImage().isNull());

    // A new key while shown: the old photo goes, undecodable bytes leave the initials.
    f.avatar->setKey(QStringLiteral("images/b.png"));
    EXPECT_EQ(f.asked.size(), 2);
    EXPECT_TRUE(f.avatar->model().shownImage().isNull());
    const QImage initials = f.avatar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    bool inked = false;
    for (int y = 0; y < initials.height() && !inked; ++y)
        for (int x = 0; x < initials.width() && !inked; ++x)
            inked = qAlpha(initials.pixel(x, y)) > 0;
    EXPECT_TRUE(inked);   // the letters were drawn

    f.window.hide();
    f.avatar->setKey(QStringLiteral("images/a.png"));
    EXPECT_EQ(f.asked.size(), 2);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.avatar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

// The photo editor to assistive technologies: its press chooses; "Remove photo" is offered only
// while a photo is stored and removes it only while a change is possible.
TEST(AccountAvatarEditor, OffersRemovePhotoToAssistiveTechnologiesOnlyWithAPhoto)
{
    Fixture f;
    auto *editor = new AccountAvatarEditor(f.avatar, &f.window);
    int chosen = 0, removed = 0;
    editor->setActions([&] { ++chosen; }, [&] { ++removed; });
    f.window.show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(editor);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QString remove = QStringLiteral("Remove photo");
    // One editor state with what must follow from it: whether removal is listed, and how often
    // each callback runs when both actions are tried once.
    struct Case {
        std::optional<QString> key;
        bool busy, available;
        QString name;
        bool offered;
        int removes, chooses;
    };
    // Being offered and having an effect are separate: in the last two rows removal is still
    // listed, yet both counts stay 0.
    const Case cases[] = {
        {QStringLiteral("k1"), false, true, QStringLiteral("Change photo"), true, 1, 1},
        {std::nullopt, false, true, QStringLiteral("Change photo"), false, 0, 1},
        {QStringLiteral("k1"), true, true, QStringLiteral("Saving photo\u2026"), true, 0, 0},
        {QStringLiteral("k1"), false, false, QStringLiteral("Change photo"), true, 0, 0},
    };
    for (const Case &c : cases) {
        chosen = removed = 0;
        // The accessible objects were fetched once before the loop, so they have to answer from
        // the editor's current state.
        editor->setState(QStringLiteral("Robin Doe"), c.key, c.busy, c.available);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.name);
        EXPECT_EQ(actions->actionNames().contains(remove), c.offered) << c.busy << c.available;
        // Tried even where it is not offered, which shows in the second row that an unlisted
        // removal does nothing.
        actions->doAction(remove);
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(removed, c.removes) << c.busy << c.available;
        EXPECT_EQ(chosen, c.chooses) << c.busy << c.available;
    }
}

// The keyboard's focus shows as a ring around the circle, beside the pencil that focus and hover
// both bring: focused and hovered differs from hovered alone. Return and Space choose a photo.
TEST(AccountAvatarEditor, ShowsTheFocusRingAndTakesReturnAndSpace)
{
    Fixture f;
    auto *editor = new AccountAvatarEditor(f.avatar, &f.window);
    int chosen = 0;
    editor->setActions([&] { ++chosen; }, {});
    editor->setState(QStringLiteral("Robin Doe"), std::nullopt, false, true);
    f.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    // Showing the window may already have focused the editor, and the hovered picture must be
    // taken without focus.
    editor->clearFocus();
    // The event is sent by hand, so the test does not depend on where a pointer is.
    QEnterEvent enter(QPointF(24, 24), QPointF(24, 24), editor->mapToGlobal(QPointF(24, 24)));
    QApplication::sendEvent(editor, &enter);
    ASSERT_TRUE(editor->badgeVisible());
    const QImage hovered = editor->grab().toImage();
    editor->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(editor->hasFocus());
    EXPECT_NE(editor->grab().toImage(), hovered) << "no focus ring";
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Space);
    EXPECT_EQ(chosen, 2);
}

} // namespace
} // namespace ostrel::test

int main(int argc, char **argv)
{
    // Offscreen unless a display was asked for (a test heard on an accessibility bus runs again
    // under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the application object and therefore destroyed after it.
    ostrel::test::PrivateHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
