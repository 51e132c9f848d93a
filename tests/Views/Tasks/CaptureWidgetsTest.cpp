#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Tasks/CaptureView.h"
#include "Ostrel/Tasks/QuickCapture.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/DuePickerPopover.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/ChipRemoveButton.h"
#include "Ostrel/Design/QuickAddField.h"
#include "OstrelKit/Strings/Strings.h"
#include "Ostrel/Design/TaskInlineCapture.h"

#include <QtGui/QAccessible>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QToolButton>

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

using namespace ostrel;

namespace {

const GregorianCalendar &widgetCalendar()
{
    static const GregorianCalendar calendar(QStringLiteral("Europe/Berlin"), 2, QStringLiteral("en_US"));
    return calendar;
}

} // namespace

// A chip with an action is a button: read as one by its label, it takes the focus, shows its
// ring and runs on Return or Space as on a click; a chip without one is no stop of the keys.
TEST(QuickAddChipWidget, AChipWithAnActionIsAButton)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *action = new QuickAddChipView(QStringLiteral("plus.circle"), std::nullopt, QStringLiteral("New list \u201Cwork\u201D"), true, &window);
    auto *plain = new QuickAddChipView(QStringLiteral("tag"), std::nullopt, QStringLiteral("ops"), false, &window);
    layout->addWidget(action);
    layout->addWidget(plain);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int activations = 0;
    QObject::connect(action, &QuickAddChipView::activated, [&] { ++activations; });
    auto *button = action->findChild<QAbstractButton *>(QStringLiteral("quickAddChip.content"));
    ASSERT_TRUE(button) << "the content is a button";
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("New list \u201Cwork\u201D"));
    // The window gives the first control the focus: taken away, then given by the keys.
    button->clearFocus();
    ASSERT_FALSE(button->hasFocus());
    const QImage before = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), before) << "the focus ring shows";
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(activations, 3);
    EXPECT_EQ(plain->findChild<QAbstractButton *>(QStringLiteral("quickAddChip.content")), nullptr);
}


// Every chip can be removed from the keyboard: Tab reaches its remove button, read as a button by
// its help text, with a ring; Return and Space press it. A click keeps the keyboard in the field.
TEST(QuickAddChipWidget, TheRemoveButtonIsAStopOfTheTabKey)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    auto *chip = new QuickAddChipView(QStringLiteral("tag"), std::nullopt, QStringLiteral("ops"), false, &window);
    layout->addWidget(field);
    layout->addWidget(chip);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *remove = chip->findChild<ChipRemoveButton *>();
    ASSERT_TRUE(remove);
    int removals = 0;
    QObject::connect(chip, &QuickAddChipView::removed, [&] { ++removals; });

    field->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(field->hasFocus()) << "a click leaves the keyboard in the field";

    const QImage before = remove->grab().toImage();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(remove->hasFocus()) << "Tab goes from the field to the chip's remove button";
    EXPECT_NE(remove->grab().toImage(), before) << "the focus ring shows";
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(remove);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), Strings::Tasks::keepAsPlainText());
    QTest::keyClick(remove, Qt::Key_Return);
    QTest::keyClick(remove, Qt::Key_Space);
    EXPECT_EQ(removals, 3);
}

// The remove button is a 14-point frame padded by its insets, all of it the hit area; under the
// pointer the inline look fills it to its edges, not only where the cross is.
TEST(QuickAddChipWidget, TheRemoveButtonFillsItsWholeAreaUnderThePointer)
{
    ChipRemoveButton remove(QStringLiteral("Keep as plain text"), QMargins(5, 5, 10, 5));
    EXPECT_EQ(remove.sizeHint(), QSize(14 + 5 + 10, 14 + 5 + 5));
    // No focus ring in the way.
    remove.setFocusPolicy(Qt::NoFocus);
    remove.resize(remove.sizeHint());
    remove.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&remove));
    const auto padding = [&] {
        // Inside the trailing padding, away from the cross and the rounded corners.
        return remove.grab().toImage().pixelColor(remove.width() - 4, remove.height() / 2);
    };
    // The offscreen pointer may rest on it when it shows.
    remove.setAttribute(Qt::WA_UnderMouse, false);
    const QColor idle = padding();
    remove.setAttribute(Qt::WA_UnderMouse, true);
    remove.update();
    EXPECT_NE(padding(), idle) << "hovered: the fill reaches the padding";
    remove.setAttribute(Qt::WA_UnderMouse, false);
    remove.update();
    EXPECT_EQ(padding(), idle);
}
// A chip drawn in one appearance follows a switch to another in place: it looks as a chip made
// in the new appearance does (its chrome and its symbol), in every appearance.
TEST(QuickAddChipWidget, AChipFollowsASwitchOfAppearance)
{
    const auto chipImage = [](QuickAddChipView &chip) {
        chip.resize(chip.sizeHint());
        return chip.grab().toImage();
    };
    QuickAddChipView kept(QStringLiteral("tag"), std::nullopt, QStringLiteral("ops"), false);
    AppearanceMonitor::shared().setOverride(Appearance::named(false, false));
    QCoreApplication::processEvents();
    const QImage first = chipImage(kept);
    bool anyDiffers = false;
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QCoreApplication::processEvents();
        QuickAddChipView fresh(QStringLiteral("tag"), std::nullopt, QStringLiteral("ops"), false);
        const QImage now = chipImage(fresh);
        EXPECT_EQ(chipImage(kept), now);
        anyDiffers = anyDiffers || now != first;
    }
    EXPECT_TRUE(anyDiffers) << "the appearances must differ somewhere for this to tell them apart";
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

TEST(QuickAddFieldWidget, BackspaceWithdrawsADatePhraseBeforeDeleting)
{
    using Hit = QuickAddField::DateHit;
    const QString text = QStringLiteral("call Sam fri now");
    const std::vector<QuickAddParser::Range> dates{{9, 12}};
    EXPECT_EQ(QuickAddField::dateHit(12, 0, dates, text), Hit::atEnd);
    EXPECT_EQ(QuickAddField::dateHit(13, 0, dates, text), Hit::afterSpace);
    EXPECT_EQ(QuickAddField::dateHit(12, 2, dates, text), Hit::none);
    EXPECT_EQ(QuickAddField::dateHit(14, 0, dates, text), Hit::none);
    EXPECT_EQ(QuickAddField::withoutLineBreaks(QStringLiteral("a\r\nb\nc")), QStringLiteral("a  b c"));

    QuickAddField field(QStringLiteral("Add task"));
    field.setRejectsParsedDates(true);
    field.setText(text.left(12));
    field.setDateTokenRanges(dates);
    int rejected = 0;
    QObject::connect(&field, &QuickAddField::rejectParsedDate, [&] { ++rejected; });
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(rejected, 1);
    EXPECT_EQ(field.text(), text.left(12));
    int submitted = 0;
    QObject::connect(&field, &QuickAddField::submitted, [&] { ++submitted; });
    field.clear();
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
}

// Tab goes to the owner that takes it; Shift+Tab is no Tab and keeps its way back to the control
// before, whether or not the owner takes Tab.
TEST(QuickAddFieldWidget, ShiftTabGoesBackInsteadOfReachingTheOwner)
{
    for (const bool handles : {true, false}) {
        SCOPED_TRACE(handles ? "owner takes Tab" : "no Tab action");
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *field = new QuickAddField(QStringLiteral("Add task"), &window);
        auto *after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(field);
        layout->addWidget(after);
        field->setHandlesTab(handles);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        int tabbed = 0;
        QObject::connect(field, &QuickAddField::tabbed, [&] { ++tabbed; });
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->hasFocus());
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(tabbed, 0);
        EXPECT_TRUE(before->hasFocus()) << "Shift+Tab moves to the control before";
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        EXPECT_EQ(tabbed, handles ? 1 : 0);
        EXPECT_EQ(after->hasFocus(), !handles) << "Tab without its action moves on";
    }
}

// The field writes in the label colour, shows its placeholder in the secondary text colour and
// draws its insertion point in the accent, in light and dark.
TEST(QuickAddFieldWidget, TextPlaceholderAndCaretTakeTheAppearanceColours)
{
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *field = new QuickAddField(QStringLiteral("Add task"), &window);
        layout->addWidget(field);
        window.resize(300, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(field->palette().color(QPalette::Text), SystemColors::color(SystemColor::label, appearance));
        EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), SystemAppearance::secondaryTextColor().resolve(appearance));
        const QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
        ASSERT_NE(accent, SystemColors::color(SystemColor::label, appearance));
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        QTest::keyClicks(field, QStringLiteral("ab"));
        const QRect caret = field->cursorRect();
        const QImage shot = field->viewport()->grab().toImage();
        bool accentAtCaret = false;
        for (int y = caret.top(); y <= caret.bottom() && !accentAtCaret; ++y)
            accentAtCaret = QColor(shot.pixel(caret.left(), y)) == accent;
        EXPECT_TRUE(accentAtCaret) << "no accent insertion point at x " << caret.left();
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The capture row of a task list wraps a long title onto further lines and grows with it, so
// what is typed never scrolls out of sight; the quick-capture panel's field stays one line.
TEST(QuickAddFieldWidget, TheCaptureRowWrapsALongTitleAndGrowsWithIt)
{
    TaskInlineCapture box(nullptr);
    box.resize(260, 60);
    box.show();
    QuickAddField *field = box.field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Call Ann"));
    QApplication::processEvents();
    const int shortHeight = box.sizeHint().height();
    const int shortField = field->height();
    QTest::keyClicks(field, QStringLiteral(" about the quarterly budget review and the venue for the offsite next month"));
    QApplication::processEvents();
    const int lineHeight = QFontMetrics(field->font()).height();
    EXPECT_GE(box.sizeHint().height(), shortHeight + lineHeight) << "the box is taller by at least one line";
    EXPECT_GE(field->height(), shortField + lineHeight) << "the field shows its further lines";
    EXPECT_EQ(field->text(), QStringLiteral("Call Ann about the quarterly budget review and the venue for the offsite next month"));

    // Return submits and never starts a new line; a pasted line break becomes a space each.
    int submitted = 0;
    QObject::connect(&box, &TaskInlineCapture::submitted, [&] { ++submitted; });
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
    EXPECT_FALSE(field->text().contains(QLatin1Char('\n')));
    // Emptied after the task is added, the row shrinks back to one line.
    field->setText(QString());
    QApplication::processEvents();
    EXPECT_EQ(field->height(), shortField) << "the emptied field keeps the wrapped title's height";
    QGuiApplication::clipboard()->setText(QStringLiteral("Buy milk\r\neggs\nbread"));
    field->paste();
    EXPECT_EQ(field->text(), QStringLiteral("Buy milk  eggs bread"));

    QuickAddField line(QStringLiteral("Add task"));
    line.resize(260, 22);
    line.setText(field->text() + QStringLiteral(" and a good deal more than fits"));
    EXPECT_FALSE(line.wraps());
    EXPECT_EQ(line.maximumHeight(), QWIDGETSIZE_MAX) << "the panel's one-line field takes no height of its text";
}

// Tokens are painted over the text, not into it; a word typed right after a token stays plain
// until the owner reports its range, and the token keeps its own characters.
TEST(QuickAddFieldWidget, TokensFollowTheirWordsAndDoNotSpreadToNewText)
{
    QuickAddField field(QStringLiteral("Add task"));
    field.setWraps(true);
    field.show();
    field.setText(QStringLiteral("Call Ann tomorrow"));
    field.setTokenRanges({{9, 17}});
    ASSERT_EQ(field.extraSelections().size(), 1);
    EXPECT_EQ(field.extraSelections().at(0).cursor.selectedText(), QStringLiteral("tomorrow"));
    field.setFocus();
    field.setCursorPosition(17);
    QTest::keyClicks(&field, QStringLiteral(" 9am"));
    EXPECT_EQ(field.extraSelections().at(0).cursor.selectedText(), QStringLiteral("tomorrow"));
    field.setCursorPosition(0);
    QTest::keyClicks(&field, QStringLiteral("Do: "));
    EXPECT_EQ(field.extraSelections().at(0).cursor.selectedText(), QStringLiteral("tomorrow"));
    EXPECT_EQ(field.text(), QStringLiteral("Do: Call Ann tomorrow 9am"));
    // Undo takes back typing only: painting left no step of its own.
    field.undo();
    EXPECT_EQ(field.text(), QStringLiteral("Call Ann tomorrow 9am"));
}

TEST(DuePickerPopoverWidget, ApplySetsTheDueDateAndCloses)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    std::optional<Date> set;
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [&](Date date) { set = date; };
    DuePickerPopover picker(std::nullopt, std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    // The capture panel's picker has no date rows, reminder or start sections.
    EXPECT_EQ(picker.findChild<QWidget *>(QStringLiteral("ostrel.task.date.due")), nullptr);
    EXPECT_EQ(picker.findChild<QWidget *>(QStringLiteral("ostrel.task.date.reminder")), nullptr);
    auto *apply = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"));
    ASSERT_NE(apply, nullptr);
    apply->click();
    EXPECT_EQ(set, widgetCalendar().date(2026, 5, 15, 9));
    EXPECT_FALSE(picker.isVisible());
}

// The weekday letters over the month grid are secondary texts: the contrast foreground, in
// light and dark and with increased contrast, not the label colour of the days.
TEST(DuePickerPopoverWidget, TheWeekdayLettersTakeTheContrastForeground)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    for (const bool dark : {false, true})
        for (const bool contrast : {false, true}) {
            SCOPED_TRACE(std::string(dark ? "dark" : "light") + (contrast ? ", increased contrast" : ""));
            const Appearance appearance = Appearance::named(dark, contrast);
            AppearanceMonitor::shared().setOverride(appearance);
            DuePickerPopover picker(std::nullopt, std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
            const QColor secondary = SystemAppearance::secondaryTextColor().resolve(appearance);
            ASSERT_NE(secondary, SystemColors::color(SystemColor::label, appearance));
            QStringList letters;
            for (int c = 0; c < 7; ++c) {
                auto *letter = picker.findChild<QLabel *>(QStringLiteral("ostrel.task.date.weekday.%1").arg(c));
                ASSERT_TRUE(letter) << c;
                letters << letter->text();
                EXPECT_EQ(letter->palette().color(QPalette::WindowText), secondary) << c;
            }
            EXPECT_EQ(letters.join(QString()), QStringLiteral("MTWTFSS")) << "Monday first, the very short standalone letters";
        }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The quick-date tiles fit their titles at the picker's width; a tile too narrow for its title
// ends it with an ellipsis, never cuts it in the middle.
TEST(DuePickerPopoverWidget, QuickDateTitlesFitOrEndWithAnEllipsis)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    DuePickerPopover picker(std::nullopt, std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    QApplication::processEvents();
    QToolButton *nextWeek = nullptr;
    for (const QString &title : {QStringLiteral("Today"), QStringLiteral("Tomorrow"), QStringLiteral("Next week"), QStringLiteral("Evening")}) {
        QToolButton *tile = nullptr;
        for (auto *button : picker.findChildren<QToolButton *>())
            if (button->accessibleName() == title)
                tile = button;
        ASSERT_NE(tile, nullptr) << title.toStdString();
        EXPECT_EQ(tile->text(), title);
        if (title == QStringLiteral("Next week"))
            nextWeek = tile;
    }
    nextWeek->resize(30, nextWeek->height());
    EXPECT_TRUE(nextWeek->text().endsWith(QChar(0x2026))) << nextWeek->text().toStdString();
    EXPECT_TRUE(nextWeek->text().startsWith(QStringLiteral("N"))) << nextWeek->text().toStdString();
    EXPECT_FALSE(nextWeek->text().contains(QStringLiteral("eek")));
    EXPECT_EQ(nextWeek->toolTip(), QStringLiteral("Next week"));
}

// The preset time of the date shows on its tile as the accent at 12 % under the tile; the other
// tiles stay clear.
TEST(DuePickerPopoverWidget, TheSelectedPresetTileSitsOnTheAccent)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 12), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    QApplication::processEvents();
    auto *timeRow = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"));
    ASSERT_NE(timeRow, nullptr);
    timeRow->click();
    QApplication::processEvents();
    const auto tileNamed = [&](const QString &title) -> QAbstractButton * {
        for (auto *button : picker.findChildren<QAbstractButton *>())
            if (button->accessibleName() == title && button->isVisible())
                return button;
        return nullptr;
    };
    QAbstractButton *noon = tileNamed(Strings::App::text12Pm());
    QAbstractButton *nine = tileNamed(Strings::App::text9Am());
    ASSERT_TRUE(noon && nine);
    EXPECT_TRUE(noon->isChecked());
    EXPECT_FALSE(nine->isChecked());
    const QImage shot = picker.grab().toImage();
    // A point of the tile's surface clear of its icon and title.
    const auto surface = [&](QWidget *tile) { return shot.pixelColor(tile->mapTo(&picker, QPoint(4, tile->height() / 2))); };
    const QColor clear = surface(nine);
    QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(&picker));
    accent.setAlphaF(0.12f);
    const QColor expected = compositeOver(accent, clear);
    const QColor selected = surface(noon);
    EXPECT_LE(std::abs(selected.red() - expected.red()) + std::abs(selected.green() - expected.green())
                  + std::abs(selected.blue() - expected.blue()), 9)
        << selected.name().toStdString() << " for " << expected.name().toStdString();
    EXPECT_NE(selected.rgb(), clear.rgb());
}

// The time row runs across the picker: its title at the leading end, the time of day at the
// trailing end before the chevron; without a time nothing is drawn there.
TEST(DuePickerPopoverWidget, TheTimeRowShowsItsTimeAtTheTrailingEnd)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    // Ink in a band of the row, as a share of its width.
    const auto inkIn = [](QWidget *row, double from, double to) {
        const QImage shot = row->grab().toImage();
        const QColor base = shot.pixelColor(shot.width() / 2, 1);
        int inked = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = int(shot.width() * from); x < int(shot.width() * to); ++x) {
                const QColor c = shot.pixelColor(x, y);
                inked += std::abs(c.red() - base.red()) + std::abs(c.green() - base.green()) + std::abs(c.blue() - base.blue()) > 120;
            }
        return inked;
    };
    for (const bool timed : {true, false}) {
        DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, timed ? 12 : 23, timed ? 0 : 59), std::nullopt, std::nullopt, callbacks,
                                nullptr, now, widgetCalendar());
        picker.show();
        QApplication::processEvents();
        auto *row = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"));
        ASSERT_NE(row, nullptr);
        EXPECT_GE(row->width(), picker.width() / 2) << "the row runs across the picker";
        EXPECT_GT(inkIn(row, 0.0, 0.4), 0) << "the clock and the title";
        if (timed)
            EXPECT_GT(inkIn(row, 0.6, 0.88), 0) << "the time of day at the trailing end";
        else
            EXPECT_EQ(inkIn(row, 0.6, 0.88), 0) << "no time of day";
    }
}

// "Custom time", "Remove time" and "Add start date" are the picker's inline action buttons: no
// surface at rest, the keyboard reaches them and Return presses them; "Add start date" runs
// across the picker with its plus at the trailing end.
TEST(DuePickerPopoverWidget, TheTextButtonsAreInlineActionButtons)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 12), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    QApplication::processEvents();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto drawn = [](QWidget *button) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const auto inkBetween = [](const QImage &image, int from, int to) {
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        return inked;
    };
    picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"))->click();
    settle();
    auto *custom = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.customTimeToggle"));
    auto *remove = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.removeTime"));
    auto *add = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.addStart"));
    ASSERT_TRUE(custom && remove && add);
    for (QAbstractButton *button : {custom, remove, add}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(qAlpha(drawn(button).pixel(1, 1)), 0) << "no surface at rest";
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_EQ(custom->text(), QStringLiteral("Custom time"));
    EXPECT_GT(inkBetween(drawn(custom), 4, 18), 0) << "the pencil before the title";
    EXPECT_GE(add->width(), picker.width() / 2) << "the start row runs across the picker";
    EXPECT_GT(inkBetween(drawn(add), add->width() - 16, add->width() - 4), 0) << "the plus at the trailing end";

    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Return);
    settle();
    EXPECT_EQ(picker.model().draft().due, widgetCalendar().date(2026, 5, 20, 23, 59)) << "Return removed the time";
}

// The date rows: the label at the leading end in the muted foreground and the date at the
// trailing end, in the house's body text, as an inline action button (no surface at rest) that the
// keyboard reaches and Return presses; the month title is the house's 13.5-point semibold face.
TEST(DuePickerPopoverWidget, TheDateRowsSetTheirLabelAndDateApart)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    callbacks.onClear = [] {};
    callbacks.removeLabel = QStringLiteral("Remove due date");
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), *widgetCalendar().date(2026, 5, 18, 9), std::nullopt, callbacks,
                            nullptr, now, widgetCalendar());
    picker.show();
    QApplication::processEvents();
    auto *due = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.due"));
    auto *start = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.start"));
    ASSERT_TRUE(due && start);
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    const auto drawn = [](QWidget *button) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    const auto inkBetween = [](const QImage &image, int from, int to) {
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        return inked;
    };
    for (QAbstractButton *row : {due, start}) {
        SCOPED_TRACE(row->objectName().toStdString());
        EXPECT_EQ(row->font().family(), body.family());
        EXPECT_DOUBLE_EQ(row->font().pointSizeF(), body.pointSizeF());
        EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
        const QImage image = drawn(row);
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "no surface at rest";
        const int width = image.width();
        EXPECT_GT(inkBetween(image, 6, 40), 0) << "the label at the leading end";
        EXPECT_GT(inkBetween(image, width - 40, width - 6), 0) << "the date at the trailing end";
        EXPECT_EQ(inkBetween(image, width / 2 - 10, width / 2 + 10), 0) << "space between them";
    }
    start->setFocus(Qt::TabFocusReason);
    QTest::keyClick(start, Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(picker.model().draft().editingStart) << "Return on the start row edits the start";
    auto *month = picker.findChild<QLabel *>(QStringLiteral("ostrel.task.date.month"));
    ASSERT_NE(month, nullptr);
    const QFont title = Typography::font(13.5, QFont::DemiBold);
    EXPECT_EQ(month->font().family(), title.family());
    EXPECT_DOUBLE_EQ(month->font().pointSizeF(), title.pointSizeF());
    // The month steps are smaller than the row's remove buttons: 11-point chevrons on 22-point sides.
    for (const char *step : {"Previous month", "Next month"}) {
        StyledButton *button = nullptr;
        for (auto *b : picker.findChildren<StyledButton *>())
            if (b->accessibleName() == QLatin1String(step) && b->isVisible())
                button = b;
        ASSERT_NE(button, nullptr) << step;
        EXPECT_DOUBLE_EQ(button->iconPointSize(), 11) << step;
        EXPECT_EQ(button->width(), 22) << step;
    }
}

// A start moved past the due date: the tile that would apply refuses, the picker stays open with
// the warning in the caption style and the high-priority red, and the apply button sends nothing.
TEST(DuePickerPopoverWidget, AStartAfterTheDueDateRefusesAndWarns)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    int applied = 0;
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [&](Date, std::optional<Date>, TaskReminder) { ++applied; };
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), std::nullopt, std::nullopt, callbacks, nullptr, now,
                            widgetCalendar());
    picker.show();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto warning = [&] { return picker.findChild<QLabel *>(QStringLiteral("ostrel.task.date.warning")); };
    EXPECT_EQ(warning(), nullptr);
    auto *add = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.addStart"));
    ASSERT_TRUE(add);
    add->click();
    settle();
    // The start goes to tomorrow, then the due date to today 23:59 by the "Today" tile.
    ASSERT_TRUE(picker.model().draft().editingStart);
    for (auto *button : picker.findChildren<QToolButton *>())
        if (button->accessibleName() == QStringLiteral("Tomorrow"))
            button->click();
    settle();
    picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.due"))->click();
    settle();
    for (auto *button : picker.findChildren<QToolButton *>())
        if (button->accessibleName() == QStringLiteral("Today"))
            button->click();
    settle();
    EXPECT_EQ(picker.model().draft().due, widgetCalendar().date(2026, 5, 14, 23, 59));
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(picker.isVisible()) << "a refused tile leaves the picker open";
    QLabel *shown = warning();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), QStringLiteral("Choose a due date on or after the start date."));
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    EXPECT_EQ(shown->font().family(), caption.family());
    EXPECT_DOUBLE_EQ(shown->font().pointSizeF(), caption.pointSizeF());
    EXPECT_EQ(shown->font().weight(), caption.weight());
    // A line with no style of its own is in the picker's 13-point house face.
    QLabel *remind = nullptr;
    for (QLabel *label : picker.findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Remind me"))
            remind = label;
    ASSERT_TRUE(remind);
    EXPECT_EQ(remind->font().family(), Typography::font(13).family());
    EXPECT_DOUBLE_EQ(remind->font().pointSizeF(), Typography::font(13).pointSizeF());
    auto *apply = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"));
    ASSERT_TRUE(apply);
    apply->click();
    QTest::keyClick(apply, Qt::Key_Return);
    settle();
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(picker.isVisible());
}

// Left open past midnight, the picker's "Today" is the new day, as are its relative labels: the
// quick dates are taken from the clock at each redraw, not at opening.
TEST(DuePickerPopoverWidget, TheQuickDatesFollowTheClockPastMidnight)
{
    Date clock = *widgetCalendar().date(2026, 5, 14, 23, 50);
    std::optional<Date> set;
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [&](Date date) { set = date; };
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 15, 9), std::nullopt, std::nullopt, callbacks, nullptr, clock,
                            widgetCalendar());
    picker.setClock([&clock] { return clock; });
    picker.show();
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto applyTitle = [&] {
        auto *apply = picker.findChild<StyledButton *>(QStringLiteral("ostrel.task.date.apply"));
        return apply ? apply->title().replace(QChar(0x202F), QLatin1Char(' ')) : QStringLiteral("<none>");
    };
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Tomorrow, 9:00 AM"));
    clock = *widgetCalendar().date(2026, 5, 15, 0, 10);
    // Any redraw reads the clock again: a month forward and back.
    for (const char *step : {"Next month", "Previous month"}) {
        for (auto *button : picker.findChildren<QAbstractButton *>())
            if (button->accessibleName() == QLatin1String(step) && button->isVisible()) {
                button->click();
                break;
            }
        settle();
    }
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Today, 9:00 AM"));
    for (auto *button : picker.findChildren<QToolButton *>())
        if (button->accessibleName() == QStringLiteral("Today") && button->isVisible()) {
            button->click();
            break;
        }
    EXPECT_EQ(set, widgetCalendar().date(2026, 5, 15, 23, 59));
}

TEST(DuePickerPopoverWidget, ScheduleOpenersGetEverySection)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    callbacks.onClear = [] {};
    callbacks.removeLabel = QStringLiteral("Remove due date");
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    EXPECT_NE(picker.findChild<QWidget *>(QStringLiteral("ostrel.task.date.due")), nullptr);
    EXPECT_NE(picker.findChild<QWidget *>(QStringLiteral("ostrel.task.date.reminder")), nullptr);
    EXPECT_NE(picker.findChild<QWidget *>(QStringLiteral("ostrel.task.date.reminderRepeat")), nullptr);
}

// The time and reminder sections keep their rows closer than the popover keeps its sections (8
// and 7 points), and the start note reads as a caption.
TEST(DuePickerPopoverWidget, SectionRowsStandCloserThanTheSections)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), *widgetCalendar().date(2026, 5, 20, 0), TaskReminder{},
                            callbacks, nullptr, now, widgetCalendar());
    picker.show();
    QApplication::processEvents();
    picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"))->click();
    QApplication::processEvents();
    const auto top = [&](const char *name) { return picker.findChild<QWidget *>(QString::fromLatin1(name))->mapTo(&picker, QPoint(0, 0)).y(); };
    const auto bottom = [&](const char *name) {
        QWidget *w = picker.findChild<QWidget *>(QString::fromLatin1(name));
        return w->mapTo(&picker, QPoint(0, 0)).y() + w->height();
    };
    QAbstractButton *tile = nullptr;
    for (auto *button : picker.findChildren<QAbstractButton *>())
        if (button->accessibleName() == Strings::App::text3Pm() && button->isVisible())
            tile = button;
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->mapTo(&picker, QPoint(0, 0)).y() - bottom("ostrel.task.date.time"), 8);
    EXPECT_EQ(top("ostrel.task.date.reminderRepeat") - bottom("ostrel.task.date.reminder"), 7);
    auto *note = picker.findChild<QLabel *>(QStringLiteral("ostrel.task.date.startNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Appears in Today from the start date."));
    EXPECT_EQ(note->font(), Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
}

// The reminder and repeat rows read in the body text style, and their bell and repeat marks are
// icons in the contrast icon foreground, in either appearance.
TEST(DuePickerPopoverWidget, TheReminderRowsTakeTheBodyStyleAndContrastIcons)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), std::nullopt, TaskReminder{}, callbacks, nullptr, now,
                                widgetCalendar());
        picker.show();
        QApplication::processEvents();
        const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
        const QColor expected = ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, std::nullopt}, appearance, 0);
        int texts = 0;
        int icons = 0;
        for (const char *name : {"ostrel.task.date.reminder", "ostrel.task.date.reminderRepeat"}) {
            QWidget *menu = picker.findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_TRUE(menu) << name;
            // The row's icon and title stand before its menu in the same row.
            for (QLabel *label : picker.findChildren<QLabel *>()) {
                if (!label->isVisible() || std::abs(label->mapTo(&picker, label->rect().center()).y() - menu->mapTo(&picker, menu->rect().center()).y()) > 6)
                    continue;
                if (label->pixmap().isNull()) {
                    ++texts;
                    EXPECT_EQ(label->font(), body) << label->text().toStdString();
                    continue;
                }
                ++icons;
                const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
                QColor ink(0, 0, 0, 0);
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qAlpha(image.pixel(x, y)) > ink.alpha())
                            ink = QColor::fromRgba(image.pixel(x, y));
                // An 11-pixel glyph's strokes never reach full cover: its colour, not its cover, is read.
                EXPECT_NEAR(ink.red(), expected.red(), 3) << name;
                EXPECT_NEAR(ink.green(), expected.green(), 3) << name;
                EXPECT_NEAR(ink.blue(), expected.blue(), 3) << name;
            }
        }
        EXPECT_EQ(texts, 2) << "\"Remind me\" and \"Keep reminding me\"";
        EXPECT_EQ(icons, 2) << "the bell and the repeat marks";
        // A screen reader here names a menu by its value; the row's title is its label.
        for (const auto &[name, title] : {std::pair{"ostrel.task.date.reminder", QStringLiteral("Remind me")},
                                          std::pair{"ostrel.task.date.reminderRepeat", QStringLiteral("Keep reminding me")}}) {
            QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(picker.findChild<QWidget *>(QString::fromLatin1(name)));
            ASSERT_TRUE(menu) << name;
            QStringList labels;
            for (const auto &[other, relation] : menu->relations(QAccessible::Label))
                labels << other->text(QAccessible::Name);
            EXPECT_EQ(labels, QStringList{title}) << name;
        }
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

TEST(DuePickerPopoverWidget, TodayCarriesAnAccentDotUntilItIsTheSelectedDay)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(&picker));
    const auto near = [&](const QColor &c) {
        return std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40 && std::abs(c.blue() - accent.blue()) < 40;
    };
    // A dot: the accent at the foot's middle and not a few points beside it.
    const auto hasDot = [&](const QString &name) {
        QAbstractButton *day = nullptr;
        for (auto *button : picker.findChildren<QAbstractButton *>())
            if (button->accessibleName() == name)
                day = button;
        EXPECT_NE(day, nullptr) << name.toStdString();
        if (!day)
            return false;
        const QImage image = day->grab().toImage();
        const int row = image.height() - 2;
        const int middle = image.width() / 2;
        return near(image.pixelColor(middle, row)) && !near(image.pixelColor(middle + 6, row));
    };
    EXPECT_TRUE(hasDot(QStringLiteral("Thursday, May 14, 2026")));
    EXPECT_FALSE(hasDot(QStringLiteral("Wednesday, May 13, 2026")));
    EXPECT_FALSE(hasDot(QStringLiteral("Wednesday, May 20, 2026")));
}

// The days of the grid as assistive technology and the keyboard meet them: each a button named
// by its date, the day being edited read as the selected one; a focused day shows its ring and
// Return chooses it.
TEST(DuePickerPopoverWidget, GridDaysReadAsSelectedAndAreChosenWithReturn)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 10);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onSet = [](Date) {};
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 20, 15), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    picker.activateWindow();
    const auto day = [&](const QString &name) -> QAbstractButton * {
        for (auto *button : picker.findChildren<QAbstractButton *>())
            if (button->accessibleName() == name && button->isVisible())
                return button;
        return nullptr;
    };
    const auto read = [&](const QString &name) {
        QAbstractButton *button = day(name);
        QAccessibleInterface *face = button ? QAccessible::queryAccessibleInterface(button) : nullptr;
        if (!face)
            return QStringLiteral("missing");
        return (face->role() == QAccessible::Button ? QStringLiteral("button") : QStringLiteral("role %1").arg(int(face->role())))
            + (face->state().selected ? QStringLiteral(", selected") : QString());
    };
    EXPECT_EQ(read(QStringLiteral("Wednesday, May 20, 2026")), QStringLiteral("button, selected"));
    EXPECT_EQ(read(QStringLiteral("Thursday, May 21, 2026")), QStringLiteral("button"));

    QAbstractButton *next = day(QStringLiteral("Thursday, May 21, 2026"));
    ASSERT_TRUE(next);
    const QImage before = next->grab().toImage();
    next->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 2000));
    EXPECT_NE(next->grab().toImage(), before) << "the focus ring shows";
    const QSize size = picker.size();
    QTest::keyClick(next, Qt::Key_Return);
    // The grid is drawn again once the key is done with its button.
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(read(QStringLiteral("Thursday, May 21, 2026")), QStringLiteral("button, selected"));
    EXPECT_EQ(read(QStringLiteral("Wednesday, May 20, 2026")), QStringLiteral("button"));
    // The grid is drawn anew for the choice; the keys stay on the chosen day.
    QAbstractButton *chosen = day(QStringLiteral("Thursday, May 21, 2026"));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->hasFocus());
    EXPECT_EQ(picker.size(), size) << "the redrawn body is measured alone";
}

TEST(CaptureViewWidget, TypingShowsChipsAndTabSwitchesToNote)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    CaptureView view(model);
    view.show();
    model.prepareForPresentation();
    QTest::keyClicks(view.taskField(), QStringLiteral("call Sam tomorrow @a @b"));
    EXPECT_EQ(model.text(), QStringLiteral("call Sam tomorrow @a @b"));
    const QStringList chips = view.chipLabels();
    ASSERT_GE(chips.size(), 3);
    EXPECT_TRUE(chips.front().startsWith(QStringLiteral("Tomorrow")));
    QTest::keyClick(view.taskField(), Qt::Key_Tab);
    EXPECT_EQ(model.mode(), CaptureMode::note);
    EXPECT_EQ(view.noteField()->toPlainText(), QStringLiteral("call Sam tomorrow @a @b"));
}

// Tab from one field to the other hands the keyboard straight across: no other control of the
// panel takes it on the way (a screen reader would read it out).
TEST(CaptureViewWidget, TabHandsTheKeyboardStraightToTheOtherField)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    CaptureView view(model);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    model.prepareForPresentation();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.taskField()->hasFocus(); }, 2000));
    QStringList path;
    const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) {
        path << (now ? QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(':') + now->objectName() : QStringLiteral("none"));
    });
    QTest::keyClick(view.taskField(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.noteField()->hasFocus(); }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(path.size(), 1) << path.join(QLatin1String(" > ")).toStdString();
    path.clear();
    QTest::keyClick(view.noteField(), Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.taskField()->hasFocus(); }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(path.size(), 1) << path.join(QLatin1String(" > ")).toStdString();
    QObject::disconnect(watch);
}

// A chip removed from the keyboard leaves the keyboard in the task field, not nowhere.
TEST(CaptureViewWidget, RemovingAChipFromTheKeyboardReturnsToTheField)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    CaptureView view(model);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    model.prepareForPresentation();
    QTest::keyClicks(view.taskField(), QStringLiteral("call Sam @a"));
    ASSERT_EQ(view.chipLabels(), QStringList({QStringLiteral("a")}));
    auto *remove = view.findChild<ChipRemoveButton *>();
    ASSERT_TRUE(remove);
    remove->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(remove->hasFocus());
    QTest::keyClick(remove, Qt::Key_Space);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.chipLabels().isEmpty());
    EXPECT_TRUE(view.taskField()->hasFocus());
}

// One line of chips shares its room as a horizontal stack does: what fits keeps its width, the
// narrow items keep theirs and the wide ones split what is left.
TEST(CaptureViewWidget, TheChipLineKeepsNarrowChipsWhole)
{
    struct Case {
        std::vector<int> ideal;
        int available;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {{80, 60}, 200, {80, 60}},                   // room for all
        {{300, 50, 40}, 200, {98, 50, 40}},          // the wide one gives way: 200 - 2 x 6 - 90
        {{150, 150}, 206, {100, 100}},               // alike: an even split
        {{120, 30, 200, 30}, 150, {36, 30, 36, 30}}, // (150 - 18 - 60) / 2 each
        {{}, 100, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CaptureView::lineWidths(c.ideal, c.available, 6), c.widths) << c.available;

    // Five chips over-fill the panel's line: the priority and the tags stay readable, not cut to a
    // letter, and the two wide ones give way.
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    CaptureView view(model);
    view.resize(560, 188);
    view.show();
    model.prepareForPresentation();
    QTest::keyClicks(view.taskField(), QStringLiteral("call Sam fri 3pm !high every week #errands @bank"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const QStringList labels = view.chipLabels();
    ASSERT_GE(labels.size(), 5) << labels.join(u'|').toStdString();
    const QList<QuickAddChipView *> chips = view.findChildren<QuickAddChipView *>();
    int shown = 0, squeezed = 0;
    for (QuickAddChipView *chip : chips) {
        if (!chip->isVisible())
            continue;
        ++shown;
        squeezed += chip->width() < chip->sizeHint().width();
        if (chip->accessibleName() == QStringLiteral("High") || chip->accessibleName() == QStringLiteral("bank"))
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << chip->accessibleName().toStdString();
        EXPECT_LE(chip->geometry().right(), view.width()) << chip->accessibleName().toStdString();
    }
    EXPECT_EQ(shown, labels.size());
    EXPECT_GE(squeezed, 1) << "the line is over-full";
}

// The task line is one line of text (Return adds the task): a screen reader hears a single-line
// field with what was typed, while the note field beside it takes several lines.
TEST(CaptureViewWidget, TheTaskLineReadsAsASingleLineField)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    CaptureView view(model);
    view.show();
    model.prepareForPresentation();
    QTest::keyClicks(view.taskField(), QStringLiteral("call Sam"));
    QAccessibleInterface *task = QAccessible::queryAccessibleInterface(view.taskField());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->role(), QAccessible::EditableText);
    EXPECT_FALSE(task->state().multiLine);
    EXPECT_TRUE(task->state().editable);
    EXPECT_TRUE(task->state().focusable);
    EXPECT_EQ(task->text(QAccessible::Name), view.taskField()->placeholderText());
    ASSERT_TRUE(task->textInterface());
    EXPECT_EQ(task->textInterface()->text(0, task->textInterface()->characterCount()), QStringLiteral("call Sam"));
    EXPECT_TRUE(task->editableTextInterface());
    QAccessibleInterface *note = QAccessible::queryAccessibleInterface(view.noteField());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->state().multiLine);
}

// Escape on a control of the panel that is not a text field (the mode switch) closes the panel on
// the next turn, as the fields' Escape does: the note being typed is not kept.
TEST(QuickCapturePanel, EscapeOnTheModeSwitchClosesItKeepingNothing)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    int notes = 0;
    services.captureNote = [&](const QString &, bool) {
        ++notes;
        return true;
    };
    QuickCapture capture(services, {});
    capture.present();
    ASSERT_TRUE(capture.isPresenting());
    QWidget *panel = capture.panel();
    ASSERT_TRUE(panel && panel->isVisible());
    capture.model().setMode(CaptureMode::note);
    capture.model().setText(QStringLiteral("half a thought"));
    auto *segment = panel->findChild<QAbstractButton *>(QStringLiteral("segment.1"));
    ASSERT_TRUE(segment);
    QTest::keyClick(segment, Qt::Key_Escape);
    EXPECT_TRUE(capture.isPresenting()) << "acted on after the key, not inside it";
    QCoreApplication::processEvents();
    EXPECT_FALSE(capture.isPresenting());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(notes, 0);
    // Shown again, it comes back reset.
    capture.present();
    EXPECT_TRUE(capture.isPresenting());
    EXPECT_TRUE(capture.model().text().isEmpty());
    capture.hide();
}

// The panel is made once and kept: an appearance switch afterwards recolours its key hints.
TEST(CaptureViewWidget, TheHintsFollowAnAppearanceSwitch)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    AppearanceMonitor::shared().setOverride(Appearance::light());
    CaptureView view(model);
    view.show();
    model.prepareForPresentation();
    QLabel *hint = nullptr;
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label->text().contains(QStringLiteral("add task")))
            hint = label;
    ASSERT_TRUE(hint);
    // Both key hints are set in the badge text style.
    for (QLabel *label : view.findChildren<QLabel *>())
        if (label == hint || label->text().contains(QStringLiteral("switch")))
            EXPECT_DOUBLE_EQ(label->font().pointSizeF(), Typography::font(Typography::pointSize(ContrastTextStyle::badge)).pointSizeF()) << label->text().toStdString();
    const auto ink = [hint] { return hint->palette().color(QPalette::WindowText); };
    EXPECT_EQ(ink(), SystemAppearance::secondaryTextColor().resolve(Appearance::light()));
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_EQ(ink(), SystemAppearance::secondaryTextColor().resolve(Appearance::darkAppearance()));
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// The plus and note marks of the input rows are icons in the contrast icon foreground, in either
// appearance, not the hints' secondary text colour.
TEST(CaptureViewWidget, TheRowIconsTakeTheContrastIconForeground)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    for (const bool dark : {false, true}) {
        const Appearance appearance = Appearance::named(dark, false);
        AppearanceMonitor::shared().setOverride(appearance);
        CaptureView view(model);
        view.show();
        const QColor expected = ContrastForeground::color(ContrastForeground::Input{true, std::nullopt, std::nullopt}, appearance, 0);
        ASSERT_NE(expected, SystemAppearance::secondaryTextColor().resolve(appearance)) << "the check must tell the two apart";
        int icons = 0;
        for (QLabel *label : view.findChildren<QLabel *>()) {
            if (label->pixmap().isNull())
                continue;
            ++icons;
            // The glyph's most opaque pixel carries the tint, give or take the smoothing of a
            // 13-pixel glyph; the secondary text colour is some 60 steps fainter.
            const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            QColor ink(0, 0, 0, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > ink.alpha())
                        ink = QColor::fromRgba(image.pixel(x, y));
            EXPECT_NEAR(ink.alpha(), expected.alpha(), 15) << (dark ? "dark" : "light");
            EXPECT_NEAR(ink.red(), expected.red(), 3) << (dark ? "dark" : "light");
        }
        EXPECT_EQ(icons, 2) << "the task row's plus and the note row's mark";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// Digits typed into the custom time reach it, and every line that shows the edited time follows
// the field at once: the time row, the ticked preset and the apply button.
TEST(DuePickerPopoverWidget, TypedCustomTimeShowsEverywhereAndIsApplied)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 16, 20);
    std::optional<Date> applied;
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [&](Date due, std::optional<Date>, TaskReminder) { applied = due; };
    DuePickerPopover picker(*widgetCalendar().date(2026, 5, 14, 9), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
    picker.show();
    const auto text = [&](const char *name) {
        auto *button = picker.findChild<QAbstractButton *>(QLatin1String(name));
        return button ? button->text().replace(QChar(0x202F), QLatin1Char(' ')) : QStringLiteral("<none>");
    };
    const auto applyTitle = [&] {
        auto *apply = picker.findChild<StyledButton *>(QStringLiteral("ostrel.task.date.apply"));
        return apply ? apply->title().replace(QChar(0x202F), QLatin1Char(' ')) : QStringLiteral("<none>");
    };
    const auto tile = [&](const QString &title) {
        for (auto *button : picker.findChildren<QToolButton *>())
            if (button->accessibleName() == title || button->text() == title)
                return button;
        return static_cast<QToolButton *>(nullptr);
    };
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Today, 9:00 AM"));

    picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"))->click();
    settle();
    ASSERT_TRUE(tile(QStringLiteral("9 AM")));
    EXPECT_TRUE(tile(QStringLiteral("9 AM"))->isChecked());
    tile(QStringLiteral("Custom time"))->click();
    settle();
    auto *field = picker.findChild<QTimeEdit *>(QStringLiteral("ostrel.task.date.customTime"));
    ASSERT_TRUE(field);
    ASSERT_EQ(picker.focusWidget(), field) << "the keyboard goes to the field just opened";
    const auto fieldText = [&] { return field->text().replace(QChar(0x202F), QLatin1Char(' ')); };
    EXPECT_EQ(fieldText(), QStringLiteral("9:00 AM")) << "the field writes the time as the row above it";
    // The locale's 12-hour field: the hour, the minutes, then the half of the day.
    QTest::keyClicks(picker.focusWidget(), QStringLiteral("2:30PM"));
    settle();
    EXPECT_EQ(field->time(), QTime(14, 30));
    EXPECT_EQ(picker.model().draft().due, widgetCalendar().date(2026, 5, 14, 14, 30));
    EXPECT_EQ(picker.focusWidget(), field) << "typing keeps the field";
    EXPECT_EQ(text("ostrel.task.date.time"), QStringLiteral("Time    2:30 PM"));
    EXPECT_EQ(fieldText(), QStringLiteral("2:30 PM"));
    EXPECT_FALSE(tile(QStringLiteral("9 AM"))->isChecked());
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Today, 2:30 PM"));

    // A click on the minutes and digits typed there replace them.
    // As a pointer does it: on the field's inner line edit, at the minutes' first digit.
    auto *line = field->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    const int minutesDigit = int(line->text().indexOf(QLatin1Char(':'))) + 2;
    int minutesAt = 0;
    while (minutesAt < line->width() && line->cursorPositionAt(QPoint(minutesAt, line->height() / 2)) < minutesDigit)
        ++minutesAt;
    ASSERT_LT(minutesAt, line->width());
    line->setCursorPosition(0);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(minutesAt, line->height() / 2));
    settle();
    QTest::keyClicks(picker.focusWidget(), QStringLiteral("45"));
    EXPECT_EQ(field->time(), QTime(14, 45));
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Today, 2:45 PM"));

    // A step onto a preset's hour ticks that tile.
    field->setTime(QTime(15, 0));
    EXPECT_TRUE(tile(QStringLiteral("3 PM"))->isChecked());
    EXPECT_EQ(applyTitle(), QStringLiteral("Set Today, 3:00 PM"));
    picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.apply"))->click();
    EXPECT_EQ(applied, widgetCalendar().date(2026, 5, 14, 15));
}

// "Custom time" opened from the keyboard: the keys typed next go into the field, also when they
// come before the picker has been drawn again (fast typing), as the window delivers them.
TEST(DuePickerPopoverWidget, KeysTypedRightAfterOpeningTheCustomTimeReachIt)
{
    const Date now = *widgetCalendar().date(2026, 5, 14, 16, 20);
    DuePickerPopover::Callbacks callbacks;
    callbacks.onApplySchedule = [](Date, std::optional<Date>, TaskReminder) {};
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Delivered one after another with nothing run between them, as a fast typist's keys are.
    const auto deliver = [](QWindow *window, Qt::Key key, const QString &text) {
        qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
    };
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "typed at once" : "typed after the picker settled");
        DuePickerPopover picker(*widgetCalendar().date(2026, 5, 14, 9), std::nullopt, std::nullopt, callbacks, nullptr, now, widgetCalendar());
        picker.show();
        settle();
        picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.time"))->click();
        settle();
        auto *toggle = picker.findChild<QAbstractButton *>(QStringLiteral("ostrel.task.date.customTimeToggle"));
        ASSERT_TRUE(toggle);
        toggle->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), toggle);
        QWindow *window = picker.windowHandle();
        ASSERT_TRUE(window);
        deliver(window, Qt::Key_Space, QStringLiteral(" "));
        if (!atOnce)
            settle();
        for (const QChar c : QStringLiteral("2:30PM"))
            deliver(window, c.isDigit() ? Qt::Key(Qt::Key_0 + c.digitValue()) : c.isLetter() ? Qt::Key(Qt::Key_A + (c.unicode() - 'A')) : Qt::Key_Colon,
                    QString(c));
        settle();
        auto *field = picker.findChild<QTimeEdit *>(QStringLiteral("ostrel.task.date.customTime"));
        ASSERT_TRUE(field) << "the field opened";
        QWidget *focused = QApplication::focusWidget();
        EXPECT_EQ(focused, field) << "the keyboard is on " << (focused ? focused->objectName().toStdString() : "nothing");
        EXPECT_EQ(field->time(), QTime(14, 30)) << "every key typed reached the field";
        EXPECT_EQ(picker.model().draft().due, widgetCalendar().date(2026, 5, 14, 14, 30));
    }
}

// The note field writes in the system font at 13 points in the label colour of the appearance,
// over the panel's own card, is read as "Note", and its insertion point is drawn in the accent colour.
TEST(CaptureViewWidget, TheNoteFieldWritesInTheLabelColourWithAnAccentCaret)
{
    CaptureModel::Services services;
    services.timeZone = QStringLiteral("Europe/Berlin");
    services.now = [] { return *widgetCalendar().date(2026, 5, 14, 10); };
    CaptureModel model(services);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        CaptureView view(model);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        model.setMode(CaptureMode::note);
        KeyRoutingTextEdit *field = view.noteField();
        ASSERT_TRUE(field->isVisible());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), QStringLiteral("Note"));
        EXPECT_EQ(field->font().pointSizeF(), Typography::font(13).pointSizeF());
        EXPECT_EQ(field->palette().color(QPalette::Text), SystemColors::color(SystemColor::label, appearance));
        const QColor accent = AppPrimaryColor::shared().pairColor().resolve(appearance);
        view.activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
        QTest::keyClicks(field, QStringLiteral("ab"));
        const QRect caret = field->cursorRect();
        const QImage shot = field->viewport()->grab().toImage();
        bool accentAtCaret = false;
        for (int y = caret.top(); y <= caret.bottom() && !accentAtCaret; ++y)
            accentAtCaret = QColor(shot.pixel(caret.left(), y)) == accent;
        EXPECT_TRUE(accentAtCaret) << "no accent insertion point at x " << caret.left();
        model.setMode(CaptureMode::task);
        model.setText(QString());
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
}
