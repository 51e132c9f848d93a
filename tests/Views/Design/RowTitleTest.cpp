#include "Ostrel/Design/RowTitle.h"
#include "Ostrel/Design/Surfaces.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace ostrel::test {

using Kind = RowEditOutcome::Kind;

TEST(RowEdit, OutcomesByCause)
{
    struct Case {
        RowEditEnd end;
        const char *edited;
        const char *stored;
        bool done;
        RowEditOutcome outcome;
    };
    const Case cases[] = {
        {RowEditEnd::escape, "  ", "", false, {Kind::discardDraft, {}}},
        {RowEditEnd::escape, " new ", "", false, {Kind::commit, QStringLiteral("new")}},
        {RowEditEnd::escape, "typed", "Title", false, {Kind::revert, {}}},
        {RowEditEnd::commitAndContinue, "Title ", "Title", false, {Kind::commitAndAddSibling, QStringLiteral("Title")}},
        {RowEditEnd::commitAndContinue, "Title", "Title", true, {Kind::keep, {}}},
        {RowEditEnd::commitAndContinue, "Other", "Title", true, {Kind::commit, QStringLiteral("Other")}},
        {RowEditEnd::commitAndContinue, "", "Title", false, {Kind::revert, {}}},
        {RowEditEnd::focusLost, "Title", "Title", false, {Kind::keep, {}}},
        {RowEditEnd::focusLost, "", "", false, {Kind::discardDraft, {}}},
        {RowEditEnd::indent, "", "Title", false, {Kind::keep, {}}},
        {RowEditEnd::teardown, "New", "Title", false, {Kind::commit, QStringLiteral("New")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveRowEdit(c.end, QString::fromLatin1(c.edited), QString::fromLatin1(c.stored), c.done), c.outcome)
            << int(c.end) << " " << c.edited;
}

TEST(RowEdit, KeysEndEditingWithTheirCause)
{
    QWidget window;
    auto *title = new RowTitle(&window);
    title->setTitle(QStringLiteral("Buy milk"));
    std::vector<QString> log;
    title->onEnd = [&](const RowEditOutcome &o) { log.push_back(QStringLiteral("end %1 %2").arg(int(o.kind)).arg(o.title)); };
    title->onIndent = [&] { log.push_back(QStringLiteral("indent")); };
    title->onEditingChanged = [&](bool e) { log.push_back(e ? QStringLiteral("editing") : QStringLiteral("idle")); };
    window.show();
    QApplication::setActiveWindow(&window);
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, QStringLiteral(" now"));
    title->setTitle(QStringLiteral("Changed elsewhere"));   // typing is never overwritten
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Buy milk now"));
    QTest::keyClick(title, Qt::Key_Tab);
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("editing"), QStringLiteral("idle"),
                                         QStringLiteral("end %1 Buy milk now").arg(int(Kind::commit)), QStringLiteral("indent")}));

    // A done row does not take Tab; Escape on a titled row reverts.
    log.clear();
    title->setDone(true);
    title->setTitle(QStringLiteral("Buy milk"));
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Tab);
    EXPECT_TRUE(std::find(log.begin(), log.end(), QStringLiteral("indent")) == log.end());
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(title->toPlainText(), QStringLiteral("Buy milk"));
    EXPECT_EQ(log.back(), QStringLiteral("end %1 ").arg(int(Kind::revert)));
}

TEST(FloatingPanel, AboveBelowOrNowhere)
{
    const QRectF bounds(0, 0, 800, 600);   // y grows upwards
    EXPECT_EQ(floatingPanelFrame(QRectF(100, 100, 100, 20), QSizeF(80, 30), bounds), QRectF(110, 128, 80, 30));
    EXPECT_EQ(floatingPanelFrame(QRectF(100, 560, 100, 20), QSizeF(80, 30), bounds), QRectF(110, 522, 80, 30));
    EXPECT_EQ(floatingPanelFrame(QRectF(0, 100, 20, 20), QSizeF(80, 30), bounds)->left(), 0);
    EXPECT_FALSE(floatingPanelFrame(QRectF(100, 100, 100, 20), QSizeF(900, 30), bounds));
}

} // namespace ostrel::test
