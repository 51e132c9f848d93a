// The app dialog's window is as tall as its content, the margin below the buttons and no more,
// and cannot be resized (a window manager draws a resizable window's handle under the buttons).

#include "Ostrel/Design/Dialogs.h"

#include <QtTest/QTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

namespace ostrel::test {

TEST(DialogLayout, TheWindowEndsOneMarginBelowItsButtons)
{
    struct Case {
        const char *what;
        QString title;
        QString message;
        std::vector<QString> actions;
    };
    const Case cases[] = {
        {"short title and message", QStringLiteral("Delete this note?"), QStringLiteral("This can't be undone."), {QStringLiteral("Delete")}},
        {"wrapped title and message", QStringLiteral("Permanently delete “A rather long note title that wraps over two lines”?"),
         QStringLiteral("The note moves to Recently Deleted. You can restore it for 30 days from there, after which it is gone "
                        "for good and nobody can bring it back."),
         {QStringLiteral("Delete")}},
        {"stacked actions", QStringLiteral("Keep the changes?"), QStringLiteral("You changed this note on another computer."),
         {QStringLiteral("Keep the version on this computer"), QStringLiteral("Keep the other version")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AppDialogPresentation dialog(c.title, true, true);
        dialog.setMessageText(c.message);
        for (const QString &a : c.actions)
            dialog.addAction(a, ButtonRole::none, [] {});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(20);
        int buttonsBottom = 0;
        for (const DialogActionButton *b : dialog.findChildren<DialogActionButton *>())
            buttonsBottom = std::max(buttonsBottom, b->mapTo(&dialog, QPoint(0, b->height())).y());
        EXPECT_EQ(dialog.height() - buttonsBottom, 24);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "a resizable window gets the window manager's resize handle";
        dialog.hide();
    }
}

// A sheet around a caller's view: as big as the view at the width the owner fixed (or the view's
// own), and it follows the view when a part of it shows or hides, never resizable.
TEST(DialogLayout, ASheetKeepsItsContentsSizeAsTheContentChanges)
{
    for (const bool ownWidth : {false, true}) {
        SCOPED_TRACE(ownWidth ? "width fixed by the sheet's owner" : "width of the content");
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        auto *text = new QLabel(QStringLiteral("Tick the notes that belong to this category. They keep their other "
                                               "categories; nothing else about them changes."));
        text->setWordWrap(true);
        column->addWidget(text);
        auto *extra = new QLabel(QStringLiteral("No notes match."));
        extra->setMinimumHeight(64);
        extra->hide();
        column->addWidget(extra);
        AppDialogSheet sheet(content);
        if (ownWidth)
            sheet.setFixedWidth(420);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QTest::qWait(20);
        const auto fits = [&] {
            EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize()) << "a resizable window gets the window manager's resize handle";
            EXPECT_EQ(content->geometry(), sheet.rect()) << "the content fills the sheet, no strip below it";
            if (ownWidth)
                EXPECT_EQ(sheet.width(), 420);
        };
        fits();
        const int before = sheet.height();
        extra->show();
        QTest::qWait(20);
        fits();
        EXPECT_GE(sheet.height(), before + 64);
        extra->hide();
        QTest::qWait(20);
        fits();
        EXPECT_EQ(sheet.height(), before);
    }
}

} // namespace ostrel::test
