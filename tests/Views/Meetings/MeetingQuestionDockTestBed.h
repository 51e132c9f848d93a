/*
 * Builds a MeetingQuestionDock over a store and an archive kept in a temporary directory, with the
 * service and the host replaced by callbacks. A question goes in through type(); the store's run
 * callbacks park each reply in a queue, so the test decides when an answer comes and in which
 * order. What the dock asks of its host, such as jumps, copies and source checks, lands in
 * DockBed's vectors and counters. shownText() and conversationButton() then read the outcome back
 * from the widgets.
 */
#pragma once

// The question dock's test bed, shared by its test files: a dock over a scoped archive whose
// answers the test gives, and a few helpers.

#include "Ostrel/Meetings/MeetingQuestionDock.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"
#include "Ostrel/Meetings/MeetingDockPopover.h"
#include "Ostrel/Meetings/MeetingQuoteCard.h"
#include "Ostrel/Meetings/MeetingQuotePill.h"
#include "Ostrel/Meetings/SeriesSourceRow.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "OstrelKit/Meetings/MeetingQuote.h"
#include "OstrelKit/Meetings/SeriesSourceOpening.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Meetings/MeetingTextTabs.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QAccessible>
#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentFragment>
#include <cmath>

#include <QtGui/QShortcut>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QCoro/QCoroSignal>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextBrowser>

#include <gtest/gtest.h>

#include <deque>

namespace ostrel::dock_test {



const QString kSeries = QStringLiteral("0B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");
const QString kCited = QStringLiteral("1B5E0F4A-1C2D-4E5F-8A9B-0C1D2E3F4A5B");

// Pass std::nullopt as seriesID for a meeting outside any series. The scope is a separate
// argument, so a test can also have a series whose scope is off.
inline MeetingQuestionDock::Target dockTarget(const QString &meetingID, std::optional<QString> seriesID, bool seriesScope)
{
    MeetingQuestionDock::Target target;
    target.meetingID = meetingID;
    target.seriesID = std::move(seriesID);
    target.title = QStringLiteral("Sync");
    target.seriesScope = seriesScope;
    return target;
}

// The desktop's reduce-motion setting, on or off, while it lives.
struct StillMotion {
    // Passing false sets an override too, so the desktop's own setting is shut out either way. The
    // other Appearance values are left at their defaults.
    explicit StillMotion(bool reduce = true)
    {
        Appearance a;
        a.reduceMotion = reduce;
        AppearanceMonitor::shared().setOverride(a);
    }
    // Clears the override instead of bringing back an earlier one, so two of these must not
    // overlap: the first to end would end the other's effect.
    ~StillMotion() { AppearanceMonitor::shared().setOverride(std::nullopt); }
};

// A dock over a scoped archive whose answers the test gives, recording what the dock asks for.
struct DockBed {
    // Member order matters. The archive's path comes from root, the store is built on the archive
    // and the dock on the store, and destruction runs in reverse, so the directory goes last. The
    // callbacks capture this, so a bed must stay at its address.
    QTemporaryDir root;
    std::optional<QString> scope = MeetingChatArchive::scopeFor(true, QStringLiteral("https://ostrel.test"), QStringLiteral("a@b.c"));
    // The archive asks for the scope through this callback, so a test that changes or resets scope
    // midway changes what later calls get.
    MeetingChatArchive archive{root.path() + QStringLiteral("/meeting-chat"), [this] { return scope; }};
    std::deque<MeetingChatStore::Reply<MeetingChatResult>> meetingReplies;
    std::deque<MeetingChatStore::Reply<SeriesAnswer>> seriesReplies;
    std::vector<std::int64_t> jumps;
    std::vector<QString> opened;
    std::vector<QString> openedTitles;
    std::vector<bool> scopes;
    std::vector<QString> copied;
    int verifications = 0;
    // When set, the service answers a source check only when it fires.
    QTimer *verifyGate = nullptr;
    int returns = 0;
    std::unique_ptr<MeetingChatStore> store;
    std::unique_ptr<MeetingQuestionDock> dock;

    DockBed()
    {
        MeetingChatStore::Runs runs;
        runs.meeting = [this](QString, QString, MeetingChatStore::History, MeetingAskMode, auto reply) {
            // Nothing is answered here. The reply waits in the queue, and the returned Cancel is
            // default-made because no request is running behind it.
            meetingReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        runs.series = [this](QString, QString, MeetingChatStore::History, auto reply) {
            seriesReplies.push_back(std::move(reply));
            return MeetingChatStore::Cancel();
        };
        store = std::make_unique<MeetingChatStore>(archive, runs);
        MeetingQuestionDock::Actions actions;
        actions.jump = [this](std::int64_t turn) { jumps.push_back(turn); };
        actions.openSeriesSource = [this](const SeriesSource &source) {
            opened.push_back(source.meetingID);
            openedTitles.push_back(source.meetingTitle);
        };
        actions.setSeriesScope = [this](bool on) { scopes.push_back(on); };
        actions.verifySeriesSource = [this](QString, SeriesSource source) -> QCoro::Task<SeriesSource> {
            // Counted before the wait, so a test can see that a check has begun while verifyGate
            // still holds it back.
            ++verifications;
            if (verifyGate)
                co_await qCoro(verifyGate, &QTimer::timeout);
            // The suffix marks a checked source: "Sync" comes back as "Sync (current)". The source
            // is taken by value, so the coroutine keeps its own copy across the wait.
            source.meetingTitle += QStringLiteral(" (current)");
            co_return source;
        };
        actions.accountUserID = [] { return std::optional<QString>(QStringLiteral("user-1")); };
        actions.isSignedIn = [] { return true; };
        actions.copyText = [this](const QString &text) { copied.push_back(text); };
        actions.returnToAnswer = [this] { ++returns; };
        dock = std::make_unique<MeetingQuestionDock>(*store, actions);
    }
    // Goes through the real button, and click() does nothing on a disabled one, so a question the
    // dock won't send leaves the reply queues as they were.
    void type(const QString &text)
    {
        dock->composer()->setPlainText(text);
        dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.send"))->click();
    }
    // Every text the conversation's widgets show, one a line.
    QString shownText() const
    {
        QStringList texts;
        for (QWidget *w : dock->conversationView()->widget()->findChildren<QWidget *>()) {
            // Visibility is judged relative to the conversation's content, so this works even when
            // the dock itself has not been shown.
            if (!w->isVisibleTo(dock->conversationView()->widget()))
                continue;
            if (auto *label = qobject_cast<QLabel *>(w))
                texts << (label->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                texts << button->text();
            else if (auto *browser = qobject_cast<QTextBrowser *>(w))
                texts << browser->toPlainText();
        }
        return texts.join(QLatin1Char('\n'));
    }
    // Finds hidden buttons too, and returns null when the conversation has none of that name.
    QAbstractButton *conversationButton(const QString &name) const
    {
        return dock->conversationView()->widget()->findChild<QAbstractButton *>(name);
    }
};

} // namespace ostrel::dock_test
