// The sheet that names a category: what it refuses while the name is typed, and one submission
// at a time whose failure is shown only while the name is still the one sent.

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Notes/NoteCategoryNameSheet.h"
#include "OstrelKit/Notes/NoteCategoryStore.h"
#include "OstrelKit/Support/FriendlyError.h"

#include <QCoro/QCoroSignal>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

NoteCategoryOut category(const char *id, const char *name)
{
    NoteCategoryOut c;
    c.id = QString::fromLatin1(id);
    c.name = QString::fromLatin1(name);
    c.key = c.name.toLower();
    return c;
}

class Gate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST(NoteCategoryNameSheet, RefusesInvalidAndTakenNamesWhileTyped)
{
    const std::vector<NoteCategoryOut> existing{category("c1", "Work"), category("c2", "Ideas")};
    const QString duplicateOfWork = QStringLiteral("You already have a category named Work.\nTry a different name.");
    const QString tooLong = QStringLiteral("Enter a category name with 1 to 40 characters.");
    struct Case {
        const char *name;
        bool renamingWork;
        QString typed;
        std::optional<QString> message;
        bool canSave;
    };
    const std::vector<Case> cases{
        {"empty", false, QString(), std::nullopt, false},
        {"blanks and number signs", false, QStringLiteral("  ## "), std::nullopt, false},
        {"40 characters", false, QString(40, QLatin1Char('a')), std::nullopt, true},
        {"41 characters", false, QString(41, QLatin1Char('a')), tooLong, false},
        {"another's key behind a number sign", false, QStringLiteral("  #work"), duplicateOfWork, false},
        {"the renamed category's own key", true, QStringLiteral("WORK"), std::nullopt, true},
        {"another's key while renaming", true, QStringLiteral("ideas"),
         QStringLiteral("You already have a category named Ideas.\nTry a different name."), false},
    };
    for (const Case &c : cases) {
        int submitted = 0;
        NoteCategoryNameSheet sheet(c.renamingWork ? std::optional<NoteCategoryOut>(existing[0]) : std::nullopt, existing,
                                    [&](QString) -> QCoro::Task<> {
                                        ++submitted;
                                        co_return;
                                    });
        sheet.nameField()->setText(c.typed);
        EXPECT_EQ(sheet.validationMessage(), c.message) << c.name;
        EXPECT_EQ(sheet.messageLine()->text(), c.message.value_or(QStringLiteral(" "))) << c.name;
        // A line that says nothing is kept from assistive tools.
        EXPECT_EQ(sheet.messageLine()->isVisibleTo(&sheet), c.message.has_value()) << c.name;
        EXPECT_EQ(sheet.primaryButton()->isEnabled(), c.canSave) << c.name;
        sheet.save();
        EXPECT_EQ(submitted, c.canSave ? 1 : 0) << c.name;
    }
}

// A screen reader hears the sheet by its title and the field by its placeholder.
TEST(NoteCategoryNameSheet, IsHeardByItsTitleAndTheFieldByItsPlaceholder)
{
    const auto noSubmit = [](QString) -> QCoro::Task<> { co_return; };
    const auto heard = [](QObject *object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); };
    for (const bool rename : {false, true}) {
        SCOPED_TRACE(rename ? "rename" : "create");
        std::optional<NoteCategoryOut> edited;
        if (rename)
            edited = category("c1", "Work");
        NoteCategoryNameSheet sheet(edited, {category("c1", "Work")}, noSubmit);
        EXPECT_EQ(heard(&sheet), rename ? QStringLiteral("Rename category") : QStringLiteral("New category"));
        EXPECT_EQ(heard(sheet.nameField()), QStringLiteral("Category name"));
    }
}

TEST(NoteCategoryNameSheet, SubmitsOnceAndShowsOnlyTheFailureOfTheNameStillTyped)
{
    Gate gate;
    std::vector<QString> sent;
    std::function<void()> failWith = [] {};
    NoteCategoryNameSheet sheet(std::nullopt, {category("c1", "Work")}, [&](QString name) -> QCoro::Task<> {
        sent.push_back(name);
        co_await qCoro(&gate, &Gate::opened);
        failWith();
    });
    sheet.show();
    QLineEdit *field = sheet.nameField();

    // The service knows the name although the list does not: the refusal names it as typed,
    // normalised, until the name changes.
    field->setText(QStringLiteral(" #Plans "));
    failWith = [] { throw NoteCategoryStore::CategoryError(NoteCategoryStore::CategoryError::duplicate); };
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sheet.busy());
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    gate.open();
    drain();
    EXPECT_EQ(sent, std::vector<QString>{QStringLiteral(" #Plans ")});
    EXPECT_EQ(sheet.messageLine()->text(), QStringLiteral("You already have a category named Plans.\nTry a different name."));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    // The two lines make the sheet taller, and it stays as tall as its content: not resizable, so
    // the window manager draws no resize handle under it.
    QTest::qWait(20);
    EXPECT_EQ(sheet.minimumSize(), sheet.maximumSize());
    EXPECT_EQ(sheet.height(), sheet.primaryButton()->mapTo(&sheet, QPoint(0, sheet.primaryButton()->height())).y() + 24);
    field->setText(QStringLiteral(" #Plans 2"));
    EXPECT_EQ(sheet.validationMessage(), std::nullopt);
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());

    // Another failure is shown in the line; typed on meanwhile, it is dropped.
    failWith = [] { throw std::runtime_error("connection refused"); };
    sheet.save();
    gate.open();
    drain();
    EXPECT_EQ(sheet.error(), FriendlyError::message(std::runtime_error("connection refused")));
    EXPECT_EQ(sheet.messageLine()->text(), *sheet.error());
    EXPECT_TRUE(sheet.messageLine()->isVisible());
    EXPECT_EQ(sheet.messageLine()->palette().color(QPalette::WindowText),
              SystemAppearance::readableColor(AppearanceMonitor::shared().current(), DynamicColor::system(SystemColor::red)));
    // In the caption style of the contrast typography, at regular weight.
    const QFont caption = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    EXPECT_DOUBLE_EQ(sheet.messageLine()->font().pointSizeF(), caption.pointSizeF());
    EXPECT_EQ(sheet.messageLine()->font().weight(), caption.weight());
    QTest::qWait(20);
    const int heightWithError = sheet.height();
    sheet.save();
    field->setText(QStringLiteral("Plans 3"));
    gate.open();
    drain();
    EXPECT_EQ(sheet.error(), std::nullopt);
    EXPECT_EQ(sheet.messageLine()->text(), QStringLiteral(" "));
    EXPECT_FALSE(sheet.messageLine()->isVisible());
    QTest::qWait(20);
    EXPECT_EQ(sheet.height(), heightWithError) << "the empty line keeps its room";
    EXPECT_TRUE(sheet.isVisible());

    // Success closes the sheet.
    failWith = [] {};
    sheet.save();
    gate.open();
    drain();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace ostrel::test

#include "NoteCategoryNameSheetTest.moc"
