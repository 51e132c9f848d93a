// The meetings list's delete confirmation: the app's own dialog, titled "Delete", with the message
// for one or several meetings, Cancel then Delete; Return never deletes (the destructive button
// takes no default), Escape cancels, and only a click on Delete confirms.

#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Meetings/MeetingsPageWiring.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::test {
namespace {

// Holds what was read off the dialog while it was open, for checks made after confirm() has
// returned. If no dialog appears the defaults stay, so the title and button checks fail as well.
struct Seen {
    bool appDialog = false;
    QString title;
    QStringList labels;
    QStringList buttons;   // left to right
    // Filled in by the caller's answer callback; confirm() itself leaves it alone.
    bool openAfterReturn = false;
};

// Runs the confirmation for `count` meetings; `answer` acts on the shown dialog.
bool confirm(int count, Seen &seen, const std::function<void(QDialog &)> &answer)
{
    QWidget parent;
    parent.resize(700, 500);
    parent.show();
    const auto look = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog shown";
            return;
        }
        seen.appDialog = qobject_cast<AppDialogPresentation *>(dialog) != nullptr;
        seen.title = dialog->windowTitle();
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                seen.labels << label->text();
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->isVisible())
                buttons << button;
        // findChildren follows the object tree, not the layout, so the buttons are sorted by
        // screen position. Global coordinates are used because the buttons may sit in different
        // parent widgets.
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton *button : buttons)
            seen.buttons << (button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
        answer(*dialog);
    };
    // Both timers must be armed before confirmDelete, which returns only with the answer, so the
    // callbacks have to run from the dialog's own event loop. With parent as their context they
    // end with it, so the ten-second one cannot close a dialog of the next run.
    QTimer::singleShot(100, &parent, look);
    // A dialog the answer left open must not hang the program.
    QTimer::singleShot(10000, &parent, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    return app::meetingsPageServices(nullptr, nullptr).confirmDelete(&parent, count);
}

// Returns null when no visible button carries the name, so the caller checks before clicking.
QAbstractButton *buttonNamed(QDialog &dialog, const QString &name)
{
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
            return button;
    return nullptr;
}

TEST(MeetingDeletionConfirm, TheAppDialogWhereReturnNeverDeletesAndOnlyDeleteConfirms)
{
    const QString one = QStringLiteral("This permanently deletes this meeting and its notes, transcript, and audio. This can’t be undone.");
    const QString many = QStringLiteral("This permanently deletes the selected meetings and their notes, transcripts, and audio. "
                                        "This can’t be undone.");
    for (const auto &[count, message] : {std::pair{1, one}, std::pair{3, many}}) {
        SCOPED_TRACE(count);
        Seen seen;
        // Escape also ends in false, so the result alone cannot tell which key closed the dialog.
        // Visibility is therefore recorded between the two keys, after 50 ms for a close to take
        // effect.
        const bool confirmed = confirm(count, seen, [&](QDialog &dialog) {
            QTest::keyClick(&dialog, Qt::Key_Return);
            QTest::qWait(50);
            seen.openAfterReturn = dialog.isVisible();
            if (dialog.isVisible())
                QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        EXPECT_FALSE(confirmed) << "Return or Escape deleted the meetings";
        EXPECT_TRUE(seen.openAfterReturn) << "Return closed the dialog";
        EXPECT_TRUE(seen.appDialog) << "a stock message box instead of the app's dialog";
        EXPECT_EQ(seen.title, QStringLiteral("Delete"));
        EXPECT_TRUE(seen.labels.contains(message)) << seen.labels.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Delete")}));
    }
    Seen seen;
    // A failed ASSERT_NE returns from the lambda alone. The dialog then stays open until the
    // ten-second timer closes it, so confirm() still returns and the test reports the missing
    // button.
    EXPECT_TRUE(confirm(1, seen, [](QDialog &dialog) {
        QAbstractButton *remove = buttonNamed(dialog, QStringLiteral("Delete"));
        ASSERT_NE(remove, nullptr);
        remove->click();
    }));
}

} // namespace
} // namespace ostrel::test
