// The lookup mechanism: placeholder filling, the count rule, and translations through Qt.

#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "tests/support/TableTranslator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QTranslator>
#include <gtest/gtest.h>

using namespace ostrel::Strings;
using Arg = TextLookup::Arg;

using ostrel::test::TableTranslator;

namespace {

} // namespace

TEST(TextLookup, FillsPlaceholders)
{
    // Long enough to show that a filled text isn't cut to some small fixed length.
    const QString longText(5000, u'x');
    // Keep this a plain aggregate. The arrays behind the args lists then live as long as the table
    // itself; a constructor that stored the list would leave it pointing at arrays already gone
    // when the loop reads them.
    struct Case {
        const char *format;
        std::initializer_list<Arg> args;
        QString expected;
    };
    // Placeholders are typed: %@ takes a text and %lld a qint64, so a number offered to %@ leaves
    // it as written. Arguments are used in order unless the placeholder is numbered, and %% yields
    // one percent sign. An empty text still counts as an argument and replaces its placeholder
    // with nothing.
    const Case cases[] = {
        {"%lld of %lld calendars selected", {Arg(qint64(3)), Arg(qint64(7))}, QStringLiteral("3 of 7 calendars selected")},
        {"%@ (%@)", {Arg(QStringLiteral("Title")), Arg(QStringLiteral("detail"))}, QStringLiteral("Title (detail)")},
        {"Created %@", {Arg(QString())}, QStringLiteral("Created ")},
        {"Created %@", {Arg(longText)}, QStringLiteral("Created ") + longText},
        {"%lld%% saturation, %lld%% brightness", {Arg(qint64(40)), Arg(qint64(75))},
         QStringLiteral("40% saturation, 75% brightness")},
        {"%lld items", {Arg(qint64(-3))}, QStringLiteral("-3 items")},
        {"%lld", {Arg(qint64(9223372036854775807LL))}, QStringLiteral("9223372036854775807")},
        // A translation may reorder its arguments.
        {"%2$@ then %1$@", {Arg(QStringLiteral("a")), Arg(QStringLiteral("b"))}, QStringLiteral("b then a")},
        // Placeholders without a fitting argument stay as written; a lone percent sign too.
        {"%@ and %@", {Arg(QStringLiteral("one"))}, QStringLiteral("one and %@")},
        {"%@", {Arg(qint64(5))}, QStringLiteral("%@")},
        {"100% sure %d", {}, QStringLiteral("100% sure %d")},
        {"ends with %", {}, QStringLiteral("ends with %")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextLookup::fill(QString::fromUtf8(c.format), c.args), c.expected) << c.format;
}

TEST(TextLookup, SingularOnlyForExactlyOne)
{
    // The rule tests for exactly 1, not for the size of the number, so -1 is plural.
    const struct {
        qint64 count;
        const char *expected;
    } cases[] = {
        {1, "1 item"}, {0, "0 items"}, {2, "2 items"}, {-1, "-1 items"}, {-2, "-2 items"}, {1000000, "1000000 items"},
    };
    // At 1 the first text is returned; for other counts the second has its %lld filled with the
    // count.
    for (const auto &c : cases)
        EXPECT_EQ(TextLookup::plural(c.count, "1 item", "%lld items"), QString::fromUtf8(c.expected)) << c.count;
}

TEST(TextLookup, EmptyKeyStaysEmpty)
{
    EXPECT_EQ(TextLookup::localizedText(""), QString());
    // Title and body are handled separately, so an empty body stays empty beside a title that has
    // text. The outer parentheses keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(TextLookup::record("Loading tasks…", ""), (ostrel::QuietStateContent{QStringLiteral("Loading tasks…"), QString()}));
}

TEST(TextLookup, TranslationsReachEntriesAndHelpers)
{
    // Built before the translation arrives: stays as built.
    const QString builtEarly = IOS::photoLibrary();
    ASSERT_EQ(builtEarly, QStringLiteral("Photo library"));

    // The last entries but one another differ in purpose: "Change photo", "Bear" and "Sending to
    // calendar…" are listed although the assertions expect English for them, which proves that
    // plain texts bypass translation.
    TableTranslator translator({
        {"Photo library", QStringLiteral("Fotomediathek")},
        {"%lld of %lld calendars selected", QStringLiteral("%lld von %lld Kalendern ausgewählt")},
        {"%lld due today · %lld overdue", QStringLiteral("%2$lld überfällig · %1$lld heute fällig")},
        {"1 speaker", QStringLiteral("ein Sprecher")},
        {"%lld speakers", QStringLiteral("%lld Sprecher")},
        {"Completed", QStringLiteral("Erledigt")},
        {"Change photo", QStringLiteral("Foto ändern")},
        {"Bear", QStringLiteral("Bär")},
        {"Sending to calendar…", QStringLiteral("Wird gesendet…")},
    });

    // The entry keeps the text from its first call, so the table's "Fotomediathek" must not
    // appear. This relies on the first call coming before the translator is created.
    EXPECT_EQ(IOS::photoLibrary(), builtEarly);
    EXPECT_EQ(App::calendarSelectionCountText(3, 7), QStringLiteral("3 von 7 Kalendern ausgewählt"));
    // The translation numbers its placeholders to swap them: 4 is due today and 2 overdue, yet the
    // 2 is shown first.
    EXPECT_EQ(Tasks::dueTodayOverdueCountText(4, 2), QStringLiteral("2 überfällig · 4 heute fällig"));
    // Singular and plural are looked up as separate keys. The count picks the key by the English
    // rule, so 0 uses the plural entry.
    EXPECT_EQ(App::speakerCountText(1), QStringLiteral("ein Sprecher"));
    EXPECT_EQ(App::speakerCountText(0), QStringLiteral("0 Sprecher"));
    // Text-per-case helpers look up at every call.
    EXPECT_EQ(App::completionStateText(true), QStringLiteral("Erledigt"));
    // Plain texts are the same in every language.
    EXPECT_EQ(AccountSettings::changePhoto(), QStringLiteral("Change photo"));
    EXPECT_EQ(App::importSourceTitle(ostrel::GuidedImportSource::bear), QStringLiteral("Bear"));
    EXPECT_EQ(App::calendarWriteStatusText(QStringLiteral("pending")), QStringLiteral("Sending to calendar…"));
    EXPECT_EQ(AuthWelcome::productName(), QStringLiteral("Ostrel"));
}

TEST(TextLookup, KeysKeepTheirTypographicMarks)
{
    // A translation keyed without the symbols finds nothing; the English text shows.
    TableTranslator translator({{"Checking calendars...", QStringLiteral("Kalender werden geprüft")}, {"Delete \"%@\"?", QStringLiteral("wrong")}});
    // The key ends in the single character …, so the entry written with three dots doesn't match.
    EXPECT_EQ(App::checkingCalendars(), QStringLiteral("Checking calendars…"));
    // Likewise the curly quotes are part of the key. Were they treated like straight ones, "wrong"
    // would be shown.
    EXPECT_EQ(Tasks::deleteTaskTitle(QStringLiteral("Plan")), QStringLiteral("Delete “Plan”?"));
    EXPECT_EQ(App::consentMessage(),
              QStringLiteral("I'm using Ostrel to transcribe this meeting and take notes.\n\nhttps://ostrel.app"));
}
