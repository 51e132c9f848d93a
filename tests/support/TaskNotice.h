#pragma once

// The tasks pages' notice as a person sees it: the notice card drawing itself, in the page's
// corner or, under a window's feedback stack, the stack's copy of it.

#include "Ostrel/Design/NotificationCard.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace ostrel::test {

inline NotificationCard *shownTaskNotice(QWidget *within)
{
    for (NotificationCard *card : within->window()->findChildren<NotificationCard *>(QStringLiteral("tasks.toast")))
        if (!card->handedOff() && card->isVisible())
            return card;
    return nullptr;
}

// Its headline; empty while none shows.
inline QString taskNoticeText(QWidget *within)
{
    NotificationCard *card = shownTaskNotice(within);
    QLabel *headline = card ? card->findChild<QLabel *>(QStringLiteral("notification.headline")) : nullptr;
    return headline ? headline->text() : QString();
}

// Its button (Undo, Open task); none while no notice or a notice without one shows.
inline QAbstractButton *taskNoticeButton(QWidget *within)
{
    NotificationCard *card = shownTaskNotice(within);
    return card ? card->findChild<QAbstractButton *>(QStringLiteral("notification.primary")) : nullptr;
}

// The shown notice once it has come to rest (its slide and fade done); none if it does not.
inline NotificationCard *settledTaskNotice(QWidget *within)
{
    NotificationCard *card = nullptr;
    (void)QTest::qWaitFor([&] { return (card = shownTaskNotice(within)) && !card->graphicsEffect(); }, 3000);
    return card && !card->graphicsEffect() ? card : nullptr;
}

} // namespace ostrel::test
