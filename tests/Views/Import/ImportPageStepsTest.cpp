// The import page's steps through its widgets: the source picker, the access step, the stage
// header, the scope's groups, the message, and every state in the gallery.

#include "ImportViewModelBed.h"
#include <QtGui/QAccessible>
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Import/GuidedImportChoiceRowDelegate.h"
#include "Ostrel/Import/GuidedImportStatusFrame.h"
#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportActionButton.h"

#include <QtGui/QPainter>
#include <QtWidgets/QListWidget>
#include <QtTest/QTest>

#include <QtCore/QSemaphore>

#include <atomic>

namespace ostrel {
namespace {

// A step's way on is the import's action button: the prominent look at the large control height
// (30) with its label in the body text at medium weight, padded as an empty state's action; in the
// first-run setup, the sign-in button's look (44 high, filled in the accent white text reads on).
TEST_F(ImportViewModelTest, TheStepsPrimaryActionIsTheImportsActionButton)
{
    // Tasks are grouped in the scope step by the list they name, so a single task in "Home" is
    // enough to give that step one row that can be chosen.
    auto task = [](const QString &key, const QString &list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        return c;
    };
    useCandidates({task("h1", QStringLiteral("Home"))});
    // The padding is the whole width added to the label, both sides together. For a label 90 wide
    // the settings button must hint 90 + 40 = 130 and the setup's 90 + 60 = 150.
    struct Case {
        bool setup;
        QFont font;
        int height, padding;
    };
    // The settings font goes through contrastFont(), so it is the contrast-dependent body text,
    // while the setup's is a fixed 13 points. Both are rebuilt here by the same calls instead of
    // being read from the button, so a change of either look fails the case.
    const Case cases[] = {
        {false, Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)), 30, 40},
        {true, Typography::font(13, QFont::Medium), 44, 60},
    };
    for (const Case &c : cases) {
        const char *where = c.setup ? "setup" : "settings";
        // A new model and page for every round, so no selection or draft object is carried from
        // one look to the other. The page holds a reference to the model and is declared after it,
        // so it is destroyed first.
        ImportViewModel model(environment());
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/list.csv")}; });
        page.setLoadsData(false);
        page.setInOnboarding(c.setup);
        page.resize(640, 900);
        page.show();
        // Reading goes on after readFiles() returns. The groups asked for below come from the
        // draft it makes, so waitIdle() has to come before them.
        model.readFiles({QStringLiteral("/x/list.csv")}, false);
        waitIdle(model);
        // The ids are gathered first and selected in one call. Review stays disabled while no
        // group is chosen, and the next assertion needs it enabled; a disabled button could also
        // be drawn in another fill than the one sampled below.
        QSet<QString> groups;
        for (const auto &choice : model.scopeStep().scopeChoices())
            groups.insert(choice.id);
        model.scopeStep().setGroupsSelected(groups, true);
        QApplication::processEvents();
        auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
        // Fatal on purpose: the lines below dereference the button and photograph it, which tells
        // nothing if it is missing, hidden or disabled.
        ASSERT_TRUE(review && review->isVisible() && review->isEnabled());
        EXPECT_EQ(review->font().weight(), c.font.weight()) << where;
        EXPECT_EQ(review->font().pointSizeF(), c.font.pointSizeF()) << where;
        EXPECT_EQ(review->sizeHint().height(), c.height) << where;
        // The label is measured with the expected font rather than the button's own, so a wrong
        // font shows up here as a wrong width too.
        EXPECT_EQ(review->sizeHint().width(), QFontMetrics(c.font).horizontalAdvance(review->text()) + c.padding) << where;
        // The fill left of the label, clear of the text and the outline.
        const QImage picture = review->grab().toImage();
        // The point is a fraction of the picture's own size, so it holds at any device pixel
        // ratio. A picture 160 pixels wide and 44 high is sampled at x = 20, y = 22.
        const QColor fill = picture.pixelColor(picture.width() / 8, picture.height() / 2);
        // The expected colour is resolved for the appearance the button is in. The two are
        // compared by name(), the #rrggbb text, because a pixel and a computed colour can be equal
        // to the eye and still differ as QColor values.
        const QColor signIn = AuthenticationButtonStyle::accentFillColor(Environment::appearance(review));
        if (c.setup)
            EXPECT_EQ(fill.name(), signIn.name()) << "the sign-in button's fill";
        // The finished import's "Done" is the same action button.
        auto *done = page.findChild<GuidedImportActionButton *>(QStringLiteral("import.another"));
        // The button is found although this import has not finished. Its kind and its setup look
        // are what is checked here, not whether it is on screen.
        ASSERT_TRUE(done) << where;
        EXPECT_EQ(done->kind(), GuidedImportActionButton::Kind::primary);
        EXPECT_EQ(done->onboarding(), c.setup) << where;
    }
}

// A choice's title takes a second line before it is cut, and what earlier imports brought is a
// caption of its own after a check symbol, not a typed mark in the title's text.
TEST_F(ImportViewModelTest, AChoiceTitleWrapsToTwoLines)
{
    // One list name is long enough to need a second line and the other, "Home", stays on one. The
    // short row is the measure the tall one is compared with.
    const QString longList = QStringLiteral("Errands and appointments for the whole family over the summer holidays");
    auto task = [](const QString &key, const QString &list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        return c;
    };
    useCandidates({task("h1", QStringLiteral("Home")), task("w1", longList)});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/list.csv")}; });
    // The narrow page is part of the case: the long title has to be wider than the list for
    // wrapping to happen at all.
    page.resize(480, 900);
    page.show();
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    QApplication::processEvents();
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(groups && groups->isVisible());
    ASSERT_EQ(groups->count(), 2);
    // MatchExactly makes this a check as well as a lookup, since a row whose text held anything
    // beside the list's name would not be found. value(0) gives null for an empty result, which
    // the assertion below reports.
    const auto named = [&](const QString &text) { return groups->findItems(text, Qt::MatchExactly).value(0); };
    QListWidgetItem *home = named(QStringLiteral("Home")), *errands = named(longList);
    ASSERT_TRUE(home && errands) << "the rows are titled by their list alone";
    // The title's metrics come from the same typography calls as the medium body text, so the
    // height expected below follows the contrast setting instead of a fixed number.
    const QFontMetrics title(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    // Guards the case itself. The viewport is at least as wide as the room a title gets in it, so
    // a title wider than the viewport cannot fit on one line. Without this a wider page would make
    // the height check meaningless.
    ASSERT_GT(title.horizontalAdvance(longList), groups->viewport()->width()) << "the title fits on one line here";
    // Row heights can settle some events after the page is shown, so they are polled instead of
    // read once. The row must hold two lines and 16 more: with a line spacing of 17 that is 2 * 17
    // + 16 = 50. The comparison with "Home" proves that the extra height belongs to the long
    // title.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return groups->visualItemRect(errands).height() > groups->visualItemRect(home).height()
               && groups->visualItemRect(errands).height() >= 2 * title.lineSpacing() + 16;
    })) << groups->visualItemRect(errands).height() << " against " << groups->visualItemRect(home).height();
}

TEST(GuidedImportChoiceRow, TheTitleStopsAtTwoLinesAndTheImportedLabelWraps)
{
    // The title repeats a 38-character phrase six times, 227 characters once trimmed, and the
    // context is 155 characters long. At the width of 200 used below, both are far beyond the room
    // they get, so each has to be cut.
    GuidedImportChoiceRowDelegate::Content c;
    c.title = QStringLiteral("Quarterly planning notes for the team ").repeated(6).trimmed();
    c.context = QStringLiteral("Work, planning, quarterly, team, notes ").repeated(4).trimmed();
    c.imported = QStringLiteral("Contains imported notes");
    c.count = QStringLiteral("12 items");
    // lines() is static and takes the width, so the layout is checked without a list, a view or
    // painting.
    const auto laid = GuidedImportChoiceRowDelegate::lines(c, 200);
    ASSERT_EQ(laid.title.size(), 2);
    // U+2026 is the ellipsis. Ending in it tells a title cut at its second line from one that just
    // happened to end there.
    EXPECT_TRUE(laid.title[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(laid.context.endsWith(QChar(0x2026))) << "the context is one line";
    EXPECT_GE(laid.imported.size(), 2) << "the label wraps at this width";
    // Wrapping may drop the space where a line breaks. Both sides therefore lose all their spaces
    // first and are compared as "Containsimportednotes": equal means that no letter was lost or
    // elided.
    EXPECT_EQ(laid.imported.join(QString()).simplified().remove(u' '), c.imported.simplified().remove(u' ')) << "the label is cut";
    // U+2713 is the check mark. The label's lines must hold words alone, since the symbol before
    // them is not part of the text.
    for (const QString &line : laid.imported)
        EXPECT_FALSE(line.contains(QChar(0x2713)));
    GuidedImportChoiceRowDelegate::Content one;
    one.title = QStringLiteral("Home");
    // A one-line title with no context, label or count is the smallest row, so it lands exactly on
    // the minimum of 40. The full row is then required to be taller, which shows that the minimum
    // is a floor and not a fixed height.
    EXPECT_EQ(GuidedImportChoiceRowDelegate::lines(one, 200).height, 40) << "at least 40 points";
    EXPECT_GT(laid.height, GuidedImportChoiceRowDelegate::lines(one, 200).height);
    EXPECT_EQ(GuidedImportChoiceRowDelegate::captionFont().pointSizeF(),
              Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF());
}

// A chosen row stands on the rows' selection pill, inside the pill's inset; an unchosen one,
// away from the pointer, shows its surface bare.
TEST(GuidedImportChoiceRow, AChosenRowStandsOnTheSelectionPill)
{
    // A plain list widget is enough to drive the delegate. The case depends on nothing of the
    // import page or its model.
    QListWidget list;
    // setItemDelegate() does not take ownership, so the list is also passed as the delegate's
    // parent and deletes it.
    list.setItemDelegate(new GuidedImportChoiceRowDelegate(&list));
    // Without a frame the viewport reaches the list's own edge, so a distance from a row's right
    // side is also a distance from the edge of the list.
    list.setFrameShape(QFrame::NoFrame);
    list.resize(320, 200);
    // The chosen row is added first and so is row 0, the other row 1. An item constructed with the
    // list is appended to it and owned by it.
    for (const bool chosen : {true, false}) {
        auto *item = new QListWidgetItem(chosen ? QStringLiteral("Home") : QStringLiteral("Work"), &list);
        // The items are checkable but not selectable, so what is drawn behind the chosen row has
        // to come from its check state and not from the view's selection.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The viewport is photographed rather than the list, because visualItemRect() answers in the
    // viewport's coordinates and the sampled points are then taken straight from those rectangles.
    const QImage shot = list.viewport()->grab().toImage();
    const QRect chosen = list.visualItemRect(list.item(0)), other = list.visualItemRect(list.item(1));
    // Beside the trailing edge, clear of any text: inside the pill, then in its inset.
    const auto at = [&](const QRect &row, int fromRight) { return shot.pixelColor(row.right() - fromRight, row.center().y()); };
    // The rows are compared with each other and not with a named colour, so the check holds in any
    // appearance. At 16 from the right edge the pill must make them differ; at 4 both must show
    // the same bare surface.
    EXPECT_NE(at(chosen, 16), at(other, 16)) << "the chosen row has its pill";
    EXPECT_EQ(at(chosen, 4), at(other, 4)) << "the pill keeps its inset from the list's edge";
}

// While the chosen folders are read for the review, the preparation panel stands in for the
// scope: it names the source, and its Cancel stops the reading and gives the scope back.
TEST_F(ImportViewModelTest, ThePreparationPanelStandsInWhileTheChosenFoldersAreRead)
{
    // The environment is changed before the model gets it: one notebook to list, and a reader that
    // can be held. Holding it is what keeps the preparation panel on screen long enough to be
    // looked at.
    ImportViewModel::Environment env = environment();
    env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
    // The reader waits on another thread while the test goes on, so the flag is atomic. It is
    // shared by pointer because the closure may outlive the part of the test that made it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The cancellation token is ignored on purpose. This reader still returns a complete draft
    // after Cancel, which is the late answer the last check of the test needs.
    env.readDesktopNotes = [release](const QSet<QString> &, const CancellationToken &) {
        while (!release->load())
            QThread::msleep(5);
        return ImportDraft::make(QStringLiteral("Gnote"), {candidate(QStringLiteral("gnote:1"), QStringLiteral("note"))});
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    // This lists the notebooks, a different call from reading their notes. It answers at once
    // here, so the model can settle on the scope step before the held reading begins.
    model.desktop().openDesktopNotes();
    waitIdle(model);
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    QApplication::processEvents();
    auto *panel = page.findChild<GuidedImportPreparationPanel *>();
    ASSERT_NE(panel, nullptr);
    // Asserted before the click, so that its being visible later can be put down to the reading.
    EXPECT_FALSE(panel->isVisible());
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    ASSERT_TRUE(review && review->isVisible());

    // Review is what starts the reading of the chosen notebooks. The model is busy as soon as the
    // click returns, before events are processed; the widgets are looked at only after
    // processEvents().
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(model.busy());
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(review->isVisible()) << "the panel takes the scope's place";
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("import.busy"))->isVisible()) << "not the plain reading line as well";
    EXPECT_EQ(panel->heading()->text(), QStringLiteral("Preparing your import"));
    // The role is asked of the accessible interface, because a screen reader moves between
    // headings by role and a label that merely looks like a heading would not be found.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->heading())->role(), QAccessible::Heading);
    EXPECT_EQ(panel->sourceName()->text(), Strings::App::importSourceTitle(GuidedImportSource::notes));
    EXPECT_EQ(panel->height(), 480);
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("import.stage"))->isVisible()) << "the panel stands alone, without the stage header";
    // The setup's heading row goes back to its general title, without the source's name.
    EXPECT_EQ(ImportSetupHeading::title(model), QStringLiteral("Import your notes and tasks"));
    EXPECT_EQ(ImportSetupHeading::subtitle(model), std::nullopt);

    // The order matters. Cancel is pressed while the reader is still held and the reader is
    // released only afterwards; the other way round the reading could finish first and bring up
    // the review.
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    release->store(true);
    QApplication::processEvents();
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(review->isVisible());
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("import.stage"))->isVisible());
    // waitForDone() lets the cancelled reader return its draft, and processEvents() delivers
    // whatever it queued. Without both, the check below could pass simply because the late answer
    // had not arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::scope) << "a reading stopped by Cancel brings no review";
}

// The panel stands at the lists' 480 in settings, also in a page taller than it, and takes the
// column's height in the first-run setup; the source's name is a secondary text that strengthens
// with the contrast setting, in light and dark.
TEST_F(ImportViewModelTest, ThePreparationPanelIsSizedLikeTheListsAndNamesTheSourceInTheContrastInk)
{
    // Both sizes are tried in pages of the same height, 1200. That is far more than 480, so a
    // panel that grows and one that keeps its height can be told apart.
    for (const bool setup : {false, true}) {
        ImportViewModel::Environment env = environment();
        env.desktopNotebooks = [] { return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}}; };
        // A flag for each round, so that the second reading is held again after the first was
        // released.
        auto release = std::make_shared<std::atomic<bool>>(false);
        env.readDesktopNotes = [release](const QSet<QString> &, const CancellationToken &) {
            while (!release->load())
                QThread::msleep(5);
            return ImportDraft::make(QStringLiteral("Gnote"), {candidate(QStringLiteral("gnote:1"), QStringLiteral("note"))});
        };
        ImportViewModel model(std::move(env));
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        page.setInOnboarding(setup);
        page.resize(640, 1200);
        page.show();
        model.desktop().openDesktopNotes();
        waitIdle(model);
        ASSERT_EQ(model.step(), GuidedImportStep::scope);
        auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
        ASSERT_TRUE(review);
        // The panel exists on screen only while the reading is held, so everything up to
        // cancelWork() below runs during that time.
        review->click();
        QApplication::processEvents();
        auto *panel = page.findChild<GuidedImportPreparationPanel *>();
        ASSERT_TRUE(panel && panel->isVisible());
        if (setup)
            EXPECT_GT(panel->height(), 480) << "in the setup the panel grows with the column";
        else
            EXPECT_EQ(panel->height(), 480);
        // The contrast amount belongs to the whole program. It is remembered and put back so that
        // later tests measure fonts and colours under the setting they expect.
        const double contrastBefore = AppContrast::shared().amount();
        AppContrast::shared().setAmount(1);
        for (const bool dark : {false, true}) {
            // The appearance is changed while the panel is up. The source's name must therefore
            // take the new colour when the appearance changes, and not only when it is built.
            AppearanceMonitor::shared().setOverride(Appearance::named(dark, false));
            EXPECT_EQ(panel->sourceName()->palette().color(QPalette::WindowText), ContrastForeground::color(panel->sourceName(), false))
                << (dark ? "dark" : "light");
        }
        AppContrast::shared().setAmount(contrastBefore);
        AppearanceMonitor::shared().setOverride(std::nullopt);
        // Cancelled before it is released, so the reading brings no review. The pool is then
        // emptied and events are delivered while the page and the model still exist, because both
        // go out of scope at the end of the round.
        model.cancelWork();
        release->store(true);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }
}

// The program's own choosers open where a person keeps files, not in the folder the program was
// started from (under scripts/run, its source tree).
TEST_F(ImportViewModelTest, TheFileChoosersOpenInTheDocumentsFolder)
{
    const QString documents = MarkdownExport::documentsFolder();
    // If the program were started in the documents folder, a chooser that simply opened in the
    // working folder would pass as well. The case stops here rather than prove nothing.
    ASSERT_NE(QDir(documents).absolutePath(), QDir::currentPath()) << "the case needs a working folder elsewhere";
    // Choosing files again is offered where nothing read can be imported.
    useCandidates({candidate("a.md", "note", std::nullopt, true)});
    ImportViewModel model(environment());
    // No chooser is passed, so the page opens its own file dialogs, which are what this test is
    // about.
    ImportPage page(model);
    page.setLoadsData(false);
    page.show();
    auto *replace = page.findChild<QAbstractButton *>(QStringLiteral("import.replace"));
    auto *csvTemplate = page.findChild<QAbstractButton *>(QStringLiteral("import.access.template"));
    ASSERT_TRUE(replace && csvTemplate);
    model.readFiles({QStringLiteral("/x/a.md")}, false);
    waitIdle(model);
    // The button for choosing files again belongs to the review, so the draft is taken there first
    // although its only note is blocked.
    reviewAllGroups(model);
    ASSERT_EQ(model.step(), GuidedImportStep::review);

    // The two buttons go through the same steps. The name is there for the trace alone, so that a
    // failure tells which chooser it was.
    for (const auto &[name, button] : {std::pair{"choose files again", replace}, std::pair{"save the CSV template", csvTemplate}}) {
        SCOPED_TRACE(name);
        // Empty until a file dialog has been seen, which keeps "no dialog opened" apart from
        // "opened in the wrong folder".
        std::optional<QString> opened;
        // A dialog may run an event loop of its own inside click(), and then nothing after the
        // click runs until it closes. A timer started beforehand still fires in that inner loop,
        // so it can read the folder and dismiss the dialog.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The cast passes over any other modal widget. The folder is taken as an absolute path
            // before reject(), which closes the dialog without a file being chosen.
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                opened = QDir(dialog->directory()).absolutePath();
                dialog->reject();
            }
        });
        poll.start();
        // A way out for the run: if a modal widget that the poll does not recognise holds the
        // click, it is closed after 5 seconds and the assertion below reports the missing file
        // dialog instead of the test hanging.
        QTimer::singleShot(5000, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        button->click();
        // Covers a dialog that opens without holding the click: the poll then has to be given time
        // after click() has returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened.has_value(); }, 5000));
        poll.stop();
        ASSERT_TRUE(opened.has_value()) << "no file dialog opened";
        EXPECT_EQ(*opened, QDir(documents).absolutePath());
    }
}

// The template's save panel opens over the page without holding it: the click returns with the
// panel shown, and choosing a place there writes the template; cancelling writes nothing.
TEST_F(ImportViewModelTest, TheTemplatePanelOpensWithoutHoldingThePage)
{
    ImportViewModel model(environment());
    ImportPage page(model);
    page.setLoadsData(false);
    page.show();
    auto *csvTemplate = page.findChild<QAbstractButton *>(QStringLiteral("import.access.template"));
    ASSERT_TRUE(csvTemplate);
    // Cancelling comes first and saving second, each with a file name of its own, so a file left
    // by one round cannot be taken for the result of the other.
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "saved" : "cancelled");
        const QString path = temp.file(choose ? QStringLiteral("saved.csv") : QStringLiteral("cancelled.csv"));
        // Set right after click() returns. The timer below copies it, so the copy tells whether
        // the panel was looked at after the click or from inside it.
        bool clickReturned = false;
        // Empty means that the timer has not run yet; a value is the answer. The wait further down
        // ends on its having a value, whichever it is.
        std::optional<bool> returnedBeforePanel;
        // A zero timer fires at the next turn of an event loop. If click() ran a loop of its own,
        // the timer would fire there with clickReturned still false; otherwise it fires in the
        // wait below, with it true.
        QTimer::singleShot(0, [&] {
            auto *panel = page.window()->findChild<QFileDialog *>(QStringLiteral("import.access.template-panel"));
            returnedBeforePanel = clickReturned;
            // If some other modal widget is up instead, it is closed so that a click it holds can
            // return and the failure can be reported.
            if (!panel) {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
                return;
            }
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
            if (choose) {
                // accept() is a protected slot of QFileDialog, so it is called by name through the
                // meta-object. The file has to be selected first, because accepting takes what is
                // selected at that moment.
                panel->selectFile(path);
                QMetaObject::invokeMethod(panel, "accept");
            } else {
                panel->reject();
            }
        });
        csvTemplate->click();
        clickReturned = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return returnedBeforePanel.has_value(); }, 5000));
        EXPECT_TRUE(*returnedBeforePanel) << "the click waited for the panel";
        QFile written(path);
        // One check for both rounds: the file must exist exactly when a place was chosen.
        EXPECT_EQ(written.exists(), choose);
        if (choose) {
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // Compared whole with the model's own template, so an empty or partly written file
            // fails as well.
            EXPECT_EQ(written.readAll(), ImportViewModel::csvTemplate());
        }
        EXPECT_FALSE(model.message());
    }
}

// The page over the model and the real file reader: chosen files are listed with their
// warnings, and the start button hands the parts to the outbox.
TEST_F(ImportViewModelTest, PageReadsChosenFilesAndStartsTheImport)
{
    const QString root = temp.file(QStringLiteral("chosen"));
    QDir().mkpath(root);
    // Writes one file and returns its full path. The QFile closes as the helper returns, which
    // flushes the bytes before the reader opens the file.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(root + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QStringList chosen{write(QStringLiteral("Trip.md"), "# Trip\n\nPack the tent.\n"),
                             write(QStringLiteral("list.csv"), "type,title,due\ntask,Buy milk,2026-01-05\n")};
    const QString staging = temp.file(QStringLiteral("staging"));
    // The fixture's fake reader is replaced by the real one, with its staging folder under the
    // test's temporary files. The folder is captured by value because the reader is called later,
    // while the model is reading.
    fakes->reader = [staging](const QStringList &paths, const QString &draftID, bool vault) {
        return ImportFileReader::read(paths, draftID, staging, vault);
    };
    ImportViewModel model(environment());
    // The chooser answers with both files whatever it is asked for, so the click on the button
    // goes straight on to reading.
    ImportPage page(model, [chosen](QWidget *, const ImportPage::ChooserRequest &) { return chosen; });
    page.resize(640, 800);
    page.show();
    auto *files = page.findChild<QPushButton *>(QStringLiteral("ostrel.import.source.files"));
    auto *choose = page.findChild<QPushButton *>(QStringLiteral("import.choose-files"));
    ASSERT_TRUE(files && choose);
    EXPECT_FALSE(choose->isVisible()) << "files are chosen once the source is";
    // The two clicks follow the person's path: choosing the source opens the access step and only
    // there does the button for choosing files appear. Reading then runs in the background, hence
    // the wait.
    QTest::mouseClick(files, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_TRUE(choose->isVisible());
    QTest::mouseClick(choose, Qt::LeftButton);
    waitIdle(model);
    QApplication::processEvents();
    // The files' groups come first, none chosen: Return goes nowhere until one is.
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *all = page.findChild<QAbstractButton *>(QStringLiteral("import.scope.all"));
    ASSERT_TRUE(groups && review && all);
    ASSERT_TRUE(groups->isVisible()) << "the groups of what was read are chosen before its review";
    ASSERT_EQ(groups->count(), 2) << "the note and the task fall into groups of their own";
    EXPECT_FALSE(review->isEnabled());
    EXPECT_EQ(review->text(), QStringLiteral("Review import"));
    // With no group chosen, Return on the list must not get round the disabled Review button. The
    // same key is pressed again further down, once all are chosen, and must then go on.
    groups->setFocus();
    QTest::keyClick(groups, Qt::Key_Return);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    // The button turns into its opposite after it is used, so its title tells which way the next
    // press goes.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(all->text(), QStringLiteral("Deselect all"));
    ASSERT_TRUE(review->isEnabled());
    // One note and one task are counted together as "2 items". Where the chosen candidates are all
    // tasks the button names them, as in "Review 1 task".
    EXPECT_EQ(review->text(), QStringLiteral("Review 2 items"));
    // Escape goes back to the choice of files, asking first; staying keeps the groups.
    QTest::keyClick(groups, Qt::Key_Escape);
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    QTest::keyClick(groups, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review) << "Return takes the step's Review";
    EXPECT_FALSE(groups->isVisible());
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
    ASSERT_TRUE(list && list->isVisible());
    // Here the review lists exactly one row per candidate, which is what lets the loop below go
    // over rows by index.
    ASSERT_EQ(list->count(), int(model.draft()->candidates.size()));
    EXPECT_GE(list->count(), 2);
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isEnabled()) << "nothing is chosen yet";
    // Choosing the groups decides what is listed for review, not what is imported: the start
    // button stayed disabled until the candidates themselves were chosen.
    chooseAll(model);
    QApplication::processEvents();
    ASSERT_TRUE(start->isEnabled());
    // Leaving one out changes what the button promises.
    const qsizetype selected = model.draft()->selected.size();
    ASSERT_GE(selected, 2);
    // The first checked row is unchecked and the loop stops, so exactly one candidate is left out.
    // Going by check state keeps this independent of the order of the rows.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->checkState() == Qt::Checked) {
            list->item(row)->setCheckState(Qt::Unchecked);
            break;
        }
    }
    // Two were selected, so 2 - 1 = 1 is left. The button's title and the queued part below must
    // both come to the same number.
    EXPECT_EQ(model.draft()->selected.size(), selected - 1);
    EXPECT_EQ(start->text(), QStringLiteral("Import 1 item"));
    QTest::mouseClick(start, Qt::LeftButton);
    // Fatal, because the lines below read the front of the queue.
    ASSERT_EQ(fakes->queue.size(), 1u);
    // Checked in what was queued and not in the draft, so the row that was unchecked is known to
    // have stayed out of the part that is sent.
    EXPECT_EQ(command(fakes->queue.front()).items.size(), std::size_t(selected - 1));
    // The review's footer: the stage and its caption beside the buttons.
    auto *footer = page.findChild<GuidedImportFooterRow *>(QStringLiteral("import.footer"));
    ASSERT_TRUE(footer && footer->isVisible());
    auto *status = page.findChild<QLabel *>(QStringLiteral("import.review.status.title"));
    ASSERT_TRUE(status && status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Queued"));
    auto *detail = page.findChild<QLabel *>(QStringLiteral("import.review.status.caption"));
    ASSERT_TRUE(detail && detail->isVisible());
    EXPECT_EQ(detail->text(), QStringLiteral("Your import is saved and waiting to start."));
    auto *cancel = page.findChild<QAbstractButton *>(QStringLiteral("import.cancel"));
    ASSERT_TRUE(cancel && cancel->isVisible());
    // Which arrangement a page 640 wide gets depends on the widths of the texts, so both are
    // allowed and each has its own rule. The points are mapped to the footer because the status
    // title and the button lie in different parents.
    if (footer->sideBySide())
        EXPECT_LE(status->mapTo(footer, QPoint(status->width(), 0)).x(), cancel->mapTo(footer, QPoint(0, 0)).x())
            << "the status leads, the buttons stand at the trailing edge";
    else
        EXPECT_LE(status->mapTo(footer, QPoint(0, status->height())).y(), cancel->mapTo(footer, QPoint(0, 0)).y()) << "stacked";
    EXPECT_FALSE(start->isVisible());
    // A part the service refused says why, beside Try Again.
    fakes->failures[fakes->queue.front().batchID] = QStringLiteral("The import couldn\u2019t be sent.");
    // The failure was put into the fake behind the model's back. The signal is emitted by hand so
    // that the page reads the state again.
    emit model.changed();
    QApplication::processEvents();
    EXPECT_EQ(status->text(), QStringLiteral("Needs attention"));
    auto *failure = page.findChild<QLabel *>(QStringLiteral("import.review.status.failure"));
    ASSERT_TRUE(failure && failure->isVisible());
    EXPECT_EQ(failure->text(), QStringLiteral("The import couldn\u2019t be sent."));
    EXPECT_FALSE(detail->isVisible()) << "the failure stands in for the caption";
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible());
    // Without clearing this, the import would still count as failed and offer its retry after it
    // was stopped, and the last check of this test looks for exactly that.
    fakes->failures.clear();
    emit model.changed();
    // Stopping what is being sent is asked first; keeping it on changes nothing.
    QTest::mouseClick(cancel, Qt::LeftButton);
    auto *confirm = page.findChild<AppDialogPresentation *>(QStringLiteral("import.cancel-confirmation"));
    ASSERT_TRUE(confirm && confirm->isVisible());
    // The question being up must not have stopped anything: the count grows only once the stop is
    // confirmed.
    EXPECT_EQ(fakes->cancels.size(), 0u);
    QStringList texts;
    // The texts are collected from whatever labels the dialog has and looked up by content, so the
    // check does not depend on how they are laid out or ordered.
    for (auto *label : confirm->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancel this import?"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Stops the remaining items. Check import history for anything already copied.")));
    // This is the dialog's own way out, the one that keeps the import going. The button that stops
    // it is the one titled "Cancel import", found by its text further down.
    ASSERT_TRUE(confirm->cancelButton());
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(confirm->isVisible());
    EXPECT_EQ(fakes->cancels.size(), 0u);
    // The same dialog object is used for the second question, so the pointer found earlier still
    // serves to look for its buttons.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QAbstractButton *stop = nullptr;
    for (auto *b : confirm->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Cancel import"))
            stop = b;
    ASSERT_TRUE(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    QApplication::processEvents();
    // Exactly one stop in all: the declined question added none and the confirmed one is not
    // counted twice.
    EXPECT_EQ(fakes->cancels.size(), 1u);
    EXPECT_EQ(status->text(), QStringLiteral("Stopping import"));
    EXPECT_EQ(detail->text(), QStringLiteral("Anything already copied stays in your library."));
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("import.retry"))->isVisible()) << "nothing failed to try again";
}

// The scope's groups and list choice act on the model, a bad list name holds the review, and
// the review has no groups of its own.
// Each step puts the keyboard on something a screen reader can name: in the first-run setup
// (which heads the steps itself) the step's first control, and the review its first candidate.
TEST_F(ImportViewModelTest, EachStepPutsTheKeyboardOnANamedControl)
{
    // Two notes without a list or tags of their own, so the steps can be walked quickly in both
    // modes and the review has more than one candidate to put the keyboard on.
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    for (const bool setup : {true, false}) {
        SCOPED_TRACE(setup ? "first-run setup" : "import page");
        // The last round's saved import would come back at its review.
        cache.remove(ReadCache::Kind::importDraft, scope);
        ImportViewModel model(environment());
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/a.md")}; });
        page.setInOnboarding(setup);
        page.resize(640, 800);
        page.show();
        // Qt gives keyboard focus to a widget only in the active window, so without this
        // focusWidget() could stay null however well the page places the focus.
        page.activateWindow();
        // Called before any name is asked for, since Qt keeps the accessible interface it has made
        // for an object and hands out the same one later.
        DesignAccessibility::install();
        // Answers what a screen reader would say for the present focus. Events are processed
        // first, because a step may move the focus only after it is shown.
        const auto focusedName = [] {
            QApplication::processEvents();
            QWidget *focus = QApplication::focusWidget();
            QAccessibleInterface *face = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
            // A list keeps the widget focus itself while its current row is what is read out.
            // focusChild() leads to that row, so the name is the row's and not the list's.
            if (face && face->focusChild())
                face = face->focusChild();
            return face ? face->text(QAccessible::Name) : QStringLiteral("(no focus)");
        };
        // The steps are walked with clicks on the page's own buttons, so the focus is moved by the
        // page as it would be for a person and not by the test.
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("ostrel.import.source.files")), Qt::LeftButton);
        ASSERT_EQ(model.step(), GuidedImportStep::access);
        EXPECT_FALSE(focusedName().isEmpty()) << "access step";
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-files")), Qt::LeftButton);
        waitIdle(model);
        ASSERT_EQ(model.step(), GuidedImportStep::scope);
        EXPECT_FALSE(focusedName().isEmpty()) << "scope step";
        QTest::mouseClick(page.findChild<QAbstractButton *>(QStringLiteral("import.scope.all")), Qt::LeftButton);
        QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.scope.review")), Qt::LeftButton);
        waitIdle(model);
        ASSERT_EQ(model.step(), GuidedImportStep::review);
        auto *list = page.findChild<QListWidget *>(QStringLiteral("import.review.list"));
        ASSERT_TRUE(list);
        QApplication::processEvents();
        // In the review it is not enough that something has a name: the list itself must have the
        // keyboard.
        EXPECT_EQ(QApplication::focusWidget(), list) << "review: " << focusedName().toStdString();
        ASSERT_TRUE(list->currentItem());
        // Only rows standing for candidates can be checked, so the flag tells such a row from a
        // heading, on which Space would have nothing to set.
        EXPECT_TRUE(list->currentItem()->flags() & Qt::ItemIsUserCheckable) << "the first candidate, not a heading";
        EXPECT_FALSE(focusedName().isEmpty());
        // The row's name was checked above. The list is named separately, since a screen reader
        // tells the container along with the row inside it.
        QAccessibleInterface *listFace = QAccessible::queryAccessibleInterface(list);
        EXPECT_FALSE(listFace->text(QAccessible::Name).isEmpty()) << "heard after its row";
        auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
        ASSERT_TRUE(groups);
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(groups)->text(QAccessible::Name).isEmpty());
    }
}

// Works the widgets and checks the model behind them: checking a row changes the plan's groups,
// choosing one list holds Review until a name is typed, and that name must arrive on every queued
// task.
TEST_F(ImportViewModelTest, PageChoosesGroupsAndOneList)
{
    auto task = [](const QString &key, const QString &list) {
        ImportCandidate c = candidate(key, "task");
        c.item.list = list;
        return c;
    };
    // Two tasks in two lists make two groups, in the order Home, Work. In the end both must go to
    // a third name, which neither task had.
    useCandidates({task("h1", "Home"), task("w1", "Work")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/list.csv")}; });
    page.resize(640, 900);
    page.show();
    model.readFiles({QStringLiteral("/x/list.csv")}, false);
    waitIdle(model);
    QApplication::processEvents();
    auto *groups = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    auto *choice = page.findChild<QComboBox *>(QStringLiteral("import.scope.destination-choice"));
    auto *name = page.findChild<QLineEdit *>(QStringLiteral("ostrel.import.destination"));
    auto *warning = page.findChild<QLabel *>(QStringLiteral("import.scope.destination-warning"));
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    // All widgets are looked up once, at the start. They exist from the beginning and are shown or
    // hidden as the steps change, so the pointers stay good to the end.
    ASSERT_TRUE(groups && choice && name && warning && review && start);
    ASSERT_TRUE(groups->isVisible());
    ASSERT_EQ(groups->count(), 2);
    EXPECT_TRUE(groups->item(0)->text().startsWith(QStringLiteral("Home")));
    // The count is read from an item role of its own and not from the row's text, since the
    // delegate draws it apart from the title.
    EXPECT_EQ(groups->item(0)->data(Qt::UserRole + 8).toString(), QStringLiteral("1 item"));
    // Changing the item's check state takes the same road as a click on its box: the page has to
    // notice and pass it on to the model.
    groups->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(model.plan()->selectedGroups.size(), 1u);
    // Rows and scopeChoices() keep the same order, so row 1 must have selected the id at index 1.
    // A count of one alone would also pass if the wrong group had been chosen.
    EXPECT_EQ(model.plan()->selectedGroups.count(model.scopeStep().scopeChoices()[1].id), 1u);
    QApplication::processEvents();
    EXPECT_EQ(review->text(), QStringLiteral("Review 1 task"));
    groups->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(model.plan()->selectedGroups.size(), 2u);

    EXPECT_FALSE(name->isVisible());
    // Index 1 is the choice of one list for all tasks. It alone opens the name field, and with the
    // name still empty it shows the warning and disables Review although both groups are chosen.
    choice->setCurrentIndex(1);
    EXPECT_TRUE(model.scopeStep().singleDestination());
    ASSERT_TRUE(name->isVisible());
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(review->isEnabled()) << "one list needs its name first";
    // The picker is labelled by its row's label for assistive technologies.
    QStringList labels;
    // relations() gives pairs of another object's interface and its relation to this one.
    // Comparing the complete list also proves that there is exactly one label and not a second one
    // left from elsewhere.
    for (const auto &[other, relation] : QAccessible::queryAccessibleInterface(choice)->relations(QAccessible::Label))
        labels << other->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{QStringLiteral("List")});
    // The warning and the hint are captions in the secondary text colour, not body text.
    auto *hint = page.findChild<QLabel *>(QStringLiteral("import.scope.destination-hint"));
    ASSERT_TRUE(hint);
    // Size and colour are both derived from the design's own calls, so the check follows the
    // contrast and the appearance the test runs under.
    const double caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)).pointSizeF();
    for (QLabel *line : {warning, hint}) {
        SCOPED_TRACE(line->objectName().toStdString());
        EXPECT_DOUBLE_EQ(line->font().pointSizeF(), caption);
        EXPECT_EQ(line->palette().color(QPalette::WindowText),
                  SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(line)));
    }
    // Typed key by key, as a person would, so the name reaches the model through the field's own
    // change signal. Setting it on the model would leave that connection untested.
    QTest::keyClicks(name, QStringLiteral("Errands"));
    EXPECT_EQ(model.scopeStep().destinationName(), "Errands");
    EXPECT_FALSE(warning->isVisible());
    ASSERT_TRUE(review->isEnabled());
    QTest::mouseClick(review, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_FALSE(groups->isVisible());
    EXPECT_FALSE(name->isVisible()) << "where the tasks go was chosen with the scope";
    // The review has one choice of all: its own bar's.
    QStringList allControls;
    // The ending "elect all" fits both "Select all" and "Deselect all", so the control is found
    // whichever way it stands. Hidden ones are passed over, since the scope step's control still
    // exists behind the review.
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().endsWith(QStringLiteral("elect all")))
            allControls << button->objectName();
    EXPECT_EQ(allControls, QStringList{QStringLiteral("import.review.all")});
    chooseAll(model);
    QApplication::processEvents();
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_EQ(fakes->queue.size(), 1u);
    // Looks at each queued item and not just the first: the tasks came from Home and Work, and
    // both must now carry the one name typed above.
    for (const ImportItem &item : command(fakes->queue.front()).items)
        EXPECT_EQ(item.sourceMetadata.at("_ostrel_list"), "Errands");
}

// Each scope choice reads as a check box a screen reader can set: named by its spoken label,
// checked while chosen, flipped by its action; a note that cannot be imported is a disabled box.
// While the scope step holds nothing for the signed-in account, its one way on is "Choose
// another app", which goes back to the sources; Review comes back with the account.
TEST_F(ImportViewModelTest, TheScopeStepWithNothingListedOffersAnotherApp)
{
    useCandidates({candidate("a.md", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.resize(720, 900);
    page.show();
    model.readFiles({QStringLiteral("/x/a.md")}, false);
    waitIdle(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *other = page.findChild<QPushButton *>(QStringLiteral("import.scope.other-source"));
    ASSERT_TRUE(review && other);
    EXPECT_TRUE(review->isVisible());
    EXPECT_FALSE(other->isVisible());

    // Another account signs in while the page shows a draft read for the first. What is on screen
    // no longer belongs to the account in force, so scopeReady() must turn false.
    fakes->scope = QStringLiteral("another-account");
    model.setMessage(std::nullopt);
    // The change of account in the fake tells nobody. Setting a message makes the model report a
    // change, and the page then reads its state again; the text itself plays no part.
    model.setMessage(QStringLiteral("refresh"));
    QApplication::processEvents();
    EXPECT_FALSE(model.scopeReady());
    EXPECT_FALSE(review->isVisible());
    ASSERT_TRUE(other->isVisible());
    EXPECT_EQ(other->text(), QStringLiteral("Choose another app"));
    EXPECT_TRUE(qobject_cast<GuidedImportActionButton *>(other)) << "a button of the import's own style";
    EXPECT_TRUE(other->isEnabled());
    // Pressed from the keyboard: Space activates a focused push button, so this also shows that
    // the replacement button can be used without a pointer.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Space);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// Reads the rows as assistive technology does, through the list's accessible children, and sets
// them by their actions. The outcome is checked in the draft, so a box that only looks flipped
// would not pass.
TEST_F(ImportViewModelTest, TheScopeChoicesAreCheckBoxes)
{
    // The tag is there for the spoken name: the row must read as its title followed by the tag,
    // "Title a.md, work".
    ImportCandidate tagged = candidate(QStringLiteral("a.md"), "note");
    tagged.item.tags = {QStringLiteral("work")};
    // The third note is blocked. It keeps its row, so the list and its accessible children both
    // count three, but it must not be possible to choose it.
    useCandidates({tagged, candidate(QStringLiteral("b.md"), "note"), candidate(QStringLiteral("c.md"), "note", std::nullopt, true)});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(640, 900);
    page.show();
    // For this source the notes are listed one by one in the scope, already chosen, instead of as
    // groups that start unchosen.
    model.selectSource(GuidedImportSource::bear);
    model.readFiles({QStringLiteral("/x")}, false);
    waitIdle(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    auto *list = page.findChild<QListWidget *>(QStringLiteral("import.scope.list"));
    ASSERT_TRUE(list && list->count() == 3);
    // This role holds the note's own id, the same one the draft's selection uses, so the
    // accessible row and the model can be compared.
    const QString a = list->item(0)->data(Qt::UserRole + 1).toString();
    QAccessibleInterface *rows = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->childCount(), 3);
    // The children are fetched by position: 0 is the tagged note, 2 the blocked one.
    QAccessibleInterface *first = rows->child(0), *blocked = rows->child(2);
    ASSERT_TRUE(first && blocked);
    EXPECT_EQ(first->role(), QAccessible::CheckBox);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Title a.md, work"));
    EXPECT_TRUE(first->state().checkable);
    EXPECT_TRUE(first->state().checked) << "an export's notes start chosen";
    EXPECT_EQ(first->text(QAccessible::Value), QStringLiteral("Selected"));
    EXPECT_EQ(blocked->role(), QAccessible::CheckBox);
    EXPECT_TRUE(blocked->state().disabled);
    EXPECT_FALSE(blocked->state().checked);

    QAccessibleActionInterface *actions = first->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    // The action is called as a screen reader would call it, without a click or a key. It has to
    // reach the draft's selection and not just the box.
    actions->doAction(QAccessibleActionInterface::toggleAction());
    QApplication::processEvents();
    EXPECT_FALSE(model.draft()->selected.contains(a)) << "the toggle leaves the note out";
    // The interface is asked for again because the list may have been refreshed after the change,
    // and a row's interface taken earlier need not describe the row there now.
    rows = QAccessible::queryAccessibleInterface(list);
    EXPECT_FALSE(rows->child(0)->state().checked);
    EXPECT_EQ(rows->child(0)->text(QAccessible::Value), QStringLiteral("Not selected"));
    // Press is tried beside toggle because assistive tools use either; on a check box both must
    // flip it.
    rows->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    EXPECT_TRUE(model.draft()->selected.contains(a)) << "pressing flips it back";
    // A disabled box that still offered an action could be flipped through it. With no action
    // names there is nothing to call.
    EXPECT_TRUE(rows->child(2)->actionInterface()->actionNames().isEmpty()) << "nothing to set on a blocked note";
}

// The notes app did not answer; the person starts it and comes back to the program: the step
// asks again by itself and goes on to the notebooks, with nothing pressed.
TEST_F(ImportViewModelTest, BackInTheProgramTheAccessStepAsksAgainAndGoesOn)
{
    ImportViewModel::Environment env = environment();
    // The listing runs away from the test's thread, so the flags it reads and the count it keeps
    // are atomic, and they are shared by pointer with the closure.
    auto gnoteAnswers = std::make_shared<std::atomic_bool>(false);
    auto asked = std::make_shared<std::atomic_int>(0);
    // Held while the test looks at the step during a check.
    auto gate = std::make_shared<QSemaphore>(0);
    // While this is set a listing stops at the semaphore, which starts at 0, until the test
    // releases it. That gives a check under way that lasts as long as the test needs.
    auto gated = std::make_shared<std::atomic_bool>(false);
    // The count comes first, so a listing is counted even when it is held or ends in a failure.
    // The checks below can therefore tell whether the program was asked at all.
    env.desktopNotebooks = [gnoteAnswers, asked, gate, gated] {
        ++*asked;
        if (*gated)
            gate->acquire();
        // A listing that fails this way is what the model turns into denied access, with the
        // failure's text for the person to read.
        if (!*gnoteAnswers)
            throw ImportCSV::Failure(QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    page.chooseSource(GuidedImportSource::notes);
    // Nothing is pressed here: choosing this source on the page asks for the notebooks by itself,
    // and the failed answer arrives later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
    QTest::qWait(50);
    // The program's change to the background and back is announced by hand, since no real window
    // switch happens in a test. Both states are sent, because coming back means having been away
    // first.
    const auto comeBack = [] {
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    };

    // Still not answering: the step stays as it was, its buttons usable again once asked.
    int before = *asked;
    *gated = true;
    // The gate is closed before coming back, so the check that starts is still unfinished when the
    // lines below look at the step. checking() is true as soon as the signal has been handled.
    comeBack();
    EXPECT_TRUE(model.desktop().checking());
    QApplication::processEvents();
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("import.access.retry"))->isEnabled()) << "no second way in while it asks";
    // The footer tells that the source is being read: the working stage, its bar turning.
    const GuidedImportFooterStatus asking = GuidedImportFooterStatus::make(model);
    // Made from the model alone, at the moment the listing hangs at the gate. The same call after
    // the check has ended must no longer report progress.
    EXPECT_TRUE(asking.present);
    EXPECT_EQ(asking.kind, GuidedImportFooterStatus::Kind::progress);
    EXPECT_EQ(asking.stageTitle, QStringLiteral("Preparing your import"));
    EXPECT_EQ(asking.bar, GuidedImportFooterStatus::Bar::indeterminate);
    *gated = false;
    // The flag is cleared before the release, so later listings run through. One release frees
    // exactly the one listing that waits.
    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.desktop().checking(); }, 3000));
    QApplication::processEvents();
    // Exactly one more: coming back asks once, however many signals the change of state sends. The
    // answer was still a failure, so the step and the denial stay and the retry button can be used
    // again.
    EXPECT_EQ(*asked, before + 1);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_TRUE(model.desktop().accessDenied());
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("import.access.retry"))->isEnabled());
    EXPECT_NE(GuidedImportFooterStatus::make(model).kind, GuidedImportFooterStatus::Kind::progress);

    *gnoteAnswers = true;
    // Now the listing succeeds, and coming back is the only thing done, so the move to the scope
    // step is the page's own doing.
    comeBack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.step() == GuidedImportStep::scope; }, 3000));
    waitIdle(model);
    EXPECT_FALSE(model.desktop().checking());
    EXPECT_FALSE(model.desktop().accessDenied());
    ASSERT_EQ(model.scopeStep().notebooks().size(), 1u);
    EXPECT_EQ(model.scopeStep().notebooks()[0].title, QStringLiteral("Work"));

    // Past the access step, coming back asks nothing.
    before = *asked;
    comeBack();
    // Waits a moment with events running, so that an unwanted question would have time to show in
    // the count. Checking at once would prove nothing.
    QTest::qWait(50);
    EXPECT_EQ(*asked, before);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
}

// What the access step says and offers for each source, and what its buttons start.
TEST_F(ImportViewModelTest, AccessStepShowsEachSourcesWayIn)
{
    ImportViewModel::Environment env = environment();
    auto gnoteAnswers = std::make_shared<bool>(false);
    // One closure serves both outcomes: it fails until the test sets the flag, then returns one
    // notebook. The retry near the end of the test relies on that change.
    env.desktopNotebooks = [gnoteAnswers] {
        if (!*gnoteAnswers)
            throw ImportCSV::Failure(QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
        return std::vector<DesktopNotebook>{{QStringLiteral("Work"), QStringLiteral("Work")}};
    };
    // The map is shared, so the test can change later what the service answers. It starts empty:
    // no source can be connected, and the first cases therefore see the file export of each
    // source.
    auto available = std::make_shared<std::map<QString, bool>>();
    // The answer is copied in the coroutine's body when it runs, so it holds whatever the map says
    // at that moment.
    env.sourceAvailability = [available]() -> QCoro::Task<std::map<QString, bool>> {
        std::map<QString, bool> answer = *available;
        co_return answer;
    };
    // The model is given a pointer to the connected session, which in turn uses the browser
    // session. Both are declared before the model and so outlive it.
    OAuthSession browser;
    ConnectedImportSession connected(browser, nullptr);
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    // The chooser records each request and returns no files. A click can be checked for what it
    // asked without starting a reading that would leave the access step.
    QStringList chosen;
    std::vector<ImportPage::ChooserRequest> asked;
    ImportPage page(model, [&chosen, &asked](QWidget *, const ImportPage::ChooserRequest &request) {
        chosen << (request.folders ? QStringLiteral("folder") : QStringLiteral("files"));
        asked.push_back(request);
        return QStringList{};
    });
    page.resize(720, 900);
    page.show();
    auto label = [&](const char *name) { return page.findChild<QLabel *>(QString::fromLatin1(name)); };
    // A widget that is missing and one that is hidden both count as not shown, which is what a
    // person would see in either case.
    auto shown = [&](const char *name) {
        auto *w = page.findChild<QWidget *>(QString::fromLatin1(name));
        return w && w->isVisible();
    };
    // Starting over first leaves no draft behind, so choosing the next source goes straight to its
    // access step instead of raising the discard question.
    auto pick = [&](GuidedImportSource source) {
        model.startOver();
        page.chooseSource(source);
        QApplication::processEvents();
        EXPECT_EQ(model.step(), GuidedImportStep::access);
        EXPECT_FALSE(shown("import.scope.list")) << "only the access step shows";
        EXPECT_FALSE(shown("ostrel.import.source.files"));
    };

    // What one source must show: its texts, the buttons that are visible, the file kinds its
    // chooser is limited to and the first button's title. An absent trademark means that the line
    // must be hidden.
    struct Case {
        GuidedImportSource source;
        QString explanation;
        std::optional<QString> trademark;
        std::vector<const char *> buttons;
        QStringList extensions;
        QString title;  // of the first button
    };
    const Case cases[] = {
        {GuidedImportSource::files, QStringLiteral("Choose a file or folder. Review the contents and destinations before importing."),
         std::nullopt, {"import.choose-files", "import.choose-folder", "import.access.formats"}, {}, QStringLiteral("Choose files\u2026")},
        {GuidedImportSource::evernote, QStringLiteral("In the Evernote desktop app, select your notes or notebook. Export as ENEX, then choose that file here."),
         QStringLiteral("EVERNOTE and the Evernote Elephant logo are trademarks of Bending Spoons US Inc. and used under a license."),
         {"import.choose-files"}, {QStringLiteral("enex")}, QStringLiteral("Choose file\u2026")},
        {GuidedImportSource::notion, QStringLiteral("In Notion, open Settings and choose Export all workspace content. Choose Markdown & CSV and include subpages, then choose the ZIP here. Database CSV files need review."),
         QStringLiteral("Notion and the Notion logo are trademarks of Notion Labs, Inc. Ostrel is independent of Notion."), {"import.choose-files"},
         {QStringLiteral("zip"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("csv"), QStringLiteral("html")},
         QStringLiteral("Choose file\u2026")},
        {GuidedImportSource::obsidian, QStringLiteral("Choose your Obsidian vault folder. Ostrel reads its notes and linked files directly. You\u2019ll choose which folders to bring over next."),
         std::nullopt, {"import.choose-vault"}, {}, QStringLiteral("Choose vault\u2026")},
    };
    // Every button the step can offer, whatever the source. Going through the complete list for
    // each case catches a button left over from the source before, not just one that is missing.
    const std::vector<const char *> all{"import.choose-files", "import.choose-folder", "import.choose-vault", "import.connect",
                                        "import.access.use-export", "import.access.continue", "import.access.retry",
                                        "import.access.formats"};
    for (const Case &c : cases) {
        // The source goes into the trace as its enum number, which is what a failure in the loop
        // will show.
        SCOPED_TRACE(int(c.source));
        pick(c.source);
        EXPECT_EQ(label("import.access.explanation")->text(), c.explanation);
        EXPECT_EQ(shown("import.access.trademark"), c.trademark.has_value());
        if (c.trademark) {
            EXPECT_EQ(label("import.access.trademark")->text(), *c.trademark);
        }
        // Searching with a string_view compares the characters. Two const char pointers would be
        // compared by address, and equal names need not share one.
        for (const char *button : all)
            EXPECT_EQ(shown(button), std::find(c.buttons.begin(), c.buttons.end(), std::string_view(button)) != c.buttons.end()) << button;
        // The first button opens the panel for the source's own kinds of file, or its vault folder.
        asked.clear();
        // The first button in a case's list is its main way in. Its title is checked before it is
        // pressed.
        EXPECT_EQ(page.findChild<QPushButton *>(QString::fromLatin1(c.buttons.front()))->text(), c.title);
        QTest::mouseClick(page.findChild<QPushButton *>(QString::fromLatin1(c.buttons.front())), Qt::LeftButton);
        ASSERT_EQ(asked.size(), 1u);
        // Only the vault is chosen as a folder here; the other first buttons ask for files. For
        // the files source the button reads "Choose files…" while the chooser's own prompt is
        // "Choose file…".
        EXPECT_EQ(asked[0].folders, c.source == GuidedImportSource::obsidian);
        EXPECT_EQ(asked[0].prompt, c.source == GuidedImportSource::obsidian ? QStringLiteral("Choose vault\u2026") : QStringLiteral("Choose file\u2026"));
        EXPECT_EQ(asked[0].extensions, c.extensions);
    }
    // Forgets the clicks of the table, so that the folder request further down is the only entry
    // left.
    chosen.clear();

    // Files: the formats group opens and stays open while the page lives.
    pick(GuidedImportSource::files);
    EXPECT_FALSE(shown("import.access.formats.content"));
    // A disclosure control: the arrows open and close it, its state is read out, a click flips it.
    auto *formats = page.findChild<DisclosureHeader *>(QStringLiteral("import.access.formats"));
    ASSERT_TRUE(formats);
    // Reaching it by Tab is needed for the arrow keys below to be of any use to someone without a
    // pointer.
    EXPECT_TRUE(formats->focusPolicy() & Qt::TabFocus);
    // Right opens and Left closes, in that direction only, while a click flips. The click comes
    // last and leaves the group open for the measurements that follow.
    QTest::keyClick(formats, Qt::Key_Right);
    EXPECT_TRUE(shown("import.access.formats.content"));
    EXPECT_TRUE(formats->expanded());
    QTest::keyClick(formats, Qt::Key_Left);
    EXPECT_FALSE(shown("import.access.formats.content"));
    QTest::mouseClick(formats, Qt::LeftButton);
    EXPECT_TRUE(shown("import.access.formats.content"));
    EXPECT_TRUE(page.findChild<QuietActionButton *>(QStringLiteral("import.access.template"))) << "the template is a quiet action";
    // Titles are body text; notes and the formats' lines are captions.
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    const QList<QLabel *> formatLines = page.findChild<QWidget *>(QStringLiteral("import.access.formats.content"))->findChildren<QLabel *>();
    // Exactly two lines, so that the loops over them cannot pass by having nothing to look at.
    ASSERT_EQ(formatLines.size(), 2);
    for (const QLabel *line : formatLines) {
        EXPECT_EQ(line->font().pointSizeF(), caption.pointSizeF()) << line->text().toStdString();
        EXPECT_EQ(line->font().weight(), QFont::Medium);
    }
    for (const char *name : {"import.access.note", "import.access.trademark"}) {
        EXPECT_EQ(label(name)->font().pointSizeF(), caption.pointSizeF()) << name;
        EXPECT_EQ(label(name)->font().weight(), QFont::Normal) << name;
    }
    // The formats open 8 points under their header, inside the group.
    const QWidget *formatsContent = page.findChild<QWidget *>(QStringLiteral("import.access.formats.content"));
    // Top of the first line less bottom of the header, both in the page's coordinates because the
    // two have different parents: a header ending at 300 puts the line at 308.
    EXPECT_EQ(formatLines.front()->mapTo(&page, QPoint()).y() - formats->mapTo(&page, QPoint(0, formats->height())).y(), 8);
    EXPECT_TRUE(qobject_cast<AppDisclosureGroup *>(formatsContent->parentWidget())) << "header and formats are one disclosure group";
    // Explanations, notes and the formats are painted in the secondary text colour.
    const auto secondary = [](const QWidget *w) {
        return SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(w));
    };
    for (const char *name : {"import.access.explanation", "import.access.note", "import.access.trademark"})
        EXPECT_EQ(label(name)->palette().color(QPalette::WindowText), secondary(label(name))) << name;
    for (const QLabel *line : formatLines)
        EXPECT_EQ(line->palette().color(QPalette::WindowText), secondary(line)) << line->text().toStdString();
    EXPECT_EQ(label("import.access.title")->font().weight(), QFont::Medium);
    EXPECT_GT(label("import.access.explanation")->font().pointSizeF(), caption.pointSizeF());
    // Away to another source and back. pick() starts over each time, so the group staying open
    // shows that this is kept by the page and not with the draft or the step.
    pick(GuidedImportSource::evernote);
    pick(GuidedImportSource::files);
    EXPECT_TRUE(shown("import.access.formats.content"));
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-folder")), Qt::LeftButton);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("folder")});

    // Notion once the service offers its connection: the prompt, its note, Connect and the export road.
    (*available)[QStringLiteral("notion")] = true;
    // The map was changed after the model was built, so the model has to ask again. The answer
    // comes from a coroutine, hence the wait before the source is picked.
    model.connection().loadSourceAvailability();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.connection().availability(GuidedImportSource::notion); }, 2000));
    // A source the answer does not mention counts as not available.
    EXPECT_FALSE(model.connection().availability(GuidedImportSource::todoist));
    pick(GuidedImportSource::notion);
    EXPECT_EQ(label("import.access.explanation")->text(),
              QStringLiteral("Connect to Notion, then choose what to bring over. Nothing is imported until you review and confirm."));
    EXPECT_EQ(label("import.access.note")->text(),
              QStringLiteral("Only pages you share with Ostrel are available. Embedded files stay as links. Pages with missing content or formatting changes need review."));
    EXPECT_TRUE(shown("import.connect"));
    EXPECT_TRUE(shown("import.access.use-export"));
    EXPECT_FALSE(shown("import.access.trademark"));
    // The export road is a quiet action under the note, in the step's content rather than its bar.
    auto *useExport = page.findChild<QAbstractButton *>(QStringLiteral("import.access.use-export"));
    ASSERT_TRUE(useExport);
    EXPECT_TRUE(qobject_cast<QuietActionButton *>(useExport));
    // Having the same parent is also what makes the next check valid: y() is relative to the
    // parent, so the two positions can be compared directly.
    EXPECT_EQ(useExport->parentWidget(), label("import.access.note")->parentWidget());
    EXPECT_GT(useExport->y(), label("import.access.note")->y());
    // Even with a connection on offer, this button must lead to the chooser, and to files rather
    // than a folder.
    asked.clear();
    QTest::mouseClick(useExport, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].folders);

    // Gnote not answering: access is off with what to do; once it answers, on to its notebooks.
    pick(GuidedImportSource::notes);
    // The listing fails in the background. Until then the step shows its usual text, so the
    // wording is read only after the denial has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(label("import.access.title")->text(), QStringLiteral("Access is off"));
    EXPECT_EQ(label("import.access.explanation")->text(), QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
    EXPECT_FALSE(shown("import.access.note"));
    EXPECT_FALSE(shown("import.access.continue"));
    ASSERT_TRUE(shown("import.access.retry"));
    *gnoteAnswers = true;
    // The listing has been made to answer just before this. Pressing Retry must clear the denial
    // and go on to the scope in one step, without Continue.
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.access.retry")), Qt::LeftButton);
    waitIdle(model);
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(model.desktop().accessDenied());
}

// Each step of a chosen source is headed by Back, the source's picture, the step's title and,
// past the access step, the source's name; the first-run setup draws its own heading instead.
TEST_F(ImportViewModelTest, TheStageHeaderNamesTheStepAndGoesBack)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/a.md")}; });
    page.resize(720, 900);
    page.show();
    auto *header = page.findChild<QWidget *>(QStringLiteral("import.stage"));
    auto *title = page.findChild<QLabel *>(QStringLiteral("import.stage.title"));
    auto *subtitle = page.findChild<QLabel *>(QStringLiteral("import.stage.subtitle"));
    auto *glyph = page.findChild<GuidedImportSourceGlyph *>(QStringLiteral("import.stage.glyph"));
    auto *back = page.findChild<DetailActionButton *>(QStringLiteral("import.stage.back"));
    ASSERT_TRUE(header && title && subtitle && glyph && back);
    DesignAccessibility::install();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);
    // The header belongs to a chosen source, so the first step, where none is chosen yet, must not
    // show it.
    EXPECT_FALSE(header->isVisible()) << "not over the sources";

    // The page's rows stand 24 apart (a message over the sources), a header and its step 16.
    const auto gapBelow = [&](QWidget *above, QWidget *below) {
        // The distance between two widgets that may have different parents: the lower one's top
        // less the upper one's bottom, both mapped to the page. With 124 and 100 that is a gap of
        // 24.
        return below->mapTo(&page, QPoint(0, 0)).y() - above->mapTo(&page, QPoint(0, above->height())).y();
    };
    model.setMessage(QStringLiteral("That file is gone."));
    QApplication::processEvents();
    auto *message = page.findChild<QWidget *>(QStringLiteral("import.message"));
    ASSERT_TRUE(message && message->isVisible());
    // The label sits inside a row, and it is the row that takes part in the page's spacing, so the
    // parent is measured and not the text.
    EXPECT_EQ(gapBelow(message->parentWidget(), page.findChild<QWidget *>(QStringLiteral("import.source"))), 24);
    model.setMessage(std::nullopt);
    // The sources' title stands 14 above the grid, with nothing between them.
    auto *sourceSection = page.findChild<QWidget *>(QStringLiteral("import.source"));
    auto *sourceHeading = sourceSection->findChild<QLabel *>(QStringLiteral("ostrel.settings.section-heading"));
    auto *picker = sourceSection->findChild<GuidedImportSourcePicker *>();
    ASSERT_TRUE(sourceHeading && picker);
    // Two items, so no spacer or hidden widget can stand between the title and the grid. The
    // measured gap of 14 then comes from the layout alone.
    ASSERT_EQ(sourceSection->layout()->count(), 2);
    EXPECT_EQ(sourceSection->layout()->itemAt(1)->widget(), picker);
    QApplication::processEvents();
    EXPECT_EQ(gapBelow(sourceHeading, picker), 14);

    page.chooseSource(GuidedImportSource::evernote);
    ASSERT_TRUE(header->isVisible());
    QApplication::processEvents();
    // Measured after events were processed, because the header has just appeared and the step
    // below it still had to be moved.
    EXPECT_EQ(gapBelow(header, page.findChild<QWidget *>(QStringLiteral("import.access"))), 16);
    EXPECT_EQ(title->text(), QStringLiteral("Import from Evernote"));
    EXPECT_FALSE(subtitle->isVisible());
    EXPECT_EQ(glyph->source(), GuidedImportSource::evernote);
    EXPECT_EQ(back->title(), QStringLiteral("Back"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(page.findChild<QPushButton *>(QStringLiteral("import.access.back"))) << "one way back";
    // Nothing has been read yet, so Back returns to the sources at once, with no question. Compare
    // the end of this test, where a draft would be lost.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(model.step(), GuidedImportStep::source);
    EXPECT_FALSE(header->isVisible());

    page.chooseSource(GuidedImportSource::files);
    EXPECT_EQ(title->text(), QStringLiteral("Choose files to import"));
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-files")), Qt::LeftButton);
    waitIdle(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_EQ(title->text(), QStringLiteral("Choose what to import"));
    ASSERT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->text(), QStringLiteral("Files and folders"));
    // Takes the draft on to the review, where the header keeps the source's name and picture and
    // changes only its title.
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    EXPECT_EQ(title->text(), QStringLiteral("Review"));
    EXPECT_EQ(subtitle->text(), QStringLiteral("Files and folders"));
    EXPECT_EQ(glyph->source(), GuidedImportSource::files);
    // Back from the review of files goes to their groups; from there it leaves, asking first.
    QTest::mouseClick(back, Qt::LeftButton);
    // Going from the review to the groups keeps the draft, so nothing is asked. Only the next
    // press would leave it, and that one must raise the question.
    EXPECT_EQ(model.step(), GuidedImportStep::scope);
    EXPECT_FALSE(page.confirmingDiscard());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    // Declining keeps both the draft and the step; a Back that had already moved before asking
    // would show here.
    EXPECT_TRUE(model.draft());
    EXPECT_EQ(model.step(), GuidedImportStep::scope);

    // Switched on a page that is already showing a step, and back again: the header must follow
    // the mode at once and not only when the page is built.
    page.setInOnboarding(true);
    EXPECT_FALSE(header->isVisible()) << "the setup heads the step itself";
    page.setInOnboarding(false);
    EXPECT_TRUE(header->isVisible());
}

// Leaving or switching away from a draft asks first; cancelling keeps everything.
TEST_F(ImportViewModelTest, DiscardingADraftIsConfirmed)
{
    useCandidates({candidate("a", "note")});
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{QStringLiteral("/x/a.md")}; });
    page.show();
    page.chooseSource(GuidedImportSource::files);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("import.choose-files")), Qt::LeftButton);
    waitIdle(model);
    ASSERT_TRUE(model.draft());
    // The id tells this draft from one read again in its place. Having a draft would not be enough
    // to show that the same one was kept.
    const QString draftID = model.draft()->id;

    // The same source again: no question.
    page.chooseSource(GuidedImportSource::files);
    // The step is already past the access step, and choosing the source that is in use must
    // neither ask nor throw away what was read.
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.draft()->id, draftID);
    // Leaving asks too.
    page.leave();
    EXPECT_TRUE(page.confirmingDiscard());
    page.cancelDiscard();
    EXPECT_EQ(model.draft()->id, draftID);

    // The other source is not taken yet. Until the question is answered the model still has the
    // first source, as the checks after the dialog's cancel show.
    page.chooseSource(GuidedImportSource::evernote);
    ASSERT_TRUE(page.confirmingDiscard());
    auto *dialog = page.findChild<AppDialogPresentation *>(QStringLiteral("import.discard"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    ASSERT_TRUE(dialog->cancelButton());
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.draft()->id, draftID);
    EXPECT_EQ(model.source(), GuidedImportSource::files);

    // Asked a second time after being declined, to take the other answer. The dialog is the same
    // object, so its buttons are looked up through the pointer from above.
    page.chooseSource(GuidedImportSource::evernote);
    QAbstractButton *discard = nullptr;
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Discard"))
            discard = b;
    ASSERT_TRUE(discard);
    QTest::mouseClick(discard, Qt::LeftButton);
    QApplication::processEvents();
    // Confirming does both things at once: the draft goes, and the switch that was waiting is
    // carried out, so the page stands at the new source's access step and not back at the list of
    // sources.
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.source(), GuidedImportSource::evernote);
    EXPECT_EQ(model.step(), GuidedImportStep::access);
    // The list holds this one id, so the draft was discarded once, and only after the
    // confirmation.
    EXPECT_EQ(fakes->discarded, QStringList{draftID});

    // Leaving an access step with nothing chosen goes straight back.
    page.leave();
    // No draft and no destination: there is nothing to lose, so no question is raised.
    EXPECT_FALSE(page.confirmingDiscard());
    EXPECT_EQ(model.step(), GuidedImportStep::source);
}

// Starting over clears the one list tasks go to, so a list named or chosen alone, with nothing
// read yet, is asked about before it goes; staying keeps it.
TEST_F(ImportViewModelTest, LeavingATypedDestinationAloneIsConfirmed)
{
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.show();
    // Each case sets only one of the two things that can be lost, a name without the one-list
    // choice and the choice without a name, so each must be enough to raise the question by
    // itself.
    const struct {
        const char *name;
        bool single;
        QString list;
    } cases[] = {
        {"a list named", false, QStringLiteral("Errands")},
        {"one list chosen", true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page.chooseSource(GuidedImportSource::todoist);
        ASSERT_EQ(model.step(), GuidedImportStep::access);
        // Makes sure that the question below can only come from the destination and not from files
        // that were read.
        ASSERT_FALSE(model.draft());
        model.scopeStep().setSingleDestination(c.single);
        model.scopeStep().setDestinationName(c.list);
        page.leave();
        ASSERT_TRUE(page.confirmingDiscard());
        // Staying must give back exactly what was set, including an empty name in the second case.
        page.cancelDiscard();
        EXPECT_EQ(model.step(), GuidedImportStep::access);
        EXPECT_EQ(model.scopeStep().destinationName(), c.list);
        EXPECT_EQ(model.scopeStep().singleDestination(), c.single);
        page.leave();
        ASSERT_TRUE(page.confirmingDiscard());
        // Discarding clears the name and the choice together. The second round relies on this,
        // since it starts from the same page and model.
        page.discard();
        EXPECT_EQ(model.step(), GuidedImportStep::source);
        EXPECT_TRUE(model.scopeStep().destinationName().isEmpty());
        EXPECT_FALSE(model.scopeStep().singleDestination());
    }
}

// Every state of the page in every appearance, for a person to look at (scripts/gallery).
TEST_F(ImportViewModelTest, Gallery)
{
    // The environment variable goes before the folder built into the test; unset and empty both
    // fall back to the latter. The pictures go into its "import" subfolder.
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    QDir dir((overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden)) + QStringLiteral("/import"));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    std::vector<ImportCandidate> list;
    // The index decides each note's oddities, so every run gives the same pictures. Of 10000,
    // every third is a task (3334, the other 6666 notes), every seventh carries a warning (1429)
    // and every fiftieth is blocked (200). Number 0 is all three, and number 1 has the long title.
    for (int i = 0; i < 10000; ++i) {
        auto c = candidate(QStringLiteral("Vault/n%1.md").arg(i), i % 3 ? "note" : "task");
        if (i == 1)
            c.item.title = QStringLiteral("A very long title of a note that goes on and on about the quarterly planning offsite and its many follow-ups");
        if (i % 7 == 0)
            c.warnings << QStringLiteral("Some images are missing or remote. They were not downloaded.");
        if (i % 50 == 0)
            c.blocked = true;
        c.item.sourceMetadata[QStringLiteral("file")] = c.item.key;
        list.push_back(std::move(c));
    }
    // The long review once; the other appearances show a shorter one.
    const std::vector<ImportCandidate> shortList(list.begin(), list.begin() + 200);
    fakes->activity.active = QStringLiteral("none");
    // Saves the page as import-<state>-<appearance>.png, so that a state can be found in every
    // appearance. Events are processed first, or the picture would show the page as it was before
    // the last change.
    auto grab = [&](QWidget &page, const QString &state, const Appearance &appearance) {
        QApplication::processEvents();
        ASSERT_TRUE(page.grab().save(dir.filePath(QStringLiteral("import-%1-%2.png").arg(state, appearance.name()))));
    };
    for (const Appearance &appearance : Appearance::all()) {
        // Both are needed: the override tells the design's own colours which appearance holds, and
        // the palette reaches the widgets that draw with Qt's.
        AppearanceMonitor::shared().setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // One appearance gets the full list and the others the first 200, since reading, listing
        // and painting 10000 rows each time would only repeat the same picture slowly.
        const bool full = appearance.name() == Appearance::light().name();
        useCandidates(full ? list : shortList);
        ImportViewModel::Environment env = environment();
        // Five hundred lists fill the scope step far beyond the page, which shows its scrolling in
        // the picture named after that number.
        std::vector<DesktopNotebook> lists;
        for (int i = 0; i < 500; ++i)
            lists.push_back({QStringLiteral("l%1").arg(i), QStringLiteral("List %1").arg(i), QStringLiteral("Personal")});
        env.desktopTaskLists = [lists] { return lists; };
        // Fails each time, to bring up the access step that reports no answer.
        env.desktopNotebooks = []() -> std::vector<DesktopNotebook> {
            throw ImportCSV::Failure(QStringLiteral("Gnote didn\u2019t answer. Install the gnote package, then try again."));
        };
        env.sourceAvailability = []() -> QCoro::Task<std::map<QString, bool>> {
            co_return std::map<QString, bool>{{QStringLiteral("notion"), true}};
        };
        // Made anew in every round and before the model, which is given a pointer to the session
        // and must not outlive it.
        OAuthSession browser;
        ConnectedImportSession connected(browser, nullptr);
        env.connected = &connected;
        ImportViewModel model(std::move(env));
        ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
        page.resize(720, 900);
        page.show();
        model.connection().loadSourceAvailability();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.connection().availability(GuidedImportSource::notion); }, 2000));
        grab(page, QStringLiteral("source"), appearance);
        // Signed out: the sources show, but none can be chosen.
        const std::optional<QString> signedIn = fakes->scope;
        fakes->scope.reset();
        // The fake's account is changed directly, so the model has to be told. It is told a second
        // time once the account is back, or the remaining pictures would show disabled sources.
        model.resetForAccountChange();
        grab(page, QStringLiteral("source-signed-out"), appearance);
        fakes->scope = signedIn;
        model.resetForAccountChange();
        for (const GuidedImportSource source : {GuidedImportSource::files, GuidedImportSource::evernote, GuidedImportSource::bear,
                                                GuidedImportSource::obsidian, GuidedImportSource::todoist}) {
            // Each picture starts from the sources: startOver() at the end of the round keeps the
            // next choice from being taken as leaving something unfinished.
            page.chooseSource(source);
            if (source == GuidedImportSource::files)
                QTest::mouseClick(page.findChild<DisclosureHeader *>(QStringLiteral("import.access.formats")), Qt::LeftButton);
            grab(page, QStringLiteral("access-") + GuidedImportSources::rawValue(source), appearance);
            model.startOver();
        }
        page.chooseSource(GuidedImportSource::notes);
        // The denial arrives from the background. Without the wait the picture could show the step
        // still asking.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.desktop().accessDenied(); }, 3000));
        grab(page, QStringLiteral("access-notes-off"), appearance);
        model.startOver();
        page.chooseSource(GuidedImportSource::reminders);
        grab(page, QStringLiteral("access-reminders"), appearance);
        model.desktop().openDesktopTaskLists();
        waitIdle(model);
        grab(page, QStringLiteral("scope-500"), appearance);
        model.startOver();
        model.setMessage(QStringLiteral("No supported notes or tasks were found in these files."));
        grab(page, QStringLiteral("error"), appearance);
        model.setMessage(std::nullopt);
        // The service says it takes an import in parts: the large one goes.
        model.serviceList().loadHistory();
        // Not waited for before the first picture, which is to show the page while it reads. The
        // wait comes after it, and then the groups are shown.
        model.readFiles({QStringLiteral("/x")}, false);
        grab(page, QStringLiteral("reading"), appearance);
        waitIdle(model);
        grab(page, QStringLiteral("scope-files"), appearance);
        reviewAllGroups(model);
        chooseAll(model);
        grab(page, full ? QStringLiteral("review-10000") : QStringLiteral("review"), appearance);
        // The fakes only queue the parts, so the import stays under way until the receipts below
        // say that it is done.
        model.run().startImport();
        grab(page, QStringLiteral("running"), appearance);
        // The failure is kept under the batch's id, so the first queued part is the one that shows
        // as refused.
        fakes->failures[fakes->queue.front().batchID] = QStringLiteral("refused");
        model.run().retryImport();
        grab(page, QStringLiteral("needs-attention"), appearance);
        // A finished receipt for every part of the plan, put in before the queue is emptied. The
        // import can then be found complete from the receipts, although nothing was ever sent.
        for (const auto &batch : *model.plan()->batches)
            cacheReceipt(batch.id, R"({"id":"r","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1000,"duplicate":3}})");
        fakes->queue.clear();
        fakes->failures.clear();
        // Asks the model to look at the receipts now, since the fakes send no signal when their
        // queue and failures are cleared.
        model.run().finishImportIfComplete();
        grab(page, QStringLiteral("completed"), appearance);
        // Done: the history under the sources again.
        model.resetAfterCompletion();
        auto *history = page.findChild<QWidget *>(QStringLiteral("import.history"));
        auto *day = history ? history->findChild<QAbstractButton *>(QStringLiteral("import.history.row")) : nullptr;
        // Fatal, as the row is clicked next. It exists only if the receipts cached above appear in
        // the history under the sources.
        ASSERT_TRUE(day);
        day->click();
        waitIdle(model);
        // The day's report, read from the service, under its row.
        (void)QTest::qWaitFor([&] { return page.findChild<QWidget *>(QStringLiteral("import.history.tree")) != nullptr; }, 2000);
        grab(page, QStringLiteral("history"), appearance);
        // The narrow picture comes last in the round, because the page keeps this size. The next
        // appearance builds a page of its own at the usual one.
        page.resize(420, 1300);
        grab(page, QStringLiteral("source-narrow"), appearance);
    }
    // The override belongs to the whole program, so it is lifted for the tests that run after this
    // one.
    AppearanceMonitor::shared().setOverride(std::nullopt);
}

// What the page shows at each step, worked out from the model alone.
TEST_F(ImportViewModelTest, ThePageSpecFollowsTheStepsOfAnImport)
{
    useCandidates({candidate("a.md", "note"), candidate("b.md", "note")});
    ImportViewModel model(environment());

    // An expected spec starts from the defaults and sets only what should differ. Comparing it
    // whole then also catches a field that changed without being mentioned here.
    ImportPageSpec sources;
    sources.showsSource = true;
    sources.sourcesEnabled = true;
    sources.replaceTitle = QStringLiteral("Choose another file\u2026");
    EXPECT_EQ(ImportPageSpec::make(model, false), sources) << "no history box without an import to list";
    // The id belongs to no cached import yet. Being pointed at is enough for the history to be
    // shown, even while it has nothing to list.
    model.history().setSelectedID(QStringLiteral("b1"));
    EXPECT_TRUE(ImportPageSpec::make(model, false).showsHistory) << "an import pointed at is looked for there";
    // Taken back, so that the history shown next can be put down to the cached receipt alone.
    model.history().setSelectedID(std::nullopt);
    cacheReceipt(QStringLiteral("b1"), R"({"id":"b1","label":"notes.zip","state":"done","created_at":"2026-01-01T00:00:00Z","items":[],"counts":{"imported":1}})");
    sources.showsHistory = true;
    EXPECT_EQ(ImportPageSpec::make(model, false), sources);
    // Copied from the settings' spec with one field changed: the history must be the only
    // difference between the two modes at this step.
    ImportPageSpec setup = sources;
    setup.showsHistory = false;
    EXPECT_EQ(ImportPageSpec::make(model, true), setup) << "the first-run setup shows no history";

    model.selectSource(GuidedImportSource::obsidian);
    // The step changes just these three fields. The sources stay enabled and the titles the same,
    // as the copy states without repeating them.
    ImportPageSpec access = sources;
    access.showsSource = false;
    access.showsHistory = false;
    access.showsAccess = true;
    EXPECT_EQ(ImportPageSpec::make(model, false), access);

    // Over a step the step's footer tells the message; the page's own row stays for the source choice.
    model.setMessage(QStringLiteral("That folder is gone."));
    // Equal to the spec without a message: at this step the message leaves no trace in the page's
    // spec.
    EXPECT_EQ(ImportPageSpec::make(model, false), access);
    model.setMessage(std::nullopt);

    model.readFiles({QStringLiteral("/x/vault")}, false);
    // Taken before the wait, while the model is still busy. Only the fields that matter during a
    // reading are checked, as the rest follow from the step.
    ImportPageSpec reading = ImportPageSpec::make(model, false);
    EXPECT_TRUE(reading.busy);
    EXPECT_EQ(reading.reviewAction, ImportPageSpec::ReviewAction::none);
    EXPECT_FALSE(reading.sourcesEnabled);
    waitIdle(model);
    ImportPageSpec scope = access;
    scope.showsAccess = false;
    scope.showsScope = true;
    scope.sourcesEnabled = true;
    scope.replaceTitle = QStringLiteral("Choose another file\u2026");
    scope.message.reset();
    EXPECT_EQ(ImportPageSpec::make(model, false), scope) << "a vault's groups are chosen before its review";
    reviewAllGroups(model);
    // A spec with the start enabled and "Import 2 notes" needs both candidates selected, which
    // reviewing the groups does not do.
    chooseAll(model);

    // Built from the defaults again and not from the scope's copy, since the review replaces the
    // page's other parts: showsRest is off here.
    ImportPageSpec review;
    review.showsReview = true;
    review.showsRest = false;
    review.startEnabled = true;
    review.sourcesEnabled = true;
    review.replaceTitle = QStringLiteral("Choose another file\u2026");
    review.startTitle = QStringLiteral("Import 2 notes");
    review.reviewAction = ImportPageSpec::ReviewAction::import;
    EXPECT_EQ(ImportPageSpec::make(model, false), review);

    // Whichever id the set gives first, one of two notes is left out and one remains, so the
    // singular title does not depend on the set's order.
    model.review().setSelected({*model.draft()->selected.cbegin()}, false);
    EXPECT_EQ(ImportPageSpec::make(model, false).startTitle, QStringLiteral("Import 1 note"));

    // The queued part is not sent by the fakes, so the import stays running while its spec is
    // taken.
    model.run().startImport();
    ASSERT_TRUE(model.run().running());
    const ImportPageSpec running = ImportPageSpec::make(model, false);
    EXPECT_EQ(running.reviewAction, ImportPageSpec::ReviewAction::none) << "the sent import offers its Cancel instead";
    EXPECT_FALSE(running.searchEnabled);
    EXPECT_FALSE(running.startEnabled);
    EXPECT_TRUE(running.showsReview);
}

// The first-run setup and the settings page share the source picker under their own titles.
TEST_F(ImportViewModelTest, TheSetupTitlesThePickerByWhereNotesComeFrom)
{
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    // Looks at the labels' texts without asking whether they are visible: the page is never shown
    // in this test, so isVisible() would be false for all of them.
    const auto shows = [&](const QString &text) {
        for (const QLabel *label : page.findChildren<QLabel *>())
            if (label->text() == text)
                return true;
        return false;
    };
    EXPECT_TRUE(shows(QStringLiteral("Choose a source")));
    // The titles are changed on an existing page and back again. The absence of the old title is
    // checked too, so a second label beside the first would not pass.
    page.setInOnboarding(true);
    EXPECT_TRUE(shows(QStringLiteral("Import from")));
    EXPECT_FALSE(shows(QStringLiteral("Choose a source")));
    page.setInOnboarding(false);
    EXPECT_TRUE(shows(QStringLiteral("Choose a source")));
}

// The picker is usable only for a signed-in account with nothing under way, and says "Connect
// account" only for a source the service can connect. Files let go over the page are the Files
// source with those files, never a replacement of a draft on screen.
TEST_F(ImportViewModelTest, TheSourcePickerAndDropsFollowTheAccountTheWorkAndTheConnections)
{
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Holds the reading until it is released, so that drops can be tried while work is under way.
    // Once released the flag stays set, and the second reading further down runs straight through.
    fakes->reader = [release](const QStringList &, const QString &, bool) {
        while (!release->load())
            QThread::msleep(5);
        return ImportDraft::make(QStringLiteral("a.md"), {candidate("a.md", "note")});
    };
    ImportViewModel::Environment env = environment();
    // Shared with the coroutine so that the answer can be changed while the page is up. Empty at
    // first, so every source starts as an export.
    auto available = std::make_shared<std::map<QString, bool>>();
    env.sourceAvailability = [available]() -> QCoro::Task<std::map<QString, bool>> {
        std::map<QString, bool> answer = *available;
        co_return answer;
    };
    OAuthSession browser;
    ConnectedImportSession connected(browser, nullptr);
    env.connected = &connected;
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    // The buttons are named by the source's raw value, which lets the checks below name a source
    // by a short text.
    const auto button = [&](const char *raw) {
        return page.findChild<GuidedImportSourceButton *>(QStringLiteral("ostrel.import.source.") + QLatin1String(raw));
    };
    ASSERT_NE(button("notion"), nullptr);
    EXPECT_TRUE(button("notion")->isEnabled());
    EXPECT_EQ(button("notion")->caption(), QStringLiteral("Export file"));

    (*available)[QStringLiteral("notion")] = true;
    (*available)[QStringLiteral("evernote")] = true;
    model.connection().loadSourceAvailability();
    // The page is already on screen when the answer comes, so the button has to change its caption
    // by itself. The accessible name is checked after it, as the caption must be heard as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button("notion")->caption() == QStringLiteral("Connect account"); }, 2000));
    EXPECT_EQ(button("notion")->accessibleName(), QStringLiteral("Notion, Connect account"));
    EXPECT_EQ(button("todoist")->caption(), QStringLiteral("Export file"));
    // The service's answer names this source too, and its caption still does not change: being in
    // the answer is not enough to be offered as a connection.
    EXPECT_EQ(button("evernote")->caption(), QStringLiteral("Export file"));

    // A drop on the source step chooses Files and reads what was let go; none is taken meanwhile.
    page.dropFiles({QStringLiteral("/x/a.md")});
    ASSERT_TRUE(model.busy());
    EXPECT_EQ(model.source(), GuidedImportSource::files);
    // A second drop during the reading would have to replace work that is not finished, so none is
    // taken.
    EXPECT_FALSE(page.takesDrop());
    release->store(true);
    waitIdle(model);
    EXPECT_EQ(fakes->readPaths, QStringList{QStringLiteral("/x/a.md")});
    ASSERT_TRUE(model.draft());
    const QString draftID = model.draft()->id;
    EXPECT_FALSE(page.takesDrop()) << "a draft on screen is left through the discard question";
    // Called directly, past the check a drag would meet first. dropFiles() must refuse by itself:
    // no reading starts and the draft keeps its id.
    page.dropFiles({QStringLiteral("/x/b.md")});
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.draft()->id, draftID);
    model.startOver();
    EXPECT_TRUE(page.takesDrop());
    EXPECT_TRUE(button("files")->isEnabled());

    // Dragged files are taken by the source grid alone, which draws its outline while they are over it.
    auto *picker = page.findChild<GuidedImportSourcePicker *>();
    ASSERT_NE(picker, nullptr);
    // If the page took drops as well, files let go beside the grid would be read without the
    // outline having shown where they land.
    EXPECT_FALSE(page.acceptDrops());
    EXPECT_TRUE(picker->acceptDrops());
    // Two local paths with a web address between them. Only the local ones can be read, so the
    // result below must be c.md and d, in that order.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/c.md")), QUrl(QStringLiteral("https://example.com/e.md")),
                   QUrl::fromLocalFile(QStringLiteral("/x/d"))});
    QMimeData words;
    words.setText(QStringLiteral("words"));
    const QPoint inside = picker->rect().center();
    // A real drag cannot be made in a test, so the event is built and sent to the picker. Whether
    // it was accepted is what the system would go by when it offers the drop.
    const auto enter = [&](QMimeData &data) {
        QDragEnterEvent event(inside, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(picker, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enter(words)) << "no file location, not taken at all";
    // Refusing and outlining are checked apart: a drag that is not taken must not look as if it
    // were.
    EXPECT_FALSE(picker->dropTargeted());
    EXPECT_TRUE(enter(files));
    EXPECT_TRUE(picker->dropTargeted());
    QDragLeaveEvent left;
    QCoreApplication::sendEvent(picker, &left);
    EXPECT_FALSE(picker->dropTargeted());
    // Entered again because leaving ended the first drag; a drop without an enter before it would
    // not be what a person's drag does.
    ASSERT_TRUE(enter(files));
    QDropEvent dropped(QPointF(inside), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(picker, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    // The drop has to take the outline away itself, since no leave event follows it.
    EXPECT_FALSE(picker->dropTargeted());
    waitIdle(model);
    EXPECT_EQ(fakes->readPaths, (QStringList{QStringLiteral("/x/c.md"), QStringLiteral("/x/d")})) << "file locations, in drop order";
    ASSERT_TRUE(model.draft());
    // The same files were accepted a moment ago. The draft now on screen is the only thing that
    // has changed.
    EXPECT_FALSE(enter(files)) << "not over a draft";
    EXPECT_FALSE(picker->dropTargeted());
    model.startOver();

    // Signed out: shown, but off; no drop taken; the last account's connection goes too.
    fakes->scope.reset();
    // The fake's account was removed just before, and the model is told here. The picker must
    // disable its sources but keep them in sight.
    model.resetForAccountChange();
    EXPECT_TRUE(button("notes")->isVisible());
    EXPECT_FALSE(button("notes")->isEnabled());
    // The service's answer in the fake still says yes. The caption goes back because the
    // connection belonged to the account that left.
    EXPECT_EQ(button("notion")->caption(), QStringLiteral("Export file"));
    EXPECT_FALSE(page.takesDrop());
    EXPECT_FALSE(enter(files));
}

// The import's message heads the page, as plain text with its own dismiss button; the first-run
// setup shows it without one.
TEST_F(ImportViewModelTest, TheMessageHeadsThePageAndIsDismissedFromIt)
{
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.resize(720, 900);
    page.show();
    auto *message = page.findChild<QLabel *>(QStringLiteral("import.message"));
    auto *dismiss = page.findChild<QAbstractButton *>(QStringLiteral("import.message.dismiss"));
    ASSERT_TRUE(message && dismiss);
    // Hidden while there is nothing to say, though the label exists from the start, so the
    // pointers taken above can be used throughout.
    EXPECT_FALSE(message->isVisible());

    model.setMessage(QStringLiteral("Import is unavailable. Your files haven\u2019t been changed."));
    QApplication::processEvents();
    ASSERT_TRUE(message->isVisible());
    EXPECT_EQ(message->palette().color(QPalette::WindowText),
              SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(message)));
    // Compared with a source button in the page's coordinates, so "above" holds whatever
    // containers the two lie in.
    EXPECT_LT(message->mapTo(&page, QPoint()).y(), page.findChild<QWidget *>(QStringLiteral("ostrel.import.source.notes"))->mapTo(&page, QPoint()).y());
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Dismiss message"));
    ASSERT_TRUE(dismiss->isVisible());
    QTest::mouseClick(dismiss, Qt::LeftButton);
    // Dismissing must clear the message in the model. If only the label were hidden, the next
    // change of the model would bring it back.
    EXPECT_FALSE(model.message().has_value());
    EXPECT_FALSE(message->isVisible());

    // The same page is switched to the setup before a new message is set: the text shows and the
    // button stays away.
    page.setInOnboarding(true);
    model.setMessage(QStringLiteral("Bear couldn\u2019t be opened."));
    QApplication::processEvents();
    EXPECT_TRUE(message->isVisible());
    EXPECT_FALSE(dismiss->isVisible());
}

// In settings the access and scope steps tell their status beside their buttons, as the review
// does: the reading under way by its stage, and the model's message in place of the page's row.
TEST_F(ImportViewModelTest, TheAccessAndScopeStepsTellTheirStatusBesideTheirButtons)
{
    ImportViewModel::Environment env = environment();
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Holds the listing of the notebooks, so the access step can be looked at while it reads.
    env.desktopNotebooks = [release] {
        while (!release->load())
            QThread::msleep(5);
        return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.resize(760, 900);
    page.show();
    // Chosen on the model and not through the page, so no listing starts by itself. It is started
    // below, after the step has been looked at while idle.
    model.selectSource(GuidedImportSource::notes);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::access);
    auto *access = page.findChild<QWidget *>(QStringLiteral("import.access.status"));
    auto *row = page.findChild<QWidget *>(QStringLiteral("import.message"));
    auto *reading = page.findChild<QWidget *>(QStringLiteral("import.busy"));
    ASSERT_TRUE(access && row && reading);
    // The empty status must take itself off the bar, or the step would begin with a blank area
    // beside its buttons.
    EXPECT_FALSE(access->isVisible()) << "nothing to tell yet";

    const QString said = QStringLiteral("Gnote couldn\u2019t be read.");
    model.setMessage(said);
    QApplication::processEvents();
    ASSERT_TRUE(access->isVisible());
    auto *message = page.findChild<QLabel *>(QStringLiteral("import.access.status.message"));
    ASSERT_TRUE(message && message->isVisible());
    EXPECT_EQ(message->text(), said);
    EXPECT_FALSE(row->isVisible()) << "the message told twice";
    // Cleared before the reading begins, so that what the status shows next is the stage and not
    // what was left of the message.
    model.setMessage(std::nullopt);

    model.desktop().openDesktopNotes();
    ASSERT_TRUE(model.busy());
    QApplication::processEvents();
    ASSERT_TRUE(access->isVisible());
    auto *stage = page.findChild<QLabel *>(QStringLiteral("import.access.status.title"));
    ASSERT_TRUE(stage && stage->isVisible());
    EXPECT_EQ(stage->text(), QStringLiteral("Preparing your import"));
    EXPECT_FALSE(reading->isVisible()) << "the plain reading line as well";
    auto *footer = page.findChild<GuidedImportFooterRow *>(QStringLiteral("import.access.footer"));
    ASSERT_TRUE(footer);
    // At 760 wide the status and the buttons must fit on one line; the rule for narrower rows has
    // a test of its own below.
    EXPECT_TRUE(footer->sideBySide());

    release->store(true);
    // The scope step can only come after the listing has ended and its result has been delivered,
    // hence the release, the wait and the events in that order.
    waitIdle(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::scope);
    auto *scope = page.findChild<QWidget *>(QStringLiteral("import.scope.status"));
    ASSERT_TRUE(scope);
    EXPECT_FALSE(access->isVisible());
    // The same words as before, now at the next step, must show in that step's own status. The
    // access step's has gone with its step, and the page's row stays hidden again.
    model.setMessage(said);
    QApplication::processEvents();
    EXPECT_TRUE(scope->isVisible());
    EXPECT_FALSE(row->isVisible());
    auto *review = page.findChild<QPushButton *>(QStringLiteral("import.scope.review"));
    auto *scopeFooter = page.findChild<GuidedImportFooterRow *>(QStringLiteral("import.scope.footer"));
    ASSERT_TRUE(review && scopeFooter);
    EXPECT_TRUE(scopeFooter->sideBySide());
    // The status lies in the footer, so its geometry is already in the footer's coordinates. The
    // button lies deeper and has to be mapped.
    EXPECT_LE(scope->geometry().right(), review->mapTo(scopeFooter, QPoint(0, 0)).x()) << "the button at the trailing side";
}

// While a step reads or lists, its bar offers only a quiet "Cancel" that stops the work; the
// step's own buttons come back once the reading ends.
TEST_F(ImportViewModelTest, WhileAStepReadsItsBarOffersOnlyCancel)
{
    ImportViewModel::Environment env = environment();
    auto release = std::make_shared<std::atomic<bool>>(false);
    env.desktopNotebooks = [release] {
        while (!release->load())
            QThread::msleep(5);
        return std::vector<DesktopNotebook>{{QStringLiteral("b1"), QStringLiteral("Work")}};
    };
    ImportViewModel model(std::move(env));
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.resize(760, 900);
    page.show();
    // The buttons of a bar that are on screen, by name.
    const auto shownIn = [&](const char *barOf) {
        // The bar is found through its Cancel button, which exists even while hidden. If it is not
        // found the answer is "no bar", so the comparison fails with a readable reason.
        auto *cancel = page.findChild<QAbstractButton *>(QString::fromLatin1(barOf) + QStringLiteral(".cancel-work"));
        QStringList out;
        if (!cancel)
            return QStringList{QStringLiteral("no bar")};
        // Direct children only, so buttons elsewhere in the step are not counted as part of the
        // bar.
        for (auto *b : cancel->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                out << b->objectName();
        return out;
    };
    model.selectSource(GuidedImportSource::notes);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::access);
    EXPECT_EQ(shownIn("import.access"), QStringList{QStringLiteral("import.access.continue")});

    model.desktop().openDesktopNotes();
    ASSERT_TRUE(model.busy());
    QApplication::processEvents();
    // The complete list is compared: Cancel has come and Continue has gone. Checking only for
    // Cancel would miss a button left beside it.
    EXPECT_EQ(shownIn("import.access"), QStringList{QStringLiteral("import.access.cancel-work")});
    auto *cancel = page.findChild<QAbstractButton *>(QStringLiteral("import.access.cancel-work"));
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(qobject_cast<QuietActionButton *>(cancel));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("import.busy.cancel"))->isVisible()) << "one Cancel, in the bar";
    // The listing is still held at this moment. The model must be free as soon as the click
    // returns, without waiting for the reader to give up.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(model.busy());
    QApplication::processEvents();
    EXPECT_EQ(shownIn("import.access"), QStringList{QStringLiteral("import.access.continue")});
    release->store(true);
    // Lets the cancelled listing finish and its answer arrive, if one is sent. Only then does the
    // step's staying where it is mean that the answer was dropped.
    QThreadPool::globalInstance()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(model.step(), GuidedImportStep::access) << "the cancelled listing brings nothing";

    // The review's bar while other files are read in place of the draft's.
    ImportViewModel files(environment());
    ImportPage filesPage(files, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    filesPage.setLoadsData(false);
    filesPage.resize(760, 900);
    filesPage.show();
    // The second half needs a draft at its review, which is reached here with the usual fake
    // before its reader is exchanged for one that can be held.
    useCandidates({candidate("a.md", "note")});
    files.readFiles({QStringLiteral("/x")}, false);
    waitIdle(files);
    reviewAllGroups(files);
    waitIdle(files);
    QApplication::processEvents();
    ASSERT_EQ(files.step(), GuidedImportStep::review);
    auto *start = filesPage.findChild<QAbstractButton *>(QStringLiteral("import.start"));
    auto *reviewCancel = filesPage.findChild<QAbstractButton *>(QStringLiteral("import.review.cancel-work"));
    ASSERT_TRUE(start && reviewCancel);
    EXPECT_TRUE(start->isVisible());
    EXPECT_FALSE(reviewCancel->isVisible());
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // Replaces the reader under a model that already has a draft. The next reading hangs at the
    // gate while the review is still on screen.
    fakes->reader = [gate](const QStringList &, const QString &, bool) {
        while (!gate->load())
            QThread::msleep(5);
        return ImportDraft::make(QStringLiteral("other.zip"), {candidate("b.md", "note")});
    };
    files.readFiles({QStringLiteral("/y")}, true);
    ASSERT_TRUE(files.busy());
    QApplication::processEvents();
    // Start must go while other files are read, since pressing it would import the draft that is
    // about to be replaced.
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(reviewCancel->isVisible());
    gate->store(true);
    waitIdle(files);
    QApplication::processEvents();
    // The Cancel goes once the new files are in, whichever step the page then shows.
    EXPECT_FALSE(reviewCancel->isVisible());
}

// The review's footer in settings says what the selection makes, beside the import button; the
// status goes over the buttons only where the width leaves it less than 280 points.
TEST_F(ImportViewModelTest, TheReviewFooterTellsWhatTheSelectionMakes)
{
    std::vector<ImportCandidate> tasks;
    // Three tasks in two lists, with Errands named twice and not in a row, so the summary has to
    // gather equal lists and cannot just join neighbours.
    for (const auto &[key, list] : {std::pair{"t1", "Errands"}, std::pair{"t2", "Home"}, std::pair{"t3", "Errands"}}) {
        tasks.push_back(candidate(QString::fromLatin1(key), QStringLiteral("task")));
        tasks.back().item.list = QString::fromLatin1(list);
    }
    useCandidates(tasks);
    ImportViewModel model(environment());
    ImportPage page(model, [](QWidget *, const ImportPage::ChooserRequest &) { return QStringList{}; });
    page.setLoadsData(false);
    page.resize(760, 900);
    page.show();
    model.selectSource(GuidedImportSource::files);
    model.readFiles({QStringLiteral("/x/tasks.csv")}, false);
    waitIdle(model);
    reviewAllGroups(model);
    QApplication::processEvents();
    ASSERT_EQ(model.step(), GuidedImportStep::review);
    auto *status = page.findChild<QWidget *>(QStringLiteral("import.review.status"));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isVisible()) << "nothing chosen, nothing to tell";
    // The status appears with the selection. Before this the groups were chosen but no candidate
    // was, and the footer had nothing to sum up.
    chooseAll(model);
    QApplication::processEvents();
    ASSERT_TRUE(status->isVisible());
    auto *summary = page.findChild<QLabel *>(QStringLiteral("import.review.status.summary"));
    ASSERT_TRUE(summary && summary->isVisible());
    // Three tasks give two entries: each list is named once, in the order it is first met, with a
    // middle dot (U+00B7) between them.
    EXPECT_EQ(summary->text(), QStringLiteral("Tasks: Errands \u00B7 Tasks: Home"));

    auto *footer = page.findChild<GuidedImportFooterRow *>(QStringLiteral("import.footer"));
    auto *start = page.findChild<QPushButton *>(QStringLiteral("import.start"));
    ASSERT_TRUE(footer && start);
    EXPECT_TRUE(footer->sideBySide());
    EXPECT_LE(status->geometry().right(), start->mapTo(footer, QPoint(0, 0)).x()) << "the button at the trailing side";
}

// The status frame's scrolled lines show the surface under them, not a box of their own.
// At its size hint the select-all control draws its whole title, whatever the font's fractions.
TEST(GuidedImportSelectionControl, ItsTitleIsWholeAtItsSizeHint)
{
    GuidedImportSelectionControl control;
    // Fractional sizes make text widths that are not whole pixels, while a size hint is whole. A
    // hint rounded down would leave the title a fraction short and cut it. Seven sizes by four
    // titles make 28 combinations.
    for (const double points : {11.0, 12.5, 13.0, 13.25, 13.5, 14.75, 15.0})
        for (const char *title : {"Select all", "Select results", "Deselect all", "Deselect results"}) {
            QFont font = control.font();
            font.setPointSizeF(points);
            control.setFont(font);
            // The title and font are set before the hint is asked for, because both decide it. The
            // control is then given exactly that size and nothing to spare.
            control.setSelectionState(QString::fromUtf8(title), false, false, true);
            control.resize(control.sizeHint());
            const int room = control.width() - control.textInset();
            // elidedText() returns the text unchanged when it fits, so equality means that it fits
            // in the width left beside the inset.
            EXPECT_EQ(QFontMetrics(font).elidedText(control.text(), Qt::ElideRight, room), control.text()) << points << " " << title;
        }
}

// Puts the frame on a surface of a known strong colour and samples a point inside the failure's
// label but beside its text. Any background painted by the frame or its scrolled area would cover
// the colour there.
TEST(GuidedImportStatusFrame, ScrolledLinesLetTheSurfaceShow)
{
    // A surface painted by hand, as the settings group paints its own.
    class Surface : public QWidget {
    protected:
        // Pure red, so that no background colour of the design could be taken for it.
        void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0)); }
    };
    Surface surface;
    surface.resize(400, 64);
    // The second argument is the start of the names of the frame's parts, so the failure's label
    // is found below as "s.failure".
    auto *frame = new GuidedImportStatusFrame(&surface, QStringLiteral("s"));
    frame->setGeometry(surface.rect());
    GuidedImportFooterStatus failed;
    failed.kind = GuidedImportFooterStatus::Kind::progress;
    failed.present = true;
    failed.stageTitle = QStringLiteral("Needs attention");
    // One short letter leaves nearly the whole width of the line empty, and the sampled point
    // needs that empty part.
    failed.failure = QStringLiteral("x");
    failed.message = QStringLiteral("x");
    frame->display(failed, true);
    surface.show();
    QApplication::processEvents();
    auto *line = frame->findChild<QLabel *>(QStringLiteral("s.failure"));
    ASSERT_TRUE(line && line->isVisible());
    const QImage shot = surface.grab().toImage();
    // Two pixels in from the label's right side at half its height, mapped to the surface. The
    // picture is in device pixels, so the point is multiplied by the ratio before it is read.
    const QPoint beside = line->mapTo(&surface, QPoint(line->width() - 2, line->height() / 2));
    EXPECT_EQ(shot.pixelColor(beside * shot.devicePixelRatio()), QColor(255, 0, 0)) << "beside the failure's text";
}

// The footer row in both arrangements: side by side from 280 points of status on, else stacked;
// without a status the actions keep to the trailing edge at any width.
// Once arranged, the row asks for no more layouts: each arrangement must not ask for the next
// (the setup's footer used a whole core that way while it sat on screen).
TEST(GuidedImportFooterRow, SettlesAfterItIsArranged)
{
    // Both arrangements are tried, since each places the two widgets by its own path and either
    // could ask for the next layout.
    for (const bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "stacked" : "side by side");
        auto *status = new GuidedImportStatusFrame(nullptr, QStringLiteral("s"));
        auto *actions = new QPushButton(QStringLiteral("Start fresh"));
        GuidedImportFooterRow row(status, actions);
        row.setStacked(stacked);
        row.resize(480, 60);
        row.show();
        // Counts the layout requests the row receives. Returning false passes each event on, so
        // the row behaves as it would without being watched.
        struct Counter : QObject {
            int requests = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                requests += event->type() == QEvent::LayoutRequest;
                return false;
            }
        } counter;
        row.installEventFilter(&counter);
        // Requests made by being shown are expected, so a few rounds of events pass before the
        // count is set to zero. In the twenty rounds that follow, a row that asked again after
        // each arrangement would keep adding to it.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        counter.requests = 0;
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_EQ(counter.requests, 0);
    }
}

TEST(GuidedImportFooterRow, PutsTheStatusBesideTheActionsWhereItFits)
{
    auto *status = new GuidedImportStatusFrame(nullptr, QStringLiteral("s"));
    auto *actions = new QPushButton(QStringLiteral("Import 12 notes"));
    GuidedImportFooterRow row(status, actions);
    // The status needs something to say here: without it the row has no reason to keep room for a
    // status, which is the case at the end of this test.
    GuidedImportFooterStatus told;
    told.kind = GuidedImportFooterStatus::Kind::message;
    told.present = true;
    told.message = QStringLiteral("Something to tell");
    status->display(told, true);
    row.show();
    // The narrowest width for one line: 280 for the status, the gap and the button's own width. A
    // button 130 wide needs 410 and the gap. Deriving it keeps the case independent of the font.
    const int needed = GuidedImportFooterRow::minimumStatusWidth + GuidedImportFooterRow::spacing + actions->sizeHint().width();
    // Resizes the row, lets the layout happen and answers with the arrangement chosen. The widget
    // positions read after each call belong to that width.
    const auto arranged = [&](int width) {
        row.resize(width, row.sizeHint().height());
        QApplication::processEvents();
        return row.sideBySide();
    };
    ASSERT_TRUE(arranged(needed));
    EXPECT_GE(status->width(), GuidedImportFooterRow::minimumStatusWidth);
    EXPECT_LE(status->geometry().right(), actions->geometry().left());
    // QRect::right() is the last pixel inside the rectangle, left + width - 1, so a button that
    // touches the row's edge ends at width - 1.
    EXPECT_EQ(actions->geometry().right(), row.width() - 1) << "the actions at the trailing edge";
    // One point less must already stack the row. Together with the check at the full width this
    // pins the limit exactly.
    EXPECT_FALSE(arranged(needed - 1));
    EXPECT_LE(status->geometry().bottom(), actions->geometry().top()) << "the status over the actions";
    EXPECT_EQ(actions->geometry().left(), 0) << "both leading";
    // A status made with the defaults has nothing present and hides itself. The width that was one
    // point short is then enough, because no room is kept for a status.
    status->display(GuidedImportFooterStatus{}, true);
    EXPECT_FALSE(status->isVisible()) << "nothing to tell";
    EXPECT_TRUE(arranged(needed - 1));
    EXPECT_EQ(actions->geometry().right(), row.width() - 1);
    // Stacking by request goes before the width: the row has just stood side by side at this very
    // size.
    row.setStacked(true);
    QApplication::processEvents();
    EXPECT_FALSE(row.sideBySide()) << "the setup's column";
}

} // namespace
} // namespace ostrel
