#include "Ostrel/Import/ImportPageSpec.h"

#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

using Strings::TextLookup;

namespace {

QString countPhrase(qsizetype count, const QString &kind)
{
    const QString word = count == 1 ? kind : kind + QLatin1Char('s');
    return QStringLiteral("%1 %2").arg(count).arg(word);
}

} // namespace

bool ImportPageSpec::replacesByScope(std::optional<GuidedImportSource> source)
{
    return source == GuidedImportSource::notes || source == GuidedImportSource::reminders || source == GuidedImportSource::notion ||
           source == GuidedImportSource::todoist || source == GuidedImportSource::bear;
}

QString ImportPageSpec::replaceTitleFor(std::optional<GuidedImportSource> source)
{
    if (source == GuidedImportSource::notes)
        return TextLookup::localizedText("Choose other folders");
    if (source == GuidedImportSource::reminders)
        return TextLookup::localizedText("Choose other lists");
    if (replacesByScope(source))
        return TextLookup::localizedText("Back");
    return TextLookup::localizedText("Choose another file\u2026");
}

ImportPageSpec ImportPageSpec::make(const ImportViewModel &m, bool onboarding)
{
    const GuidedImportStep step = m.step();
    const auto &draft = m.draft();
    const bool running = m.running();
    ImportPageSpec spec;
    spec.showsSource = step == GuidedImportStep::source;
    // No empty history box: the section waits for an import to list or one pointed at.
    spec.showsHistory = !onboarding && (step == GuidedImportStep::source || step == GuidedImportStep::completed) &&
                        (m.selectedHistoryID() || !m.historyReceipts().empty());
    spec.showsAccess = step == GuidedImportStep::access && m.source();
    spec.preparing = step == GuidedImportStep::scope && m.preparingReview() && m.source();
    spec.showsScope = step == GuidedImportStep::scope && !spec.preparing;
    spec.scopeReviewEnabled = !m.busy() && !m.chosenNotebooks().isEmpty();
    spec.showsReview = step == GuidedImportStep::review && draft;
    spec.showsRest = !spec.showsReview;
    spec.showsCompletion = step == GuidedImportStep::completed && m.completion();
    spec.busy = m.busy() && !spec.preparing;
    spec.sourcesEnabled = m.scope().has_value() && !m.busy();
    spec.connectionAvailability = m.connectionAvailability();
    spec.message = m.message();
    spec.notice = m.selectionNotice();
    spec.searchEnabled = !running;
    spec.showsRunChoices = !running;
    spec.startEnabled = m.canStartImport();
    spec.choicesEnabled = !m.busy();
    spec.replaceTitle = replaceTitleFor(m.source());
    if (draft) {
        spec.reviewSummary = draft->label;
        spec.startTitle = TextLookup::localizedText("Import %1").arg(countPhrase(draft->selected.size(), m.itemKind()));
    }
    return spec;
}

} // namespace ostrel
