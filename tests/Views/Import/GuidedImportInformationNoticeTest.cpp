// The notice of messages that concern the whole import, as a screen reader meets it.

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Import/GuidedImportInformationNotice.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

#include <functional>

namespace ostrel {
namespace {

// Every interface below `root`, depth first.
void walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit)
{
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface *child = root->child(i)) {
            visit(child);
            walk(child, visit);
        }
}

// The notice is one element that reads all its messages in order; the lines are not read again
// one by one, and the information icon beside them is not read at all.
TEST(GuidedImportInformationNotice, IsReadAsOneElementWithItsMessagesAndNoIcon)
{
    DesignAccessibility::install();
    GuidedImportInformationNotice notice;
    const QStringList messages{QStringLiteral("Embedded files stay as links."), QStringLiteral("Checklists become tasks."),
                               QStringLiteral("Colours are not kept.")};
    notice.setMessages(messages);
    notice.show();
    ASSERT_EQ(notice.messageLabels().size(), 3);

    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&notice);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), messages.join(QLatin1Char('\n')));
    std::vector<QString> heard;
    walk(read, [&](QAccessibleInterface *child) {
        const QString name = child->text(QAccessible::Name);
        if (!name.isEmpty())
            heard.push_back(name);
        EXPECT_NE(child->role(), QAccessible::Graphic) << "the icon is decoration";
        EXPECT_NE(child->object(), notice.icon()) << "the icon is decoration";
        for (QLabel *label : notice.messageLabels())
            EXPECT_NE(child->object(), label) << label->text().toStdString();
    });
    EXPECT_TRUE(heard.empty()) << "first heard again: " << (heard.empty() ? std::string() : heard.front().toStdString());
}

} // namespace
} // namespace ostrel
