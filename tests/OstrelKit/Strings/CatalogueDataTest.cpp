// Checks the generated catalogue against its data file: every row reachable with its exact
// text, and no name standing for two different texts.

#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using namespace ostrel::Strings;

namespace {

// OSTREL_FIXTURES_DIR must be a string literal, because it's joined with the rest of the path at
// compile time. cleanPath then folds the ../.. steps.
const QString kDataFile = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../../OstrelKit/Strings/catalogue.tsv"));
const QString kGenerator = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../../OstrelKit/Strings/generate_catalogue.py"));

// One data line. The line number counts from 1 and serves the failure messages; the texts are the
// seven columns in file order, the last three already unescaped.
struct Row {
    int line = 0;
    QString ns, name, kind, args, text, singular, body;
};

// Backslash n gives a newline, backslash t a tab, and before any other character the backslash is
// dropped, so two of them give one. A lone backslash at the end is kept.
QString unescape(const QString &s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            // Stepping over the escaped character keeps the second of two backslashes from
            // starting another escape.
            const QChar n = s[++i];
            out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Reads the data file into rows. An unreadable file gives no rows, which the size check in
// EveryRowIsReachableWithItsText reports.
std::vector<Row> readRows()
{
    QFile file(kDataFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<Row> rows;
    int line = 0;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        // Counted before blank lines and comments are skipped, so the number matches the line in
        // the file.
        ++line;
        const QString text = QString::fromUtf8(raw);
        if (text.isEmpty() || text.startsWith(u'#'))
            continue;
        // Empty columns are kept, so each row needs six tabs. Splitting comes before unescaping,
        // or an escaped tab inside a text would divide it.
        const QStringList cols = text.split(u'\t');
        // A row of the wrong width is reported and left out, because the indexes below need seven
        // columns.
        if (cols.size() != 7) {
            ADD_FAILURE() << "line " << line << " has " << cols.size() << " columns";
            continue;
        }
        rows.push_back({line, cols[0], cols[1], cols[2], cols[3], unescape(cols[4]), unescape(cols[5]),
                        unescape(cols[6])});
    }
    return rows;
}

// Sample arguments of a row: integers 2, 3, ...; texts "«a»", "«b»", ...
QStringList sampleArguments(const QString &spec)
{
    // One index runs across both kinds, so "int count, text name" gives "2" and "«b»". As the
    // values differ, swapped arguments show up in the comparison.
    QStringList args;
    int i = 0;
    for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
        // Only the first word of a part decides the kind; the rest is the argument's name.
        const QString kind = part.trimmed().section(u' ', 0, 0);
        args << (kind == u"int" ? QString::number(2 + i) : QStringLiteral("«%1»").arg(QChar(u'a' + i)));
        ++i;
    }
    return args;
}

// The text a format key reads with the given arguments and no translation.
QString filled(const QString &key, const QStringList &args)
{
    static const QRegularExpression placeholder(QStringLiteral("%(lld|@|%)"));
    QString out;
    qsizetype last = 0;
    int next = 0;
    auto it = placeholder.globalMatch(key);
    while (it.hasNext()) {
        const auto m = it.next();
        out += key.mid(last, m.capturedStart() - last);
        // A doubled percent sign gives one and uses up no argument. With the argument 2, "%lld of
        // 50%%" becomes "2 of 50%". If the arguments run out, value() gives an empty text.
        out += m.captured(1) == u"%" ? QStringLiteral("%") : args.value(next++);
        last = m.capturedEnd();
    }
    // Adds what follows the last placeholder, or the whole key if it has none.
    return out + key.mid(last);
}

using EntryKey = std::tuple<QString, QString, QString>;

} // namespace

TEST(CatalogueData, EveryRowIsReachableWithItsText)
{
    const std::vector<Row> rows = readRows();
    // Stops a missing or cut-off data file from passing as a short catalogue.
    ASSERT_GT(rows.size(), 2000u) << "could not read " << kDataFile.toStdString();

    // Holds pointers, so catalogueEntries() has to hand out entries that live on after the loop
    // below.
    std::map<EntryKey, const CatalogueEntry *> generated;
    for (const CatalogueEntry &e : catalogueEntries()) {
        // emplace leaves an existing entry alone and reports false, which exposes a key generated
        // twice.
        const bool fresh = generated.emplace(EntryKey{e.nameSpace, e.name, e.item}, &e).second;
        EXPECT_TRUE(fresh) << e.nameSpace << "::" << e.name << " generated twice";
    }

    QHash<QString, int> listPositions;
    std::set<EntryKey> reached;
    for (const Row &row : rows) {
        QString item;
        // Rows of a list share one name and are told apart by their position, counted from 0 in
        // file order. A map row is told apart by its args column, and for other kinds the item
        // stays empty.
        if (row.kind == u"list" || row.kind == u"plainlist")
            item = QString::number(listPositions[row.ns + QStringLiteral("::") + row.name]++);
        else if (row.kind == u"map")
            item = row.args;
        const auto found = generated.find({row.ns, row.name, item});
        if (found == generated.end()) {
            ADD_FAILURE() << "line " << row.line << ": " << row.ns.toStdString() << "::" << row.name.toStdString()
                          << " is not in the generated catalogue";
            continue;
        }
        // Remembered for the count at the end, which checks the opposite direction.
        reached.insert(found->first);
        const CatalogueEntry &entry = *found->second;
        const std::string where = "line " + std::to_string(row.line) + " (" + row.name.toStdString() + ")";
        EXPECT_EQ(QString::fromLatin1(entry.kind), row.kind) << where;

        if (row.kind == u"record") {
            // A record reads as two texts, its text and its body; the other kinds give a single
            // one.
            EXPECT_EQ(entry.read({}), (QStringList{row.text, row.body})) << where;
        } else if (row.kind == u"format") {
            const QStringList args = sampleArguments(row.args);
            EXPECT_EQ(entry.read(args), QStringList{filled(row.text, args)}) << where;
        } else if (row.kind == u"plural") {
            // Only the count 1 takes the singular, which is compared as it stands, with nothing
            // filled in. The counts 0, 2 and -1 all take the plural text.
            EXPECT_EQ(entry.read({QStringLiteral("1")}), QStringList{row.singular}) << where;
            for (const QString &count : {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("-1")})
                EXPECT_EQ(entry.read({count}), QStringList{filled(row.text, {count})}) << where << " count " << count.toStdString();
        } else {
            EXPECT_EQ(entry.read({}), QStringList{row.text}) << where;
        }
    }
    // Reached keys all come from the generated set, so a smaller number means there are entries
    // that no row leads to.
    EXPECT_EQ(reached.size(), generated.size()) << "the generated catalogue holds entries the data file lacks";
}

TEST(CatalogueData, NoNameStandsForTwoTexts)
{
    // These pointers refer to the vector returned by readRows, which lives until the loop ends,
    // and they aren't used after that.
    std::map<EntryKey, const Row *> seen;
    QHash<QString, int> listPositions;
    for (const Row &row : readRows()) {
        QString item;
        if (row.kind == u"list" || row.kind == u"plainlist")
            item = QString::number(listPositions[row.ns + QStringLiteral("::") + row.name]++);
        else if (row.kind == u"map")
            item = row.args;
        const auto [it, fresh] = seen.emplace(EntryKey{row.ns, row.name, item}, &row);
        if (fresh)
            continue;
        const Row &first = *it->second;
        // The same name may appear twice if kind, arguments and all texts agree. List rows don't
        // meet here, since each gets its own position.
        EXPECT_TRUE(first.kind == row.kind && first.args == row.args && first.text == row.text
                    && first.singular == row.singular && first.body == row.body)
            << row.ns.toStdString() << "::" << row.name.toStdString() << " at lines " << first.line << " and "
            << row.line << " differs";
    }
}

TEST(CatalogueData, GeneratorRefusesANameWithTwoTexts)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Without an interpreter the generator can't run, so the test is skipped rather than failed.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not found";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the given table, runs the generator on it and returns the exit code with the error
    // output. The file name is reused, hence the truncation.
    const auto run = [&](const QByteArray &tsv) {
        QFile file(dir.filePath(QStringLiteral("catalogue.tsv")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(tsv);
        // Closed before the process starts, so that the generator sees the whole table and not a
        // buffered part.
        file.close();
        QProcess process;
        process.start(python, {kGenerator, file.fileName(), dir.filePath(QStringLiteral("out"))});
        EXPECT_TRUE(process.waitForFinished(30000));
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    };

    // An exact repetition is accepted.
    const auto [okCode, okErr] = run("Common\tcancel\ttext\t\tCancel\t\t\nCommon\tcancel\ttext\t\tCancel\t\t\n");
    EXPECT_EQ(okCode, 0) << okErr.toStdString();

    // The same name with "Cancel" and then "Close" must be refused, with a message that says why.
    const auto [code, err] = run("Common\tcancel\ttext\t\tCancel\t\t\nCommon\tcancel\ttext\t\tClose\t\t\n");
    EXPECT_NE(code, 0);
    EXPECT_TRUE(err.contains(u"two different texts")) << err.toStdString();

    // The argument is declared as an integer, but the text holds %@, which doesn't take one, so
    // the generator has to refuse the row.
    const auto [argCode, argErr] = run("Common\tcount\tformat\tint count\t%@ items\t\t\n");
    EXPECT_NE(argCode, 0);
    EXPECT_TRUE(argErr.contains(u"placeholders")) << argErr.toStdString();
}

// The window's code hands its controls catalogue texts, not literals of its own: a literal
// sentence given to a button, label, menu entry, tool tip or accessible name is never looked up.
TEST(CatalogueData, WindowControlsTakeTheirTextsFromTheCatalogue)
{
    const QString sources = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../../Ostrel"));
    // Looks for a listed call whose first argument is a literal that starts with a capital and a
    // small letter: setText(QStringLiteral("Save")) is found, "OK" and "name" aren't. The call and
    // its literal must stand on the same line, because the search goes line by line.
    static const QRegularExpression literal(QStringLiteral(
        R"re((?:(?:setText|setToolTip|setAccessibleName|setPlaceholderText|setWindowTitle|setTitle|QPushButton|DialogActionButton|addAction|QLabel|QCheckBox|QToolButton)\(|QuietStateView\(\{)QStringLiteral\("([A-Z][a-z][^"]*)")re"));
    QStringList found;
    QDirIterator it(sources, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        int number = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            ++number;
            const auto match = literal.match(QString::fromUtf8(line));
            // The program's own name is no text to translate.
            if (match.hasMatch() && match.captured(1) != u"Ostrel")
                found << QStringLiteral("%1:%2 %3").arg(QDir(sources).relativeFilePath(file.fileName())).arg(number).arg(match.captured(1));
        }
    }
    // Finds are collected and reported together, so one run lists each place with its file and
    // line.
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// What the window shows names this desktop, not another vendor's: no "this Mac", System Settings,
// Finder, Dock or command-key glyphs in a catalogue entry the window's code calls, nor in a literal
// of that code (the texts it looks up by their English key).
TEST(CatalogueData, ShownTextsUseThisDesktopsWords)
{
    // The word boundaries keep longer words such as "Machine" from matching.
    static const QRegularExpression vendor(
        QStringLiteral(R"re(\bMac\b|\bMacs?'s\b|macOS|\bFinder\b|System Settings|\bDock\b|Launchpad|Spotlight|⌘|⌃|⌥|⇧|⎋)re"));

    QHash<QString, QStringList> texts; // "Namespace::name" (innermost namespace) -> text and body
    for (const Row &row : readRows()) {
        QString name = row.name;
        // A C++ name can't contain a dot, so a dotted name is looked up with underscores, the form
        // in which the code calls it.
        name.replace(u'.', u'_');
        // Only the innermost namespace is kept, because the call pattern below sees just one
        // qualifier in front of the name.
        const QString key = row.ns.section(u'.', -1) + QStringLiteral("::") + name;
        // Appending pools the texts of rows that end up under the same key, such as the items of a
        // list, so each of them is checked.
        texts[key] << row.text << row.body;
        // Dotted names are entered under Keys as well, so that calls written with that qualifier
        // find them too.
        if (row.name.contains(u'.'))
            texts[QStringLiteral("Keys::") + name] << row.text << row.body;
    }

    const QString sources = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../../Ostrel"));
    static const QRegularExpression call(QStringLiteral(R"re(\b(\w+::\w+)\()re"));
    // Allows escaped characters inside the literal, so an escaped quote doesn't end it early.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList found;
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString where = QDir(sources).relativeFilePath(file.fileName());
        int number = 0;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            ++number;
            const QString line = QString::fromUtf8(raw);
            // Skips lines that are wholly a comment; a comment after code on the same line is
            // still searched.
            if (line.trimmed().startsWith(QStringLiteral("//")))
                continue;
            for (auto m = call.globalMatch(line); m.hasNext();) {
                const QString name = m.next().captured(1);
                // For a name that isn't in the catalogue value() gives an empty list, so ordinary
                // qualified calls are passed over.
                for (const QString &text : texts.value(name))
                    if (text.contains(vendor))
                        found << QStringLiteral("%1:%2 %3: %4").arg(where).arg(number).arg(name, text);
            }
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                // A glyph may be written as a universal character name ("\u2325").
                QString text = m.next().captured(1);
                static const QRegularExpression escape(QStringLiteral(R"re(\\u([0-9A-Fa-f]{4}))re"));
                // Matches afresh after each replacement, because six characters have become one
                // and later positions have moved. The four digits are read as hexadecimal.
                for (auto e = escape.match(text); e.hasMatch(); e = escape.match(text))
                    text.replace(e.capturedStart(), e.capturedLength(), QChar(e.captured(1).toUShort(nullptr, 16)));
                if (text.contains(vendor))
                    found << QStringLiteral("%1:%2 %3").arg(where).arg(number).arg(text);
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The product's name starts with a vowel sound: "an Ostrel account", never "a Ostrel account".
TEST(CatalogueData, TheProductNameTakesAn)
{
    // The boundary in front keeps words that merely end in "a", such as "via", from matching.
    static const QRegularExpression wrong(QStringLiteral(R"re(\b[Aa] Ostrel\b)re"));
    QStringList found;
    for (const Row &row : readRows())
        for (const QString &text : {row.text, row.singular, row.body})
            if (text.contains(wrong))
                found << QStringLiteral("line %1: %2").arg(row.line).arg(text);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
