#include "Ostrel/Capture/MeetingConsentSheet.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/QuietControls.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::capture {
namespace {

TEST(ConsentSheet, StartsOnlyAfterConfirmingAndNeverAfterEscape)
{
    test::TempFolder temp;
    UserDefaults defaults(temp.file("defaults.json"));
    MeetingConsentGate gate(&defaults, [] { return MeetingConsentGate::Identity{QStringLiteral("s"), Uuid()}; });
    installConsentPresentation(gate, [] { return nullptr; });
    int starts = 0;

    gate.requestStart(true, [&] { ++starts; });
    auto *sheet = qApp->findChild<MeetingConsentSheet *>();
    if (!sheet)
        for (QWidget *w : QApplication::topLevelWidgets())
            if ((sheet = qobject_cast<MeetingConsentSheet *>(w)))
                break;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->startTitle(), QStringLiteral("Join and take notes"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(gate.request());
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(gate.acknowledgedScopes().isEmpty());

    gate.requestStart(false, [&] { ++starts; });
    sheet = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<MeetingConsentSheet *>(w); s && s->isVisible())
            sheet = s;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->startTitle(), QStringLiteral("Start taking notes"));
    QTest::keyClick(sheet, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(gate.acknowledgedScopes(), QStringList{"s"});
}

TEST(ConsentSheet, CopiedShowsOnceAndAFailureSaysWhatToDo)
{
    bool works = false;
    MeetingConsentMessage message(nullptr, [&](const QString &text) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("I'm using Ostrel to transcribe this meeting and take notes.\n\n")));
        return works;
    });
    message.copyMessage();
    EXPECT_FALSE(message.copied());
    EXPECT_TRUE(message.copyFailed());
    works = true;
    message.copyMessage();
    EXPECT_TRUE(message.copied());
    EXPECT_FALSE(message.copyFailed());
}

// The sheet as a person meets it: a heading, the quiet Cancel that cancels, the message on its
// raised box, and a copy button whose icon and value say that the message was copied.
TEST(ConsentSheet, TheSheetIsHeadedAndItsMessageSitsOnARaisedBox)
{
    DesignAccessibility::install();
    int cancels = 0;
    QWidget host;
    Environment::set(&host, Environment::forcedDark, true);
    auto *sheet = new MeetingConsentSheet(false, [&] { ++cancels; }, [] {}, &host);
    QLabel *title = nullptr;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Before you take notes"))
            title = label;
    ASSERT_TRUE(title);
    QAccessibleInterface *heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    auto *cancel = sheet->findChild<QuietActionButton *>(QStringLiteral("ostrel.meeting.consent.cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_EQ(cancels, 1);

    QWidget dark;
    Environment::set(&dark, Environment::forcedDark, true);
    auto *message = new MeetingConsentMessage(&dark, [](const QString &) { return true; });
    dark.resize(400, 300);
    message->resize(400, 300);
    dark.show();
    auto *box = message->findChild<QLabel *>(QStringLiteral("ostrel.meeting.consent.message"));
    ASSERT_TRUE(box);
    const QImage image = box->grab().toImage();
    const QColor raised = ColorTokens::raisedControlSurface().resolve(Environment::appearance(box));
    EXPECT_EQ(image.pixelColor(image.width() / 2, 3).rgb(), raised.rgb()) << "the message has no raised box";

    QuietActionButton *copy = message->copyButton();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->iconName(), QStringLiteral("doc.on.doc"));
    copy->click();
    EXPECT_TRUE(message->copied());
    EXPECT_EQ(copy->iconName(), QStringLiteral("checkmark"));
    EXPECT_EQ(copy->accessibleDescription(), QStringLiteral("Copied"));
}

TEST(ConsentSheet, TheReminderOpensTheMessageAndClosesItAgain)
{
    MeetingConsentReminder reminder;
    reminder.show();
    EXPECT_FALSE(reminder.presented());
    reminder.togglePresented();
    EXPECT_TRUE(reminder.presented());
    ASSERT_TRUE(reminder.popup());
    EXPECT_TRUE(reminder.popup()->findChild<MeetingConsentMessage *>());
    reminder.togglePresented();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reminder.presented());
}

} // namespace
} // namespace ostrel::capture
