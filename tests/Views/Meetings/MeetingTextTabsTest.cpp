#include "Ostrel/Meetings/MeetingTextTabs.h"

#include <QtWidgets/QLineEdit>
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtTest/QTest>
#include <QtGui/QAccessible>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

using namespace ostrel;

TEST(MeetingTextTabs, TheSelectedTabIsMediumInTheLabelColourWithABarUnderItsTitleOnly)
{
    const std::vector<QString> titles{QStringLiteral("Notes"), QStringLiteral("Transcript")};
    const QFont base;
    for (const Appearance &appearance : Appearance::all()) {
        const auto look = MeetingTextTabs::look(titles, 1, appearance, 400, base);
        ASSERT_EQ(look.tabs.size(), 2u);
        const auto &notes = look.tabs[0];
        const auto &transcript = look.tabs[1];
        EXPECT_TRUE(transcript.selected);
        EXPECT_EQ(transcript.font.weight(), QFont::Medium);
        EXPECT_EQ(transcript.color, SystemColors::color(SystemColor::label, appearance));
        // The bar is as wide as the title and lies at the bottom of the padded text.
        EXPECT_EQ(transcript.bar.width(), transcript.text.width());
        EXPECT_EQ(transcript.bar.left(), transcript.text.left());
        EXPECT_EQ(transcript.bar.height(), 2);
        EXPECT_EQ(transcript.bar.bottom(), transcript.text.bottom() + MeetingTextTabs::kVerticalPadding);
        EXPECT_FALSE(notes.selected);
        EXPECT_EQ(notes.font.weight(), QFont::Normal);
        EXPECT_TRUE(notes.bar.isEmpty());
        EXPECT_NEAR(notes.color.alphaF(), appearance.highContrast ? 0.85 : 0.65, 0.01) << appearance.name().toStdString();
        // The first title starts at the frame's edge; its hit area reaches 11 further out.
        EXPECT_EQ(notes.hit.left(), 0);
        EXPECT_EQ(notes.text.left(), MeetingTextTabs::kSidePadding);
        EXPECT_EQ(transcript.hit.left(), notes.hit.right());
        EXPECT_EQ(look.rule.left(), MeetingTextTabs::kSidePadding);
        EXPECT_EQ(look.rule.width(), 400 - 2 * MeetingTextTabs::kSidePadding);
        EXPECT_EQ(look.rule.height(), 0.5);
    }
    // A value outside the options selects nothing; no options leave only the rule.
    for (const auto &tab : MeetingTextTabs::look(titles, 7, Appearance::light(), 400, base).tabs)
        EXPECT_FALSE(tab.selected);
    const auto empty = MeetingTextTabs::look({}, 0, Appearance::light(), 200, base);
    EXPECT_TRUE(empty.tabs.empty());
    EXPECT_EQ(empty.rule.width(), 178);
}

TEST(MeetingTextTabs, AClickWritesTheCallersPane)
{
    MeetingDetailPane pane = MeetingDetailPane::transcript;
    std::vector<MeetingDetailPane> writes;
    MeetingDocumentTabs tabs({[&] { return pane; },
                              [&](MeetingDetailPane p) {
                                  writes.push_back(p);
                                  pane = p;
                              }});
    tabs.resize(400, tabs.sizeHint().height());
    EXPECT_EQ(tabs.accessibleName(), QStringLiteral("Content view"));
    EXPECT_EQ(tabs.tab(0)->text(), QStringLiteral("Notes"));
    EXPECT_TRUE(tabs.tab(1)->isChecked());
    tabs.tab(1)->click();  // the tab already chosen writes the same value
    tabs.tab(0)->click();
    EXPECT_EQ(writes, (std::vector<MeetingDetailPane>{MeetingDetailPane::transcript, MeetingDetailPane::notes}));
    EXPECT_TRUE(tabs.tab(0)->isChecked());
    EXPECT_FALSE(tabs.tab(1)->isChecked());
    EXPECT_TRUE(tabs.look().tabs[0].selected);
}

// A person on the keyboard reaches each tab with Tab, sees a ring on it and chooses it with Return.
TEST(MeetingTextTabs, TheKeyboardReachesAndChoosesATab)
{
    MeetingDetailPane pane = MeetingDetailPane::transcript;
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *tabs = new MeetingDocumentTabs({[&] { return pane; }, [&](MeetingDetailPane p) { pane = p; }}, &window);
    tabs->setGeometry(0, 40, 400, tabs->sizeHint().height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    QAbstractButton *notes = tabs->tab(0);
    EXPECT_TRUE(notes->focusPolicy() & Qt::TabFocus);
    const QImage plain = tabs->grab().toImage();
    notes->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(notes->hasFocus());
    EXPECT_NE(tabs->grab().toImage(), plain) << "no focus ring on the tab";
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(pane, MeetingDetailPane::notes);
    EXPECT_TRUE(notes->isChecked());
    // A screen reader hears page tabs, the chosen one selected, in a tab list.
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), QAccessible::PageTabList);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(tabs->tab(i));
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(tab->state().selected, i == 0) << i;
    }
}

// The page calls refresh on each of its changes, several a second while a meeting records: only a
// change of the chosen tab or of the appearance paints the row again.
TEST(MeetingTextTabs, ARefreshPaintsOnlyWhatChanged)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    MeetingDetailPane pane = MeetingDetailPane::transcript;
    MeetingDocumentTabs tabs({[&] { return pane; }, [&](MeetingDetailPane p) { pane = p; }});
    tabs.resize(400, tabs.sizeHint().height());
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTest::qWait(50);
    tabs.installEventFilter(&count);
    const auto paintsAfterRefresh = [&] {
        count.paints = 0;
        tabs.refresh();
        QTest::qWait(30);
        return count.paints;
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(paintsAfterRefresh(), 0);
    pane = MeetingDetailPane::notes;
    EXPECT_GT(paintsAfterRefresh(), 0);
    EXPECT_TRUE(tabs.tab(0)->isChecked());
    EXPECT_EQ(paintsAfterRefresh(), 0);
    AppearanceMonitor::shared().setOverride(Appearance::darkAppearance());
    EXPECT_GT(paintsAfterRefresh(), 0);
    AppearanceMonitor::shared().setOverride(std::nullopt);
    EXPECT_GT(paintsAfterRefresh(), 0);
    tabs.removeEventFilter(&count);
}
