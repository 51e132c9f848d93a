#include "Ostrel/Import/ImportPageSpec.h"

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <algorithm>

namespace ostrel {

using Strings::TextLookup;

namespace {

QString countPhrase(qsizetype count, const QString &kind)
{
    const QString word = count == 1 ? kind : kind + QLatin1Char('s');
    return QStringLiteral("%1 %2").arg(count).arg(word);
}

} // namespace

ImportReviewBarSpec ImportReviewBarSpec::make(const Input &in)
{
    ImportReviewBarSpec spec;
    const bool filtered = !in.query.isEmpty();
    const auto chosen = [&](const QString &id) { return in.selected.contains(id); };
    spec.showsBar = in.selectable > 0;
    spec.allSelected = !in.shownSelectable.isEmpty() && std::all_of(in.shownSelectable.cbegin(), in.shownSelectable.cend(), chosen);
    spec.someSelected = std::any_of(in.shownSelectable.cbegin(), in.shownSelectable.cend(), chosen);
    spec.selectionTitle = TextLookup::localizedText(filtered ? (spec.allSelected ? "Deselect results" : "Select results")
                                                             : (spec.allSelected ? "Deselect all" : "Select all"));
    spec.selectionEnabled = !in.shownSelectable.isEmpty() && in.editable;
    spec.count = filtered ? Strings::App::selectedShownCountText(in.selected.size(), in.shownRows)
                          : Strings::App::selectedOfTotalText(in.selected.size(), in.selectable);
    spec.showsEmpty = in.shownRows == 0;
    spec.emptyText = in.planned == 0 ? Strings::App::noNotesOrTasksFound() : Strings::App::noMatchingItems();
    spec.showsClearSearch = filtered;
    return spec;
}

int ImportReviewBarSpec::listHeight(qint64 planned, bool anyImported)
{
    return int(std::clamp<qint64>(72 * (planned + (anyImported ? 2 : 0)), 180, 480));
}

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
