#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Editor/ActionFeedbackHost.h"
#include "Ostrel/Editor/ActionFeedbackStore.h"
#include "Ostrel/Notes/AIActionsButton.h"
#include "Ostrel/Notes/NoteToolbar.h"
#include "Ostrel/Notes/TemplateGenerateSheet.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <iostream>

namespace ostrel::test {

namespace {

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
    column->addWidget(body, 1);
    ActionFeedbackStore store;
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
    bar->insertMenu()->clearFocus();
    QTest::qWait(150);
    return page.grab().toImage();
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

        NoteToolbar bar(AIActionsModel::Services{});
        bar.resize(720, 50);
        bar.show();
        bar.insertMenu()->openCommandMenu();
        ASSERT_TRUE(bar.insertMenu()->openMenu());
        QTest::qWait(150);
        ASSERT_TRUE(bar.insertMenu()->openMenu()->grab().toImage().save(dir.filePath(QStringLiteral("note-insert-menu-%1.png").arg(name))));
        bar.insertMenu()->openMenu()->close();

        AIPreviewPayload payload;
        payload.action = AIActionsModel::catalogue()[1];
        payload.input = QStringLiteral("# Groceries\n\n- [x] bred\n- [ ] mlik and eggs\n\nremember the the coupons");
        payload.result = QStringLiteral("# Groceries\n\n- [x] Bread\n- [ ] Milk and eggs\n\nRemember the coupons.");
        AIPreviewSheet review(payload, {});
        review.show();
        QTest::qWait(150);
        ASSERT_TRUE(review.grab().toImage().save(dir.filePath(QStringLiteral("note-ai-review-%1.png").arg(name))));

        TemplateGenerateSheet templates({}, [](QString, QString text, std::optional<QString>) -> QCoro::Task<QString> {
            co_return QStringLiteral("# %1\n\n## Goals\n\n- [ ] Ship the beta\n\n## Capacity\n\n## Risks\n\n- [ ] Holidays").arg(text);
        });
        templates.setDescription(QStringLiteral("Sprint planning"));
        templates.generate();
        templates.show();
        QTest::qWait(150);
        ASSERT_TRUE(templates.grab().toImage().save(dir.filePath(QStringLiteral("note-template-%1.png").arg(name))));
    }
    monitor.setOverride(std::nullopt);
    std::cout << "note tools gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test
