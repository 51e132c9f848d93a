/*
 * Drives the coroutine helpers to their end with runTask: shared runs, work and releases on the
 * thread pool, revisioned values and cancellation. The last two tests instead read the project's
 * sources as text and look for closures and braced values made where a statement awaits. For
 * these, codeOnly blanks comments and literals first, the bracket helpers then cut out the text
 * around a co_await, and regular expressions judge it. Line numbers are counted from offsets in
 * the blanked text, so blanking must not change its length.
 */
#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Coro.h"
#include "OstrelKit/Base/OffThread.h"
#include "OstrelKit/Base/ReleaseOffThread.h"
#include "OstrelKit/Base/Revised.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

using namespace ostrel;
using namespace std::chrono_literals;

namespace {

// The timer lives in the coroutine's frame, so it stays alive until the await is over. Needs a
// running event loop, which runTask provides to the tests here.
QCoro::Task<> sleepFor(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

TEST(SingleFlight, CallersShareOneRun)
{
    SingleFlight<int> flight;
    int started = 0;
    auto factory = [&]() -> QCoro::Task<int> {
        ++started;
        co_await sleepFor(20ms);
        co_return 42;
    };
    // A QCoro task starts when it is called, not when it is awaited. Both calls are therefore made
    // before the first await, and the second finds the run of the first still in its 20 ms sleep.
    auto both = [&]() -> QCoro::Task<std::pair<int, int>> {
        auto a = flight.run(factory);
        auto b = flight.run(factory);
        EXPECT_TRUE(flight.isRunning());
        const int ra = co_await a;
        const int rb = co_await b;
        co_return std::pair{ra, rb};
    };
    EXPECT_EQ(runTask(both()), (std::pair{42, 42}));
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(flight.isRunning());
    // A finished result is not kept for later callers: with no run going on, the factory is called
    // again and the count goes to 2.
    EXPECT_EQ(runTask(flight.run(factory)), 42);
    EXPECT_EQ(started, 2);
}

TEST(SingleFlight, ACallerLeavingDoesNotCancelTheOthers)
{
    SingleFlight<int> flight;
    CancellationSource leaving;
    int started = 0;
    auto factory = [&]() -> QCoro::Task<int> {
        ++started;
        co_await sleepFor(50ms);
        co_return 7;
    };
    auto scenario = [&]() -> QCoro::Task<std::pair<bool, int>> {
        // The closure is a temporary that is gone at the end of this statement, while its
        // coroutine is still waiting. The body may use its captures only before that first wait;
        // afterwards it just returns a constant.
        auto quitter = [&]() -> QCoro::Task<bool> {
            try {
                co_await flight.run(factory, leaving.token());
            } catch (const CancelledError &) {
                co_return true;
            }
            co_return false;
        }();
        auto stayer = flight.run(factory);
        // The cancel comes at 5 ms, well inside the 50 ms of the factory. The quitter leaves with
        // CancelledError, and the run goes on to hand 7 to the stayer.
        QTimer::singleShot(5, [&] { leaving.cancel(); });
        const bool quitterCancelled = co_await quitter;
        const int value = co_await stayer;
        co_return std::pair{quitterCancelled, value};
    };
    EXPECT_EQ(runTask(scenario()), (std::pair{true, 7}));
    EXPECT_EQ(started, 1);
}

TEST(SingleFlight, ErrorsReachEveryCallerAndTheNextRunStartsFresh)
{
    SingleFlight<int> flight;
    bool failNext = true;
    auto factory = [&]() -> QCoro::Task<int> {
        co_await sleepFor(5ms);
        if (failNext)
            throw std::runtime_error("down");
        co_return 1;
    };
    // The error must also end the run. If the flight held on to the failed one, the second call
    // would throw again instead of giving 1.
    EXPECT_THROW(runTask(flight.run(factory)), std::runtime_error);
    failNext = false;
    EXPECT_EQ(runTask(flight.run(factory)), 1);
}

TEST(OffThread, WorkRunsOnAPoolThreadAndTheCallerResumesOnItsOwn)
{
    QThread *const caller = QThread::currentThread();
    QThread *worker = nullptr;
    bool timerRanMeanwhile = false;
    auto run = [&]() -> QCoro::Task<std::pair<int, bool>> {
        // The caller's loop keeps turning while the work blocks its own thread.
        QTimer::singleShot(0, [&] { timerRanMeanwhile = true; });
        const auto work = [&worker, &timerRanMeanwhile] {
            worker = QThread::currentThread();
            // The work ends as soon as the caller's timer has fired. The bound of 200 rounds of 5
            // ms, about one second, turns a blocked caller into a failed check instead of a hang.
            for (int i = 0; i < 200 && !timerRanMeanwhile; ++i)
                QThread::msleep(5);
            return 7;
        };
        const int value = co_await offThread(work);
        co_return std::pair{value, QThread::currentThread() == caller};
    };
    EXPECT_EQ(runTask(run()), (std::pair{7, true}));
    EXPECT_NE(worker, caller);
    EXPECT_TRUE(timerRanMeanwhile);
}

TEST(OffThread, AnExceptionOfTheWorkReachesTheCaller)
{
    auto run = []() -> QCoro::Task<QString> {
        const auto work = []() -> int { throw std::runtime_error("bad bytes"); };
        try {
            co_await offThread(work);
        } catch (const std::runtime_error &error) {
            co_return QString::fromUtf8(error.what());
        }
        co_return QString();
    };
    EXPECT_EQ(runTask(run()), QStringLiteral("bad bytes"));
}

TEST(ReleaseOffThread, TheLastHoldIsLetGoOnThePoolAndASharedOneStays)
{
    // Records the thread its destructor runs on; a null pointer in `where` means that it has not
    // been destroyed yet.
    struct Marked {
        explicit Marked(std::atomic<QThread *> *where) : where(where) {}
        ~Marked() { *where = QThread::currentThread(); }
        std::atomic<QThread *> *where;
    };
    std::atomic<QThread *> where{nullptr};
    auto first = std::make_shared<const Marked>(&where);
    std::shared_ptr<const Marked> other = first;
    releaseOffThread(std::move(first));
    // Waiting for the pool makes the check below certain: whatever the release queued has run by
    // then, so a null `where` is not just a matter of timing.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(where.load(), nullptr) << "another hold remains";
    EXPECT_EQ(other.use_count(), 1);
    releaseOffThread(std::move(other));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NE(where.load(), nullptr);
    EXPECT_NE(where.load(), QThread::currentThread());
    // An empty pointer is accepted as well.
    releaseOffThread(std::shared_ptr<const Marked>());
}

// A snapshot read on the pool keeps the value it was taken at while the owner edits and replaces
// its own; copies stay apart as before.
TEST(Revised, ASnapshotKeepsItsValueWhileTheOwnerGoesOnChanging)
{
    Revised<std::vector<int>> value;
    value = std::vector<int>{1, 2, 3};
    const std::uint64_t taken = value.revision();
    std::shared_ptr<const std::vector<int>> snapshot = value.shared();
    // The closure holds its own reference to the snapshot. The sum on the pool is 1 + 2 + 3 = 6,
    // although the owner has 10, 2, 3, 4 by then.
    const auto summed = [snapshot] {
        int sum = 0;
        for (int n : *snapshot)
            sum += n;
        return sum;
    };
    value.edit().push_back(4);
    value.edit()[0] = 10;
    EXPECT_EQ(*snapshot, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(value.get(), (std::vector<int>{10, 2, 3, 4}));
    EXPECT_NE(value.revision(), taken);
    EXPECT_EQ(runTask(offThread(summed)), 6);

    Revised<std::vector<int>> copy = value;
    copy.edit().clear();
    EXPECT_EQ(value.size(), 4u) << "a copy is its own value";
    EXPECT_TRUE(copy.empty());
    value = std::vector<int>{7};
    EXPECT_EQ(*snapshot, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(*value.shared(), (std::vector<int>{7}));
}

TEST(Cancellation, TokensCallbacksAndDefaults)
{
    // A token made without a source has nothing that could cancel it.
    CancellationToken never;
    EXPECT_FALSE(never.isCancelled());
    EXPECT_NO_THROW(never.throwIfCancelled());

    CancellationSource source;
    const CancellationToken token = source.token();
    int fired = 0;
    // The first callback is removed before the cancel, so only the second one counts, and the
    // repeated cancel does not run it again: 10. The late callback then brings it to 110.
    const auto id = token.onCancel([&] { ++fired; });
    token.onCancel([&] { fired += 10; });
    token.removeCallback(id);
    source.cancel();
    source.cancel();
    EXPECT_EQ(fired, 10);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
    token.onCancel([&] { fired += 100; });   // already cancelled: runs at once
    EXPECT_EQ(fired, 110);
}

namespace {

// The source with its comments and string literals blanked, so that neither can end or start a
// statement.
QString codeOnly(const QString &source)
{
    // Characters are overwritten with spaces, not removed, so an offset in the result is the same
    // offset in the source. Newlines in comments and raw strings stay, because callers count them
    // to get a line number.
    QString out = source;
    enum { code, line, block, text, character } state = code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case code:
            if (c == u'/' && next == u'/')
                state = line;
            else if (c == u'/' && next == u'*')
                state = block;
            else if (c == u'R' && next == u'"' && (i == 0 || !out[i - 1].isLetterOrNumber())) {
                // A raw string runs to its own closing delimiter.
                const qsizetype open = out.indexOf(u'(', i + 2);
                // Without an opening parenthesis this is no raw string, and the scan goes on as
                // plain code.
                if (open < 0)
                    break;
                // For R"re(x)re" with the R at 0, the parenthesis is at 4, so mid(2, 2) gives the
                // delimiter `re` and the string ends at `)re"`. A quote or a plain `)` inside does
                // not end it.
                const QString close = u')' + out.mid(i + 2, open - i - 2) + u'"';
                const qsizetype last = out.indexOf(close, open);
                // A raw string that is not closed is blanked to the end of the text.
                const qsizetype stop = last < 0 ? out.size() : last + close.size();
                for (qsizetype j = i + 1; j < stop; ++j) {
                    if (out[j] != u'\n')
                        out[j] = u' ';
                }
                // The loop adds one, so the scan resumes right after the closing quote, still in
                // the code state.
                i = stop - 1;
            } else if (c == u'"') {
                // The quotes themselves stay in the output; only what is between them is blanked.
                state = text;
            } else if (c == u'\'' && (i == 0 || !out[i - 1].isLetterOrNumber())) {
                // Not a digit separator (1'000).
                state = character;
            }
            break;
        case line:
            if (c == u'\n')
                state = code;
            else
                out[i] = u' ';
            break;
        case block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case text:
        case character:
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal and the second of two backslashes does not escape what follows.
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size())
                    out[++i] = u' ';
            } else if (c == (state == text ? u'"' : u'\'')) {
                state = code;
            } else {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

} // namespace

// GCC 12 destroys a lambda's closure twice when the lambda is made inside a co_await expression:
// a closure that copies a string or a shared pointer then frees what others still use. Such
// closures are named before the await.
TEST(CoroutineSources, NoClosureThatCopiesIsMadeInsideAnAwait)
{
    const QString root = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../.."));
    // A pair of square brackets followed by a parameter list, a body, `mutable` or `->`. The first
    // group is the capture list, which is judged below.
    static const QRegularExpression introducer(QStringLiteral(R"re(\[([^\[\]]*)\]\s*(\(|\{|mutable|->))re"));
    QStringList found;
    for (const char *folder : {"Ostrel", "OstrelKit", "OstrelShare", "Platform"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            for (qsizetype at = code.indexOf(QLatin1String("co_await")); at >= 0; at = code.indexOf(QLatin1String("co_await"), at + 8)) {
                // The awaited statement: up to the first ';' outside brackets.
                qsizetype end = at + 8;
                // The depth falls below zero when the await sits inside a bracket opened before
                // it, as in `use(co_await f());`. Testing for <= 0 lets the semicolon end the
                // statement there too.
                for (int depth = 0; end < code.size(); ++end) {
                    const QChar c = code[end];
                    if (c == u'(' || c == u'{' || c == u'[')
                        ++depth;
                    else if (c == u')' || c == u'}' || c == u']')
                        --depth;
                    else if (c == u';' && depth <= 0)
                        break;
                }
                const QString statement = code.mid(at, end - at);
                for (auto match = introducer.globalMatch(statement); match.hasNext();) {
                    const QStringList captures = match.next().captured(1).split(u',', Qt::SkipEmptyParts);
                    // `[&]`, `[&x]` and `[this]` copy nothing that needs destroying. `[x]`, `[=]`,
                    // `[*this]` and `[p = q]` count as copying, even for a plain number, since the
                    // text does not tell the type. An empty list has no parts and passes.
                    const bool copies = std::any_of(captures.begin(), captures.end(), [](const QString &capture) {
                        const QString c = capture.trimmed();
                        return c != u"this" && !c.startsWith(u'&');
                    });
                    if (copies) {
                        // The newlines before the await plus one give its line. One entry per
                        // await is enough, hence the break.
                        found << QStringLiteral("%1:%2").arg(QDir(root).relativeFilePath(file.fileName())).arg(code.left(at).count(u'\n') + 1);
                        break;
                    }
                }
            }
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

namespace {

// The closing bracket of the one opening at `open`, or -1.
qsizetype matchingClose(const QString &code, qsizetype open)
{
    // The three kinds of bracket share one counter and are not matched by kind, so the code has to
    // be balanced and already free of literals. `open` must be the index of a bracket.
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && --depth == 0)
            return i;
    }
    return -1;
}

// Whether the brace at `open` starts a block or a function's body rather than a braced list.
bool opensBlock(const QString &code, qsizetype open)
{
    // Judged by what stands before the brace. After `)`, `;`, `else` or a trailing return type it
    // is a block, as in `if (ok) {`; after a name, a comma or an opening parenthesis it is a list,
    // as in `Cursor{` or `f({`.
    static const QRegularExpression before(
        QStringLiteral(R"re((^|[;{}:)\]]|\b(else|try|do|mutable|noexcept)|\)\s*(mutable\s*)?->\s*[\w:<>,\s*&]+)\s*$)re"));
    // At most the 200 characters before the brace are searched, which keeps the cost per brace
    // small in a long file. The brace itself is left out, so the pattern's `$` falls right before
    // it.
    return code.mid(std::max<qsizetype>(0, open - 200), std::min<qsizetype>(open, 200)).contains(before);
}

// The opening bracket of the one closing at `close`, or -1.
qsizetype matchingOpen(const QString &code, qsizetype close)
{
    int depth = 0;
    for (qsizetype i = close; i >= 0; --i) {
        const QChar c = code[i];
        if (c == u')' || c == u'}' || c == u']')
            ++depth;
        else if ((c == u'(' || c == u'{' || c == u'[') && --depth == 0)
            return i;
    }
    return -1;
}

// The whole statement around the co_await at `at`: back to the `;` or block edge before it, on to
// the `;` after it.
QString awaitedStatement(const QString &code, qsizetype at)
{
    // Walks back one character at a time but jumps over a closed bracket group in one step, so a
    // semicolon inside the group does not end the statement. An opening parenthesis is no edge:
    // from the await in `use(S{T{1}}, co_await g());` the walk passes the list and reaches `use`.
    qsizetype begin = at;
    while (begin > 0) {
        const QChar c = code[begin - 1];
        if (c == u';' || (c == u'{' && opensBlock(code, begin - 1)))
            break;
        if (c == u')' || c == u'}' || c == u']') {
            const qsizetype open = matchingOpen(code, begin - 1);
            // A closing brace of a block belongs to the statement before this one, while that of a
            // braced list is part of this one and is jumped over.
            if (open < 0 || (c == u'}' && opensBlock(code, open)))
                break;
            begin = open;
        } else {
            --begin;
        }
    }
    // On to the `;`, or to the bracket closing the condition the await sits in.
    qsizetype end = at;
    // In `if (auto v = co_await f(k)) { g({v}); }` the second closing parenthesis takes the depth
    // to -1 and ends the statement. The list in the body is thus left out, as it is made only
    // after the await is over.
    for (int depth = 0; end < code.size(); ++end) {
        const QChar c = code[end];
        if (c == u'{' && depth == 0 && opensBlock(code, end))
            break;
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && --depth < 0)
            break;
        else if (c == u';' && depth == 0)
            break;
    }
    QString statement = code.mid(begin, end - begin);
    // A lambda's body is its own function: blank it.
    static const QRegularExpression introducer(QStringLiteral(R"re(\[[^\[\]]*\]\s*(\(|\{|mutable|->))re"));
    // The matches come from the text as it was before the loop. Blanking keeps the length, so
    // their offsets still fit the changed statement.
    for (auto match = introducer.globalMatch(statement); match.hasNext();) {
        const auto m = match.next();
        qsizetype i = m.capturedStart(1);
        // Steps over the parameter list first, so that a brace in a default argument is not taken
        // for the body. A trailing return type is passed by the search for the next `{`.
        if (statement[i] == u'(')
            i = matchingClose(statement, i);
        if (i < 0)
            continue;
        const qsizetype open = statement.indexOf(u'{', i);
        const qsizetype close = open < 0 ? -1 : matchingClose(statement, open);
        // Both braces of the body go as well; left in place, they would themselves look like a
        // braced list.
        for (qsizetype j = open; close > 0 && j <= close; ++j)
            statement[j] = u' ';
    }
    return statement;
}

// A braced list with something in it, or one holding another.
bool makesBracedValue(const QString &statement)
{
    // The first half matches innermost braces with something other than space in them, as in
    // `Cursor{a, b}`; the second matches a brace opened inside another, as in `S{T{}}`. `Cursor{},
    // QStringList{}` matches neither, since the second half cannot cross a closing brace.
    static const QRegularExpression filled(QStringLiteral(R"re(\{[^{}]*[^{}\s][^{}]*\}|\{[^}]*\{)re"));
    return statement.contains(filled);
}

// Each statement of `code` that awaits, as "line: statement".
QStringList awaitingStatements(const QString &code)
{
    // Only statements that also make a braced value are listed, each as the line of its co_await,
    // counted from 1. A statement with two awaits is looked at once for each and can appear twice.
    QStringList out;
    for (qsizetype at = code.indexOf(QLatin1String("co_await")); at >= 0; at = code.indexOf(QLatin1String("co_await"), at + 8)) {
        const QString statement = awaitedStatement(code, at);
        if (makesBracedValue(statement))
            out << QString::number(code.left(at).count(u'\n') + 1);
    }
    return out;
}

} // namespace

// GCC 12 also destroys twice a temporary made by a braced list (Cursor{at, id}, send({list, tag}))
// anywhere in a statement holding a co_await: the strings it copied lose a reference they never
// had and are freed under their owners. Such values are named before the await.
TEST(CoroutineSources, NoBracedValueIsMadeInAnAwaitingStatement)
{
    // The check itself: what it must and must not find.
    const struct {
        // The snippets go to awaitingStatements directly, not through codeOnly, so they must be
        // free of comments and string literals.
        const char *code;
        bool found;
    } cases[] = {
        {"x = co_await f(Cursor{a, b});", true},
        {"co_await f({list, tag, false});", true},
        {"use(S{T{1}}, co_await g());", true},
        {"if (ok) { co_await f(Range{a, b}); }", true},
        {"co_await f(Cursor{}, QStringList{});", false},
        {"S s{a, b}; co_await f(s);", false},
        {"co_await f([&x](int v) { use({v}); });", false},
        {"co_await f([]() -> QCoro::Task<std::vector<int>> { co_return {1}; });", false},
        {"for (int i : {1, 2}) { co_await f(i); }", false},
        {"if (auto v = co_await f(k)) { g({v}); }", false},
        {"while (co_await f(Cursor{a, b})) {}", true},
    };
    // Checked before the sources are read: an empty result from the scan below means something
    // only if the patterns still find the bad forms.
    for (const auto &c : cases)
        EXPECT_EQ(!awaitingStatements(QString::fromLatin1(c.code)).isEmpty(), c.found) << c.code;

    const QString root = QDir::cleanPath(QStringLiteral(OSTREL_FIXTURES_DIR "/../.."));
    QStringList found;
    for (const char *folder : {"Ostrel", "OstrelKit", "OstrelShare", "Platform", "audio"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            // Blanking comes first, because a bracket or semicolon in a literal or comment would
            // upset the depth counts.
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            for (const QString &line : awaitingStatements(code))
                found << QDir(root).relativeFilePath(file.fileName()) + u':' + line;
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}
