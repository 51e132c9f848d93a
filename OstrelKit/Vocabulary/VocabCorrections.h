#pragma once

// What the user's transcript edits teach: the word replacements that look like a misheard name or
// term, counted per corrected term in a ledger kept only on this computer, and the terms corrected
// often enough to offer for the vocabulary.

#include "OstrelKit/Base/Date.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace ostrel::VocabCorrections {

struct Correction {
    QString wrong;
    QString right;
    friend bool operator==(const Correction &, const Correction &) = default;
};

struct Entry {
    QString term;
    std::int64_t count = 0;
    QStringList heardAs;  // at most 4, oldest first
    Date lastSeen;
    bool dismissed = false;
    friend bool operator==(const Entry &, const Entry &) = default;
};

struct Suggestion {
    QString term;
    std::int64_t count = 0;
    QStringList heardAs;
    // The normalised term: the ledger's key.
    QString id;
    friend bool operator==(const Suggestion &, const Suggestion &) = default;
};

struct Ledger {
    // By the normalised form of the term.
    std::map<QString, Entry> entries;

    void record(const QString &wrong, const QString &right, Date at);
    void dismiss(const QString &term);
    void remove(const QString &term);
    // Most corrected first, then by term (case-insensitive, locale order).
    std::vector<Suggestion> suggestions(std::int64_t minimumCount, const QSet<QString> &excluding) const;
    // The same entries in the same order, as the ledger's own keys and entries: nothing copied.
    // Valid until the ledger changes.
    std::vector<std::pair<const QString *, const Entry *>> rankedEntries(std::int64_t minimumCount, const QSet<QString> &excluding) const;
    // The same, leaving out the keys among `excluding` (any order, repeats allowed).
    std::vector<std::pair<const QString *, const Entry *>> rankedEntries(std::int64_t minimumCount, const std::vector<QStringView> &excluding) const;
    friend bool operator==(const Ledger &, const Ledger &) = default;
};

inline constexpr int kMaxHeardAs = 4;

QStringList words(const QString &text);
std::vector<Correction> corrections(const QString &before, const QString &after);
bool isPlausibleCorrection(const QString &wrong, const QString &right);
bool isCloseSpelling(const QString &normalizedWrong, const QString &normalizedRight);
// Levenshtein distance in user-perceived characters, or limit + 1 once it is certain to exceed it.
int editDistance(const QString &a, const QString &b, int limit);
bool isCommonWord(const QString &normalized);

// The file form: {"entries": {key: {term, count, heardAs, lastSeen, dismissed}}}. Decoding
// throws when a member is missing or of the wrong kind.
QByteArray encode(const Ledger &ledger);
Ledger decode(const QByteArray &bytes);

} // namespace ostrel::VocabCorrections

namespace ostrel {

// The ledger in memory and its file "vocab-corrections.json". Main thread only.
class VocabCorrectionStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kFileName = "vocab-corrections.json";

    // Loads the file in `directory`. A file that will not read is set aside before anything can
    // overwrite it, and the ledger starts empty.
    explicit VocabCorrectionStore(const QString &directory, QObject *parent = nullptr);
    static VocabCorrectionStore &shared();

    const VocabCorrections::Ledger &ledger() const { return m_ledger; }
    QString path() const { return m_path; }

    void recordCorrections(const QString &before, const QString &after);
    void markDismissed(const QString &term);
    void forget(const QString &term);
    // Empties the ledger in memory; the file is left to the sign-out purge.
    void clear();
    // False when the file could not be written (reported and logged).
    bool persist();

Q_SIGNALS:
    void changed();

private:
    QString m_path;
    VocabCorrections::Ledger m_ledger;
};

} // namespace ostrel
