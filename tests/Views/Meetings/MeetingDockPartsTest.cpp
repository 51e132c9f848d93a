#include "Ostrel/Meetings/MeetingDockQuickActions.h"
#include "Ostrel/Meetings/MeetingDockSuggestion.h"

#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace ostrel;

namespace {
// A button that asks for exactly the size it is given.
class SizedButton : public QPushButton {
public:
    SizedButton(QSize size, QWidget *parent) : QPushButton(parent), m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};
} // namespace

// Two quick actions lie side by side, 10 apart and centred in the row, while the width holds
// both; one pixel narrower they stack 8 apart, each at its own width.
TEST(MeetingDockQuickActions, SideBySideWhileTheyFitElseStacked)
{
    MeetingDockQuickActions quick;
    auto *first = new SizedButton(QSize(120, 30), &quick);
    auto *second = new SizedButton(QSize(100, 26), &quick);
    quick.add(first);
    quick.add(second);
    const int across = 120 + MeetingDockQuickActions::kAcross + 100;
    EXPECT_EQ(quick.sizeHint(), QSize(across, 30));
    EXPECT_EQ(quick.minimumSizeHint(), QSize(120, 30 + MeetingDockQuickActions::kDown + 26));

    quick.show();
    quick.resize(across, quick.heightForWidth(across));
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 30));
    EXPECT_EQ(second->geometry(), QRect(120 + MeetingDockQuickActions::kAcross, 2, 100, 26));

    EXPECT_FALSE(quick.fits(across - 1));
    quick.resize(across - 1, quick.heightForWidth(across - 1));
    EXPECT_EQ(quick.height(), 30 + MeetingDockQuickActions::kDown + 26);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 120, 30));
    EXPECT_EQ(second->geometry(), QRect(0, 30 + MeetingDockQuickActions::kDown, 100, 26));

    // Narrower than a button, that button is cut to the width.
    quick.resize(110, quick.heightForWidth(110));
    EXPECT_EQ(first->width(), 110);
}

// A suggestion wraps its question: narrower, it asks for more height, never less than one
// padded line, and it stretches across the width it is given.
TEST(MeetingDockSuggestion, ItWrapsItsQuestionInTheWidthGiven)
{
    MeetingDockSuggestion suggestion(QStringLiteral("What were the decisions and who owns each follow-up?"));
    const int line = suggestion.fontMetrics().height() + 2 * MeetingDockSuggestion::kPadY;
    const QSize whole = suggestion.sizeHint();
    EXPECT_EQ(whole.height(), suggestion.heightForWidth(whole.width()));
    EXPECT_GE(whole.height(), line);
    EXPECT_GT(suggestion.heightForWidth(whole.width() / 3), whole.height());
    EXPECT_EQ(suggestion.minimumSizeHint(), QSize(2 * MeetingDockSuggestion::kPadX, line));
    EXPECT_EQ(suggestion.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_TRUE(suggestion.sizePolicy().hasHeightForWidth());
}
