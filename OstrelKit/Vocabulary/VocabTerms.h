#pragma once

namespace ostrel::VocabTerms {

// What a vocabulary term names.
enum class Kind {
    person,
    acronym,
    term,
};

} // namespace ostrel::VocabTerms
