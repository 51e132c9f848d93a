#include "Ostrel/Meetings/MeetingsListHeader.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace ostrel;

// The gap between the controls for a row of a given room: 8 while all fits, closing up so the
// title stays whole, never under 2; a single control has no gap to close.
TEST(MeetingsListHeader, TheControlsGapClosesOnlyAsFarAsTheTitleNeeds)
{
    struct Case {
        int room, title, controls, count, spacing;
    };
    const Case cases[] = {
        {400, 100, 90, 3, 8},  // room to spare
        {214, 100, 90, 3, 8},  // exactly fits: 100 + 8 + 90 + 2 * 8
        {213, 100, 90, 3, 7},
        {212, 101, 90, 3, 6},  // the narrowest list column with "Past meetings"
        {150, 100, 90, 3, 2},  // the title is cut, the gaps stay 2
        {100, 100, 30, 1, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MeetingsListHeader::spacingFor(c.room, c.title, c.controls, c.count), c.spacing) << c.room << " " << c.title;
}

// On its own, in the narrowest list column, the header keeps "Past meetings" whole beside its
// three controls at their own size; narrower still the title is cut, the controls stay whole.
TEST(MeetingsListHeader, ANarrowHeaderKeepsTheTitleWholeAndTheControlsAtTheirSize)
{
    MeetingsListHeader header;
    header.setTitle(QStringLiteral("Past meetings"));
    QLabel *title = header.titleLabel();
    EXPECT_EQ(title->font(), Typography::font(15, QFont::DemiBold));
    const int whole = title->fontMetrics().horizontalAdvance(title->text());

    header.setFixedWidth(600);
    header.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(header.controlsSpacing(), MeetingsListHeader::kControlsSpacing);
    EXPECT_GE(title->width(), whole);

    header.setFixedWidth(240);
    QCoreApplication::processEvents();
    EXPECT_LT(header.controlsSpacing(), MeetingsListHeader::kControlsSpacing);
    EXPECT_GE(title->width(), whole) << header.controlsSpacing() << " " << title->sizeHint().width();
    for (QWidget *control : {static_cast<QWidget *>(header.sortMenu()), static_cast<QWidget *>(header.filterMenu()),
                             static_cast<QWidget *>(header.takeNotesButton())})
        EXPECT_EQ(control->width(), 30);
    EXPECT_LE(header.takeNotesButton()->mapTo(&header, QPoint(30, 0)).x(), 240 - 14) << "the trailing inset holds";

    // With one control hidden the usual gap comes back.
    header.sortMenu()->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(header.controlsSpacing(), MeetingsListHeader::kControlsSpacing);
    header.sortMenu()->show();

    header.setFixedWidth(190);
    QCoreApplication::processEvents();
    EXPECT_EQ(header.controlsSpacing(), MeetingsListHeader::kNarrowestControlsSpacing);
    EXPECT_LT(title->width(), whole);
    EXPECT_EQ(header.takeNotesButton()->width(), 30);
}
