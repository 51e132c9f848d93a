#include "Ostrel/Design/TaskInlineCapture.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemAppearance.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// A window with the box inside an owner's row (the box and a control of the owner's), and a
// button outside that row.
struct CaptureWindow {
    QWidget window;
    QWidget *row = new QWidget(&window);
    TaskInlineCapture *capture = new TaskInlineCapture(nullptr, row);
    QPushButton *ownControl = new QPushButton(QStringLiteral("30 min"), row);
    QPushButton *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);

    CaptureWindow()
    {
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->addWidget(capture);
        rowLayout->addWidget(ownControl);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(row);
        layout->addWidget(elsewhere);
        window.resize(420, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
};

} // namespace

// Tab belongs to an owner that asked for it; every other owner's box lets Tab move the focus.
TEST(TaskInlineCapture, TabMovesTheFocusUnlessTheOwnerHandlesIt)
{
    for (const bool handles : {false, true}) {
        SCOPED_TRACE(handles ? "owner handles Tab" : "no Tab handler");
        CaptureWindow w;
        if (handles)
            w.capture->setHandlesTab(true);
        QSignalSpy tabbed(w.capture, &TaskInlineCapture::tabbed);
        w.capture->field()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w.capture->field()->hasFocus());
        QTest::keyClick(w.capture->field(), Qt::Key_Tab);
        EXPECT_EQ(tabbed.count(), handles ? 1 : 0);
        EXPECT_EQ(w.capture->field()->hasFocus(), handles);
    }
}

// An owner that folds the box away hears of every collapse but a new context: Escape and a
// click outside its row fold it, a click on its own control beside the box does not, and the
// typed text stays. Without that owner Escape folds only the chips.
TEST(TaskInlineCapture, FoldingAwayFollowsEscapeAndClicksOutsideTheOwnersRow)
{
    {
        CaptureWindow w;
        w.capture->setFoldsAway(w.row);
        QSignalSpy folded(w.capture, &TaskInlineCapture::foldedAway);
        w.capture->field()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w.capture->field(), QStringLiteral("Call Ana"));
        ASSERT_TRUE(w.capture->expanded());

        w.click(w.ownControl);
        EXPECT_EQ(folded.count(), 0) << "the owner's control lies inside its row";
        EXPECT_TRUE(w.capture->expanded());

        w.capture->setContextID(QStringLiteral("list-2"));
        EXPECT_FALSE(w.capture->expanded()) << "a new context folds the chips";
        EXPECT_EQ(folded.count(), 0) << "but keeps the box: the owner may have just presented it";

        w.capture->field()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w.capture->field(), Qt::Key_Escape);
        EXPECT_EQ(folded.count(), 1);
        EXPECT_EQ(w.capture->field()->text(), QStringLiteral("Call Ana"));

        w.click(w.elsewhere);
        EXPECT_EQ(folded.count(), 2) << "a click outside the row folds even a box without chips";

        w.row->hide();
        w.click(w.elsewhere);
        EXPECT_EQ(folded.count(), 2) << "a hidden box hears no clicks";
    }
    {
        CaptureWindow w;
        QSignalSpy folded(w.capture, &TaskInlineCapture::foldedAway);
        w.capture->field()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w.capture->field(), QStringLiteral("Call Ana"));
        QTest::keyClick(w.capture->field(), Qt::Key_Escape);
        EXPECT_FALSE(w.capture->expanded());
        EXPECT_EQ(folded.count(), 0);
        EXPECT_TRUE(w.capture->isVisible());
    }
}

// The box's symbols follow a switch of the appearance on screen: tinted for light once, they
// stayed in light's ink in dark, and in dark's ink (nearly white) after a switch back to light.
TEST(TaskInlineCapture, TheSymbolsFollowTheAppearanceOnScreen)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    struct Restore {
        ~Restore() { AppearanceMonitor::shared().setOverride(std::nullopt); }
    } restore;
    const auto ink = [](const QIcon &icon) {
        // The most opaque pixel's colour, without its alpha.
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best.alpha() ? QColor(best.red(), best.green(), best.blue()).rgb() : QRgb(0);
    };
    monitor.setOverride(Appearance::named(false, false));
    CaptureWindow w;
    w.capture->expand();
    const QRgb lightInk = ink(w.capture->dueButton()->icon());
    monitor.setOverride(Appearance::named(true, false));
    const QRgb darkInk = ink(w.capture->dueButton()->icon());
    EXPECT_NE(lightInk, 0u);
    EXPECT_NE(darkInk, lightInk);
    const QColor darkMuted = SystemAppearance::secondaryTextColor().resolve(Appearance::named(true, false));
    EXPECT_EQ(darkInk, QColor(darkMuted.red(), darkMuted.green(), darkMuted.blue()).rgb());
    monitor.setOverride(Appearance::named(false, false));
    EXPECT_EQ(ink(w.capture->dueButton()->icon()), lightInk);
}

} // namespace ostrel::test
