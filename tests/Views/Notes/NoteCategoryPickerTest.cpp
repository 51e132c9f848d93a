// The popover that chooses a note's categories: what the search lists and offers to create, and
// one create at a time whose category goes to the note at once.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Notes/NoteCategoryPicker.h"
#include "Ostrel/Shell/SearchFields.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QCoro/QCoroSignal>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

NoteCategoryOut pickerCategory(const char *id, const char *name)
{
    NoteCategoryOut c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromUtf8(name);
    c.key = c.name.toLower();
    return c;
}

QStringList names(const std::vector<NoteCategoryOut> &categories)
{
    QStringList out;
    for (const auto &c : categories)
        out << c.name;
    return out;
}

class PickerGate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

void drainPicker()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(NoteCategoryPicker, ListsWhatTheSearchHoldsAndOffersOnlyNewValidNames)
{
    const std::vector<NoteCategoryOut> categories{pickerCategory("c1", "Work"), pickerCategory("c2", "Homework")};
    struct Case {
        QString query;
        QStringList listed;
        bool create;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  ## "), {QStringLiteral("Work"), QStringLiteral("Homework")}, false},
        {QStringLiteral("work"), {QStringLiteral("Work"), QStringLiteral("Homework")}, false},
        {QStringLiteral("#WORK"), {QStringLiteral("Work"), QStringLiteral("Homework")}, false},
        {QStringLiteral("wor"), {QStringLiteral("Work"), QStringLiteral("Homework")}, true},
        {QStringLiteral("work notes"), {}, true},
        {QString(41, QLatin1Char('x')), {}, false},
        {QString(40, QLatin1Char('x')), {}, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(names(NoteCategoryPicker::filtered(categories, c.query)), c.listed) << c.query.toStdString();
        EXPECT_EQ(NoteCategoryPicker::canCreate(categories, c.query), c.create) << c.query.toStdString();
    }
    // Letter case goes by the person's language; diacritics count.
    {
        struct RestoreLocale {
            QLocale saved;
            ~RestoreLocale() { QLocale::setDefault(saved); }
        } restoreLocale;
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const std::vector<NoteCategoryOut> places{pickerCategory("p1", "\xC4\xB0zmir"), pickerCategory("p2", "Caf\xC3\xA9")};
        const auto listed = [&](const char *query) {
            QStringList out;
            for (const auto &c : NoteCategoryPicker::filtered(places, QString::fromUtf8(query)))
                out << c.id;
            return out;
        };
        EXPECT_EQ(listed("izm"), QStringList{QStringLiteral("p1")});
        EXPECT_EQ(listed("CAF\xC3\x89"), QStringList{QStringLiteral("p2")});
        EXPECT_EQ(listed("cafe"), QStringList{});
    }
    // The list keeps its height by the number of all categories.
    const std::vector<std::pair<std::size_t, int>> heights{{0, 144}, {3, 144}, {4, 180}, {7, 288}, {8, 300}, {50, 300}};
    for (const auto &[count, height] : heights)
        EXPECT_EQ(NoteCategoryPicker::listHeight(count), height) << count;

    // Too long a name: no create row, the hint and the empty list's line.
    NoteCategoryPicker picker({[](QString) -> QCoro::Task<NoteCategoryOut> { co_return NoteCategoryOut{}; }, {}, {}});
    picker.setCategories(categories);
    picker.search()->setText(QString(41, QLatin1Char('x')));
    EXPECT_FALSE(picker.createButton());
    ASSERT_TRUE(picker.findChild<QLabel *>(QStringLiteral("ostrel.note-categories.hint")));
    auto *empty = picker.findChild<QLabel *>(QStringLiteral("ostrel.note-categories.empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("No categories match"));
    EXPECT_EQ(picker.list()->height(), 144);
}

TEST(NoteCategoryPicker, CreatesOnceGivesTheNoteTheNewCategoryAndKeepsTextTypedMeanwhile)
{
    PickerGate gate;
    std::vector<QString> created;
    std::vector<QString> toggled;
    bool fail = false;
    int done = 0;
    NoteCategoryPicker picker({[&](QString name) -> QCoro::Task<NoteCategoryOut> {
                                   created.push_back(name);
                                   co_await qCoro(&gate, &PickerGate::opened);
                                   if (fail)
                                       throw std::runtime_error("connection refused");
                                   co_return pickerCategory("new", "x");
                               },
                               [&](const NoteCategoryOut &c) { toggled.push_back(c.id); }, [&] { ++done; }});
    picker.setCategories({pickerCategory("c1", "Work"), pickerCategory("c2", "Homework")});
    picker.show();
    QLineEdit *input = picker.search()->input();

    // Return creates only when nothing is listed; twice quickly, once.
    picker.search()->setText(QStringLiteral("wor"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(created.empty());
    picker.search()->setText(QStringLiteral(" #Work notes "));
    QTest::keyClick(input, Qt::Key_Return);
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(picker.creating());
    ASSERT_TRUE(picker.createButton());
    EXPECT_FALSE(picker.createButton()->isEnabled());
    gate.open();
    drainPicker();
    EXPECT_EQ(created, std::vector<QString>{QStringLiteral("Work notes")});
    EXPECT_EQ(toggled, std::vector<QString>{QStringLiteral("new")});
    EXPECT_EQ(picker.search()->text(), QString());

    // The create button still creates a name that matches listed categories; typed on
    // meanwhile, the text stays.
    picker.search()->setText(QStringLiteral("wor"));
    ASSERT_TRUE(picker.createButton());
    picker.createButton()->click();
    picker.search()->setText(QStringLiteral("word"));
    gate.open();
    drainPicker();
    EXPECT_EQ(created.back(), QStringLiteral("wor"));
    EXPECT_EQ(picker.search()->text(), QStringLiteral("word"));

    // A failure shows its message and keeps the query until the next keystroke.
    fail = true;
    picker.createCategory();
    gate.open();
    drainPicker();
    EXPECT_EQ(picker.error(), FriendlyError::message(std::runtime_error("connection refused")));
    auto *errorLine = picker.findChild<QLabel *>(QStringLiteral("ostrel.note-categories.error"));
    ASSERT_TRUE(errorLine);
    // In the caption style, in the red that reads on the popover.
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    EXPECT_DOUBLE_EQ(errorLine->font().pointSizeF(), caption.pointSizeF());
    EXPECT_EQ(errorLine->palette().color(QPalette::WindowText),
              SystemAppearance::readableColor(AppearanceMonitor::shared().current(), DynamicColor::system(SystemColor::red)));
    EXPECT_EQ(picker.search()->text(), QStringLiteral("word"));
    picker.search()->setText(QStringLiteral("words"));
    EXPECT_FALSE(picker.error());
    EXPECT_EQ(toggled.size(), 2u);

    QTest::keyClick(&picker, Qt::Key_Escape);
    EXPECT_EQ(done, 1);
}

TEST(NoteCategoryPicker, RowsShowTheHostsSetAndAskTheHostToChangeIt)
{
    std::vector<QString> toggled;
    NoteCategoryPicker picker({{}, [&](const NoteCategoryOut &c) { toggled.push_back(c.id); }, {}});
    picker.setCategories({pickerCategory("c1", "Work"), pickerCategory("c2", "Ideas")});
    picker.setSelected({QStringLiteral("c2")});
    const auto row = [&](const char *id) {
        auto *plate = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-categories.choice.") + QString::fromLatin1(id));
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(row("c1") && row("c2"));
    EXPECT_FALSE(row("c1")->isChecked());
    EXPECT_TRUE(row("c2")->isChecked());
    row("c1")->click();
    EXPECT_EQ(toggled, std::vector<QString>{QStringLiteral("c1")});
    // Until the host passes its new set, the row shows the old one.
    EXPECT_FALSE(row("c1")->isChecked());
    picker.setSelected({QStringLiteral("c1"), QStringLiteral("c2")});
    EXPECT_TRUE(row("c1")->isChecked());
    // Without a way to create, no create row.
    picker.search()->setText(QStringLiteral("Plans"));
    EXPECT_FALSE(picker.createButton());
}

// A long name takes a second line before it is cut; a short one stays on one.
TEST(NoteCategoryPicker, ALongNameWrapsToTwoLines)
{
    NoteCategoryPicker picker({});
    const QString longName = QStringLiteral("Quarterly planning and review for the whole product team");
    picker.setCategories({pickerCategory("c1", "Work"), pickerCategory("c2", longName.toLatin1().constData())});
    picker.show();
    drainPicker();
    const auto row = [&](const char *id) {
        auto *plate = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-categories.choice.") + QString::fromLatin1(id));
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(row("c1") && row("c2"));
    EXPECT_EQ(row("c2")->text(), longName) << "the label was cut before it could wrap";
    EXPECT_GT(row("c2")->height(), row("c1")->height()) << "the long name is not on two lines";
}

// The rows are made again whenever the host answers: the keyboard stays on the row it chose
// with, so a person can go on choosing with Space, and on the search when its row is gone.
TEST(NoteCategoryPicker, TheKeyboardStaysOnTheRowItChoseWith)
{
    QSet<QString> selected;
    NoteCategoryPicker *shown = nullptr;
    NoteCategoryPicker picker({{},
                               [&](const NoteCategoryOut &c) {
                                   if (!selected.remove(c.id))
                                       selected.insert(c.id);
                                   // The host answers at once, as the notes page does.
                                   shown->setSelected(selected);
                               },
                               {}});
    shown = &picker;
    picker.setCategories({pickerCategory("c1", "Work"), pickerCategory("c2", "Ideas"), pickerCategory("c3", "Trips")});
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    drainPicker();
    const auto row = [&](const char *id) {
        auto *plate = picker.findChild<QWidget *>(QStringLiteral("ostrel.note-categories.choice.") + QString::fromLatin1(id));
        return plate ? plate->findChild<QAbstractButton *>() : nullptr;
    };
    ASSERT_TRUE(row("c2"));
    QAbstractButton *chosenWith = row("c2");
    chosenWith->setFocus(Qt::TabFocusReason);
    drainPicker();
    // Focus that passes through another control on the way back is heard there by a screen reader.
    int focusElsewhere = 0;
    const QMetaObject::Connection watching = QObject::connect(qApp, &QApplication::focusChanged, &picker, [&](QWidget *, QWidget *now) {
        if (now != chosenWith)
            ++focusElsewhere;
    });
    for (const bool on : {true, false, true}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        drainPicker();
        EXPECT_EQ(selected.contains(QStringLiteral("c2")), on);
        ASSERT_TRUE(row("c2"));
        EXPECT_EQ(row("c2")->isChecked(), on);
        EXPECT_EQ(QApplication::focusWidget(), row("c2")) << "the keyboard left the row it chose with";
    }
    EXPECT_EQ(row("c2"), chosenWith) << "the row was made again";
    EXPECT_EQ(focusElsewhere, 0) << "the keyboard went elsewhere and came back";
    QObject::disconnect(watching);
    // Its row filtered away, the keyboard goes to the search, not out of the picker.
    picker.setCategories({pickerCategory("c1", "Work"), pickerCategory("c3", "Trips")});
    drainPicker();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(picker.search()->isAncestorOf(QApplication::focusWidget()) || picker.search() == QApplication::focusWidget());
}

// The checked rows' tint is the primary colour's own pair in every appearance, high contrast too,
// and the lines under the list are in the contrast foreground; both follow an appearance switch
// while the picker is open.
TEST(NoteCategoryPicker, TintAndLinesFollowTheAppearanceWithoutAHighContrastSubstitute)
{
    struct Restore {
        ~Restore() { AppearanceMonitor::shared().setOverride(std::nullopt); }
    } restore;
    const std::vector<NoteCategoryOut> categories{pickerCategory("c1", "Work"), pickerCategory("c2", "Ideas")};
    // Two open pickers: one lists the rows, the other has too long a name typed, so it shows the
    // empty list's line and the hint, both secondary texts.
    NoteCategoryPicker listing({});
    listing.setCategories(categories);
    listing.setSelected({QStringLiteral("c1")});
    listing.show();
    NoteCategoryPicker typing({});
    typing.setCategories(categories);
    typing.search()->setText(QString(41, QLatin1Char('x')));
    typing.show();
    drainPicker();
    const auto plate = [&](const char *id) {
        return listing.findChild<QFrame *>(QStringLiteral("ostrel.note-categories.choice.") + QString::fromLatin1(id));
    };
    for (const Appearance &appearance : Appearance::all()) {
        SCOPED_TRACE(appearance.name().toStdString());
        AppearanceMonitor::shared().setOverride(appearance);
        drainPicker();
        QColor tint = AppPrimaryColor::shared().pairColor().resolve(appearance);
        tint.setAlphaF(0.1f);
        ASSERT_TRUE(plate("c1") && plate("c2"));
        EXPECT_TRUE(plate("c1")->styleSheet().contains(tint.name(QColor::HexArgb))) << plate("c1")->styleSheet().toStdString();
        EXPECT_TRUE(plate("c2")->styleSheet().isEmpty());
        for (const char *name : {"ostrel.note-categories.empty", "ostrel.note-categories.hint"}) {
            auto *line = typing.findChild<QLabel *>(QString::fromLatin1(name));
            ASSERT_TRUE(line) << name;
            EXPECT_EQ(line->palette().color(QPalette::WindowText), ContrastForeground::color(line, false)) << name;
            EXPECT_NE(line->palette().color(QPalette::WindowText), SystemColors::color(SystemColor::label, appearance)) << name;
        }
    }
}

// The create row leads with a plus in the accent colour, and with a spinner in its place while
// the category is made.
TEST(NoteCategoryPicker, TheCreateRowLeadsWithAPlusThenASpinner)
{
    PickerGate gate;
    NoteCategoryPicker picker({[&](QString) -> QCoro::Task<NoteCategoryOut> {
                                   co_await qCoro(&gate, &PickerGate::opened);
                                   co_return pickerCategory("new", "Plans");
                               },
                               [](const NoteCategoryOut &) {}, {}});
    picker.show();
    drainPicker();
    picker.search()->setText(QStringLiteral("Plans"));
    drainPicker();
    const QColor accent = AppPrimaryColor::shared().pairColor().resolve(AppearanceMonitor::shared().current());
    // Pixels of the leading mark (8 in, 12 square, centred): how many are near the accent colour,
    // and how many differ from the row's own fill.
    const auto mark = [&] {
        QAbstractButton *row = picker.createButton();
        const QImage image = row->grab().toImage();
        const double ratio = image.devicePixelRatio();
        const QColor fill = image.pixelColor(int(2 * ratio), int(row->height() / 2 * ratio));
        int accented = 0, drawn = 0;
        for (int y = int((row->height() / 2 - 6) * ratio); y < int((row->height() / 2 + 6) * ratio); ++y)
            for (int x = int(8 * ratio); x < int(20 * ratio); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A thin antialiased stroke is the accent blended into the fill: count pixels that
                // lie on the way from the fill to the accent, at least a third of the way.
                const double d[3] = {double(c.red() - fill.red()), double(c.green() - fill.green()), double(c.blue() - fill.blue())};
                const double t[3] = {double(accent.red() - fill.red()), double(accent.green() - fill.green()), double(accent.blue() - fill.blue())};
                const double along = (d[0] * t[0] + d[1] * t[1] + d[2] * t[2]) / (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
                double off = 0;
                for (int k = 0; k < 3; ++k)
                    off += std::abs(d[k] - along * t[k]);
                if (along > 0.3 && off < 30)
                    ++accented;
                if (c != fill)
                    ++drawn;
            }
        return std::pair{accented, drawn};
    };
    ASSERT_TRUE(picker.createButton());
    EXPECT_GE(mark().first, 6) << "no plus in the accent colour";
    picker.createCategory();
    ASSERT_TRUE(picker.creating());
    ASSERT_TRUE(picker.createButton());
    const auto [accented, drawn] = mark();
    EXPECT_LT(accented, 3) << "the plus stays while the category is made";
    EXPECT_GE(drawn, 6) << "no spinner while the category is made";
    gate.open();
    drainPicker();
}

} // namespace
} // namespace ostrel::test

#include "NoteCategoryPickerTest.moc"
