// The notes list's filter on its own: its tokens and their order, each control removing only its
// part, where the button and the any-or-all choice show, and which changes the page hears of.

#include "Ostrel/Notes/NotesListFilter.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

struct FilterBed {
    NoteScope scope{NoteScope::Kind::active, {}};
    SmartScope smart = SmartScope::all;
    std::vector<NoteCategoryOut> known;
    int changes = 0;
    NotesListFilter filter{host()};

    NotesListFilter::Host host()
    {
        NotesListFilter::Host h;
        h.scope = [this]() -> const NoteScope & { return scope; };
        h.smart = [this] { return smart; };
        h.categories = [this] { return known; };
        h.changed = [this] { ++changes; };
        return h;
    }
    std::vector<QString> tokenTitles() const
    {
        std::vector<QString> out;
        for (const auto &t : filter.filterTokens())
            out.push_back(t.title);
        return out;
    }
};

NoteCategoryOut category(const char *id, const char *key, const char *name)
{
    NoteCategoryOut c;
    c.id = QString::fromLatin1(id);
    c.key = QString::fromLatin1(key);
    c.name = QString::fromLatin1(name);
    return c;
}

TEST(NotesListFilter, TokensInCodePointOrderWithTheDateLastAndEachRemovesOnlyItsPart)
{
    FilterBed bed;
    bed.known = {category("c1", "beta", "Beta")};
    NotesListFilter &filter = bed.filter;
    EXPECT_FALSE(filter.filterInForce());

    // Matching any alone narrows nothing: no tone, no token.
    filter.setFilter({{}, NoteDateWindow::any, true});
    EXPECT_FALSE(filter.filterInForce());
    EXPECT_TRUE(filter.filterTokens().empty());

    filter.clearFilter();
    for (const char *tag : {"beta", "Alpha", "alpha", "gone"})
        filter.toggleFilterTag(QString::fromLatin1(tag));
    NoteFilter f = filter.filter();
    f.date = NoteDateWindow::week;
    filter.setFilter(f);
    EXPECT_TRUE(filter.filterInForce());
    // "beta" is the key of the category Beta; unknown keys show themselves.
    EXPECT_EQ(bed.tokenTitles(), (std::vector<QString>{"Alpha", "alpha", "Beta", "gone", "Past 7 days"}));
    EXPECT_EQ(filter.filterTokens().front().id, QStringLiteral("category:Alpha"));
    EXPECT_EQ(filter.filterTokens().front().tag, QStringLiteral("Alpha"));
    EXPECT_EQ(filter.filterTokens().back().id, QStringLiteral("updated"));
    EXPECT_FALSE(filter.filterTokens().back().tag);

    filter.clearDateFilter();
    EXPECT_EQ(filter.filter().tags.size(), 4u);
    EXPECT_EQ(filter.filter().date, NoteDateWindow::any);
    filter.setFilter({{QStringLiteral("beta")}, NoteDateWindow::today, false});
    filter.removeFilterTag(QStringLiteral("beta"));
    EXPECT_TRUE(filter.filter().tags.empty());
    EXPECT_EQ(bed.tokenTitles(), std::vector<QString>{"Updated today"});
    filter.toggleFilterTag(QStringLiteral("x"));
    filter.toggleFilterTag(QStringLiteral("x"));
    EXPECT_TRUE(filter.filter().tags.empty());
}

TEST(NotesListFilter, TheButtonAndTheAnyOrAllChoiceDependOnThePlace)
{
    struct Row {
        NoteScope scope;
        SmartScope smart;
        bool button;
        bool matchAny;
    };
    const std::vector<Row> rows{
        {{NoteScope::Kind::active, {}}, SmartScope::all, true, true},
        {{NoteScope::Kind::active, {}}, SmartScope::pinned, true, false},
        {{NoteScope::Kind::active, {}}, SmartScope::today, true, false},
        {{NoteScope::Kind::untagged, {}}, SmartScope::all, true, false},
        {{NoteScope::Kind::tag, QStringLiteral("c1")}, SmartScope::all, true, false},
        {{NoteScope::Kind::archived, {}}, SmartScope::all, false, false},
        {{NoteScope::Kind::deleted, {}}, SmartScope::all, false, false},
    };
    FilterBed bed;
    bed.known = {category("c1", "work", "Work")};
    for (const Row &row : rows) {
        bed.scope = row.scope;
        bed.smart = row.smart;
        EXPECT_EQ(bed.filter.filterButtonShown(), row.button) << int(row.scope.kind) << int(row.smart);
        EXPECT_EQ(bed.filter.offersMatchAny(), row.matchAny) << int(row.scope.kind) << int(row.smart);
    }
    // Tokens of a filter set earlier still show where the button is absent.
    bed.scope = {NoteScope::Kind::archived, {}};
    bed.filter.toggleFilterTag(QStringLiteral("work"));
    EXPECT_EQ(bed.tokenTitles(), std::vector<QString>{"Work"});
}

// The page reads the list again on every change it hears of; an equal filter, a reset for a new
// place and ids that follow the service's are none.
TEST(NotesListFilter, OnlyARealChangeIsHeard)
{
    FilterBed bed;
    NotesListFilter &filter = bed.filter;
    filter.setFilter({{QStringLiteral("tmp-1"), QStringLiteral("home")}, NoteDateWindow::week, false});
    EXPECT_EQ(bed.changes, 1);
    filter.setFilter(filter.filter());
    filter.removeFilterTag(QStringLiteral("absent"));
    EXPECT_EQ(bed.changes, 1);

    EXPECT_TRUE(filter.followCategoryIDs([](QString &id) {
        if (id != QLatin1String("tmp-1"))
            return false;
        id = QStringLiteral("srv-9");
        return true;
    }));
    EXPECT_EQ(filter.filter().tags, (std::vector<QString>{"srv-9", "home"}));
    EXPECT_FALSE(filter.followCategoryIDs([](QString &) { return false; }));
    filter.reset();
    EXPECT_TRUE(filter.filter().isEmpty());
    EXPECT_EQ(bed.changes, 1);
    filter.clearFilter();
    EXPECT_EQ(bed.changes, 1);
    filter.clearDateFilter();
    EXPECT_EQ(bed.changes, 1);
}

} // namespace
} // namespace ostrel::test
