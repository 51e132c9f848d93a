#pragma once

// The turns of a final transcript with their readable texts, made once, and the phrase filter
// over them that runs on every keystroke.

#include "OstrelKit/Models/TranscriptTurn.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace ostrel {

class TranscriptSearch {
public:
    explicit TranscriptSearch(const QString &markdown);
    explicit TranscriptSearch(std::vector<TranscriptTurn> turns);

    const std::vector<TranscriptTurn> &turns() const { return m_turns; }
    // The readable form of the turn at `index` (TranscriptTurn::readableText).
    const QString &readableText(std::size_t index) const { return m_readable[index]; }

    // The positions of the turns whose readable text or speaker holds the phrase, ignoring case;
    // every turn for a phrase that is blank once trimmed.
    std::vector<std::size_t> matching(const QString &phrase) const;

private:
    std::vector<TranscriptTurn> m_turns;
    std::vector<QString> m_readable;
};

} // namespace ostrel
