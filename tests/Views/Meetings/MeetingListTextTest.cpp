#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/MeetingDayHeader.h"
#include "Ostrel/Meetings/MeetingListText.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

using namespace ostrel;

TEST(MeetingListText, TheTitleSitsBesideItsTimeAndTheSecondLineKeepsItsHeight)
{
    struct Case {
        const char *name;
        std::optional<QString> duration;
    } cases[] = {{"timed", QStringLiteral("30m")}, {"all day, no duration", std::nullopt}};
    for (const Case &c : cases) {
        MeetingListText text(QStringLiteral("Weekly sync"), QStringLiteral("9:00 AM"), c.duration, 3);
        text.resize(320, text.sizeHint().height());
        text.show();
        EXPECT_EQ(text.titleLabel()->font().pointSizeF(), Typography::font(15.5).pointSizeF()) << c.name;
        EXPECT_EQ(text.titleLabel()->font().weight(), QFont::DemiBold) << c.name;
        EXPECT_EQ(text.timeLabel()->font().pointSizeF(), Typography::font(11).pointSizeF()) << c.name;
        // The time shares the title's first line, at its trailing end.
        EXPECT_LT(text.timeLabel()->y(), text.titleLabel()->y() + text.titleLabel()->height()) << c.name;
        EXPECT_GT(text.timeLabel()->x(), text.titleLabel()->x()) << c.name;
        EXPECT_EQ(text.durationLabel()->isVisible(), c.duration.has_value()) << c.name;
        EXPECT_GE(text.secondLine()->height(), 14) << c.name;
        EXPECT_GT(text.secondLine()->y(), text.timeLabel()->y()) << c.name;
        const int firstLineBottom = std::max(text.titleLabel()->geometry().bottom(), text.timeLabel()->geometry().bottom()) + 1;
        EXPECT_EQ(text.secondLine()->y() - firstLineBottom, 3) << c.name << ": the two lines 3 apart";
    }
}

// A long title wraps to its line limit and is then cut with an ellipsis; the time keeps its
// whole text and width beside it.
TEST(MeetingListText, ALongTitleStopsAtItsLineLimitAndTheTimeStaysWhole)
{
    const QString longTitle = QStringLiteral("Quarterly cross-team planning and roadmap alignment review with every department lead, "
                                             "their deputies, the finance office and the people who run the offsite");
    for (const int limit : {1, 3}) {
        MeetingListText text(longTitle, QStringLiteral("10:45 AM"), QStringLiteral("1h 30m"), limit);
        text.resize(300, text.heightForWidth(300) > 0 ? text.heightForWidth(300) : text.sizeHint().height());
        text.show();
        QCoreApplication::processEvents();
        const QString shown = text.titleLabel()->text();
        EXPECT_EQ(shown.count(QLatin1Char('\n')) + 1, limit) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_EQ(text.titleLabel()->accessibleName(), longTitle);
        const QFontMetrics title(text.titleLabel()->font());
        EXPECT_LE(text.titleLabel()->height(), title.lineSpacing() * limit + 2);
        EXPECT_EQ(text.timeLabel()->text(), QStringLiteral("10:45 AM"));
        EXPECT_GE(text.timeLabel()->width(), text.timeLabel()->sizeHint().width());
    }
    MeetingListText shortText(QStringLiteral("Weekly sync"), QStringLiteral("9:00 AM"), std::nullopt, 3);
    shortText.resize(300, shortText.sizeHint().height());
    shortText.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shortText.titleLabel()->text(), QStringLiteral("Weekly sync"));
}

TEST(MeetingDayHeader, MutedMediumTextThirtyTwoHighWithTheYearOnlyOutsideThisOne)
{
    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    const Date now = Date::fromUnixSeconds(1767268800);   // 2026-01-01 12:00 UTC
    const MeetingDayHeader thisYear(Date::fromUnixSeconds(1772366400), now, utc);   // 2026-03-01
    const MeetingDayHeader lastYear(Date::fromUnixSeconds(1735732800), now, utc);    // 2025-01-01
    EXPECT_EQ(thisYear.height(), 32);
    EXPECT_EQ(thisYear.font().pointSizeF(), Typography::font(11.5).pointSizeF());
    EXPECT_EQ(thisYear.font().weight(), QFont::Medium);
    EXPECT_EQ(thisYear.contentsMargins(), QMargins(18, 14, 18, 4));
    EXPECT_LT(thisYear.palette().color(QPalette::WindowText).alphaF(), 1.0) << "muted";
    EXPECT_FALSE(thisYear.text().contains(QStringLiteral("2026"))) << thisYear.text().toStdString();
    EXPECT_TRUE(lastYear.text().contains(QStringLiteral("2025"))) << lastYear.text().toStdString();
    // Assistive technology announces it as a heading, by its day.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(const_cast<MeetingDayHeader *>(&thisYear));
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Heading);
    EXPECT_EQ(a11y->text(QAccessible::Name), thisYear.text());
}
