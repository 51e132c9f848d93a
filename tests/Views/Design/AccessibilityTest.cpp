#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SmallViews.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace ostrel::test {

// Every control has a name and a role that assistive technology (AT-SPI, through Qt's bridge) reads.
TEST(Accessibility, ControlsHaveNamesAndRoles)
{
    DesignAccessibility::install();
    QWidget window;
    auto *row = new RowPillWidget(RowPillWidget::Kind::listCard, &window);
    row->setAccessibleName(QStringLiteral("Weekly sync"));
    row->setOnTap([] {});
    row->setSelected(true);
    auto *meter = new InputLevelMeter(QString(), 10, 0, &window);
    meter->setLevel(0.42f);
    auto *field = new AppTextField(&window);
    field->lineEdit()->setAccessibleName(QStringLiteral("Search"));
    auto *menu = new DetailCommandMenu(QStringLiteral("ellipsis"), QStringLiteral("More actions"), &window);

    struct Expectation {
        QObject *object;
        QString name;
        QAccessible::Role role;
    };
    const Expectation expectations[] = {
        {new DetailActionButton(QStringLiteral("trash"), QStringLiteral("Delete note"), &window), QStringLiteral("Delete note"), QAccessible::Button},
        {new RowActionButton(QStringLiteral("pin"), QStringLiteral("Pin"), &window), QStringLiteral("Pin"), QAccessible::Button},
        {menu, QStringLiteral("More actions"), QAccessible::Button},
        {new DialogActionButton(QStringLiteral("Cancel"), ButtonRole::cancel, &window), QStringLiteral("Cancel"), QAccessible::Button},
        {new LoadMoreRow(QStringLiteral("Show more"), &window), QStringLiteral("Show more"), QAccessible::Button},
        {new PopoverRowButton(QStringLiteral("Sign out"), {}, {}, true, &window), QStringLiteral("Sign out"), QAccessible::Button},
        {field->lineEdit(), QStringLiteral("Search"), QAccessible::EditableText},
        {row, QStringLiteral("Weekly sync"), QAccessible::Button},
        {meter, QStringLiteral("Input level"), QAccessible::ProgressBar},
        {new DelayedProgressView(std::chrono::milliseconds(0), true, &window), QStringLiteral("Loading"), QAccessible::Animation},
    };
    for (const Expectation &e : expectations) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(e.object);
        ASSERT_TRUE(iface) << e.name.toStdString();
        EXPECT_EQ(iface->text(QAccessible::Name), e.name);
        EXPECT_EQ(iface->role(), e.role) << e.name.toStdString();
    }
    QAccessibleInterface *rowIface = QAccessible::queryAccessibleInterface(row);
    EXPECT_TRUE(rowIface->state().selected);
    EXPECT_EQ(rowIface->childCount(), 0);   // one element
    EXPECT_EQ(QAccessible::queryAccessibleInterface(meter)->text(QAccessible::Value), QStringLiteral("42%"));
}

TEST(Accessibility, SupportSheetIdentifiers)
{
    ContactSupportSheet sheet(std::nullopt, [](const QUrl &) { return true; });
    for (const char *id : {"ostrel.contact.copy", "ostrel.contact.close", "ostrel.contact.email"}) {
        auto *button = sheet.findChild<QAbstractButton *>(QString::fromLatin1(id));
        ASSERT_TRUE(button) << id;
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty()) << id;
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.findChild<QAbstractButton *>(QStringLiteral("ostrel.contact.copy")))
                  ->text(QAccessible::Name),
              QStringLiteral("Copy email address"));
}

} // namespace ostrel::test
