/*
 * Checks how upload replies and vocabulary terms are decoded from JSON, first against a shared
 * fixture and then against small inline documents for defaults and failures. Decoding is lenient
 * about missing fields and unknown enum texts but strict about JSON types, and a failure reports
 * the path of the wire key. The last test covers the normalised form under which different
 * spellings of a term match.
 */
#include "ModelFixture.h"
#include "OstrelKit/Models/UploadReplies.h"
#include "OstrelKit/Models/VocabTermOut.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::testing;

TEST(UploadVocabularyRecordsTest, FixtureDecodesToTheExpectedValues)
{
    const ModelFixture fixture("uploads-vocabulary.json");
    EXPECT_EQ(UploadCreated::decode(fixture["created"]),
              (UploadCreated{.key = "users/7/2024/a b.png", .originalKey = QString("users/7/2024/a b.heic")}));
    // The size is 2^53 + 1, which a double cannot hold: read through one it would become
    // 9007199254740992. The test so requires integer decoding.
    EXPECT_EQ(UploadMeta::decode(fixture["meta"]),
              (UploadMeta{.contentType = QString("image/png"), .key = "users/7/2024/a b.png", .kind = QString("image"),
                          .originalKey = std::nullopt, .sizeBytes = 9007199254740993LL}));
    EXPECT_EQ(UploadText::decode(fixture["text"]), (UploadText{.chars = 1200, .key = "users/7/2024/a b.png"}));
    EXPECT_EQ(UploadURL::decode(fixture["url"]), (UploadURL{.url = "https://files.example/users/7/a%20b.png?sig=abc"}));

    const auto terms = fixture["terms"].list<VocabTermOut>(&VocabTermOut::decode);
    // Fatal, because both elements are indexed below.
    ASSERT_EQ(terms.size(), 2u);
    // The raw text of the update time is kept beside the parsed value, and the parsed value must
    // keep the single microsecond.
    EXPECT_EQ(terms[0], (VocabTermOut{.createdAt = at("2024-05-01T10:00:00Z"), .enabled = false, .id = "v-1",
                                      .kind = VocabKind::person, .source = VocabSource::contacts,
                                      .term = QString::fromUtf8("Ana Müller"),
                                      .updatedAt = at("2024-05-02T10:00:00.000001Z"),
                                      .updatedAtRaw = "2024-05-02T10:00:00.000001Z"}));
    EXPECT_EQ(terms[0].resolvedKind(), VocabTerms::Kind::person);
    EXPECT_EQ(terms[0].resolvedSource(), VocabTerms::Source::contacts);
    EXPECT_EQ(terms[0].normalizedTerm(), QString::fromUtf8("ana müller"));

    // Texts outside the known values are kept as sent and resolve to the defaults.
    EXPECT_TRUE(terms[1].enabled);
    // Matching is case-sensitive: "Person" is not the known value "person", so it resolves to term
    // while rawValue still returns what was sent.
    EXPECT_EQ(terms[1].kind.rawValue(), "Person");
    EXPECT_EQ(terms[1].resolvedKind(), VocabTerms::Kind::term);
    EXPECT_EQ(terms[1].source.rawValue(), "calendar_import");
    EXPECT_EQ(terms[1].resolvedSource(), VocabTerms::Source::manual);
}

TEST(UploadVocabularyRecordsTest, DefaultsAndWrongKinds)
{
    EXPECT_EQ(decodeWire<UploadCreated>("{}"), UploadCreated{});
    EXPECT_EQ(decodeWire<UploadMeta>("{}"), UploadMeta{});
    EXPECT_EQ(decodeWire<UploadText>("{}"), UploadText{});
    EXPECT_EQ(decodeWire<UploadURL>("{}"), UploadURL{});
    // A size of zero that was sent is a value of its own, distinct from an absent size.
    EXPECT_EQ(decodeWire<UploadMeta>(R"({"size_bytes":0})").sizeBytes, 0);

    const VocabTermOut bare = decodeWire<VocabTermOut>("{}");
    EXPECT_EQ(bare, VocabTermOut{});
    EXPECT_TRUE(bare.enabled);
    EXPECT_EQ(bare.kind.rawValue(), "term");
    EXPECT_EQ(bare.source.rawValue(), "manual");
    // An explicit null counts like a missing key and gives the default, not an error.
    EXPECT_EQ(decodeWire<VocabTermOut>(R"({"kind":null,"source":null})"), bare);
    // An empty kind is not an error either; it resolves to term like any unknown text.
    EXPECT_EQ(decodeWire<VocabTermOut>(R"({"kind":"","source":"roster"})").resolvedKind(), VocabTerms::Kind::term);
    EXPECT_EQ(decodeWire<VocabTermOut>(R"({"source":"correction"})").resolvedSource(), VocabTerms::Source::correction);

    // A wrong JSON type is refused and not converted: "12" is no number, "no" is no boolean, and
    // 2.5 is no whole count. The path uses the wire spelling, size_bytes, not the member name
    // sizeBytes.
    EXPECT_EQ(failurePath<VocabTermOut>(R"({"kind":1})"), "kind");
    EXPECT_EQ(failurePath<VocabTermOut>(R"({"enabled":"no"})"), "enabled");
    EXPECT_EQ(failurePath<UploadMeta>(R"({"size_bytes":"12"})"), "size_bytes");
    EXPECT_EQ(failurePath<UploadText>(R"({"chars":2.5})"), "chars");
    EXPECT_EQ(failurePath<UploadURL>(R"({"url":{}})"), "url");
}

TEST(UploadVocabularyRecordsTest, NormalizedTermsMatchTheirVariants)
{
    struct Case {
        const char *term;
        const char *normalized;
    };
    // Single letters in a row join into one word, so "U.S.A." and "u s a" both give "usa", but "a
    // bc" keeps its space because only one of its words is a single letter. Punctuation leaves no
    // doubled or outer spaces: "Ärzte & Co" gives "ärzte co". A term of punctuation alone becomes
    // empty.
    const Case cases[] = {
        {"U.S.A.", "usa"},        {"u s a", "usa"},         {"  Kick-off   Meeting ", "kick off meeting"},
        {"A", "a"},               {"", ""},                 {"...", ""},
        {"R2 D2", "r2 d2"},       {"a bc", "a bc"},         {"Ärzte & Co", "ärzte co"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VocabTerms::normalizedVocabTerm(QString::fromUtf8(c.term)), QString::fromUtf8(c.normalized)) << c.term;
}
