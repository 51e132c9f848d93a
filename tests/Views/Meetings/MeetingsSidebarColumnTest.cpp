#include "Ostrel/Meetings/MeetingsSidebarColumn.h"

#include "Ostrel/Window/WindowState.h"
#include "Ostrel/Design/SidebarRowDelegate.h"
#include "Ostrel/Meetings/MeetingCollectionsList.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Shell/SidebarControls.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The sidebar alone over a signed-out section: nothing is read from a service.
struct SidebarBed : test::MeetingsSectionBed {
    int chosen = 0;
    std::unique_ptr<MeetingsSidebarColumn> sidebar;

    explicit SidebarBed(bool withDefaults) : MeetingsSectionBed(false)
    {
        MeetingsSidebarColumn::Services services;
        services.defaults = withDefaults ? &defaults : nullptr;
        services.collectionChosen = [this] { ++chosen; };
        sidebar = std::make_unique<MeetingsSidebarColumn>(*section, std::move(services));
        sidebar->renderCollections();
        sidebar->resize(220, 500);
        sidebar->show();
    }
    QListWidgetItem *row(const QString &title) const
    {
        MeetingCollectionsList *list = sidebar->collections();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == title)
                return list->item(i);
        return nullptr;
    }
    void click(const QString &title) const
    {
        MeetingCollectionsList *list = sidebar->collections();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row(title)).center());
    }
};

} // namespace

// On its own the sidebar lists the three fixed collections under its header, and a click on
// one shows it in the section, telling the page once per choice.
TEST(MeetingsSidebarColumn, AClickedRowShowsItsCollectionInTheSection)
{
    SidebarBed b(false);
    auto *title = b.sidebar->findChild<QLabel *>(QStringLiteral("meetings.sidebar.title"));
    ASSERT_TRUE(title && qobject_cast<AppSidebarHeader *>(title->parentWidget()));
    EXPECT_EQ(title->text(), QStringLiteral("Meetings"));
    MeetingCollectionsList *list = b.sidebar->collections();
    ASSERT_EQ(list->count(), 3) << "no series without the week's events";
    const std::pair<const char *, const char *> rows[] = {
        {"Past meetings", "waveform"}, {"Upcoming meetings", "calendar"}, {"Archived", "archivebox"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->item(i)->text(), QLatin1String(rows[i].first));
        EXPECT_EQ(list->item(i)->data(SidebarRowDelegate::symbolRole).toString(), QLatin1String(rows[i].second));
    }

    b.click(QStringLiteral("Archived"));
    EXPECT_TRUE(b.state->meetingsPlace().archived);
    EXPECT_EQ(b.chosen, 1);
    b.click(QStringLiteral("Upcoming meetings"));
    EXPECT_FALSE(b.state->meetingsPlace().archived);
    EXPECT_EQ(b.state->meetingsPlace().collection.kind, MeetingsCollection::Kind::upcoming);
    EXPECT_EQ(b.chosen, 2);

    // The page marks the shown collection; the current row's title answers only for its key.
    b.sidebar->showCollection(QStringLiteral("archived"));
    EXPECT_EQ(b.sidebar->currentTitle(QStringLiteral("archived")), QStringLiteral("Archived"));
    EXPECT_EQ(b.sidebar->currentTitle(QStringLiteral("all")), std::nullopt);
    EXPECT_EQ(b.sidebar->currentTitle(), QStringLiteral("Archived"));
}

// Keys alone choose a collection: the arrows choose the row they land on, Return and Space the
// current row; focus coming in chooses nothing.
TEST(MeetingsSidebarColumn, TheKeysChooseACollectionAsAClickDoes)
{
    SidebarBed b(false);
    MeetingCollectionsList *list = b.sidebar->collections();
    b.sidebar->show();
    list->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(b.chosen, 0) << "focus alone chooses nothing";
    list->setCurrentRow(0);
    EXPECT_EQ(b.chosen, 0) << "nor the view's own move of its current row";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(b.state->meetingsPlace().collection.kind, MeetingsCollection::Kind::upcoming);
    EXPECT_EQ(b.chosen, 1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_TRUE(b.state->meetingsPlace().archived);
    EXPECT_EQ(b.chosen, 2);
    // Somewhere else was shown meanwhile; Return and Space bring the current row's back.
    b.click(QStringLiteral("Past meetings"));
    list->setCurrentRow(1);
    const int before = b.chosen;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        b.state->setMeetingsPlace([] {
            WindowState::MeetingsPlace place;
            place.collection.kind = MeetingsCollection::Kind::all;
            return place;
        }());
        QTest::keyClick(list, key);
        EXPECT_EQ(b.state->meetingsPlace().collection.kind, MeetingsCollection::Kind::upcoming) << key;
    }
    EXPECT_EQ(b.chosen, before + 2);
}

// With a place to keep the series' order the sidebar offers it: its preferences, an undo stack
// whose Undo and Redo keys act inside the sidebar, and a row menu; without one there is none.
TEST(MeetingsSidebarColumn, TheSeriesOrderComesOnlyWithAPlaceToKeepIt)
{
    SidebarBed kept(true);
    ASSERT_TRUE(kept.sidebar->organizer() && kept.sidebar->organizerUndo());
    QStringList keys;
    for (QAction *action : kept.sidebar->actions())
        if (action->shortcutContext() == Qt::WidgetWithChildrenShortcut)
            keys << action->shortcut().toString();
    EXPECT_EQ(keys, (QStringList{QKeySequence(QKeySequence::Undo).toString(), QKeySequence(QKeySequence::Redo).toString()}));
    EXPECT_EQ(kept.sidebar->collections()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_TRUE(kept.sidebar->seriesMoveCommands(QStringLiteral("all")).empty()) << "a fixed row does not move";

    SidebarBed plain(false);
    EXPECT_FALSE(plain.sidebar->organizer());
    EXPECT_FALSE(plain.sidebar->organizerUndo());
    EXPECT_TRUE(plain.sidebar->actions().isEmpty());
    EXPECT_NE(plain.sidebar->collections()->contextMenuPolicy(), Qt::CustomContextMenu);
}
