#include "OstrelKit/Base/JsonReader.h"

#include "OstrelKit/Base/JsonDepth.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define OSTREL_WIDE_LIST_SCAN 1
#endif

namespace ostrel {

using simdjson::dom::element_type;

JsonError::JsonError(QString path, QString why)
    : std::runtime_error((path.isEmpty() ? why : path + QStringLiteral(": ") + why).toStdString()),
      keyPath(std::move(path)), reason(std::move(why))
{
}

namespace {

// A few idle parsers per thread, within one budget of capacity for the whole process. An idle
// parser holds some 16 bytes of buffers per byte of its capacity: a large list's parser kept on
// every thread that once read it pinned hundreds of megabytes no view used. A parser grown past
// kPooledCapacity goes back to the system with its document.
constexpr std::size_t kPooledCapacity = std::size_t(1) << 20;
constexpr std::size_t kPooledParsers = 2;
std::atomic<std::size_t> idleCapacity{0};

struct ParserPool {
    std::vector<std::unique_ptr<simdjson::dom::parser>> idle;
    ~ParserPool();
};
thread_local bool parserPoolGone = false;  // trivially destructible: safe to read after the pool
thread_local ParserPool parserPool;

ParserPool::~ParserPool()
{
    parserPoolGone = true;
    for (const auto &parser : idle)
        idleCapacity.fetch_sub(parser->capacity(), std::memory_order_relaxed);
}

// Takes `capacity` from the process's budget of idle parsers, if it fits.
bool reserveIdle(std::size_t capacity)
{
    std::size_t now = idleCapacity.load(std::memory_order_relaxed);
    do {
        if (now + capacity > JsonDocument::kIdleParserBudget)
            return false;
    } while (!idleCapacity.compare_exchange_weak(now, now + capacity, std::memory_order_relaxed));
    return true;
}

std::unique_ptr<simdjson::dom::parser> takeParser()
{
    if (!parserPoolGone && !parserPool.idle.empty()) {
        auto parser = std::move(parserPool.idle.back());
        parserPool.idle.pop_back();
        idleCapacity.fetch_sub(parser->capacity(), std::memory_order_relaxed);
        return parser;
    }
    // The depth every parser grows with is the one the service holds request bodies to.
    auto parser = std::make_unique<simdjson::dom::parser>();
    if (parser->allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kJsonMaxDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    return parser;
}

// Equal texts of equal length `n`, read without going past either; keys are short, so no call
// to memcmp.
inline __attribute__((always_inline)) bool sameBytes(const char *a, const char *b, std::size_t n)
{
    std::uint64_t x = 0, y = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            if (x != y)
                return false;
        }
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace

namespace {

// Puts a parser back among the idle ones if it is small and the budget has room; else it goes.
void keepIdle(std::unique_ptr<simdjson::dom::parser> parser)
{
    const std::size_t capacity = parser->capacity();
    if (!parserPoolGone && capacity <= kPooledCapacity && parserPool.idle.size() < kPooledParsers && reserveIdle(capacity))
        parserPool.idle.push_back(std::move(parser));
}

// A long list is read in pieces of whole elements of about this many bytes: small enough that the
// parser reading them stays among the idle ones, large enough that a piece's set-up is nothing.
constexpr std::size_t kListPieceBytes = std::size_t(256) << 10;
// The capacity a piece's parser is given at once, so pieces a little longer do not grow it.
constexpr std::size_t kListPieceCapacity = kListPieceBytes + kListPieceBytes / 4;
static_assert(kListPieceCapacity <= kPooledCapacity);

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Bit k of each mask stands for byte k of a block of 64.
struct BlockMasks {
    std::uint64_t quote = 0, escape = 0, comma = 0, bracket = 0;  // bracket: any of [ ] { }
};

// The quotes and backslashes of a block.
BlockMasks textMasks(const char *block)
{
    BlockMasks m;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), escape = _mm_set1_epi8('\\');
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * lane));
        const int shift = 16 * lane;
        m.quote |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote)))) << shift;
        m.escape |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, escape)))) << shift;
    }
#else
    for (int k = 0; k < 64; ++k) {
        const std::uint64_t bit = std::uint64_t(1) << k;
        m.quote |= block[k] == '"' ? bit : 0;
        m.escape |= block[k] == '\\' ? bit : 0;
    }
#endif
    return m;
}

// Adds a block's commas and brackets.
void addStructureMasks(const char *block, BlockMasks &m)
{
#if defined(__SSE2__)
    // '[' ']' and '{' '}' differ by 0x20: or-ing it in maps the brackets onto the braces.
    const __m128i comma = _mm_set1_epi8(','), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'),
                  fold = _mm_set1_epi8(0x20);
    for (int lane = 0; lane < 4; ++lane) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * lane));
        const __m128i folded = _mm_or_si128(bytes, fold);
        const __m128i brackets = _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close));
        const int shift = 16 * lane;
        m.comma |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)))) << shift;
        m.bracket |= std::uint64_t(unsigned(_mm_movemask_epi8(brackets))) << shift;
    }
#else
    for (int k = 0; k < 64; ++k) {
        const char c = block[k];
        const std::uint64_t bit = std::uint64_t(1) << k;
        m.comma |= c == ',' ? bit : 0;
        m.bracket |= (c == '[' || c == ']' || c == '{' || c == '}') ? bit : 0;
    }
#endif
}

// The bytes a backslash escapes: each one right after a run of backslashes of odd length. Runs
// are told apart by the parity of their start, and the carry of an addition finds their ends.
// `oddCarry` is 1 when the block before ended in such a run, whose escape falls on byte 0; it is
// set for the next block.
std::uint64_t escapedBytes(std::uint64_t backslash, std::uint64_t &oddCarry)
{
    constexpr std::uint64_t even = 0x5555555555555555ull, odd = ~even;
    const std::uint64_t starts = backslash & ~(backslash << 1);
    // A run going on from the block before counts as starting one place later.
    const std::uint64_t evenStartMask = even ^ oddCarry;
    const std::uint64_t evenStarts = starts & evenStartMask, oddStarts = starts & ~evenStartMask;
    const std::uint64_t evenCarries = backslash + evenStarts;
    std::uint64_t oddCarries = 0;
    const bool endsOdd = __builtin_add_overflow(backslash, oddStarts, &oddCarries);
    oddCarries |= oddCarry;
    oddCarry = endsOdd ? 1 : 0;
    return ((evenCarries & ~backslash) & odd) | ((oddCarries & ~backslash) & even);
}

// Each bit from the lowest to it xor-ed together: set from an opening quote up to its closing one.
std::uint64_t prefixXor(std::uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

#if defined(OSTREL_WIDE_LIST_SCAN)
// The same masks 32 bytes at a time, and the quote ranges by one carry-less product, where the
// processor has them (chosen once at run time): the split pass over a long list takes half as long.
__attribute__((target("avx2"))) BlockMasks wideTextMasks(const char *block)
{
    BlockMasks m;
    const __m256i quote = _mm256_set1_epi8('"'), escape = _mm256_set1_epi8('\\');
    for (int half = 0; half < 2; ++half) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 * half));
        const int shift = 32 * half;
        m.quote |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, quote)))) << shift;
        m.escape |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, escape)))) << shift;
    }
    return m;
}

__attribute__((target("avx2"))) void addWideStructureMasks(const char *block, BlockMasks &m)
{
    const __m256i comma = _mm256_set1_epi8(','), open = _mm256_set1_epi8('{'), close = _mm256_set1_epi8('}'),
                  fold = _mm256_set1_epi8(0x20);
    for (int half = 0; half < 2; ++half) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32 * half));
        const __m256i folded = _mm256_or_si256(bytes, fold);
        const __m256i brackets = _mm256_or_si256(_mm256_cmpeq_epi8(folded, open), _mm256_cmpeq_epi8(folded, close));
        const int shift = 32 * half;
        m.comma |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, comma)))) << shift;
        m.bracket |= std::uint64_t(std::uint32_t(_mm256_movemask_epi8(brackets))) << shift;
    }
}

__attribute__((target("pclmul"))) std::uint64_t widePrefixXor(std::uint64_t x)
{
    const __m128i product = _mm_clmulepi64_si128(_mm_set_epi64x(0, std::int64_t(x)), _mm_set1_epi8(char(0xFF)), 0);
    return std::uint64_t(_mm_cvtsi128_si64(product));
}

bool wideListScan()
{
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
    return supported;
}
#endif

// A run of whole elements of the list: bytes [begin, end), the first being element `first`.
struct ListPiece {
    std::size_t begin;
    std::size_t end;
    std::size_t first;
    std::size_t count;
};

// Finds the pieces of a document that is one array, cut at its top-level commas into runs of
// about kListPieceBytes, 64 bytes at a time, as the parser finds texts: each call to `next` goes
// on from where the last one stopped, so a list read in order can parse each piece while its bytes
// are still in the cache. A fault (not a non-empty array with nothing but white space around it,
// an empty element, an unclosed text) ends the pieces with `failed`: the whole parse then says what
// is wrong. Whether each piece is JSON is left to its parse.
class ListSplitter {
public:
    explicit ListSplitter(std::string_view bytes) : s(bytes.data()), n(bytes.size())
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        wide = wideListScan();
#endif
        std::size_t start = 0;
        while (start < n && isSpace(s[start]))
            ++start;
        if (start == n || s[start] != '[') {
            state = State::failed;
            return;
        }
        lastSeparator = start;
        pieceStart = base = start + 1;
    }

    // Goes on from `from`, the first byte after a top-level comma of the list, where element
    // `first` begins.
    ListSplitter(std::string_view bytes, std::size_t from, std::size_t first) : s(bytes.data()), n(bytes.size())
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        wide = wideListScan();
#endif
        lastSeparator = from - 1;
        pieceStart = base = from;
        index = pieceFirst = first;
    }

    // The next piece, or false once the list has ended or failed.
    bool next(ListPiece &piece)
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        if (wide)
            return wideNext(*this, piece);
#endif
        return nextWith<false>(piece);
    }
    bool ended() const { return state == State::ended; }

private:
#if defined(OSTREL_WIDE_LIST_SCAN)
    // Compiled for the wider instructions, with the whole scan inlined into it.
    __attribute__((target("avx2,pclmul"))) static bool wideNext(ListSplitter &splitter, ListPiece &piece)
    {
        return splitter.nextWith<true>(piece);
    }
#endif

    template <bool Wide> __attribute__((always_inline)) bool nextWith(ListPiece &piece)
    {
        while (state == State::open) {
            if (!hits && !loadBlock<Wide>())
                return fail();
            while (hits) {
                const int at = __builtin_ctzll(hits);
                const std::uint64_t bit = std::uint64_t(1) << at, above = ~(bit | (bit - 1));
                hits &= hits - 1;
                const std::size_t j = blockBase + std::size_t(at);
                const char c = s[j];
                if (c == '[' || c == '{') {
                    if (depth++ == 0)
                        hits &= ~commas;
                    continue;
                }
                if (c != ',') {
                    if (depth > 0) {
                        if (--depth == 0)
                            hits |= commas & above;
                        continue;
                    }
                    if (c != ']' || emptyElement(j))
                        return fail();
                    for (std::size_t k = j + 1; k < n; ++k) {
                        if (!isSpace(s[k]))
                            return fail();
                    }
                    ++index;
                    piece = {pieceStart, j, pieceFirst, index - pieceFirst};
                    state = State::ended;
                    return true;
                }
                if (emptyElement(j))
                    return fail();
                ++index;
                lastSeparator = j;
                if (j - pieceStart >= kListPieceBytes) {
                    piece = {pieceStart, j, pieceFirst, index - pieceFirst};
                    pieceStart = j + 1;
                    pieceFirst = index;
                    return true;
                }
            }
        }
        return false;
    }

    enum class State { open, ended, failed };
    bool fail()
    {
        state = State::failed;
        return false;
    }
    bool emptyElement(std::size_t end) const
    {
        std::size_t k = end;
        while (k > lastSeparator + 1 && isSpace(s[k - 1]))
            --k;
        return k == lastSeparator + 1;
    }
    // The brackets and top-level commas of the next block that holds any; false at the end.
    template <bool Wide> __attribute__((always_inline)) bool loadBlock()
    {
        while (base < n) {
            const char *block = s + base;
            char tail[64];
            if (n - base < 64) {  // spaces change nothing
                std::memset(tail, ' ', sizeof tail);
                std::memcpy(tail, block, n - base);
                block = tail;
            }
            BlockMasks m = textMasksOf<Wide>(block);
            // A block that a text runs through without a quote holds no commas or brackets that
            // count: most of a list of long texts is skipped at half the work.
            if (m.quote != 0 || inTextCarry == 0)
                addStructureMasksOf<Wide>(block, m);
            std::uint64_t inText = inTextCarry;
            if (m.quote == 0) {
                // Most blocks of long texts: the state goes on, and only a backslash run at the
                // end can escape the next block's first byte.
                if (m.escape >> 63)
                    escapedBytes(m.escape, escapeCarry);
                else
                    escapeCarry = 0;
            } else {
                const std::uint64_t escaped = m.escape || escapeCarry ? escapedBytes(m.escape, escapeCarry) : 0;
                inText = prefixXorOf<Wide>(m.quote & ~escaped) ^ inTextCarry;
                inTextCarry = std::uint64_t(std::int64_t(inText) >> 63);
            }
            // Inside an element only its brackets count; its commas come in at the top level.
            commas = m.comma & ~inText;
            hits = (m.bracket & ~inText) | (depth == 0 ? commas : 0);
            blockBase = base;
            base += 64;
            if (hits)
                return true;
        }
        return false;  // the list or a text is never closed
    }

    template <bool Wide> static BlockMasks textMasksOf(const char *block)
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        if constexpr (Wide)
            return wideTextMasks(block);
#endif
        return textMasks(block);
    }
    template <bool Wide> static void addStructureMasksOf(const char *block, BlockMasks &m)
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        if constexpr (Wide)
            return addWideStructureMasks(block, m);
#endif
        addStructureMasks(block, m);
    }
    template <bool Wide> static std::uint64_t prefixXorOf(std::uint64_t x)
    {
#if defined(OSTREL_WIDE_LIST_SCAN)
        if constexpr (Wide)
            return widePrefixXor(x);
#endif
        return prefixXor(x);
    }

    const char *s;
    std::size_t n;
#if defined(OSTREL_WIDE_LIST_SCAN)
    bool wide = false;
#endif
    State state = State::open;
    std::size_t base = 0;        // the next block to load
    std::size_t blockBase = 0;   // the block `hits` are of
    std::uint64_t hits = 0, commas = 0;
    std::size_t depth = 0, index = 0, pieceStart = 0, pieceFirst = 0, lastSeparator = 0;
    std::uint64_t escapeCarry = 0;  // 1 when the next block's first byte is escaped
    std::uint64_t inTextCarry = 0;  // all ones while a text runs on into the next block
};

// All the pieces at once, and the number of elements; false on a fault (see ListSplitter).
bool splitList(std::string_view bytes, std::vector<ListPiece> &pieces, std::size_t &elements)
{
    ListSplitter splitter(bytes);
    ListPiece piece{};
    while (splitter.next(piece))
        pieces.push_back(piece);
    if (!splitter.ended())
        return false;
    elements = pieces.back().first + pieces.back().count;
    return true;
}

// Thrown inside a piecewise read when a piece does not parse; the whole parse reports it.
struct PieceUnreadable {};

// Parses a piece as the array it is a run of, from `text`, a padded copy with its brackets.
// Cuts a list into pieces without scanning every byte, for a read in order: about
// kListPieceBytes into a piece it looks for "}", ",", "{", a quote and a byte that cannot follow
// a text (white space allowed between the first four), the list's first key when it has one.
// Outside a text that is a comma between two objects of some list; inside one it cannot be, as
// the quote would end the text, which no such byte may follow. The comma may belong to a list
// inside an element: that piece then does not parse and is cut again by a full scan (recut), as
// is a piece with no such comma in sight. A cut whose pieces all parse is a real one, as lists
// that parse, joined by commas, are one list that parses. `count` is 0 (unknown) but for pieces
// the full scan cut.
class ListJumper {
public:
    explicit ListJumper(std::string_view bytes) : m_bytes(bytes)
    {
        const char *s = bytes.data();
        std::size_t start = 0, close = bytes.size();
        while (start < close && isSpace(s[start]))
            ++start;
        while (close > start && isSpace(s[close - 1]))
            --close;
        if (close - start < 2 || s[start] != '[' || s[close - 1] != ']') {
            m_ended = m_broken = true;
            return;
        }
        m_next = start + 1;
        m_close = close - 1;
        // The first record's first key: the records of a list open with the same one, the objects
        // inside them mostly with others, so a cut before it is seldom one inside an element.
        std::size_t k = m_next;
        while (k < m_close && isSpace(s[k]))
            ++k;
        if (k < m_close && s[k] == '{') {
            ++k;
            while (k < m_close && isSpace(s[k]))
                ++k;
            if (k < m_close && s[k] == '"') {
                const std::size_t keyStart = k + 1;
                std::size_t keyEnd = keyStart;
                while (keyEnd < m_close && s[keyEnd] != '"' && s[keyEnd] != '\\')
                    ++keyEnd;
                if (keyEnd < m_close && s[keyEnd] == '"' && keyEnd > keyStart)
                    m_firstKey = std::string_view(s + keyStart, keyEnd - keyStart);
            }
        }
    }

    bool next(ListPiece &piece)
    {
        if (m_ended)
            return false;
        const std::size_t from = m_next;
        if (m_close - from <= kListPieceBytes) {
            piece = {from, m_close, m_first, 0};
            m_ended = true;
            return true;
        }
        const std::size_t cut = cutAfter(from + kListPieceBytes);
        if (cut == kNoCut) {
            // No boundary in sight (long elements, or not records): the full scan cuts this one.
            piece = {from, from, m_first, 0};
            return recut(piece);
        }
        piece = {from, cut, m_first, 0};
        m_next = cut + 1;
        return true;
    }

    // `piece`, which did not parse, cut again from its start by a full scan; false when that
    // finds the list broken.
    bool recut(ListPiece &piece)
    {
        ListSplitter exact(m_bytes, piece.begin, piece.first);
        if (!exact.next(piece)) {
            m_ended = m_broken = true;
            return false;
        }
        m_ended = exact.ended();
        m_next = piece.end + 1;
        return true;
    }

    // The elements of the piece just read.
    void took(std::size_t count) { m_first += count; }
    // Every piece was given and the list's end reached without a fault.
    bool complete() const { return m_ended && !m_broken; }

private:
    static constexpr std::size_t kNoCut = std::size_t(-1);
    // How far past a piece's length a boundary is looked for before the full scan cuts it.
    static constexpr std::size_t kLookAhead = std::size_t(64) << 10;

    // The first comma from `at` on that passes for one between two elements, before the list's
    // end and within kLookAhead; else kNoCut.
    std::size_t cutAfter(std::size_t at) const
    {
        const char *s = m_bytes.data();
        const std::size_t end = std::min(m_close, at + kLookAhead);
        while (at < end) {
            const void *found = std::memchr(s + at, '{', end - at);
            if (!found)
                break;
            const std::size_t brace = std::size_t(static_cast<const char *>(found) - s);
            at = brace + 1;
            std::size_t q = brace + 1;
            while (q < m_close && isSpace(s[q]))
                ++q;
            if (q + 1 >= m_close || s[q] != '"')
                continue;
            const char key = s[q + 1];
            if (isSpace(key) || key == ':' || key == ',' || key == '}' || key == ']')
                continue;
            if (!m_firstKey.empty() &&
                (m_close - (q + 1) <= m_firstKey.size() || s[q + 1 + m_firstKey.size()] != '"' ||
                 std::memcmp(s + q + 1, m_firstKey.data(), m_firstKey.size()) != 0))
                continue;
            std::size_t b = brace;
            while (b > m_next && isSpace(s[b - 1]))
                --b;
            if (b <= m_next || s[b - 1] != ',')
                continue;
            const std::size_t comma = b - 1;
            while (b > m_next + 1 && isSpace(s[b - 2]))
                --b;
            if (b <= m_next + 1 || s[b - 2] != '}')
                continue;
            return comma;
        }
        return kNoCut;
    }

    std::string_view m_bytes;
    std::string_view m_firstKey;  // empty: not known
    std::size_t m_next = 0;   // where the next piece begins
    std::size_t m_close = 0;  // the list's closing bracket
    std::size_t m_first = 0;  // the index of the element at m_next
    bool m_ended = false;
    bool m_broken = false;
};

// Parses a piece as the array it is a run of, from `text`, a padded copy with its brackets; false
// when it is not such an array (of `piece.count` elements when known, else of one or more).
bool parsesAsPiece(simdjson::dom::parser &parser, std::vector<char> &text, std::string_view bytes,
                   const ListPiece &piece, simdjson::dom::element &root)
{
    const std::size_t length = piece.end - piece.begin + 2;
    text.resize(length + simdjson::SIMDJSON_PADDING);
    text[0] = '[';
    std::memcpy(text.data() + 1, bytes.data() + piece.begin, piece.end - piece.begin);
    text[length - 1] = ']';
    std::memset(text.data() + length, ' ', simdjson::SIMDJSON_PADDING);
    if (parser.capacity() < length &&
        parser.allocate(std::max(length, kListPieceCapacity), kJsonMaxDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    if (parser.parse(text.data(), length, false).get(root) != simdjson::SUCCESS || !root.is_array())
        return false;
    const std::size_t size = simdjson::dom::array(root).size();
    return piece.count == 0 ? size > 0 : size == piece.count;
}

simdjson::dom::element parsePiece(simdjson::dom::parser &parser, std::vector<char> &text, std::string_view bytes,
                                const ListPiece &piece)
{
    simdjson::dom::element root;
    if (!parsesAsPiece(parser, text, bytes, piece, root))
        throw PieceUnreadable();
    return root;
}

} // namespace

bool JsonNode::readListPieces(std::string_view bytes, const ElementSink &sink)
{
    if (bytes.size() <= kPooledCapacity)
        return false;
    // On one thread the pieces are cut by looking ahead (ListJumper), not by a pass over every
    // byte: a pass as long as a third of the parse.
    if (!chunksRunInParallel(bytes.size() / kListPieceBytes, 1)) {
        ListJumper pieces(bytes);
        ListPiece piece{};
        if (!pieces.next(piece))
            return false;
        std::unique_ptr<simdjson::dom::parser> parser = takeParser();
        std::vector<char> text;
        bool reserved = false;
        try {
            do {
                simdjson::dom::element root;
                if (!parsesAsPiece(*parser, text, bytes, piece, root)) {
                    if (piece.count != 0 || !pieces.recut(piece))
                        return false;
                    root = parsePiece(*parser, text, bytes, piece);
                }
                const simdjson::dom::array array(root);
                if (!reserved) {
                    // The number of elements is known only at the end. The first piece's share of
                    // the bytes foretells it, with room to spare, so the list is still built in
                    // place; only a list whose later elements are much shorter than its first ones
                    // grows (and moves) on the way.
                    const std::size_t count = array.size();
                    const std::size_t expected = count + count * (bytes.size() - piece.end) / (piece.end - piece.begin + 1);
                    sink.reserve(sink.list, expected + expected / 8 + 1);
                    reserved = true;
                }
                const JsonNode list(root);
                std::size_t index = piece.first;
                for (simdjson::dom::element child : array) {
                    sink.append(sink.list, sink.reader, JsonNode(child, &list, {}, index));
                    ++index;
                }
                pieces.took(index - piece.first);
            } while (pieces.next(piece));
        } catch (const PieceUnreadable &) {
            return false;
        } catch (const JsonError &) {
            return false;
        }
        if (!pieces.complete())
            return false;
        keepIdle(std::move(parser));
        return true;
    }
    std::vector<ListPiece> pieces;
    std::size_t elements = 0;
    if (!splitList(bytes, pieces, elements))
        return false;
    const bool parallel = chunksRunInParallel(pieces.size(), 1);
    if (parallel)
        sink.resize(sink.list, elements);
    else
        sink.reserve(sink.list, elements);
    const auto readPieces = [&](std::size_t begin, std::size_t end) {
        std::unique_ptr<simdjson::dom::parser> parser = takeParser();
        std::vector<char> text;
        for (std::size_t p = begin; p < end; ++p) {
            const ListPiece &piece = pieces[p];
            const simdjson::dom::element root = parsePiece(*parser, text, bytes, piece);
            const simdjson::dom::array array(root);
            const JsonNode list(root);
            std::size_t index = piece.first;
            for (simdjson::dom::element child : array) {
                if (parallel)
                    sink.put(sink.list, sink.reader, index, JsonNode(child, &list, {}, index));
                else
                    sink.append(sink.list, sink.reader, JsonNode(child, &list, {}, index));
                ++index;
            }
        }
        keepIdle(std::move(parser));
    };
    try {
        if (parallel)
            forEachChunk(pieces.size(), 1, readPieces);
        else
            readPieces(0, pieces.size());
    } catch (const PieceUnreadable &) {
        return false;
    } catch (const JsonError &) {
        return false;
    }
    return true;
}

JsonDocument::JsonDocument(const QByteArray &bytes)
    : m_parser(takeParser())
{
    parse(std::string_view(bytes.constData(), size_t(bytes.size())));
}

JsonDocument::JsonDocument(std::string_view bytes)
    : m_parser(takeParser())
{
    parse(bytes);
}

JsonDocument::~JsonDocument()
{
    keepIdle(std::move(m_parser));
}

std::size_t JsonDocument::idleParserCapacity()
{
    return idleCapacity.load(std::memory_order_relaxed);
}

void JsonDocument::parse(std::string_view bytes)
{
    auto result = m_parser->parse(bytes.data(), bytes.size(), true);
    if (result.error())
        throw JsonError(QString(), QString::fromUtf8(simdjson::error_message(result.error())));
    m_root = result.value_unsafe();
}

JsonNode JsonNode::missing(const JsonNode *parent, std::string_view key)
{
    JsonNode node;
    node.m_parent = parent;
    node.m_key = key;
    return node;
}

JsonNode JsonNode::operator[](std::string_view key) const
{
    if (isNull())
        return missing(this, key);
    requireKind(element_type::OBJECT, "an object");
    simdjson::dom::element child;
    if (simdjson::dom::object(m_element).at_key(key).get(child) != simdjson::SUCCESS)
        return missing(this, key);
    return JsonNode(child, this, key, 0);
}

void JsonNode::readElements(const ElementSink &sink) const
{
    if (isNull())
        return;
    requireKind(element_type::ARRAY, "an array");
    const simdjson::dom::array array(m_element);
    if (array.number_of_slots() < kParallelListSlots ||
        !chunksRunInParallel(array.size(), kParallelListChunk)) {
        sink.reserve(sink.list, array.size());
        std::size_t index = 0;
        for (simdjson::dom::element child : array) {
            sink.append(sink.list, sink.reader, JsonNode(child, this, {}, index));
            ++index;
        }
        return;
    }
    std::vector<simdjson::dom::element> elements;
    elements.reserve(array.size());
    for (simdjson::dom::element child : array)
        elements.push_back(child);
    sink.resize(sink.list, elements.size());
    forEachChunk(elements.size(), kParallelListChunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            sink.put(sink.list, sink.reader, i, JsonNode(elements[i], this, {}, i));
    });
}

std::size_t JsonNode::arraySize() const
{
    return simdjson::dom::array(m_element).size();
}

void JsonNode::readMembers(const JsonMemberReader *readers, std::size_t count, JsonMemberOrder *order) const
{
    // Readers by key hash, in a table of twice their number or more, built at the first key the
    // remembered order does not foresee; past kMaxReaders each key is looked up instead.
    constexpr std::size_t kMaxReaders = 64, kReaderSlots = 128;
    static_assert(kMaxReaders <= JsonMemberOrder::kPositions);
    if (count > kMaxReaders) {
        for (std::size_t i = 0; i < count; ++i)
            readers[i].read(readers[i], (*this)[readers[i].key]);
        return;
    }
    std::uint8_t byHash[kReaderSlots];  // 1 + reader index, 0 for a free slot
    bool tableBuilt = false;
    const auto lookUp = [&](std::string_view key) -> std::size_t {
        if (!tableBuilt) {
            std::memset(byHash, 0, sizeof byHash);
            for (std::size_t i = 0; i < count; ++i) {
                std::size_t slot = readers[i].hash & (kReaderSlots - 1);
                while (byHash[slot] != 0)
                    slot = (slot + 1) & (kReaderSlots - 1);
                byHash[slot] = std::uint8_t(i + 1);
            }
            tableBuilt = true;
        }
        const std::uint32_t hash = jsonKeyHash(key);
        for (std::size_t slot = hash & (kReaderSlots - 1); byHash[slot] != 0; slot = (slot + 1) & (kReaderSlots - 1)) {
            const std::size_t i = byHash[slot] - 1u;
            const JsonMemberReader &reader = readers[i];
            if (reader.hash == hash && reader.key.size() == key.size() && sameBytes(reader.key.data(), key.data(), key.size()))
                return i;
        }
        return count;
    };
    // A record fails at its first wrong key in the readers' (table) order, not in document order:
    // a failure is held while the pass goes on, and only earlier readers may still replace it.
    std::size_t failedAt = count;
    std::exception_ptr failure;
    const auto readAt = [&](std::size_t i, const JsonNode &value) {
        try {
            readers[i].read(readers[i], value);
        } catch (const JsonError &) {
            failedAt = i;
            failure = std::current_exception();
        }
    };
    std::uint64_t seen = 0;
    if (!isNull()) {
        requireKind(element_type::OBJECT, "an object");
        std::size_t position = 0;
        for (auto member : simdjson::dom::object(m_element)) {
            const std::string_view key = member.key;
            std::size_t i = count;
            if (order && position < JsonMemberOrder::kPositions) {
                const std::size_t guess = order->reader[position].load(std::memory_order_relaxed);
                if (guess < count && readers[guess].key.size() == key.size() &&
                    sameBytes(readers[guess].key.data(), key.data(), key.size()))
                    i = guess;
            }
            if (i == count) {
                i = lookUp(key);
                if (i < count && order && position < JsonMemberOrder::kPositions)
                    order->reader[position].store(std::uint8_t(i), std::memory_order_relaxed);
            }
            ++position;
            if (i == count)
                continue;
            if (!(seen & (std::uint64_t(1) << i))) {  // of a repeated key, the first counts
                seen |= std::uint64_t(1) << i;
                if (i < failedAt)
                    readAt(i, JsonNode(member.value, this, readers[i].key, 0));
            }
        }
    }
    // The readers whose key was not there, in order: most records send nearly every key.
    const auto below = [](std::size_t n) { return n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1; };
    for (std::uint64_t unseen = ~seen & below(count); unseen != 0; unseen &= unseen - 1) {
        const std::size_t i = std::size_t(__builtin_ctzll(unseen));
        if (i >= failedAt)
            break;
        readAt(i, missing(this, readers[i].key));
    }
    if (failure)
        std::rethrow_exception(failure);
}

QString JsonNode::keyPath() const
{
    std::vector<const JsonNode *> chain;
    for (const JsonNode *n = this; n && n->m_parent; n = n->m_parent)
        chain.push_back(n);
    QString path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonNode *n = *it;
        if (n->m_key.empty() && n->m_parent->isArray()) {
            path += QLatin1Char('[') + QString::number(n->m_index) + QLatin1Char(']');
        } else {
            if (!path.isEmpty())
                path += QLatin1Char('.');
            path += QString::fromUtf8(n->m_key.data(), qsizetype(n->m_key.size()));
        }
    }
    return path;
}

void JsonNode::fail(const QString &reason) const
{
    throw JsonError(keyPath(), reason);
}

void JsonNode::requireKind(element_type kind, const char *expected) const
{
    if (m_element.type() != kind)
        fail(QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

std::string_view JsonNode::stringView(std::string_view fallback) const
{
    if (isNull())
        return fallback;
    requireKind(element_type::STRING, "text");
    return std::string_view(m_element);
}

QString JsonNode::string(const QString &fallback) const
{
    if (isNull())
        return fallback;
    const std::string_view v = stringView();
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

std::optional<QString> JsonNode::optionalString() const
{
    if (isNull())
        return std::nullopt;
    return string();
}

std::int64_t JsonNode::integer(std::int64_t fallback) const
{
    if (isNull())
        return fallback;
    switch (m_element.type()) {
    case element_type::INT64:
        return std::int64_t(m_element);
    case element_type::UINT64: {
        const std::uint64_t v = std::uint64_t(m_element);
        if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            fail(QStringLiteral("integer out of range"));
        return std::int64_t(v);
    }
    case element_type::DOUBLE: {
        const double d = double(m_element);
        // 2^63 is the first double past the range.
        if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            fail(QStringLiteral("expected a whole number"));
        return std::int64_t(d);
    }
    default:
        fail(QStringLiteral("expected an integer"));
    }
}

std::optional<std::int64_t> JsonNode::optionalInteger() const
{
    if (isNull())
        return std::nullopt;
    return integer();
}

double JsonNode::number(double fallback) const
{
    if (isNull())
        return fallback;
    switch (m_element.type()) {
    case element_type::INT64:
        return double(std::int64_t(m_element));
    case element_type::UINT64:
        return double(std::uint64_t(m_element));
    case element_type::DOUBLE:
        return double(m_element);
    default:
        fail(QStringLiteral("expected a number"));
    }
}

std::optional<double> JsonNode::optionalNumber() const
{
    if (isNull())
        return std::nullopt;
    return number();
}

bool JsonNode::boolean(bool fallback) const
{
    if (isNull())
        return fallback;
    requireKind(element_type::BOOL, "a Boolean");
    return bool(m_element);
}

std::optional<bool> JsonNode::optionalBoolean() const
{
    if (isNull())
        return std::nullopt;
    return boolean();
}

std::string JsonNode::rawJson() const
{
    if (!m_present)
        return "null";
    return simdjson::minify(m_element);
}

} // namespace ostrel
