/*
 * Checks the quiet controls at two levels: look values returned by plain functions, and real
 * widgets that are disabled, hovered or grabbed as images. The widget checks read back what a user
 * or screen reader would get, comparing pixels and accessible state. Two pieces of state outlast a
 * single step, the shared primary colour and the identity property on a host widget, so the tests
 * set them explicitly before relying on them and clear or replace them afterwards.
 */
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Environment.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

TEST(QuietControls, ToneOnlyWhileIdleAndEnabled)
{
    const Appearance light = Appearance::light();
    struct Case {
        bool busy, enabled, inherited;
        bool tinted, disabled, spinner;
    };
    // The tint needs all three at once: not busy, enabled and an enabled surrounding. The disabled
    // flag follows only busy and the button's own enabled state, which is why the last row expects
    // false there.
    const Case cases[] = {
        {false, true, true, true, false, false},
        {true, true, true, false, true, true},     // busy: untinted, disabled, spinner over an invisible label
        {false, false, true, false, true, false},
        {false, true, false, false, false, false}, // a disabled container: untinted (it disables the button itself)
    };
    for (const Case &c : cases) {
        const auto look = QuietControls::quietLook(ActionTone::destructive, c.busy, c.enabled, c.inherited);
        EXPECT_EQ(look.tinted, c.tinted);
        EXPECT_EQ(look.disabled, c.disabled);
        EXPECT_EQ(look.spinner, c.spinner);
        EXPECT_EQ(look.labelOpacity, c.busy ? 0 : 1);
        // The tinted flag feeds the expected colour, so a title that kept its tone colour while
        // busy would fail here.
        EXPECT_EQ(look.title.resolve(light), actionToneColor(ActionTone::destructive, false, c.tinted).resolve(light));
    }

    QuietActionButton button(QStringLiteral("Delete"), QStringLiteral("trash"), ActionTone::destructive);
    EXPECT_TRUE(button.destructiveRole());
    const QSize idle = button.sizeHint();
    button.setBusy(true);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.sizeHint(), idle);   // keeps its room
    EXPECT_GE(idle.height(), 36);

    QWidget container;
    auto *inside = new QuietActionButton(QStringLiteral("Go"), std::nullopt, ActionTone::active, &container);
    // Qt passes a container's disabled state on to its children, so the look must change although
    // nothing is called on the button.
    container.setEnabled(false);
    EXPECT_FALSE(inside->look().tinted);
}

TEST(QuietControls, CheckboxGeometryAndTheAccentMark)
{
    const auto box = QuietControls::taskCheckbox(true, 16);
    // For a size of 16 the radius is 0.3 of it (4.8) and the mark 0.7 of it (11.2); the double
    // comparison allows for rounding in such products.
    EXPECT_DOUBLE_EQ(box.cornerRadius, 4.8);
    EXPECT_DOUBLE_EQ(box.checkmarkPointSize, 11.2);
    EXPECT_DOUBLE_EQ(QuietControls::taskCheckbox(false, 16).strokeWidth, 1.5);

    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::forest);
    const auto mark = QuietControls::choiceMark(true, Appearance::darkAppearance());
    // By the WCAG formula this fill has a relative luminance of about 0.36: black on it gives
    // roughly 8.2:1, white only 2.6:1.
    EXPECT_EQ(mark.fill, QColor(0x6A, 0xAF, 0x98));
    // #6AAF98 reads better with black ink than with white.
    EXPECT_EQ(mark.ink, QColor(Qt::black));
    AppPrimaryColor::shared().setSelection(AppPrimaryColor::Choice::blue);
}

// A task's box reads as a check box, checked while done, and hovering it lights the box as an inline action does.
TEST(QuietControls, ATaskBoxReadsItsStateAndLightsUnderThePointer)
{
    QWidget host;
    host.resize(60, 60);
    auto *box = new TaskCheckbox(20, &host);
    box->setGeometry(20, 20, 20, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The interface belongs to Qt and is not deleted here. It is fetched once and read again after
    // each setDone, so it must report the live state.
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Done"));
    EXPECT_EQ(read->role(), QAccessible::CheckBox);
    EXPECT_TRUE(read->state().checkable);
    EXPECT_FALSE(read->state().checked);
    box->setDone(true);
    EXPECT_TRUE(read->state().checked);
    box->setDone(false);
    EXPECT_FALSE(read->state().checked);

    const QColor rest = box->grab().toImage().pixelColor(10, 10);
    // The event is sent straight to the box, so the result does not depend on where the real
    // pointer is.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(10, 10), QPointF(-1, -1));
    QApplication::sendEvent(box, &enter);
    const QColor hovered = box->grab().toImage().pixelColor(10, 10);
    EXPECT_NE(hovered, rest) << "no hover fill inside the box";
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(10, 10));
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(box->grab().toImage().pixelColor(10, 10), rest);
}

// Without a colour identity the row's box is this desktop's own check box, drawn by the style;
// under an identity it is the accent mark instead.
TEST(QuietControls, AChoiceRowWithoutIdentityDrawsTheSystemCheckBox)
{
    QWidget host;
    host.resize(240, 80);
    struct Case {
        double inset;
        bool identity;
    };
    const Case cases[] = {{0, false}, {8, false}, {8, true}};
    for (const Case &c : cases) {
        auto *row = new CheckboxChoiceRow(QStringLiteral("Include completed tasks"), 28, c.inset, &host);
        // The property is set on the parent after the row exists, so the row has to pick it up
        // later than its constructor. An invalid QVariant removes a dynamic property.
        if (c.identity)
            host.setProperty(Environment::appColorIdentity, int(AppColorIdentity::notes));
        else
            host.setProperty(Environment::appColorIdentity, QVariant());
        row->setGeometry(0, 0, 220, 28);
        for (const bool checked : {false, true}) {
            row->setChecked(checked);
            QStyleOptionButton option;
            option.initFrom(row);
            // initFrom does not fill in the check state, so it is added by hand.
            option.state |= checked ? QStyle::State_On : QStyle::State_Off;
            const int w = row->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, row);
            const int h = row->style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, row);
            // The indicator is centred vertically: a 16-pixel one in the 28-pixel row starts at y
            // = 6.
            const QRect box(int(c.inset), (row->height() - h) / 2, w, h);
            option.rect = QRect(QPoint(0, 0), box.size());
            const QImage shown = row->grab().toImage().copy(box).convertToFormat(QImage::Format_ARGB32);
            QImage system(box.size(), QImage::Format_ARGB32);
            system.fill(row->palette().color(QPalette::Window));
            {
                // The inner scope ends the painter before the image is compared.
                QPainter p(&system);
                p.setRenderHint(QPainter::Antialiasing);
                row->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, row);
            }
            EXPECT_EQ(shown == system, !c.identity) << "inset " << c.inset << " identity " << c.identity << " checked " << checked;
        }
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::CheckBox);
        EXPECT_TRUE(read->state().checked);
        // Each case starts without the previous row, which would otherwise stay in the host at the
        // same place.
        delete row;
    }
}

} // namespace
} // namespace ostrel::test
