/*
 * Reads a vocabulary term from JSON and maps its open kind and source texts onto the enums of
 * VocabTerms. Decoding does not reject an unknown word; the mapping is worked out on each resolve
 * call and leaves the record unchanged.
 */
#include "OstrelKit/Models/VocabTermOut.h"

#include "OstrelKit/Models/WireRead.h"

namespace ostrel {

VocabTerms::Kind VocabTermOut::resolvedKind() const
{
    // The match is case-sensitive: "Person" falls through to term.
    const QString &text = kind.rawValue();
    if (text == QLatin1String("person"))
        return VocabTerms::Kind::person;
    if (text == QLatin1String("acronym"))
        return VocabTerms::Kind::acronym;
    return VocabTerms::Kind::term;
}

VocabTerms::Source VocabTermOut::resolvedSource() const
{
    const QString &text = source.rawValue();
    if (text == QLatin1String("contacts"))
        return VocabTerms::Source::contacts;
    if (text == QLatin1String("roster"))
        return VocabTerms::Source::roster;
    if (text == QLatin1String("correction"))
        return VocabTerms::Source::correction;
    return VocabTerms::Source::manual;
}

VocabTermOut VocabTermOut::decode(const JsonNode &node)
{
    VocabTermOut r;
    wire::readObject(node,
                     wire::field("created_at", r.createdAt),
                     wire::field("enabled", r.enabled),
                     wire::field("id", r.id),
                     wire::field("kind", r.kind),
                     wire::field("source", r.source),
                     wire::field("term", r.term),
                     wire::field("updated_at", r.updatedAt, r.updatedAtRaw));
    return r;
}
// updatedAtRaw is compared too, so one instant spelled in two ways makes two terms unequal.
OSTREL_WIRE_RECORD_DEFINE(VocabTermOut)

} // namespace ostrel
