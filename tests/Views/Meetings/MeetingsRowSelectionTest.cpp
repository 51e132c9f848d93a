#include "Ostrel/Meetings/MeetingsRowSelection.h"

#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Meetings/MeetingsListColumn.h"
#include "Ostrel/Meetings/MeetingsSection.h"
#include "Ostrel/Window/WindowState.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include "tests/Views/Meetings/MeetingsSectionBed.h"
#include "tests/support/TempFolder.h"

#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {

// The selection over a list of the test's rows (a day header, two meetings and an event), a
// summary and a signed-out section; what it asks of the page is recorded.
struct SelectionBed : test::MeetingsSectionBed {
    QListWidget list;
    ListSelectionSummary summary;
    int focused = 0;
    int drawn = 0;
    bool rendering = false;
    std::vector<bool> renderingWhileMarked;
    std::unique_ptr<MeetingsRowSelection> selection;

    SelectionBed() : MeetingsSectionBed(false)
    {
        for (const char *id : {"", "meeting:M1", "meeting:M2", "event:E1"}) {
            auto *item = new QListWidgetItem(QString::fromLatin1(id), &list);
            item->setData(MeetingsListColumn::kRowIDRole, QString::fromLatin1(id));
        }
        QObject::connect(&list, &QListWidget::itemSelectionChanged, &list, [this] { renderingWhileMarked.push_back(rendering); });
        MeetingsRowSelection::Page page;
        page.rowCommands = [](const QSet<QString> &) {
            Command copy;
            copy.id = QStringLiteral("copy");
            Command remove;
            remove.id = QStringLiteral("delete");
            return std::vector<Command>{copy, remove};
        };
        page.focusList = [this] { ++focused; };
        page.setRendering = [this](bool on) { return std::exchange(rendering, on); };
        page.renderDetail = [this] { ++drawn; };
        selection = std::make_unique<MeetingsRowSelection>(*section, list, summary, std::move(page));
    }
    void removeRow(const char *id)
    {
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->data(MeetingsListColumn::kRowIDRole).toString() == QLatin1String(id))
                delete list.takeItem(i);
    }
};

} // namespace

// Ctrl+A's selection holds the listed meetings and events only, marks them while the page says
// it is drawing, and hands the keys to the list; Escape's clear says whether it did anything.
TEST(MeetingsRowSelection, SelectAllHoldsTheListedRowsAndClearSaysWhetherItDidAnything)
{
    SelectionBed b;
    EXPECT_FALSE(b.selection->clear()) << "nothing engaged";
    EXPECT_EQ(b.drawn, 0);
    b.selection->selectAll();
    EXPECT_TRUE(b.selection->holdsRows());
    EXPECT_EQ(b.selection->state().ids, (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("meeting:M2"), QStringLiteral("event:E1")}));
    EXPECT_EQ(b.selection->state().anchor, std::optional<QString>(QStringLiteral("meeting:M1")));
    EXPECT_EQ(b.focused, 1);
    EXPECT_EQ(b.drawn, 1);
    EXPECT_EQ(b.list.selectedItems().size(), 3);
    ASSERT_FALSE(b.renderingWhileMarked.empty());
    for (bool marked : b.renderingWhileMarked)
        EXPECT_TRUE(marked);
    EXPECT_FALSE(b.rendering) << "put back afterwards";

    const int revision = b.selection->state().revision;
    EXPECT_TRUE(b.selection->clear());
    EXPECT_FALSE(b.selection->holdsRows());
    EXPECT_GT(b.selection->state().revision, revision);
    EXPECT_EQ(b.list.selectionMode(), QAbstractItemView::SingleSelection);
}

// Rows that leave the list leave the selection; another collection starts it afresh.
TEST(MeetingsRowSelection, RowsThatLeaveArePrunedAndAnotherCollectionStartsAfresh)
{
    SelectionBed b;
    b.selection->watch(b.state->meetingsPlace());
    b.selection->selectAll();
    b.removeRow("meeting:M2");
    b.selection->prune();
    EXPECT_EQ(b.selection->state().ids, (QSet<QString>{QStringLiteral("meeting:M1"), QStringLiteral("event:E1")}));
    b.selection->watch(b.state->meetingsPlace());
    EXPECT_TRUE(b.selection->holdsRows()) << "the same place keeps it";

    auto place = b.state->meetingsPlace();
    place.archived = true;
    b.selection->watch(place);
    EXPECT_FALSE(b.selection->holdsRows());
    EXPECT_TRUE(b.selection->state().ids.empty());
}
