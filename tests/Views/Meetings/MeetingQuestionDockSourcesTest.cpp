// The question dock's quotes, sources and looks.

#include "tests/Views/Meetings/MeetingQuestionDockTestBed.h"

using namespace ostrel;
using namespace ostrel::dock_test;

namespace {

// A meeting answer with two quotes, the first still matching its turn, in a dock on screen.
struct QuotedAnswer {
    DockBed b;
    QuotedAnswer()
    {
        MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
        target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n\n**Ben** [1:05]: Sure\n");
        b.dock->setTarget(target);
        b.store->present(QStringLiteral("M1"));
        b.dock->resize(480, 420);
        b.dock->move(40, 40);
        b.dock->show();
        b.type(QStringLiteral("What did Ben say?"));
        b.meetingReplies.front()(MeetingChatResult(QStringLiteral("He agreed."),
                                                   {MeetingCitation(1, QStringLiteral("Ben"), QStringLiteral("1:05"), QStringLiteral("Sure")),
                                                    MeetingCitation(0, QStringLiteral("Ana"), QString(), QStringLiteral("Hello."))},
                                                   true),
                                 nullptr);
        QCoreApplication::processEvents();
    }
};

} // namespace

// The widget's own drawing on a transparent image, without a window's background.
QImage drawn(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The chip is a pill tinted with the accent colour at 8 %, padded 7 by 5 around its caption text;
// an undecorated chip is bare.
TEST(MeetingQuestionDock, AQuoteChipIsATintedPillNamingTheSpeakerAndTime)
{
    QuotedAnswer q;
    const std::vector<MeetingQuotePill *> pills = q.b.dock->quotePills();
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_EQ(pills[1]->text(), QStringLiteral("Ana")) << "no separator without a timestamp";
    EXPECT_EQ(pills[0]->accessibleName(), QStringLiteral("Ben · 1:05"));
    EXPECT_TRUE(pills[0]->decorated());
    const QFontMetrics metrics(pills[0]->font());
    EXPECT_EQ(pills[0]->height(), metrics.height() + 10);
    EXPECT_GE(pills[0]->width(), metrics.horizontalAdvance(pills[0]->text()) + 14);

    for (const Appearance &appearance : Appearance::all()) {
        AppearanceMonitor::shared().setOverride(appearance);
        MeetingQuotePill pill(QStringLiteral("Ben · 1:05"), true);
        pill.resize(pill.sizeHint());
        const QImage image = drawn(pill);
        const QColor accent = AppPrimaryColor::shared().accentColor().resolve(appearance);
        // Inside the rounded corners, left of the text: the tint alone over nothing.
        const QColor fill = image.pixelColor(3, image.height() / 2);
        EXPECT_NEAR(fill.alphaF(), 0.08, 0.02) << appearance.name().toStdString();
        EXPECT_NEAR(fill.red(), accent.red(), 12) << appearance.name().toStdString();
        EXPECT_NEAR(fill.blue(), accent.blue(), 12) << appearance.name().toStdString();
        // The corner itself is cut round.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);

    MeetingQuotePill bare(QStringLiteral("Ben · 1:05"), false);
    bare.resize(bare.sizeHint());
    EXPECT_EQ(bare.sizeHint().height(), QFontMetrics(bare.font()).height());
    const QImage image = drawn(bare);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << "undecorated chips have no fill";
}

// A click opens the card as a popover at the chip, under it when there is room; the keyboard
// reaches the chips with Tab, opens one with Return and closes its card with Escape.
TEST(MeetingQuestionDock, AQuoteChipOpensItsCardAsAPopoverAtTheChip)
{
    QuotedAnswer q;
    const std::vector<MeetingQuotePill *> pills = q.b.dock->quotePills();
    ASSERT_EQ(pills.size(), 2u);
    MeetingDockPopover *popover = q.b.dock->quotePopover();
    EXPECT_FALSE(popover->isVisible());
    QTest::mouseClick(pills[1], Qt::LeftButton);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->isWindow());
    EXPECT_EQ(popover->anchor(), pills[1]);
    EXPECT_EQ(q.b.dock->quoteCard()->window(), popover);
    EXPECT_EQ(q.b.dock->quoteCard()->width(), 320);
    const QRect chip(pills[1]->mapToGlobal(QPoint(0, 0)), pills[1]->size());
    const QRect at = popover->geometry();
    EXPECT_EQ(at.left(), chip.left());
    EXPECT_GT(at.top(), chip.bottom());
    EXPECT_LE(at.top(), chip.bottom() + 12);
    // Dismissed from outside (a click elsewhere, Escape): the chip's card is closed, not hidden under it.
    popover->close();
    ASSERT_TRUE(q.b.dock->quoteCard()->quote());
    EXPECT_FALSE(q.b.dock->quoteCard()->quote()->showing());

    QApplication::setActiveWindow(q.b.dock.get());
    pills[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pills[0]->hasFocus());
    EXPECT_TRUE(pills[0]->focusPolicy() & Qt::TabFocus);
    QTest::keyClick(pills[0], Qt::Key_Tab);
    EXPECT_TRUE(pills[1]->hasFocus()) << "Tab goes from chip to chip";
    QTest::keyClick(pills[1], Qt::Key_Backtab);
    ASSERT_TRUE(pills[0]->hasFocus());
    QTest::keyClick(pills[0], Qt::Key_Return);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->anchor(), pills[0]);
    EXPECT_TRUE(q.b.dock->quoteCard()->jumpButton()->hasFocus()) << "the keyboard moves to the way to the turn";
    QTest::keyClick(q.b.dock->quoteCard()->jumpButton(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(q.b.dock->quoteCard()->quote()->showing());
    QTest::keyClick(pills[0], Qt::Key_Space);
    ASSERT_TRUE(popover->isVisible());
    ASSERT_TRUE(q.b.dock->isOpen());
    q.b.dock->quoteCard()->jumpButton()->click();
    EXPECT_EQ(q.b.jumps, (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(popover->isVisible());
    // The cited turn is not left under the conversation: the dock closes, the launcher has the keys.
    EXPECT_FALSE(q.b.dock->isOpen());
    EXPECT_EQ(QApplication::focusWidget(), q.b.dock->launcher());
}

// Under the anchor when it fits, over it when only that fits, and never past the screen's side.
TEST(MeetingDockPopover, SitsUnderItsAnchorUnlessOnlyAboveHasRoom)
{
    const QRect screen(0, 0, 1000, 800);
    const struct {
        QRect anchor;
        QSize size;
        QRect expected;
    } cases[] = {
        {QRect(100, 100, 80, 24), QSize(322, 200), QRect(100, 130, 322, 200)},
        {QRect(100, 700, 80, 24), QSize(322, 200), QRect(100, 494, 322, 200)},
        {QRect(900, 100, 80, 24), QSize(322, 200), QRect(678, 130, 322, 200)},
        // Room on neither side: under it, where the screen cuts it.
        {QRect(100, 300, 80, 24), QSize(322, 700), QRect(100, 330, 322, 700)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MeetingDockPopover::placement(c.anchor, c.size, screen), c.expected) << c.anchor.y();
}

// Without a compositor the popover is an opaque, square window; with one it is translucent.
TEST(MeetingDockPopover, IsOpaqueWithoutACompositor)
{
    QWidget host;
    auto *card = new QLabel(QStringLiteral("card"));
    MeetingDockPopover popover(card, &host);
    host.show();
    card->show();
    popover.showAt(&host);
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), popover.translucentForm());
    if (!popover.translucentForm()) {
        const QImage image = popover.grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255) << "square corners, no transparent pixels to go black";
    }
    card->hide();
    EXPECT_FALSE(popover.isVisible()) << "the card's hiding closes it";
}

// Each source row is a button with its symbols, the date and the kind, named for assistive
// technology by meeting, date and kind, with dividers between rows; a click opens its card at the row.
TEST(MeetingQuestionDock, SeriesSourceRowsAreButtonsWithSymbolsAndNames)
{
    DockBed b;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, true));
    const QString key = MeetingChatStore::seriesScopeKey(kSeries);
    b.store->present(key);
    b.dock->resize(480, 420);
    b.dock->show();
    b.type(QStringLiteral("What changed?"));
    SeriesAnswer answer;
    answer.answer = QStringLiteral("Two things.");
    SeriesSource summary;
    summary.meetingID = kCited;
    summary.meetingTitle = QStringLiteral("Week 2");
    summary.startedAt = QStringLiteral("2027-03-04T10:00:00Z");
    summary.sourceKind = SeriesSource::Kind::summary;
    summary.sourceID = QStringLiteral("S1");
    SeriesSource task = summary;
    task.sourceKind = SeriesSource::Kind::task;
    task.startedAt = QStringLiteral("not a date");
    task.sourceID = QStringLiteral("S2");
    SeriesSource note = summary;
    note.sourceKind = SeriesSource::Kind::personalNote;
    note.sourceID = QStringLiteral("S3");
    answer.citations = {summary, task, note};
    b.seriesReplies.front()(answer, nullptr);
    QCoreApplication::processEvents();

    const std::vector<SeriesSourceRow *> rows = b.dock->sourceRows();
    ASSERT_EQ(rows.size(), 3u);
    const QString date = SeriesSourceCard::dateText(summary);
    ASSERT_FALSE(date.isEmpty());
    const struct {
        QString id;
        QString name;
        bool dated;
        QString kind;
    } expected[] = {
        {QStringLiteral("meeting.chat.series-source.S1"), QStringLiteral("Week 2, ") + date + QStringLiteral(", Meeting summary"), true,
         QStringLiteral("Meeting summary")},
        {QStringLiteral("meeting.chat.series-source.S2"), QStringLiteral("Week 2, , Action item"), false, QStringLiteral("Action item")},
        {QStringLiteral("meeting.chat.series-source.S3"), QStringLiteral("Week 2, ") + date + QStringLiteral(", My notes"), true,
         QStringLiteral("My notes")},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SeriesSourceRow *row = rows[i];
        EXPECT_EQ(row->objectName(), expected[i].id);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->text(QAccessible::Name), expected[i].name);
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(row->dateLabel()->isVisibleTo(row), expected[i].dated);
        if (expected[i].dated)
            EXPECT_EQ(row->dateLabel()->text(), date);
        EXPECT_EQ(row->kindLabel()->text(), expected[i].kind);
        ASSERT_FALSE(row->calendarSymbol()->pixmap().isNull());
        ASSERT_FALSE(row->chevronSymbol()->pixmap().isNull());
        EXPECT_EQ(row->calendarSymbol()->pixmap().deviceIndependentSize().toSize(), QSize(11, 11));
        // Symbol, date, kind and chevron left to right on one line, 12 above and below.
        EXPECT_LT(row->calendarSymbol()->geometry().right(), row->kindLabel()->geometry().left());
        EXPECT_LT(row->kindLabel()->geometry().right(), row->chevronSymbol()->geometry().left());
        EXPECT_EQ(row->chevronSymbol()->geometry().right(), row->width() - 1);
        EXPECT_GE(row->height(), row->kindLabel()->height() + 24);
        EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
    }
    // Dividers between the rows, none after the last.
    QWidget *column = rows[0]->parentWidget();
    int dividers = 0;
    for (QFrame *frame : column->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        dividers += frame->frameShape() == QFrame::HLine;
    EXPECT_EQ(dividers, 2);
    EXPECT_TRUE(b.shownText().contains(QStringLiteral("Sources")));

    QTest::keyClick(rows[2], Qt::Key_Return);
    MeetingDockPopover *popover = b.dock->sourcePopover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->anchor(), rows[2]);
    EXPECT_EQ(b.dock->sourceCard()->opening()->source().sourceID, QStringLiteral("S3"));
    const QRect row(rows[2]->mapToGlobal(QPoint(0, 0)), rows[2]->size());
    EXPECT_TRUE(popover->geometry().top() > row.bottom() || popover->geometry().bottom() < row.top());
    popover->close();
    EXPECT_FALSE(b.dock->sourceCard()->opening()->showing());
}

// Measuring the answer for another width (the card opening, the dock resizing) must not leave
// its shown text wrapped at that width: the whole answer stays readable across its row.
TEST(MeetingQuestionDock, AnAnswerKeepsItsWholeTextWhenItsCardOpensAndTheDockResizes)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:05]: We agreed on the next step.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.dock->resize(560, 420);
    b.dock->move(40, 40);
    b.dock->show();
    b.type(QStringLiteral("What was decided about the roadmap?"));
    b.meetingReplies.front()(
        MeetingChatResult(QStringLiteral("About \"What was decided about the roadmap?\": the team agreed on the next step."),
                          {MeetingCitation(0, QStringLiteral("Ana"), QStringLiteral("0:05"), QStringLiteral("We agreed on the next step."))},
                          true),
        nullptr);
    QCoreApplication::processEvents();
    auto *answer = b.dock->findChild<SelectableMarkdownText *>(QStringLiteral("meetings.dock.answer"));
    ASSERT_TRUE(answer);
    const auto wholeText = [answer](const char *when) {
        QCoreApplication::processEvents();
        const QWidget *row = answer->parentWidget();
        EXPECT_EQ(answer->width(), row->contentsRect().width()) << when;
        EXPECT_EQ(answer->document()->textWidth(), answer->viewport()->width()) << when << ": wrapped at another width";
        EXPECT_GE(answer->viewport()->height(), int(std::ceil(answer->document()->size().height()))) << when << ": cut";
    };
    wholeText("shown");
    const std::vector<MeetingQuotePill *> pills = b.dock->quotePills();
    ASSERT_EQ(pills.size(), 1u);
    QTest::mouseClick(pills[0], Qt::LeftButton);
    ASSERT_TRUE(b.dock->quotePopover()->isVisible());
    wholeText("card open");
    b.dock->quotePopover()->close();
    wholeText("card closed");
    for (const int width : {360, 700, 480}) {
        b.dock->resize(width, 420);
        wholeText("resized");
    }
}

// A source's check lasts only while its row is in the conversation on screen: scrolled out of
// view, or gone with its thread, the row drops the check, and the late answer opens nothing.
TEST(MeetingQuestionDock, ASourceRowLeavingTheScreenDropsItsCheck)
{
    DockBed b;
    QTimer gate;
    gate.setSingleShot(true);
    b.verifyGate = &gate;
    b.dock->setTarget(dockTarget(QStringLiteral("M1"), kSeries, true));
    const QString key = MeetingChatStore::seriesScopeKey(kSeries);
    b.store->present(key);
    b.dock->resize(420, 420);
    b.dock->show();
    b.type(QStringLiteral("What changed?"));
    SeriesAnswer answer;
    answer.answer = QStringLiteral("A long answer line.\n").repeated(40);
    SeriesSource source;
    source.meetingID = kCited;
    source.meetingTitle = QStringLiteral("Week 2");
    source.sourceID = QStringLiteral("S1");
    answer.citations = {source};
    ASSERT_EQ(b.seriesReplies.size(), 1u);
    b.seriesReplies.front()(answer, nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(b.dock->sourceRows().size(), 1u);
    QScrollBar *bar = b.dock->conversationView()->verticalScrollBar();
    ASSERT_EQ(bar->value(), bar->maximum()) << "the row under the answer is in view";
    const auto startCheck = [&] {
        b.dock->sourceRows().front()->click();
        b.dock->sourceCard()->openButton()->click();
        QCoreApplication::processEvents();
        return b.dock->sourceCard()->opening()->busy();
    };
    const auto answerCheck = [&] {
        gate.start(0);
        QTest::qWait(30);
    };

    // Left in view, the check ends by opening the service's copy.
    ASSERT_TRUE(startCheck());
    answerCheck();
    EXPECT_EQ(b.opened, std::vector<QString>{kCited});

    // Scrolled out of view: the check is dropped and the button is idle again.
    ASSERT_TRUE(startCheck());
    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.dock->sourceCard()->opening()->busy());
    EXPECT_FALSE(b.dock->sourceCard()->openButton()->busy());
    answerCheck();
    EXPECT_EQ(b.opened.size(), 1u);
    EXPECT_FALSE(b.dock->sourceCard()->error()->isVisibleTo(b.dock->sourceCard())) << "a dropped check ends silently";

    // Gone with its thread: a new conversation replaces the rows.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(startCheck());
    const std::shared_ptr<SeriesSourceOpening> opening = b.dock->sourceCard()->opening();
    b.store->startNewThread(key);
    QCoreApplication::processEvents();
    EXPECT_TRUE(b.dock->sourceRows().empty());
    EXPECT_FALSE(opening->busy());
    answerCheck();
    EXPECT_EQ(b.opened.size(), 1u);
    EXPECT_EQ(b.verifications, 3);
}

// The quote card shows the passage as it was said, markup characters and line breaks included,
// with 4 points between its lines.
TEST(MeetingQuestionDock, AQuoteCardShowsThePassageAsWrittenWithSpacedLines)
{
    const QString said = QStringLiteral("Ship <b>only</b> the beta & the docs.\n  Then the rest.");
    QWidget host;
    MeetingQuoteCard card(&host);
    host.show();
    auto shared = std::make_shared<MeetingQuote>(MeetingCitation(0, QStringLiteral("Ana"), QStringLiteral("0:05"), said), QStringLiteral("M1"),
                                                 MeetingQuote::Resolver{}, MeetingQuote::Jumps{});
    card.present(shared);
    shared->show();
    QLabel *passage = card.passage();
    ASSERT_TRUE(passage->isVisibleTo(&card));
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(passage);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), said);
    // Two lines of the passage's font, each with 4 points more.
    const QFontMetrics metrics(passage->font());
    const int width = 2000;
    EXPECT_GE(passage->heightForWidth(width), 2 * (metrics.height() + MeetingQuoteCard::kLineSpacing) - 1);
    EXPECT_LE(passage->heightForWidth(width), 2 * (metrics.lineSpacing() + MeetingQuoteCard::kLineSpacing) + 2);
}

// The chat symbol on the launcher and in the header is drawn in the dock's appearance: light on a
// dark dock after the appearance changes, in the label colour and the muted colour.
TEST(MeetingQuestionDock, TheChatSymbolFollowsTheAppearance)
{
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    const QPalette before = qApp->palette();
    monitor.setOverride(Appearance::light());
    qApp->setPalette(DesignSystem::palette(Appearance::light()));
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    // The most opaque pixel's colour, its opacity left out.
    const auto ink = [](const QPixmap &pixmap) {
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha())
                    best = c;
        return best;
    };
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QColor label = SystemColors::color(SystemColor::label, appearance);
        const QColor launcher = ink(b.dock->launcherSymbol()->pixmap());
        const QColor header = ink(b.dock->headerSymbol()->pixmap());
        ASSERT_GT(launcher.alpha(), 0);
        ASSERT_GT(header.alpha(), 0);
        EXPECT_LE(std::abs(launcher.lightness() - label.lightness()), 16) << appearance.name().toStdString();
        EXPECT_LE(std::abs(header.lightness() - label.lightness()), 16) << appearance.name().toStdString();
        EXPECT_NEAR(header.alphaF(), ColorTokens::dockSecondaryForeground().resolve(appearance).alphaF(), 0.05) << "muted in the header";
    }
    monitor.setOverride(std::nullopt);
    qApp->setPalette(before);
}

namespace ostrel::test {

// Closed, the bar is the symbol, the prompt at the leading edge and the resume hint at the
// trailing one, on the dock's surface: the launcher button itself draws nothing.
TEST(MeetingQuestionDock, TheClosedBarLeadsWithTheSymbolAndPromptOverAnInvisibleButton)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.dock->setGeometry(MeetingQuestionDock::frameIn(QSize(600, 400), false));
    b.dock->show();
    QCoreApplication::processEvents();
    QPushButton *launcher = b.dock->launcher();
    auto *prompt = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.launcher.prompt"));
    auto *chevron = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.resume.chevron"));
    ASSERT_TRUE(prompt && chevron);
    ASSERT_TRUE(launcher->isVisible());
    EXPECT_EQ(prompt->text(), QStringLiteral("Ask about this meeting"));
    EXPECT_EQ(launcher->accessibleName(), QStringLiteral("Ask about this meeting"));
    const QRect symbol = b.dock->launcherSymbol()->geometry();
    EXPECT_EQ(symbol.left(), 14);
    EXPECT_EQ(prompt->x(), symbol.right() + 1 + 12) << "the prompt follows the symbol, not the centre";
    EXPECT_EQ(prompt->height(), 30);
    EXPECT_EQ(chevron->geometry().right(), launcher->width() - 1 - 14);
    EXPECT_LT(prompt->geometry().right(), chevron->x());

    // The button alone, without its labels and without the focus (whose ring it draws): every
    // pixel left transparent.
    launcher->clearFocus();
    QImage alone(launcher->size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::transparent);
    launcher->render(&alone, QPoint(), QRegion(), QWidget::RenderFlags());
    bool drawn = false;
    for (int y = 0; y < alone.height() && !drawn; ++y)
        for (int x = 0; x < alone.width() && !drawn; ++x)
            drawn = qAlpha(alone.pixel(x, y)) != 0;
    EXPECT_FALSE(drawn) << "a push button's own face shows through the bar";
}

// The quick actions stand side by side while they fit, and one above the other, leading edges
// aligned and 8 points apart, in a narrow panel.
TEST(MeetingQuestionDock, TheQuickActionsStackInANarrowPanel)
{
    DockBed b;
    const QString key = QStringLiteral("M1");
    MeetingQuestionDock::Target live = dockTarget(key, std::nullopt, false);
    live.liveTranscript = true;
    live.liveTextAvailable = true;
    b.dock->setTarget(live);
    b.store->present(key);
    b.dock->resize(700, 600);
    b.dock->show();
    auto *catchUp = b.dock->findChild<QAbstractButton *>(QStringLiteral("meetings.dock.catchUp"));
    ASSERT_NE(catchUp, nullptr);
    QWidget *quick = catchUp->parentWidget();
    QAbstractButton *suggest = nullptr;
    for (QAbstractButton *button : quick->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
        if (button != catchUp)
            suggest = button;
    ASSERT_NE(suggest, nullptr);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    EXPECT_EQ(suggest->x(), catchUp->geometry().right() + 1 + 10) << "wide: side by side";
    EXPECT_EQ(suggest->geometry().center().y(), catchUp->geometry().center().y());

    b.dock->resize(catchUp->sizeHint().width() + suggest->sizeHint().width() / 2 + 80, 600);
    settle();
    EXPECT_EQ(suggest->x(), catchUp->x()) << "narrow: one above the other";
    EXPECT_EQ(suggest->y(), catchUp->geometry().bottom() + 1 + 8);
    EXPECT_GE(quick->height(), catchUp->height() + 8 + suggest->height());
    EXPECT_LE(suggest->geometry().right(), quick->width() - 1) << "nothing cut off";
}

// The suggested questions reach 12 points past the conversation's 22-point inset on both sides;
// the heading keeps to the inset.
TEST(MeetingQuestionDock, TheSuggestedQuestionsReachPastTheSideInsets)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.dock->resize(500, 600);
    b.dock->show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QWidget *content = b.dock->conversationView()->widget();
    const auto buttons = content->findChildren<QPushButton *>(QStringLiteral("meetings.dock.suggestion"));
    ASSERT_EQ(buttons.size(), 4);
    for (QPushButton *button : buttons) {
        const QRect at(button->mapTo(content, QPoint(0, 0)), button->size());
        EXPECT_EQ(at.left(), 22 - 12);
        EXPECT_EQ(at.right(), content->width() - 1 - (22 - 12));
    }
    auto *heading = content->findChild<QLabel *>(QStringLiteral("meetings.dock.suggestions.heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->mapTo(content, heading->contentsRect().topLeft()).x(), 22);
    // A question too long for one line wraps onto more, and the button grows with it.
    const QString longest = buttons[1]->text();
    EXPECT_GT(buttons[1]->heightForWidth(QFontMetrics(buttons[1]->font()).horizontalAdvance(longest) / 2),
              buttons[1]->heightForWidth(2000));
}

// A question's bubble sets its lines 3 points apart.
TEST(MeetingQuestionDock, TheQuestionBubbleSpacesItsLines)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    b.type(QStringLiteral("First <line> & more\nsecond line"));
    auto *bubble = b.dock->findChild<QLabel *>(QStringLiteral("meetings.dock.question"));
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(b.shownText().contains(QStringLiteral("First <line> & more\nsecond line"))) << "the question as typed, not as markup";
    const QFontMetrics metrics(bubble->font());
    const int lines = bubble->heightForWidth(2000) - 20;
    EXPECT_GE(lines, 2 * (metrics.height() + MeetingQuestionDock::kQuestionLineSpacing) - 1);
    EXPECT_LE(lines, 2 * (metrics.lineSpacing() + MeetingQuestionDock::kQuestionLineSpacing) + 2);
}

// Open, the composer's section lies on a faint wash of the label colour, to the dock's edges;
// above it the conversation keeps the panel's own colour.
TEST(MeetingQuestionDock, TheOpenComposerSectionLiesOnAFaintLabelWash)
{
    const QPalette before = qApp->palette();
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        DockBed b;
        MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
        target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
        b.dock->setTarget(target);
        b.store->present(QStringLiteral("M1"));
        b.dock->resize(520, 420);
        b.dock->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QWidget *bar = b.dock->findChild<QWidget *>(QStringLiteral("meetings.dock.composer"));
        ASSERT_NE(bar, nullptr);
        const QImage shot = b.dock->grab().toImage();
        const QRect at(bar->mapTo(b.dock.get(), QPoint(0, 0)), bar->size());
        const QColor panel = b.dock->palette().color(QPalette::Window);
        const QColor label = SystemColors::color(SystemColor::label, appearance);
        const double wash = label.alphaF() * 0.035;
        const auto washed = [&](int channel, int over) { return std::lround(channel * (1 - wash) + over * wash); };
        const QColor beside = shot.pixelColor(at.left() - 7, at.center().y());
        const QColor under = shot.pixelColor(at.center().x(), at.bottom() + 7);
        for (const QColor &c : {beside, under}) {
            EXPECT_NEAR(c.red(), washed(panel.red(), label.red()), 2) << appearance.name().toStdString();
            EXPECT_NEAR(c.green(), washed(panel.green(), label.green()), 2) << appearance.name().toStdString();
            EXPECT_NEAR(c.blue(), washed(panel.blue(), label.blue()), 2) << appearance.name().toStdString();
        }
        EXPECT_NE(beside.rgb(), panel.rgb()) << "no wash under the composer";
        const QColor above = shot.pixelColor(at.left() - 7, at.top() - 20);
        EXPECT_EQ(above.rgb(), panel.rgb()) << "the conversation keeps the panel's colour";
    }
    AppearanceMonitor::shared().setOverride(std::nullopt);
    qApp->setPalette(before);
}

// The closed bar takes clicks in its rounded shape only: a click in a corner outside the
// 12-point curve does not open the dock.
TEST(MeetingQuestionDock, TheClosedBarTakesClicksInsideItsRoundedCornersOnly)
{
    StillMotion still;
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.dock->setGeometry(MeetingQuestionDock::frameIn(QSize(600, 400), false));
    b.dock->show();
    QCoreApplication::processEvents();
    QPushButton *launcher = b.dock->launcher();
    const QPoint corners[] = {{1, 1}, {launcher->width() - 2, 1}, {1, launcher->height() - 2}, {launcher->width() - 2, launcher->height() - 2}};
    for (const QPoint &corner : corners) {
        QTest::mouseClick(launcher, Qt::LeftButton, {}, corner);
        EXPECT_FALSE(b.dock->isOpen()) << corner.x() << "," << corner.y();
    }
    QTest::mouseClick(launcher, Qt::LeftButton, {}, QPoint(12, launcher->height() / 2));
    EXPECT_TRUE(b.dock->isOpen()) << "inside the curve, at the leading edge";
}

// In a narrow panel the question field's prompt stays on one line, shortened with an ellipsis,
// and the field keeps one line's height; the whole prompt stays its accessible name.
TEST(MeetingQuestionDock, TheQuestionPromptKeepsToOneLineInANarrowPanel)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    QPlainTextEdit *field = b.dock->composer();
    const QString prompt = QStringLiteral("Ask about this meeting");
    const auto room = [&] { return field->viewport()->width() - int(std::ceil(2 * field->document()->documentMargin())); };
    for (int width : {520, 230}) {
        b.dock->resize(width, 420);
        b.dock->show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const QString shown = field->placeholderText();
        EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(shown), room()) << width << ": " << shown.toStdString();
        EXPECT_EQ(field->accessibleName(), prompt);
        if (shown != prompt) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(prompt.startsWith(shown.chopped(1))) << shown.toStdString();
        }
    }
    EXPECT_NE(field->placeholderText(), prompt) << "230 points leave no room for the whole prompt";
    b.dock->resize(520, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->placeholderText(), prompt) << "wide again, the whole prompt";
}

// The header's title is body text of medium weight; the meeting's title under it is muted
// caption text on one line.
TEST(MeetingQuestionDock, TheHeaderTitleIsBodyTextAndTheMeetingTitleAMutedCaption)
{
    DockBed b;
    MeetingQuestionDock::Target target = dockTarget(QStringLiteral("M1"), std::nullopt, false);
    target.transcript = QStringLiteral("**Ana** [0:01]: Hi.\n");
    b.dock->setTarget(target);
    b.store->present(QStringLiteral("M1"));
    QLabel *heading = b.dock->heading();
    QLabel *title = nullptr;
    for (QLabel *label : b.dock->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Sync"))
            title = label;
    ASSERT_NE(title, nullptr);
    const QFont body = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), body.pointSizeF());
    EXPECT_EQ(heading->font().weight(), QFont::Medium);
    EXPECT_DOUBLE_EQ(title->font().pointSizeF(), caption.pointSizeF());
    EXPECT_FALSE(title->wordWrap());
    const Appearance appearance = Environment::appearance(b.dock.get());
    EXPECT_EQ(title->palette().color(QPalette::WindowText), ColorTokens::dockSecondaryForeground().resolve(appearance)) << "muted";
}

} // namespace ostrel::test
