/*
 * Draws the note tools to PNG files, one set for each appearance: the toolbar and its insert menu,
 * a row drag, the AI review, the template sheet, the category sheets and the two pickers. Two
 * helpers build a scene from local widgets and return an image, while the test builds the other
 * tools itself with canned data and callbacks. The appearance is set before a widget is made, and
 * the event loop runs between showing it and grabbing it. The checks cover opening the menu and
 * saving the files, not how the pictures look.
 */
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/ActionFeedbackStore.h"
#include "Ostrel/Writing/AIActionsButton.h"
#include "Ostrel/Notes/NoteCategoryNameSheet.h"
#include "Ostrel/Notes/NoteCategoryPicker.h"
#include "Ostrel/Shell/NoteTagPicker.h"
#include "Ostrel/Shell/SearchFields.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Writing/TemplateGenerateSheet.h"
#include "Ostrel/Design/RowDragCoordinator.h"
#include "Ostrel/Design/RowDragHandle.h"
#include "Ostrel/Design/RowDropGhostSlot.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {

// The environment decides first and the compiled-in macro second. An empty variable counts as
// unset.
QString noteToolsGalleryDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The open note's toolbar (wide, then narrow) over an editor's place, with a suggestion's card.
QImage renderNoteToolbar(int width)
{
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new NoteToolbar(AIActionsModel::Services{}, &page);
    bar->addLeading(new QLabel(QStringLiteral("128 words")));
    auto *actions = new QToolButton;
    actions->setText(QStringLiteral("\u22EF"));
    bar->addTrailing(actions);
    AIActionsModel::Inputs inputs;
    inputs.noteBody = QStringLiteral("# Trip\n\nplans");
    bar->aiButton()->model().setInputs(inputs);
    column->addWidget(bar);
    auto *body = new QLabel(QStringLiteral("# Trip to Lisbon\n\nplans for travel in spring"), &page);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->setContentsMargins(24, 12, 24, 12);
    // The stretch of 1 gives the text all the height left over, which keeps the toolbar at the top
    // at its own height.
    column->addWidget(body, 1);
    // The host works on this store, so the store is declared first and destroyed last of the two.
    ActionFeedbackStore store;
    // The entry added below carries the same "gallery" string. The two have to agree for the card
    // to belong to the current owner.
    store.owner = [] { return std::optional<QString>(QStringLiteral("gallery")); };
    ActionFeedbackHost host(&page, store);
    NotificationCardContent card;
    card.headline = QStringLiteral("Added 2 suggested categories");
    card.primaryLabel = QStringLiteral("Undo");
    card.symbol = QStringLiteral("checkmark.circle.fill");
    card.tone = ActionTone::success;
    store.add(ActionFeedbackStore::Entry{QUuid::createUuid(), QStringLiteral("gallery"), card, true, {}});
    page.resize(width, 300);
    page.show();
    // Takes the focus off the insert button once the page is shown, so that no focus mark ends up
    // in the picture.
    bar->insertMenu()->clearFocus();
    QTest::qWait(150);
    // The image is a copy of the pixels, so it remains valid when the page and its children are
    // destroyed on return.
    return page.grab().toImage();
}

// A list of six rows with the second dragged below the fourth: the rows between slide up, the
// dragged row follows the pointer and the placeholder shows where it lands.
QImage renderRowDrag()
{
    QWidget list;
    // Six rows at a pitch of 34 with a margin of 8 above and below: 6 * 34 + 16 = 220.
    list.resize(360, 6 * 34 + 16);
    list.setAutoFillBackground(true);
    RowDragCoordinator coordinator;
    const QStringList titles{"Book flights", "Draft the budget", "Call the venue", "Send invitations", "Order badges", "Plan the agenda"};
    std::vector<QString> ids;
    std::vector<QWidget *> rows;
    for (int i = 0; i < titles.size(); ++i) {
        auto *row = new QWidget(&list);
        row->setAutoFillBackground(true);
        // Rows are 30 high in a pitch of 34, which leaves a gap of 4. The second row, i = 1, spans
        // 42 to 72.
        row->setGeometry(8, 8 + 34 * i, 344, 30);
        auto *handle = new RowDragHandle(&list, row);
        handle->move(0, 0);
        auto *label = new QLabel(titles[i], row);
        label->move(24, 7);
        ids.push_back(QStringLiteral("t%1").arg(i));
        // The coordinator works from these frames, given in the list's coordinates, so they are
        // all in place before the drag begins.
        coordinator.liveFrames[ids.back()] = QRectF(row->geometry());
        rows.push_back(row);
    }
    // The anchor is 8 + 34 + 15 = 57, the vertical middle of the second row, as if it had been
    // grabbed there.
    coordinator.begin(ids[1], ids, {}, {}, {}, false, RowDragAnchor{RowDragAnchor::Coordinate{8 + 34 + 15}});
    // Moving down by 80 takes the middle from 57 to 137. That is past the fourth row's middle at
    // 125 and short of the fifth's at 159, so the row lands between them.
    coordinator.translate(QSizeF(6, 80), std::nullopt);
    // Brings the preview up to date with the new position before the ghost and the row offsets are
    // read from it.
    coordinator.refreshPreview();
    auto *slot = new RowDropGhostSlot(8, 0, 2, &list);
    // The ghost is an optional that this drag has filled. The 8, 0 and 2 repeat the constructor's
    // arguments and must stay equal to them. toAlignedRect rounds outward, so a fractional edge is
    // not cut off.
    slot->setGeometry(RowDropGhostSlot::slotRect(*coordinator.ghost(), list.width(), 8, 0, 2).toAlignedRect());
    slot->show();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->move(rows[i]->x(), rows[i]->y() + int(coordinator.rowOffset(ids[i])));
        if (i == 1) {
            // The style sheet selects by this name, so the border and background apply to the row
            // and not to the label and handle inside it.
            rows[i]->setObjectName(QStringLiteral("draggedRow"));
            rows[i]->setStyleSheet(QStringLiteral("QWidget#draggedRow { background: palette(base); border: 1px solid palette(mid); border-radius: 6px; }"));
            // Puts the dragged row above its siblings; otherwise rows created later would cover it
            // where they overlap.
            rows[i]->raise();
        }
    }
    list.show();
    QTest::qWait(50);
    return list.grab().toImage();
}

} // namespace

TEST(Gallery, RendersTheNoteToolsInEveryAppearance)
{
    QDir dir(noteToolsGalleryDir());
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    for (const Appearance &appearance : Appearance::all()) {
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        const QString name = appearance.name();
        ASSERT_TRUE(renderNoteToolbar(720).save(dir.filePath(QStringLiteral("note-toolbar-%1.png").arg(name))));
        ASSERT_TRUE(renderNoteToolbar(400).save(dir.filePath(QStringLiteral("note-toolbar-narrow-%1.png").arg(name))));
        ASSERT_TRUE(renderRowDrag().save(dir.filePath(QStringLiteral("row-drag-%1.png").arg(name))));

        NoteToolbar bar(AIActionsModel::Services{});
        bar.resize(720, 50);
        bar.show();
        bar.insertMenu()->openCommandMenu();
        // Opening does not block, so the menu can be checked here and then grabbed while it is
        // still up.
        ASSERT_TRUE(bar.insertMenu()->openMenu());
        QTest::qWait(150);
        ASSERT_TRUE(bar.insertMenu()->openMenu()->grab().toImage().save(dir.filePath(QStringLiteral("note-insert-menu-%1.png").arg(name))));
        // An open popup would stay above the widgets shown next and keep taking their input.
        bar.insertMenu()->openMenu()->close();

        AIPreviewPayload payload;
        // Picks the second action by position, so reordering the catalogue changes what this
        // picture shows.
        payload.action = AIActionsModel::catalogue()[1];
        // The slips here, such as "bred", "mlik" and the doubled "the", are put right in the
        // result below, which gives the review differences to show. No model is called.
        payload.input = QStringLiteral("# Groceries\n\n- [x] bred\n- [ ] mlik and eggs\n\nremember the the coupons");
        payload.result = QStringLiteral("# Groceries\n\n- [x] Bread\n- [ ] Milk and eggs\n\nRemember the coupons.");
        AIPreviewSheet review(payload, {});
        review.show();
        QTest::qWait(150);
        ASSERT_TRUE(review.grab().toImage().save(dir.filePath(QStringLiteral("note-ai-review-%1.png").arg(name))));

        // Stands in for the generator. It returns at once, with the text it is given as the
        // heading, so "Sprint planning" becomes "# Sprint planning" above the fixed sections.
        TemplateGenerateSheet templates({}, [](QString, QString text, std::optional<QString>) -> QCoro::Task<QString> {
            co_return QStringLiteral("# %1\n\n## Goals\n\n- [ ] Ship the beta\n\n## Capacity\n\n## Risks\n\n- [ ] Holidays").arg(text);
        });
        templates.setDescription(QStringLiteral("Sprint planning"));
        templates.generate();
        templates.show();
        QTest::qWait(150);
        ASSERT_TRUE(templates.grab().toImage().save(dir.filePath(QStringLiteral("note-template-%1.png").arg(name))));

        // Naming a category: a name another category has, then a rename.
        NoteCategoryOut work;
        work.id = QStringLiteral("c1");
        work.name = QStringLiteral("Work");
        work.key = QStringLiteral("work");
        NoteCategoryNameSheet create(std::nullopt, {work}, [](QString) -> QCoro::Task<> { co_return; });
        // Differs from "Work" by the leading sign and the capital, yet stands for the same key,
        // "work".
        create.nameField()->setText(QStringLiteral("#work"));
        create.show();
        QTest::qWait(100);
        ASSERT_TRUE(create.grab().toImage().save(dir.filePath(QStringLiteral("note-category-new-%1.png").arg(name))));
        // The list also contains the category being renamed, so the sheet meets its own current
        // name there.
        NoteCategoryNameSheet rename(work, {work}, [](QString) -> QCoro::Task<> { co_return; });
        rename.show();
        QTest::qWait(100);
        ASSERT_TRUE(rename.grab().toImage().save(dir.filePath(QStringLiteral("note-category-rename-%1.png").arg(name))));

        // A note's categories out of 300, then a search that offers a new one.
        std::vector<NoteCategoryOut> many;
        QSet<QString> chosen;
        for (int i = 0; i < 300; ++i) {
            NoteCategoryOut c;
            c.id = QStringLiteral("c%1").arg(i);
            // The second entry has an overlong name to show how the row copes. The others are
            // padded to three digits, as in "Project 007", so that they sort in number order as
            // text.
            c.name = i == 1 ? QStringLiteral("A category whose name runs on past the width of the popover")
                            : QStringLiteral("Project %1").arg(i, 3, 10, QLatin1Char('0'));
            c.key = c.name.toLower();
            many.push_back(c);
            // Every third id from c0 to c297 is chosen, 100 of the 300.
            if (i % 3 == 0)
                chosen.insert(c.id);
        }
        NoteCategoryPicker picker({[](QString) -> QCoro::Task<NoteCategoryOut> { co_return NoteCategoryOut{}; }, {}, {}});
        picker.setCategories(many);
        picker.setSelected(chosen);
        picker.show();
        QTest::qWait(100);
        ASSERT_TRUE(picker.grab().toImage().save(dir.filePath(QStringLiteral("note-category-picker-%1.png").arg(name))));
        // Matches the ten names from "Project 010" to "Project 019" but equals none of them, which
        // is why a new category can be offered.
        picker.search()->setText(QStringLiteral("Project 01"));
        QTest::qWait(50);
        ASSERT_TRUE(picker.grab().toImage().save(dir.filePath(QStringLiteral("note-category-picker-search-%1.png").arg(name))));

        // The notes filter over 300 categories: two chosen, a date window, the match switch.
        NoteTagPicker::Input tags;
        tags.title = QStringLiteral("Filter notes");
        tags.searchPrompt = QStringLiteral("Search categories");
        for (const NoteCategoryOut &c : many) {
            // The filter identifies a category by its key and looks up the text to display in
            // labels, so each key needs an entry in both.
            tags.tags << c.key;
            tags.labels.insert(c.key, c.name);
        }
        // Keys and not ids, because the list of tags above is made of keys.
        tags.selection = {many[0].key, many[3].key};
        tags.matchAny = true;
        tags.updatedDate = NoteDateWindow::week;
        NoteTagPicker filter(tags, {[](const QString &) {}, {}, {}, [] {}, [] {}, [](bool) {}, [](NoteDateWindow) {}});
        filter.show();
        QTest::qWait(100);
        ASSERT_TRUE(filter.grab().toImage().save(dir.filePath(QStringLiteral("note-filter-picker-%1.png").arg(name))));
    }
    // Drops the override on the shared monitor so that tests run afterwards do not start in the
    // last appearance.
    monitor.setOverride(std::nullopt);
    // Prints the full path, since the folder may come from either the environment or the build.
    std::cout << "note tools gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
