/*
 * Makes each turn's readable text once, in the constructor, and filters on the stored texts, so a
 * search parses nothing again.
 */
#include "OstrelKit/Meetings/TranscriptSearch.h"

namespace ostrel {

TranscriptSearch::TranscriptSearch(const QString &markdown)
    : TranscriptSearch(TranscriptTurn::parse(markdown))
{
}

TranscriptSearch::TranscriptSearch(std::vector<TranscriptTurn> turns)
    : m_turns(std::move(turns))
{
    // Both lists share one index: matching() tests the text and the speaker at i and returns i as
    // the turn's position.
    m_readable.reserve(m_turns.size());
    for (const TranscriptTurn &turn : m_turns)
        m_readable.push_back(turn.readableText());
}

std::vector<std::size_t> TranscriptSearch::matching(const QString &phrase) const
{
    const QString q = phrase.trimmed();
    std::vector<std::size_t> out;
    out.reserve(m_turns.size());
    for (std::size_t i = 0; i < m_turns.size(); ++i) {
        if (q.isEmpty() || m_readable[i].contains(q, Qt::CaseInsensitive) || m_turns[i].speaker.contains(q, Qt::CaseInsensitive))
            out.push_back(i);
    }
    return out;
}

} // namespace ostrel
