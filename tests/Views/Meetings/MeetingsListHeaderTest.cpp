/*
 * Lays the meetings list header out at one wide and two narrow widths and measures its title and
 * controls, expecting the title alone to give up room.
 */
#include "Ostrel/Meetings/MeetingsListHeader.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>

#include <vector>

#include <gtest/gtest.h>

using namespace ostrel;

// At every width the three controls keep their size 8 apart at the header's trailing end; in the
// narrowest list column the title gives way first, cut rather than pushing a control out.
TEST(MeetingsListHeader, TheControlsStayEightApartAtTheirSizeAndANarrowTitleIsCut)
{
    MeetingsListHeader header;
    header.setTitle(QStringLiteral("Past meetings"));
    QLabel *title = header.titleLabel();
    EXPECT_EQ(title->font(), Typography::font(15, QFont::DemiBold));
    // The title's full text width, against which its laid-out width is judged.
    const int whole = title->fontMetrics().horizontalAdvance(title->text());
    const auto controls = [&] {
        return std::vector<QWidget *>{header.sortMenu(), header.filterMenu(), header.takeNotesButton()};
    };

    struct Case {
        int width;
        bool titleWhole;
    };
    for (const Case c : {Case{600, true}, Case{240, false}, Case{190, false}}) {
        header.setFixedWidth(c.width);
        header.show();
        // The new width must be laid out before any geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(header.controlsSpacing(), 8) << c.width;
        const auto row = controls();
        for (std::size_t i = 0; i < row.size(); ++i) {
            EXPECT_EQ(row[i]->width(), 30) << c.width;
            // A rectangle's right() is its last pixel, hence the extra 1: a control at 100 to 129
            // and the next at 138 are 138 - 129 - 1 = 8 apart.
            if (i > 0)
                EXPECT_EQ(row[i]->geometry().left() - row[i - 1]->geometry().right() - 1, 8) << c.width;
        }
        // The point 30 across is the button's right edge; at width 240 it may reach 226.
        EXPECT_LE(header.takeNotesButton()->mapTo(&header, QPoint(30, 0)).x(), c.width - 14) << "the trailing inset holds";
        EXPECT_EQ(title->width() >= whole, c.titleWhole) << c.width << ": " << title->width() << " of " << whole;
    }
}
