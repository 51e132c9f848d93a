#include "Ostrel/Design/TaskInlineCapture.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "tests/Views/Design/AppearanceRestore.h"

#include <QtGui/QAccessible>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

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

// The chips are controls of their own: the focus shows its ring on them, and Return opens the
// chip's popover (the date picker, the priority tiles) as a click does.
TEST(TaskInlineCapture, TheChipsTakeTheFocusAndOpenWithReturn)
{
    for (const bool due : {true, false}) {
        SCOPED_TRACE(due ? "due chip" : "priority chip");
        CaptureWindow w;
        QTest::keyClicks(w.capture->field(), QStringLiteral("call Sam"));
        TaskCaptureChip *chip = due ? w.capture->dueButton() : w.capture->priorityButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chip->isVisible(); }, 2000));
        EXPECT_EQ(chip->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        const QImage before = chip->grab().toImage();
        chip->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(chip->hasFocus());
        EXPECT_NE(chip->grab().toImage(), before) << "the focus ring shows";
        QSignalSpy clicked(chip, &QAbstractButton::clicked);
        QTest::keyClick(chip, Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 1);
        // The date picker is a window a screen reader lists; the priority tiles a popup.
        const auto opened = []() -> QWidget * {
            if (QWidget *popup = QApplication::activePopupWidget())
                return popup;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (qobject_cast<DuePickerPopover *>(window) && window->isVisible())
                    return window;
            return nullptr;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened() != nullptr; }, 2000)) << "its popover opens";
        opened()->close();
        QCoreApplication::processEvents();
    }
}

// An owner that folds the box away hears of every collapse: Escape, a click outside its row and
// a new context under the open box fold it, a click on its own control beside the box does not,
// nor does the context a box comes on screen with; the typed text stays. Without that owner
// Escape folds only the chips.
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

        w.capture->takeContextID(QStringLiteral("list-2"));
        EXPECT_FALSE(w.capture->expanded()) << "a box coming on screen in a new context starts with its chips folded";
        EXPECT_EQ(folded.count(), 0) << "and stays: the owner has just presented it";

        QTest::keyClicks(w.capture->field(), QStringLiteral(" now"));
        ASSERT_TRUE(w.capture->expanded());
        w.capture->setContextID(QStringLiteral("list-3"));
        EXPECT_FALSE(w.capture->expanded()) << "a new context under the open box collapses it";
        EXPECT_EQ(folded.count(), 1);
        w.capture->setContextID(QStringLiteral("list-3"));
        EXPECT_EQ(folded.count(), 1) << "the same context again is no change";

        w.capture->field()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w.capture->field(), Qt::Key_Escape);
        EXPECT_EQ(folded.count(), 2);
        EXPECT_EQ(w.capture->field()->text(), QStringLiteral("Call Ana now"));

        w.click(w.elsewhere);
        EXPECT_EQ(folded.count(), 3) << "a click outside the row folds even a box without chips";

        w.row->hide();
        w.click(w.elsewhere);
        EXPECT_EQ(folded.count(), 3) << "a hidden box hears no clicks";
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

// Folded away by Escape in its field, the box keeps the keyboard on its "Add task" button, not on
// the owner's next control, and unfolded again it hands it straight to the field; a box folded
// while the keyboard is elsewhere leaves it there.
TEST(TaskInlineCapture, FoldedAwayByEscapeTheKeyboardStaysOnAddTask)
{
    CaptureWindow w;
    w.capture->setFoldsAway(w.row);
    QObject::connect(w.capture, &TaskInlineCapture::foldedAway, w.capture, [&w] { w.capture->setPresented(false); });
    w.capture->field()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w.capture->field(), QStringLiteral("Call Ana"));
    QTest::keyClick(w.capture->field(), Qt::Key_Escape);
    ASSERT_FALSE(w.capture->presented());
    EXPECT_EQ(QApplication::focusWidget(), w.capture->restingButton())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    // Unfolded from the button by the keyboard: the field has it at once, nothing between.
    std::vector<QWidget *> took;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, w.capture, [&took](QWidget *, QWidget *now) { took.push_back(now); });
    w.capture->setPresented(true);
    QObject::disconnect(watch);
    EXPECT_EQ(took, std::vector<QWidget *>{w.capture->field()});

    w.elsewhere->setFocus(Qt::OtherFocusReason);
    w.capture->setPresented(false);
    EXPECT_EQ(QApplication::focusWidget(), w.elsewhere);
}

// The box's symbols follow a switch of the appearance on screen: tinted for light once, they
// stayed in light's ink in dark, and in dark's ink (nearly white) after a switch back to light.
TEST(TaskInlineCapture, TheSymbolsFollowTheAppearanceOnScreen)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const Appearance light = Appearance::named(false, false);
    const Appearance dark = Appearance::named(true, false);
    monitor.setOverride(light);
    CaptureWindow w;
    w.capture->expand();
    EXPECT_EQ(w.capture->dueButton()->glyphColor(), SystemAppearance::secondaryTextColor().resolve(light));
    monitor.setOverride(dark);
    EXPECT_EQ(w.capture->dueButton()->glyphColor(), SystemAppearance::secondaryTextColor().resolve(dark));
    EXPECT_EQ(w.capture->priorityButton()->glyphColor(), SystemAppearance::secondaryTextColor().resolve(dark));
    monitor.setOverride(light);
    EXPECT_EQ(w.capture->dueButton()->glyphColor(), SystemAppearance::secondaryTextColor().resolve(light));
}

// The box wears the house input chrome in every state, light and dark: the raised input surface
// and the outline of a field at rest, under the pointer and while its text is edited.
TEST(TaskInlineCapture, TheBoxWearsTheInputChrome)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };
    const auto hex = [](QColor c) { return c.name().toStdString(); };
    for (const bool darkMode : {false, true}) {
        const Appearance a = Appearance::named(darkMode, false);
        monitor.setOverride(a);
        CaptureWindow w;
        const QColor surface = compositeOver(ColorTokens::raisedControlSurface().resolve(a), SystemColors::color(SystemColor::windowBackground, a));
        struct State {
            const char *name;
            bool focused;
            bool hovered;
        };
        for (const State state : {State{"at rest", false, false}, State{"hovered", false, true}, State{"editing", true, false}}) {
            SCOPED_TRACE(std::string(darkMode ? "dark, " : "light, ") + state.name);
            if (state.focused)
                w.capture->field()->setFocus(Qt::OtherFocusReason);
            else
                w.elsewhere->setFocus(Qt::OtherFocusReason);
            QCoreApplication::processEvents();
            if (state.hovered) {
                QEvent enter(QEvent::HoverEnter);
                QApplication::sendEvent(w.capture, &enter);
            } else {
                QEvent leave(QEvent::HoverLeave);
                QApplication::sendEvent(w.capture, &leave);
            }
            const QImage image = w.capture->grab().toImage();
            const int middle = image.height() / 2;
            const QColor padding = image.pixelColor(int(4 * image.devicePixelRatio()), middle);
            EXPECT_TRUE(near(padding, surface)) << hex(padding) << " vs the input surface " << hex(surface);
            // Inside the field too: the surface, not the field's own base colour.
            const QPoint inField = w.capture->field()->mapTo(w.capture, QPoint(w.capture->field()->width() - 6, w.capture->field()->height() / 2));
            const QColor field = image.pixelColor(int(inField.x() * image.devicePixelRatio()), int(inField.y() * image.devicePixelRatio()));
            EXPECT_TRUE(near(field, surface)) << hex(field) << " in the field vs the input surface " << hex(surface);
            const auto [outline, width] = FieldChrome::border(state.focused, state.hovered, true, a);
            const QColor edge = image.pixelColor(0, middle);
            const QColor expected = compositeOver(outline, surface);
            EXPECT_TRUE(near(edge, expected)) << hex(edge) << " vs the outline " << hex(expected);
            if (width >= 2)
                EXPECT_TRUE(near(image.pixelColor(int(image.devicePixelRatio()), middle), expected)) << "two points wide";
        }
    }
}

// Each parse of the box hands it new content: the priority's flag follows it, while the plus
// symbol is drawn again only for an appearance switch.
TEST(TaskInlineCapture, ContentChangesRetintOnlyThePriorityFlag)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const AppearanceRestore restore;
    const Appearance light = Appearance::named(false, false);
    monitor.setOverride(light);
    CaptureWindow w;
    w.capture->expand();
    auto *plus = w.capture->findChild<QLabel *>(QStringLiteral("tasks.capture.plus"));
    ASSERT_TRUE(plus);
    const qint64 drawn = plus->pixmap().cacheKey();
    const QColor muted = SystemAppearance::secondaryTextColor().resolve(light);
    EXPECT_EQ(w.capture->priorityButton()->glyphColor(), muted);

    TaskInlineCapture::Content content;
    content.priority = 3;
    TaskInlineCapture::labelChips(content, Date::now());
    w.capture->setContent(content);
    EXPECT_NE(w.capture->priorityButton()->glyphColor(), muted);
    content.priority = 0;
    w.capture->setContent(content);
    EXPECT_EQ(w.capture->priorityButton()->glyphColor(), muted);
    EXPECT_EQ(plus->pixmap().cacheKey(), drawn);

    monitor.setOverride(Appearance::named(true, false));
    EXPECT_NE(plus->pixmap().cacheKey(), drawn);
}

// The chip line unfolds and folds over 0.18 seconds along (0.23, 1) (0.32, 1), its height and
// opacity together; folding it keeps it on screen until it has folded, and a box hidden half-way
// is left folded or unfolded, never between. With reduce motion the line comes and goes at once.
TEST(TaskInlineCapture, TheChipLineUnfoldsAndFoldsInEighteenHundredthsOfASecond)
{
    AppearanceRestore restore;
    forEachMotion([&](bool reduce) {
        CaptureWindow w;
        QWidget *chips = w.capture->dueButton()->parentWidget();
        MotionProgress &expansion = w.capture->expansion();
        const auto needed = [&] { return w.capture->heightForWidth(w.capture->width()); };
        const int folded = needed();
        w.capture->field()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(w.capture->field(), QStringLiteral("Call Ana"));
        ASSERT_TRUE(w.capture->expanded());
        EXPECT_TRUE(chips->isVisible());
        if (reduce) {
            EXPECT_FALSE(expansion.isRunning());
            EXPECT_FALSE(chips->graphicsEffect());
            QTest::keyClick(w.capture->field(), Qt::Key_Escape);
            EXPECT_TRUE(chips->isHidden());
            return;
        }
        ASSERT_TRUE(expansion.isRunning());
        EXPECT_EQ(expansion.animation().duration(), TaskInlineCapture::kExpansionMs);
        EXPECT_EQ(TaskInlineCapture::kExpansionMs, 180);
        EXPECT_EQ(expansion.animation().easingCurve(), Motion::timingCurve(0.23, 1.0, 0.32, 1.0));
        EXPECT_LT(Motion::opacity(chips), 1.0);
        EXPECT_EQ(chips->maximumHeight(), 0) << "it starts from nothing";
        expansion.finish();
        QCoreApplication::processEvents();
        EXPECT_FALSE(chips->graphicsEffect()) << "unfolded, the line is drawn as before";
        EXPECT_EQ(chips->maximumHeight(), QWIDGETSIZE_MAX);
        EXPECT_GT(needed(), folded + 20);

        QTest::keyClick(w.capture->field(), Qt::Key_Escape);
        EXPECT_FALSE(w.capture->expanded());
        ASSERT_TRUE(expansion.isRunning());
        EXPECT_TRUE(chips->isVisible()) << "it folds before it goes";
        expansion.finish();
        EXPECT_TRUE(chips->isHidden());
        QCoreApplication::processEvents();
        EXPECT_EQ(needed(), folded);

        // Unfolding when the window closes: left unfolded and whole.
        w.capture->expand();
        ASSERT_TRUE(expansion.isRunning());
        w.window.hide();
        EXPECT_FALSE(expansion.isRunning());
        EXPECT_EQ(expansion.value(), 1.0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(chips->isHidden());
        EXPECT_FALSE(chips->graphicsEffect());
        EXPECT_EQ(chips->maximumHeight(), QWIDGETSIZE_MAX);
    });
}

// The capture row's chips wear the quiet metadata chrome: the sidebar surface, in light and dark.
TEST(TaskInlineCapture, TheChipsStandOnTheQuietChipSurface)
{
    AppearanceRestore restore;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = dark ? Appearance::darkAppearance() : Appearance::light();
        AppearanceMonitor::shared().setOverride(appearance);
        TaskCaptureChip chip;
        chip.setTitle(QStringLiteral("Tomorrow"));
        chip.resize(chip.sizeHint());
        QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Beside the glyph, half way down: only the chip's own fill is there.
        const QColor seen = image.pixelColor(3, chip.height() / 2);
        const QColor expected = ColorTokens::sidebarSurface().resolve(appearance);
        EXPECT_NEAR(seen.red(), expected.red(), 2);
        EXPECT_NEAR(seen.green(), expected.green(), 2);
        EXPECT_NEAR(seen.blue(), expected.blue(), 2);
        EXPECT_NEAR(seen.alpha(), expected.alpha(), 2);
    }
}

// A screen reader meets the open box as its field and its two chips, named; the plus glyphs (the
// open box's and the folded button's) are pictures beside words and are not read.
TEST(TaskInlineCapture, AScreenReaderReadsTheFieldAndChipsButNoGlyph)
{
    const auto read = [](QWidget *root, QStringList &named, QStringList &unnamedPictures) {
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *at) {
            for (int i = 0; i < at->childCount(); ++i) {
                QAccessibleInterface *child = at->child(i);
                if (!child || child->state().invisible)
                    continue;
                const QString name = child->text(QAccessible::Name);
                if (child->role() == QAccessible::Graphic && name.trimmed().isEmpty())
                    unnamedPictures << (child->object() ? child->object()->objectName() : QStringLiteral("painted"));
                if (!name.isEmpty())
                    named << name;
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(root));
    };
    CaptureWindow w;
    QTest::keyClicks(w.capture->field(), QStringLiteral("call Sam"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.capture->dueButton()->isVisible(); }, 2000));
    TaskInlineCapture::Content content;
    TaskInlineCapture::labelChips(content, Date(0));
    w.capture->setContent(content);
    QStringList named, pictures;
    read(w.capture, named, pictures);
    EXPECT_TRUE(pictures.isEmpty()) << pictures.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("Due date"))) << named.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("Priority: None"))) << named.join(QLatin1Char('|')).toStdString();

    w.capture->setFoldsAway(w.row);
    w.capture->setPresented(false);
    named.clear();
    pictures.clear();
    read(w.capture, named, pictures);
    EXPECT_TRUE(pictures.isEmpty()) << pictures.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(named, QStringList{QStringLiteral("Add task")});
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(w.capture->restingButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
}

} // namespace ostrel::test
