// The meeting header's attendee line (cleaned names, at most four inline, the rest behind the
// "N more" control, and the list's height) and the review page's frame around the document.

#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/TitleRetitle.h"
#include "Ostrel/Meetings/MeetingDocumentHeader.h"
#include "Ostrel/Meetings/MeetingReviewLayout.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QScrollArea>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace ostrel;

TEST(MeetingDocumentHeader, AttendeeNamesAndFitting)
{
    EXPECT_EQ(MeetingDocumentHeader::displayAttendeeNames({QStringLiteral("  "), QStringLiteral("\n")}), QStringList());
    EXPECT_EQ(MeetingDocumentHeader::displayAttendeeNames({QStringLiteral(" Cy\n"), QStringLiteral("ana"), QStringLiteral("Ben"), QStringLiteral("Ben")}),
              (QStringList{"ana", "Ben", "Ben", "Cy"}));
    // As a file manager orders names: case ignored, runs of digits by their value.
    EXPECT_EQ(MeetingDocumentHeader::displayAttendeeNames({QStringLiteral("  Zoë "), QStringLiteral("   "), QStringLiteral("ann"),
                                                          QStringLiteral("item 10"), QStringLiteral("Bob"), QStringLiteral("item 9")}),
              (QStringList{"ann", "Bob", "item 9", "item 10", QStringLiteral("Zoë")}));

    const QStringList five{"A", "B", "C", "D", "E"};
    const auto widthOf = [](int k) { return 10 * k + 5; };
    struct Case {
        QStringList names;
        int available;
        int count;
        QString text;
    };
    const Case cases[] = {
        {{"A"}, 100, 1, QStringLiteral("A")},
        {{"A", "B", "C", "D"}, 100, 4, QStringLiteral("A, B, C, D")},
        {five, 1000, 4, QStringLiteral("A, B, C, D,")},
        {five, 26, 2, QStringLiteral("A, B,")},
        {five, 3, 0, QString()},
    };
    for (const Case &c : cases) {
        const int k = MeetingDocumentHeader::fittedCount(c.names, c.available, widthOf);
        EXPECT_EQ(k, c.count) << c.available;
        EXPECT_EQ(MeetingDocumentHeader::inlineText(c.names, k), c.text) << c.available;
    }
    EXPECT_EQ(MeetingDocumentHeader::overflowListHeight(1), 48);
    EXPECT_EQ(MeetingDocumentHeader::overflowListHeight(10), 264);
    EXPECT_EQ(MeetingDocumentHeader::overflowListHeight(20), 320);

    const GregorianCalendar utc(QStringLiteral("UTC"), 1, QStringLiteral("en_US"));
    EXPECT_TRUE(MeetingDocumentHeader::dateText(*utc.date(2027, 3, 4, 9), true, utc).endsWith(QStringLiteral(" · All day")));
}

TEST(MeetingDocumentHeader, FortyAttendeesInANarrowHeader)
{
    MeetingDocumentHeader header;
    header.resize(360, 200);
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("All hands");
    for (int i = 0; i < 40; ++i)
        content.attendees << QStringLiteral("Participant %1").arg(i, 2, 10, QLatin1Char('0'));
    header.setContent(content);
    const int inlineNames = int(header.attendeeText()->text().count(QLatin1Char(','))) ;
    EXPECT_LE(inlineNames, 4);
    EXPECT_FALSE(header.moreButton()->isHidden());
    EXPECT_EQ(header.overflowList()->count() + (header.attendeeText()->text().isEmpty() ? 0 : inlineNames), 40);
    EXPECT_EQ(header.moreButton()->text(), QStringLiteral("%1 more").arg(header.overflowList()->count()));
    // The names the list shows without taking the keyboard are read with the button.
    QStringList overflow;
    for (int i = 0; i < header.overflowList()->count(); ++i)
        overflow << header.overflowList()->item(i)->text();
    ASSERT_FALSE(overflow.isEmpty());
    EXPECT_EQ(header.moreButton()->accessibleDescription(), overflow.join(QStringLiteral(", ")));
}

TEST(MeetingReviewLayout, TheDocumentReadsInACentredColumnUnderAFullWidthToolbarAndTheCompanionFloats)
{
    for (const auto &[available, width] : {std::pair{1000, 660}, {716, 660}, {715, 659}, {600, 544}, {40, 0}})
        EXPECT_EQ(MeetingReviewLayout::documentWidth(available), width) << available;

    auto *toolbar = new QWidget;
    auto *document = new QWidget;
    document->setMinimumHeight(200);
    auto *companion = new QWidget;
    companion->setFixedHeight(120);
    MeetingReviewLayout layout(toolbar, document, companion);
    layout.resize(1000, 700);
    layout.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(toolbar->width(), 1000);
    EXPECT_EQ(document->width(), 660);
    EXPECT_NEAR(document->geometry().center().x(), layout.scrollArea()->viewport()->width() / 2, 1);
    // The companion lies over the bottom of the page; the scroll area keeps the full height.
    EXPECT_EQ(companion->geometry().bottom(), layout.height() - 1);
    EXPECT_EQ(layout.scrollArea()->geometry().bottom(), layout.height() - 1);
    EXPECT_EQ(layout.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    layout.setNotesMode(false);
    EXPECT_EQ(layout.scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(layout.scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// The page is painted on the content surface, and what the column holds takes that surface as its
// window, a picture where it is not one colour, laid out from the viewport: a web editor drawing
// its window as its own background matches the page behind it, in light and in dark.
TEST(MeetingReviewLayout, ThePagesSurfaceIsHandedToWhatTheColumnHolds)
{
    const QPalette before = qApp->palette();
    auto *document = new QWidget;
    document->setMinimumHeight(900);
    auto *host = new QWidget(document);
    host->setGeometry(40, 300, 200, 120);
    QPalette own = host->palette();
    own.setColor(QPalette::WindowText, Qt::red);   // a palette of its own keeps the inherited window
    host->setPalette(own);
    MeetingReviewLayout layout(new QWidget, document, nullptr);
    layout.resize(900, 600);
    for (const Appearance &appearance : {Appearance::light(), Appearance::darkAppearance()}) {
        qApp->setPalette(DesignSystem::palette(appearance));
        layout.show();
        QCoreApplication::processEvents();
        QWidget *viewport = layout.scrollArea()->viewport();
        const QBrush handed = host->palette().brush(QPalette::Window);
        EXPECT_EQ(viewport->palette().brush(QPalette::Window), handed);
        host->hide();
        const QImage page = layout.grab().toImage();
        host->show();
        QImage surface(page.size(), QImage::Format_ARGB32_Premultiplied);
        surface.setDevicePixelRatio(page.devicePixelRatio());
        surface.fill(Qt::transparent);
        {
            QPainter painter(&surface);
            QPainterPath shape;
            shape.addRect(QRectF(layout.rect()));
            AppSurfaces::paintFill(painter, shape, &layout, AppSurfaceRole::content, std::nullopt);
        }
        const auto shownAt = [&](QPoint inViewport) {
            if (handed.style() != Qt::TexturePattern)
                return handed.color();
            const QImage picture = handed.textureImage();
            return picture.pixelColor((QPointF(inViewport) * picture.devicePixelRatio()).toPoint());
        };
        for (const QPoint at : {QPoint(10, 10), QPoint(60, 320), QPoint(230, 410), QPoint(600, 500)}) {
            const QPoint inPage = viewport->mapTo(&layout, at);
            const QColor painted = page.pixelColor((QPointF(inPage) * page.devicePixelRatio()).toPoint());
            const QColor given = shownAt(at);
            const QColor content = surface.pixelColor((QPointF(inPage) * surface.devicePixelRatio()).toPoint());
            EXPECT_LE(std::abs(painted.red() - content.red()) + std::abs(painted.green() - content.green())
                          + std::abs(painted.blue() - content.blue()),
                      3)
                << "the content surface, " << appearance.name().toStdString() << " at " << at.x() << "," << at.y();
            EXPECT_LE(std::abs(painted.red() - given.red()) + std::abs(painted.green() - given.green())
                          + std::abs(painted.blue() - given.blue()),
                      3)
                << appearance.name().toStdString() << " at " << at.x() << "," << at.y();
        }
        layout.hide();
    }
    qApp->setPalette(before);
}

// A title that can be changed is a field; switched from light to dark while shown, its text takes
// the dark appearance's colour rather than keeping the light one on the dark page.
// The title in the 25-point medium type; the date and attendee lines in the metadata type and its
// muted ink, which follows the appearance.
TEST(MeetingDocumentHeader, TheLinesUseTheirTypeAndInkInBothAppearances)
{
    const QPalette before = qApp->palette();
    MeetingDocumentHeader header;
    header.resize(600, 200);
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("Weekly");
    content.date = Date::fromUnixSeconds(1714573800);
    content.duration = QStringLiteral("45 min");
    content.attendees = {"Ann", "Bob"};
    header.setContent(content);
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("ostrel.meeting.title"))->font(), Typography::font(25, QFont::Medium));
    const QFont metadata = Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal));
    QList<QLabel *> lines{header.findChild<QLabel *>(QStringLiteral("ostrel.meeting.date")),
                          header.findChild<QLabel *>(QStringLiteral("ostrel.meeting.duration"))};
    for (QLabel *label : header.findChild<QWidget *>(QStringLiteral("ostrel.meeting.attendees"))->findChildren<QLabel *>())
        if (label->text() == QLatin1String("Ann, Bob"))
            lines << label;
    ASSERT_EQ(lines.size(), 3);
    for (const bool dark : {false, true}) {
        const Appearance appearance = dark ? Appearance::darkAppearance() : Appearance::light();
        qApp->setPalette(DesignSystem::palette(appearance));
        QCoreApplication::processEvents();
        for (QLabel *label : lines) {
            ASSERT_TRUE(label);
            EXPECT_EQ(label->font(), metadata) << label->objectName().toStdString();
            EXPECT_EQ(label->palette().color(QPalette::WindowText), SystemAppearance::metadataLabel(Environment::appearance(&header)))
                << label->text().toStdString() << (dark ? " in dark" : " in light");
        }
    }
    qApp->setPalette(before);
}

TEST(MeetingDocumentHeader, TheRetitlableTitleFollowsAnAppearanceSwitch)
{
    const QPalette before = qApp->palette();
    qApp->setPalette(DesignSystem::palette(Appearance::light()));
    MeetingDocumentHeader header;
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("Weekly sync");
    content.retitleID = QStringLiteral("M1");
    content.onRetitle = [](const QString &) {};
    header.setContent(content);
    header.show();
    auto *field = header.findChild<QLineEdit *>(QStringLiteral("ostrel.meeting.title.retitle"));
    ASSERT_TRUE(field && field->isVisible());
    QCoreApplication::processEvents();
    const QPalette dark = DesignSystem::palette(Appearance::darkAppearance());
    ASSERT_NE(dark.color(QPalette::Text), qApp->palette().color(QPalette::Text));
    qApp->setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(field->palette().color(QPalette::Text), dark.color(QPalette::Text));
    EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);   // the page shows through
    // A title longer than the field reads from its start.
    header.resize(200, 120);
    content.title = QStringLiteral("Quarterly planning with the design and research teams");
    header.setContent(content);
    EXPECT_EQ(field->cursorPosition(), 0);
    qApp->setPalette(before);
}

// The meeting's title is read, not typed into: keys change nothing in it. Escape with a selection
// in it puts away only the retitle control; the title, its selection and the keyboard stay.
TEST(MeetingDocumentHeader, TheTitleTakesNoTypingAndEscapePutsAwayOnlyTheRetitleControl)
{
    QWidget window;
    auto *header = new MeetingDocumentHeader(&window);
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("Weekly sync");
    content.retitleID = QStringLiteral("M1");
    int retitles = 0;
    content.onRetitle = [&retitles](const QString &) { ++retitles; };
    header->setContent(content);
    window.resize(480, 200);
    header->resize(480, 160);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit *field = header->retitleTitle();
    ASSERT_TRUE(field && field->isVisible());
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("xyz"));
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("Weekly sync"));
    field->setSelection(0, 6);
    QCoreApplication::processEvents();
    ASSERT_TRUE(header->retitle()->panelVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(header->retitle()->panelVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Weekly sync"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Weekly"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(retitles, 0);
}

// The names behind "N more": the pointer over the control opens their list, which closes a moment
// after the pointer has left both the control and the list (moving from one to the other keeps
// it open); a click keeps it open until Escape; a disabled header opens nothing on hover.
TEST(MeetingDocumentHeader, TheOverflowListOpensOnHoverAndStaysOpenAfterAClick)
{
    MeetingDocumentHeader header;
    header.resize(120, 200);
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("Weekly");
    content.attendees = {"Ann Example", "Bob Example", "Cy Example", "Di Example", "Ed Example", "Flo Example"};
    header.setContent(content);
    header.show();
    QListWidget *list = header.overflowList();
    QPushButton *more = header.moreButton();
    ASSERT_FALSE(more->isHidden());
    const auto send = [](QObject *to, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(to, &event);
    };
    const auto waitPastDelay = [] { QTest::qWait(MeetingDocumentHeader::kCloseDelayMilliseconds + 100); };

    send(more, QEvent::Enter);
    EXPECT_TRUE(list->isVisible()) << "hover opens it";
    EXPECT_EQ(list->height(), MeetingDocumentHeader::overflowListHeight(list->count()));
    send(more, QEvent::Leave);
    send(list, QEvent::Enter);
    waitPastDelay();
    EXPECT_TRUE(list->isVisible()) << "the pointer went on into the list";
    send(list, QEvent::Leave);
    EXPECT_TRUE(list->isVisible()) << "closing waits a moment";
    waitPastDelay();
    EXPECT_FALSE(list->isVisible());

    more->click();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(header.overflowPinned());
    send(more, QEvent::Leave);
    waitPastDelay();
    EXPECT_TRUE(list->isVisible()) << "a click keeps it open";
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(header.overflowPinned()) << "closed, it opens unpinned next time";

    send(more, QEvent::Enter);
    ASSERT_TRUE(list->isVisible());
    header.setEnabled(false);
    EXPECT_FALSE(list->isVisible()) << "disabling closes it";
    send(more, QEvent::Leave);
    send(more, QEvent::Enter);
    EXPECT_FALSE(list->isVisible()) << "disabled, hover opens nothing";
}

// The date, duration and attendee lines carry their icons; the "N more" control lies on a faint
// rounded fill while the pointer is over it or its list is open, and its corners take no clicks.
TEST(MeetingDocumentHeader, LinesCarryTheirIconsAndTheControlFillsWhileHoveredOrOpen)
{
    MeetingDocumentHeader header;
    header.resize(160, 200);
    MeetingDocumentHeader::Content content;
    content.title = QStringLiteral("Weekly");
    content.date = Date::fromUnixSeconds(1714573800);
    content.duration = QStringLiteral("45 min");
    content.attendees = {"Ann Example", "Bob Example", "Cy Example", "Di Example", "Ed Example", "Flo Example"};
    header.setContent(content);
    header.show();
    QCoreApplication::processEvents();
    for (const char *name : {"ostrel.meeting.date-icon", "ostrel.meeting.duration-icon", "ostrel.meeting.attendees-icon"}) {
        auto *icon = header.findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_TRUE(icon) << name;
        EXPECT_TRUE(icon->isVisible()) << name;
        EXPECT_FALSE(icon->pixmap().isNull()) << name;
    }
    EXPECT_EQ(header.findChild<QLabel *>(QStringLiteral("ostrel.meeting.duration"))->text(), QStringLiteral("45 min"));

    QPushButton *more = header.moreButton();
    ASSERT_TRUE(more->isVisible());
    EXPECT_GE(more->height(), 22);
    EXPECT_EQ(more->sizeHint().width(), more->fontMetrics().horizontalAdvance(more->text()) + 12);
    // The fill alone: the window gave the control the focus, whose ring lies on its edge.
    more->clearFocus();
    const auto fillAt = [&] { return more->grab().toImage().pixelColor(more->width() / 2, 2); };
    const QColor idle = fillAt();
    const auto send = [](QObject *to, QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(to, &event);
    };
    send(more, QEvent::Enter);
    EXPECT_TRUE(header.overflowHighlighted());
    EXPECT_NE(fillAt(), idle) << "hovered, it lies on its fill";
    send(more, QEvent::Leave);
    EXPECT_TRUE(header.overflowHighlighted()) << "its list is still open";
    QTest::qWait(MeetingDocumentHeader::kCloseDelayMilliseconds + 100);
    EXPECT_FALSE(header.overflowHighlighted());
    EXPECT_EQ(fillAt(), idle);

    QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_FALSE(header.overflowPinned()) << "a click in a rounded corner misses it";
    QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
    EXPECT_TRUE(header.overflowPinned());
    header.overflowList()->hide();
}
