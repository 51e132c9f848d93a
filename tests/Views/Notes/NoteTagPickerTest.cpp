// The tag panel: which tags it lists and in what order, the tag a search would create, and the
// optional parts that show only when the host gives what they need.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Shell/AppSegmentedControl.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/Shell/SearchFields.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ostrel::test {
namespace {

TEST(NoteTagPicker, ListsEveryTagOnceAndNamesTheTagASearchWouldCreate)
{
    // A selected tag the host no longer lists stays listed, in code point order (upper case first).
    EXPECT_EQ(NoteTagPicker::allTags({"work", "Zeta", "alpha", "work"}, {"gone", "alpha"}),
              (QStringList{"Zeta", "alpha", "gone", "work"}));
    const QMap<QString, QString> labels{{"c1", "Household"}};
    EXPECT_EQ(NoteTagPicker::visibleTags({"c1", "house"}, labels, "HOLD"), QStringList{"c1"});   // by label
    EXPECT_EQ(NoteTagPicker::visibleTags({"c1", "house"}, labels, "hou"), (QStringList{"c1", "house"}));
    EXPECT_EQ(NoteTagPicker::visibleTags({"c1", "house"}, labels, " hou"), QStringList{});   // as typed

    // Letter case follows the user's language: in Turkish the dotted capital I lowers to i.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QMap<QString, QString> cities{{"c2", QString::fromUtf8("\u0130stanbul")}};
    EXPECT_EQ(NoteTagPicker::visibleTags({"c2"}, cities, "ist"), QStringList{"c2"});
    QLocale::setDefault(before);

    const std::vector<std::pair<QString, QString>> names{
        {"  #Sprint Plan@ ", "sprint plan"}, {"##@@", ""}, {"  ", ""}, {"a#b", "a#b"}, {"@@Q3#", "q3"}};
    for (const auto &[typed, name] : names)
        EXPECT_EQ(NoteTagPicker::newTagName(typed), name) << typed.toStdString();

    EXPECT_FALSE(NoteTagPicker::hasActiveFilters({}, NoteDateWindow::any));
    EXPECT_FALSE(NoteTagPicker::hasActiveFilters({}, std::nullopt));
    EXPECT_TRUE(NoteTagPicker::hasActiveFilters({}, NoteDateWindow::week));
    EXPECT_TRUE(NoteTagPicker::hasActiveFilters({"a"}, std::nullopt));
    const std::vector<std::pair<int, int>> heights{{0, 144}, {3, 144}, {5, 180}, {40, 300}};
    for (const auto &[count, height] : heights)
        EXPECT_EQ(NoteTagPicker::listHeight(count), height) << count;
}

TEST(NoteTagPicker, ShowsItsOptionalPartsOnlyWhenTheHostGivesThem)
{
    std::vector<QString> added;
    std::vector<QString> toggled;
    NoteTagPicker::Input input;
    input.title = "Tags";
    input.tags = {"work", "home"};
    input.selection = {"work"};
    input.matchAny = false;
    NoteTagPicker::Actions actions;
    actions.onToggle = [&](const QString &tag) { toggled.push_back(tag); };
    actions.onAdd = [&](const QString &name) { added.push_back(name); };
    NoteTagPicker picker(input, actions);
    const auto visible = [&](const char *name) {
        auto *w = picker.findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisibleTo(&picker);
    };
    // One selected tag: no match switch, no date menu, so no filter row; no clear without onClear.
    EXPECT_FALSE(visible("ostrel.note-filter.match"));
    EXPECT_FALSE(visible("ostrel.note-filter.updated"));
    EXPECT_FALSE(visible("ostrel.note-filter.clear"));
    input.selection = {"work", "home"};
    picker.setInput(input);
    EXPECT_TRUE(visible("ostrel.note-filter.match"));

    // A new name offers its create row, which empties the search; a listed one does not.
    picker.search()->setText(" #Errands ");
    auto *create = picker.findChild<QAbstractButton *>("ostrel.note-filter.create");
    ASSERT_TRUE(create);
    create->click();
    EXPECT_EQ(added, std::vector<QString>{"errands"});
    EXPECT_EQ(picker.search()->text(), QString());
    picker.search()->setText("#HOME");
    EXPECT_FALSE(picker.findChild<QAbstractButton *>("ostrel.note-filter.create"));
    auto *none = picker.findChild<QLabel *>("ostrel.note-filter.empty");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), QStringLiteral("No categories match"));

    // Rows tick what the host selected and ask the host to change it.
    picker.search()->setText(QString());
    auto *home = picker.findChild<QWidget *>("ostrel.note-filter.tag.home");
    ASSERT_TRUE(home);
    home->findChild<QAbstractButton *>()->click();
    EXPECT_EQ(toggled, std::vector<QString>{"home"});
    EXPECT_EQ(picker.list()->height(), 144);
}

// "Clear filters" shows only while a filter is in force, and is read only while it shows.
TEST(NoteTagPicker, ClearFiltersIsReadOnlyWhileItShows)
{
    NoteTagPicker::Input input;
    input.title = "Filter notes";
    input.tags = {"work", "home"};
    NoteTagPicker::Actions actions;
    actions.onClear = [] {};
    NoteTagPicker picker(input, actions);
    picker.show();
    const auto readNames = [&] {
        QStringList names;
        std::vector<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(&picker)};
        while (!pending.empty()) {
            QAccessibleInterface *at = pending.back();
            pending.pop_back();
            if (!at)
                continue;
            if (!at->state().invisible)
                names << at->text(QAccessible::Name);
            else if (!at->text(QAccessible::Name).isEmpty())
                names << QStringLiteral("hidden:") + at->text(QAccessible::Name);
            for (int i = 0; i < at->childCount(); ++i)
                pending.push_back(at->child(i));
        }
        return names;
    };
    auto *clear = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-filter.clear"));
    ASSERT_TRUE(clear);
    for (const bool filtered : {false, true, false}) {
        SCOPED_TRACE(filtered ? "a tag chosen" : "no filter");
        input.selection = filtered ? QSet<QString>{QStringLiteral("work")} : QSet<QString>{};
        picker.setInput(input);
        EXPECT_EQ(clear->isVisibleTo(&picker), filtered);
        const QStringList names = readNames();
        EXPECT_EQ(names.contains(QStringLiteral("Clear filters")), filtered) << names.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(names.contains(QStringLiteral("hidden:Clear filters"))) << "named while hidden";
    }
}

// The match switch is a small control, its chosen segment in the accent on a page with a colour
// of its own (and the control's own look elsewhere); the empty line is body text in the
// secondary text colour.
TEST(NoteTagPicker, TheMatchSwitchTakesThePagesAccentAndTheEmptyLineIsSecondaryBodyText)
{
    NoteTagPicker::Input input;
    input.tags = {"work", "home"};
    input.selection = {"work", "home"};
    input.matchAny = true;
    NoteTagPicker::Actions actions;
    actions.onToggle = [](const QString &) {};
    QWidget page;
    Environment::set(&page, Environment::appColorIdentity, int(AppColorIdentity::notes));
    NoteTagPicker onPage(input, actions, &page);
    auto *match = onPage.findChild<AppSegmentedControl *>("ostrel.note-filter.match");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->font().pointSizeF(), Typography::font(11).pointSizeF());
    ASSERT_TRUE(match->selectionColor());
    for (const bool dark : {false, true}) {
        Appearance appearance;
        appearance.dark = dark;
        EXPECT_EQ(match->selectionColor()->resolve(appearance), AppPrimaryColor::shared().accentColor().resolve(appearance)) << dark;
    }
    // The chosen segment ("Match any") is painted in it.
    page.resize(NoteTagPicker::kWidth, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto *chosen = match->findChild<QWidget *>("segment.1");
    ASSERT_TRUE(chosen);
    ASSERT_GT(chosen->width(), 8);
    const QImage painted = chosen->grab().toImage();
    const QColor fill = painted.pixelColor(4, painted.height() / 2);
    const QColor accent = match->selectionColor()->resolve(Environment::appearance(chosen));
    EXPECT_LE(std::abs(fill.red() - accent.red()) + std::abs(fill.green() - accent.green()) + std::abs(fill.blue() - accent.blue()), 12)
        << fill.name().toStdString() << " for " << accent.name().toStdString();

    NoteTagPicker alone(input, actions);
    ASSERT_TRUE(alone.findChild<AppSegmentedControl *>("ostrel.note-filter.match"));
    EXPECT_FALSE(alone.findChild<AppSegmentedControl *>("ostrel.note-filter.match")->selectionColor());

    alone.search()->setText("nothing like it");
    auto *none = alone.findChild<QLabel *>("ostrel.note-filter.empty");
    ASSERT_TRUE(none);
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal));
    EXPECT_EQ(none->font().pointSizeF(), body.pointSizeF());
    EXPECT_EQ(none->font().weight(), QFont::Normal);
    EXPECT_EQ(none->palette().color(QPalette::WindowText),
              SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(none)));
}

// A chosen tag's row is tinted once across its width: under its count as under its name.
TEST(NoteTagPicker, AChosenTagsRowIsTintedOnceAcrossItsWidth)
{
    NoteTagPicker::Input input;
    input.tags = {"work", "home"};
    input.selection = {"work"};
    input.counts = {{"work", 12}};
    input.favorites = QSet<QString>{};
    NoteTagPicker::Actions actions;
    actions.onToggle = [](const QString &) {};
    actions.onFavorite = [](const QString &) {};
    NoteTagPicker picker(input, actions);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    auto *plate = picker.findChild<QWidget *>("ostrel.note-filter.tag.work");
    ASSERT_TRUE(plate);
    auto *count = plate->findChild<QLabel *>("ostrel.note-filter.count");
    ASSERT_TRUE(count);
    const QImage row = plate->grab().toImage();
    const qreal scale = row.devicePixelRatio();
    const int y = int(2 * scale);
    const QColor underCount = row.pixelColor(int(count->geometry().center().x() * scale), y);
    const QColor underName = row.pixelColor(int(plate->width() / 3 * scale), y);
    EXPECT_EQ(underCount, underName) << underCount.name(QColor::HexArgb).toStdString() << " vs "
                                     << underName.name(QColor::HexArgb).toStdString();
    EXPECT_GT(underName.alpha(), 0) << "the chosen row is tinted";
}

// A tick changes its row in place: the same row, ticked, with the keyboard never leaving it (a
// screen reader hears the new state, not the list passing the focus around).
TEST(NoteTagPicker, ATickChangesItsRowInPlace)
{
    NoteTagPicker::Input input;
    input.tags = {"t0", "t1", "t2", "t3"};
    NoteTagPicker *picker = nullptr;
    NoteTagPicker::Actions actions;
    actions.onToggle = [&](const QString &tag) {
        if (!input.selection.remove(tag))
            input.selection.insert(tag);
        picker->setInput(input);
    };
    NoteTagPicker shown(input, actions);
    picker = &shown;
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    const auto rowOf = [&](const QString &tag) -> QAbstractButton * {
        QWidget *plate = shown.list()->widget()->findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + tag);
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    QPointer<QAbstractButton> row = rowOf("t2");
    ASSERT_TRUE(row);
    row->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), row.data());
    std::vector<QWidget *> focused;
    const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) { focused.push_back(now); });
    QTest::keyClick(row, Qt::Key_Space);
    QObject::disconnect(watch);
    ASSERT_TRUE(rowOf("t2"));
    EXPECT_TRUE(rowOf("t2")->isChecked());
    EXPECT_EQ(rowOf("t2"), row.data()) << "the same row";
    EXPECT_TRUE(focused.empty()) << "the keyboard moved " << focused.size() << " times";
}

// A tag's name takes a second line before it is cut and is the row's own label; with pins offered
// its count stands apart at the end, 0 for a tag the host gave none.
// Space on a tag's pin pins it, and the keyboard stays on that pin (not on the tag's check box,
// where the next Space would change the filter).
TEST(NoteTagPicker, APinPressedFromTheKeyboardKeepsTheKeyboard)
{
    NoteTagPicker::Input input;
    input.title = "Tags";
    input.tags = {"home", "work"};
    input.favorites = QSet<QString>{};
    NoteTagPicker *shown = nullptr;
    NoteTagPicker::Actions actions;
    actions.onFavorite = [&](const QString &tag) {
        if (!input.favorites->remove(tag))
            input.favorites->insert(tag);
        shown->setInput(input);
    };
    NoteTagPicker picker(input, actions);
    shown = &picker;
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    const auto pinOf = [&](const char *tag) -> QAbstractButton * {
        auto *plate = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + QString::fromLatin1(tag));
        return plate ? plate->findChild<QAbstractButton *>(QStringLiteral("ostrel.note-filter.pin")) : nullptr;
    };
    for (const bool pinned : {true, false}) {
        QAbstractButton *pin = pinOf("work");
        ASSERT_TRUE(pin);
        pin->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), pin);
        QTest::keyClick(pin, Qt::Key_Space);
        EXPECT_EQ(input.favorites->contains("work"), pinned);
        QAbstractButton *now = pinOf("work");
        ASSERT_TRUE(now);
        EXPECT_EQ(now, pin) << "the pin is changed in place";
        EXPECT_EQ(QApplication::focusWidget(), now) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
}

TEST(NoteTagPicker, NamesWrapToTwoLinesAndTheCountStandsApart)
{
    NoteTagPicker::Input input;
    input.title = "Tags";
    const QString longName = QStringLiteral("quarterly planning and review for the whole product team");
    input.tags = {"work", longName};
    input.counts = {{"work", 3}};
    input.favorites = QSet<QString>{};
    NoteTagPicker::Actions actions;
    actions.onToggle = [](const QString &) {};
    actions.onFavorite = [](const QString &) {};
    NoteTagPicker picker(input, actions);
    picker.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const auto row = [&](const QString &tag) {
        auto *plate = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-filter.tag.") + tag);
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(row("work") && row(longName));
    EXPECT_EQ(row("work")->text(), QStringLiteral("work")) << "the count is part of the name";
    EXPECT_EQ(row(longName)->text(), longName) << "the name was cut before it could wrap";
    EXPECT_GT(row(longName)->height(), row("work")->height()) << "the long name is not on two lines";
    QStringList counts;
    for (auto *label : picker.findChildren<QLabel *>(QStringLiteral("ostrel.note-filter.count")))
        counts << label->text();
    counts.sort();
    EXPECT_EQ(counts, (QStringList{"0", "3"}));
}

} // namespace
} // namespace ostrel::test
