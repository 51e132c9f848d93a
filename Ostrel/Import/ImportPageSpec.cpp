/*
 * Turns the state of an ImportViewModel into plain value structs that say what the import page
 * shows: texts, visible regions and enabled buttons. Every make() starts from a
 * default-constructed spec, reads the model through const accessors, fills the spec and returns
 * it, so nothing is kept between calls and a changed model needs a fresh make(). The current step
 * and the chosen source decide most of the outcome, with the busy, running and preparing states
 * laid over them. Stage and setup headings share accessTitle(), so the same source is worded alike
 * in both. The source is optional, so code that dereferences it relies on an earlier test.
 */
#include "Ostrel/Import/ImportPageSpec.h"

#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QStringList>

#include <algorithm>

namespace ostrel {

using Strings::TextLookup;

// Works from the counts and ids in Input alone, without the model. A non-empty query switches both
// the button title and the count text to their search wording.
ImportReviewBarSpec ImportReviewBarSpec::make(const Input &in)
{
    ImportReviewBarSpec spec;
    const bool filtered = !in.query.isEmpty();
    const auto chosen = [&](const QString &id) { return in.selected.contains(id); };
    spec.showsBar = in.selectable > 0;
    // all_of is true for an empty list, so without the emptiness test a search that shows nothing
    // selectable would offer to deselect. With shown ids a and b and a selection of a and c,
    // allSelected is false and someSelected is true.
    spec.allSelected = !in.shownSelectable.isEmpty() && std::all_of(in.shownSelectable.cbegin(), in.shownSelectable.cend(), chosen);
    spec.someSelected = std::any_of(in.shownSelectable.cbegin(), in.shownSelectable.cend(), chosen);
    spec.selectionTitle = TextLookup::localizedText(filtered ? (spec.allSelected ? "Deselect results" : "Select results")
                                                             : (spec.allSelected ? "Deselect all" : "Select all"));
    spec.selectionEnabled = !in.shownSelectable.isEmpty() && in.editable;
    // The first number is the size of the whole selection, including entries the search hides. The
    // second is the rows shown while searching, otherwise everything selectable.
    spec.count = filtered ? Strings::App::selectedShownCountText(in.selected.size(), in.shownRows)
                          : Strings::App::selectedOfTotalText(in.selected.size(), in.selectable);
    spec.showsEmpty = in.shownRows == 0;
    // Tells an import that holds nothing from a search that matched nothing: planned is the count
    // before the search.
    spec.emptyText = in.planned == 0 ? Strings::App::noNotesOrTasksFound() : Strings::App::noMatchingItems();
    spec.showsClearSearch = filtered;
    return spec;
}

int ImportReviewBarSpec::listHeight(qint64 planned, bool anyImported)
{
    // Three entries with earlier imports give 72 * (3 + 2) = 360. One entry alone gives 72 and is
    // raised to 180; ten give 720 and are cut to 480. The clamp runs in 64 bits before the cast,
    // so a large count cannot overflow int.
    return int(std::clamp<qint64>(72 * (planned + (anyImported ? 2 : 0)), 180, 480));
}

bool ImportPageSpec::replacesByScope(std::optional<GuidedImportSource> source)
{
    // The test for a source comes first because the two helper calls dereference it; with no
    // source the answer is false.
    return source && (GuidedImportSources::desktopStore(*source) || GuidedImportSources::isConnected(*source) ||
                      source == GuidedImportSource::bear);
}

QString ImportPageSpec::replaceTitleFor(std::optional<GuidedImportSource> source)
{
    // The two named sources are tested before the general rule, so their own titles win even where
    // replacesByScope() also holds. With no source every test fails and the file title is
    // returned.
    if (source == GuidedImportSource::notes)
        return TextLookup::localizedText("Choose other folders");
    if (source == GuidedImportSource::reminders)
        return TextLookup::localizedText("Choose other lists");
    if (replacesByScope(source))
        return TextLookup::localizedText("Back");
    return TextLookup::localizedText("Choose another file\u2026");
}

ImportStageSpec ImportStageSpec::make(const ImportViewModel &m, bool onboarding)
{
    ImportStageSpec spec;
    const GuidedImportStep step = m.step();
    // The preparation panel stands alone in the stage while the review is being prepared.
    spec.shown = !onboarding && m.source() && step != GuidedImportStep::source &&
                 !(step == GuidedImportStep::completed && m.completion()) && !m.preparingReview();
    // A hidden heading returns with its other fields at their defaults, so two hidden specs
    // compare equal whatever the model holds. Past this point the source is known to be set, which
    // the dereference below needs.
    if (!spec.shown)
        return spec;
    spec.source = m.source();
    spec.title = stepTitle(m);
    // On the access step the title itself can carry the source's name, as in "Connect %1", so the
    // subtitle stays unset there.
    if (step != GuidedImportStep::access)
        spec.subtitle = Strings::App::importSourceTitle(*m.source());
    spec.backEnabled = m.canChangeSource() && !m.loadingSource();
    return spec;
}

QString ImportStageSpec::stepTitle(const ImportViewModel &model)
{
    switch (model.step()) {
    case GuidedImportStep::scope: return TextLookup::localizedText("Choose what to import");
    case GuidedImportStep::review: return TextLookup::localizedText("Review");
    // Steps without a title of their own take the access title. That needs a source, so without
    // one the title is empty.
    default: return model.source() ? accessTitle(model, *model.source()) : QString();
    }
}

QString ImportStageSpec::accessTitle(const ImportViewModel &model, GuidedImportSource source)
{
    const QString name = Strings::App::importSourceTitle(source);
    switch (source) {
    case GuidedImportSource::obsidian: return TextLookup::localizedText("Choose your vault");
    case GuidedImportSource::files: return TextLookup::localizedText("Choose files to import");
    case GuidedImportSource::notion:
    case GuidedImportSource::todoist:
        // The title follows the availability of the connection: without one it speaks of
        // importing, as for Evernote, and with one it breaks out to the "Connect %1" title at the
        // end.
        if (!model.connection().availability(source))
            return TextLookup::localizedText("Import from %1").arg(name);
        break;
    case GuidedImportSource::evernote: return TextLookup::localizedText("Import from %1").arg(name);
    default: break;
    }
    return TextLookup::localizedText("Connect %1").arg(name);
}

ImportAccessSpec ImportAccessSpec::make(const ImportViewModel &m)
{
    ImportAccessSpec spec;
    // With no source chosen the texts and buttons are those for files, so the rest can work on a
    // plain value instead of an optional.
    const GuidedImportSource source = m.source().value_or(GuidedImportSource::files);
    const bool desktop = GuidedImportSources::desktopStore(source).has_value();
    // A source that can be connected counts as connected here only if its connection is available;
    // otherwise it falls through to the export instructions and the file button below.
    const bool connected = GuidedImportSources::isConnected(source) && m.connection().availability(source);
    // Denied access is tested before the individual sources, so the problem replaces a desktop
    // source's usual introduction. The same condition swaps Continue for Try Again further down.
    if (desktop && m.desktop().accessDenied()) {
        spec.title = Strings::App::accessIsOff();
        spec.explanation = m.desktop().accessProblem();
    } else if (source == GuidedImportSource::notes) {
        spec.title = TextLookup::localizedText("Read your Gnote notes");
        spec.explanation = TextLookup::localizedText(
            "Ostrel asks Gnote for your notes over the desktop session. You choose which notebooks to import in the next step.");
        spec.note = Strings::App::nothingIsImportedUntilYou();
    } else if (source == GuidedImportSource::reminders) {
        spec.title = TextLookup::localizedText("Read your task lists");
        spec.explanation = TextLookup::localizedText(
            "Ostrel reads the task lists this computer\u2019s calendar store keeps. You choose which lists to import in the next step.");
        spec.note = Strings::App::nothingIsImportedUntilYou();
    } else if (source == GuidedImportSource::obsidian) {
        spec.explanation = Strings::App::chooseYourObsidianVaultFolder();
    } else if (source == GuidedImportSource::bear) {
        // Bear has no Linux version: no token to enter, no notes listed from the app. Its
        // TextBundle export comes in as files and is reviewed as files are.
        spec.explanation = Strings::App::exportInstructionsText(source);
        spec.guide = source;   // how to make that export
        spec.note = Strings::App::useATextBundleExportFrom();
    } else if (connected) {
        spec.explanation = Strings::App::connectSourcePrompt(source);
        spec.note = source == GuidedImportSource::todoist ? Strings::App::activeTasksAreCopiedWith() : Strings::App::onlyPagesYouShareWith();
    } else {
        spec.explanation = source == GuidedImportSource::files ? Strings::App::chooseAFileOrFolder() : Strings::App::exportInstructionsText(source);
        spec.guide = source;
        spec.trademark = Strings::App::sourceTrademarkNotice(source);
    }
    const bool files = source == GuidedImportSource::files;
    spec.showsFormats = files;
    // Desktop stores, available connections and the vault have buttons of their own, so this one
    // is left to sources read from files, including a service whose connection is not available.
    spec.showsChooseFiles = !desktop && !connected && source != GuidedImportSource::obsidian;
    // Where a folder is offered beside them (this desktop's file panel chooses one or the other),
    // the files button names several.
    spec.chooseFilesTitle = TextLookup::localizedText(files || source == GuidedImportSource::bear ? "Choose files\u2026" : "Choose file\u2026");
    spec.showsChooseFolder = files || source == GuidedImportSource::bear;
    spec.showsChooseVault = source == GuidedImportSource::obsidian;
    spec.showsConnect = connected;
    spec.showsContinue = desktop && !m.desktop().accessDenied();
    spec.showsRetry = desktop && m.desktop().accessDenied();
    // Besides general work under way, a running desktop access check or a missing scope also holds
    // the actions back.
    spec.actionsEnabled = !m.busy() && !m.desktop().checking() && m.scope().has_value();
    return spec;
}

int ImportScopeSpec::listHeightFor(std::size_t choices)
{
    // One choice gives 88 and is raised to 100, three give 264, and six give 528 and are cut to
    // 480.
    return int(std::clamp<qint64>(88 * qint64(choices), 100, 480));
}

QSet<QString> ImportScopeSpec::selectableShown(const ImportViewModel &m, const QString &query)
{
    const auto choices = m.scopeStep().stepChoices();
    QSet<QString> out;
    // matchingChoices() yields positions in the list it was given, so they must be used with this
    // same choices value. Blocked and already imported entries are skipped, which keeps them out
    // of a select all.
    for (int index : ImportScopeStep::matchingChoices(choices, query))
        if (!choices[std::size_t(index)].blocked && !m.earlier().alreadyImported(choices[std::size_t(index)].id))
            out.insert(choices[std::size_t(index)].id);
    return out;
}

ImportScopeSpec ImportScopeSpec::make(const ImportViewModel &m, const QString &query)
{
    // Builds the rows the search shows first, then derives the select all state from them, and
    // last the options and the actions of the step. Row order is the order of the matching
    // indices.
    ImportScopeSpec spec;
    const auto choices = m.scopeStep().stepChoices();
    const std::vector<int> shown = ImportScopeStep::matchingChoices(choices, query);
    const QSet<QString> chosen = m.scopeStep().stepSelection();
    const bool taskSource = m.source() == GuidedImportSource::reminders || m.source() == GuidedImportSource::todoist;
    spec.rows.reserve(shown.size());
    for (int index : shown) {
        const ImportScopeStep::ScopeChoice &choice = choices[std::size_t(index)];
        // A context equal to the title is blanked once here, so neither the row nor its spoken
        // text says the same words twice.
        const QString context = choice.context == choice.title ? QString() : choice.context;
        Row row;
        row.id = choice.id;
        row.title = choice.title;
        row.context = context;
        row.task = choice.kind == QLatin1String("task");
        if (choice.count)
            row.count = Strings::App::importItemCountText(*choice.count, QStringLiteral("item"));
        QString imported;
        // The lookup takes the choice's own context, not the one blanked above. Earlier imports
        // have two degrees: an entry already imported is disabled, while one that merely contains
        // imported items can still be chosen.
        if (m.earlier().previouslyImported(choice.id, choice.title, choice.context)) {
            row.enabled = !m.earlier().alreadyImported(choice.id);
            // A choice with no kind says nothing about its content, so the source decides whether
            // tasks or notes are named.
            const bool tasks = row.task || (choice.kind.isEmpty() && taskSource);
            imported = !row.enabled ? TextLookup::localizedText("Already in your library")
                                    : TextLookup::localizedText(tasks ? "Contains imported tasks" : "Contains imported notes");
            row.imported = imported;
        }
        // Joins the row's parts into one phrase, leaving out the empty ones. A task "Buy milk" in
        // "Errands" that is already imported reads "Task, Buy milk, Errands, Already in your
        // library".
        QStringList spoken;
        if (row.task)
            spoken << TextLookup::localizedText("Task");
        else if (choice.kind == QLatin1String("note"))
            spoken << TextLookup::localizedText("Note");
        else if (!choice.kind.isEmpty())
            spoken << TextLookup::localizedText("Item");
        spoken << choice.title;
        if (!context.isEmpty())
            spoken << context;
        if (!imported.isEmpty())
            spoken << imported;
        row.spoken = spoken.join(QStringLiteral(", "));
        // Must come after the check for earlier imports: that one assigns row.enabled and could
        // otherwise turn a blocked row back on.
        if (choice.blocked)
            row.enabled = false;
        row.chosen = chosen.contains(choice.id);
        spec.rows.push_back(std::move(row));
    }
    // Select all concerns the rows that can be chosen.
    int selectable = 0;
    bool all = true;
    // Disabled rows count for nothing, even when chosen. Two enabled rows with one chosen, beside
    // a disabled chosen one, give selectable 2, someSelected true and allSelected false.
    for (const Row &row : spec.rows) {
        if (!row.enabled)
            continue;
        ++selectable;
        all = all && row.chosen;
        spec.someSelected = spec.someSelected || row.chosen;
    }
    // all starts out true and stays so when no row is enabled, hence the extra test on selectable.
    spec.allSelected = all && selectable > 0;
    const bool filtered = !query.isEmpty();
    spec.selectionTitle = TextLookup::localizedText(filtered ? (spec.allSelected ? "Deselect results" : "Select results")
                                                             : (spec.allSelected ? "Deselect all" : "Select all"));
    spec.selectionEnabled = selectable > 0;
    // Counts the whole selection against all choices, not the rows shown: two chosen of five reads
    // as two of five even if the search shows one row.
    spec.count = Strings::App::selectedOfTotalText(chosen.size(), qint64(choices.size()));
    spec.showsEmpty = shown.empty();
    spec.emptyText = choices.empty() ? Strings::App::noNotesOrTasksFound() : Strings::App::noMatchingItems();
    spec.listHeight = listHeightFor(choices.size());
    const bool idle = !m.busy() && m.run().pendingEntries().empty();
    // Stricter than organizationEnabled below: an expired connection disables these controls but
    // leaves the organization choice usable.
    spec.controlsEnabled = idle && !m.connection().connectionRecoveryRequired();

    // A listed desktop task store chose its completed tasks itself; read files hold theirs back
    // until asked for.
    const bool listed = !m.scopeStep().notebooks().empty();
    const auto &draft = m.draft();
    const bool draftTasks = draft && std::any_of(draft->candidates.cbegin(), draft->candidates.cend(),
                                                 [](const ImportCandidate &c) { return c.item.kind == QLatin1String("task"); });
    const bool sessionCompleted = listed && m.source() == GuidedImportSource::reminders;
    // A listed reminders source shows the option whether or not a draft exists. Without listed
    // notebooks it takes a draft holding at least one task, and the notes source never gets it
    // that way. Any other listed source does not show it.
    spec.showsIncludeCompleted = sessionCompleted || (!listed && m.source() != GuidedImportSource::notes && draftTasks);
    // The two cases read separate settings, so the value shown must be picked by the same
    // condition that decided the case above.
    spec.includeCompleted = sessionCompleted ? m.scopeStep().includeCompleted() : m.scopeStep().completedTasksIncluded();

    spec.showsOrganization = !choices.empty() && m.review().itemKind() == QLatin1String("task");
    spec.organizationEnabled = idle;
    spec.singleDestination = m.scopeStep().singleDestination();
    spec.destinationName = m.scopeStep().destinationName();
    // The name matters only when everything goes to one destination; with source names kept, an
    // invalid name raises no warning.
    spec.showsDestinationWarning = spec.singleDestination && !m.scopeStep().destinationNameIsValid();
    spec.destinationHint = spec.singleDestination ? Strings::App::oneDestinationHint(QStringLiteral("task"))
                                                  : Strings::App::keepSourceNamesHint(QStringLiteral("task"));
    spec.reviewTitle = Strings::App::reviewImportButtonTitle(m.scopeStep().scopeSelectionCount(), m.scopeStep().scopeSelectionKind());
    spec.reviewEnabled = m.canReview();
    spec.connectsAgain = m.connection().connectionRecoveryRequired();
    // At most one of connectsAgain, offersOtherSource and refreshes is true: an expired connection
    // rules out the other two, and those need opposite values of scopeReady().
    spec.offersOtherSource = !spec.connectsAgain && !m.scopeReady();
    spec.connectAgainEnabled = m.scope().has_value();
    spec.refreshes = !spec.connectsAgain && m.scopeReady() && m.source() && GuidedImportSources::desktopStore(*m.source()) &&
                     m.scopeStep().notebooks().empty();
    spec.refreshEnabled = m.scope().has_value();
    return spec;
}

ImportRunSpec ImportRunSpec::make(const ImportViewModel &m)
{
    ImportRunSpec spec;
    spec.shown = m.run().running();
    // Without a running import the remaining fields keep their defaults, so idle specs compare
    // equal.
    if (!spec.shown)
        return spec;
    const GuidedImportStatus status = m.run().importStatus();
    // The total is the number of keys over all batches of the plan: batches of 50, 50 and 20 give
    // 120. It stays 0 when there is no plan or it has no batches yet.
    std::size_t total = 0;
    if (m.plan() && m.plan()->batches)
        for (const auto &b : *m.plan()->batches)
            total += b.keys.size();
    // Each arg() call fills the lowest-numbered marker still left, so the calls must keep the
    // order status, processed, total.
    spec.status = TextLookup::localizedText("%1 \u2014 %2 of %3 handled")
                      .arg(ImportRun::statusText(status))
                      .arg(m.run().processedCount())
                      .arg(total);
    spec.detail = m.run().statusDetail(status);
    spec.cancelEnabled = m.run().canCancelImport();
    // Try Again answers a part that failed (while stopping, it sends the cancellation again).
    spec.showsRetry = m.run().failedPartText().has_value();
    return spec;
}

ImportPageSpec ImportPageSpec::make(const ImportViewModel &m, bool onboarding)
{
    const GuidedImportStep step = m.step();
    const auto &draft = m.draft();
    const bool running = m.run().running();
    ImportPageSpec spec;
    spec.showsSource = step == GuidedImportStep::source;
    // Only while a source can be chosen (nothing running, read or waiting to be sent), and no
    // empty history box: the section waits for an import to list or one pointed at.
    spec.showsHistory = !onboarding && step == GuidedImportStep::source && m.canChangeSource() &&
                        (m.history().selectedID() || !m.serviceList().historyReceipts().empty());
    spec.showsAccess = step == GuidedImportStep::access && m.source();
    // Set before showsScope and busy, which both read it: while the review is prepared, the scope
    // list and the reading line give way to the preparation panel.
    spec.preparing = step == GuidedImportStep::scope && m.preparingReview() && m.source();
    spec.showsScope = step == GuidedImportStep::scope && !spec.preparing;
    // The review needs a draft as well as its step. Without one showsRest stays true and the
    // filler takes the space.
    spec.showsReview = step == GuidedImportStep::review && draft;
    spec.showsRest = !spec.showsReview;
    spec.showsCompletion = step == GuidedImportStep::completed && m.completion();
    spec.busy = m.busy() && !spec.preparing;
    spec.sourcesEnabled = m.scope().has_value() && !m.busy();
    spec.connectionAvailability = m.connection().connectionAvailability();
    // In settings the message row heads the source choice only: each step's footer tells it there,
    // and the card of a finished import stands alone.
    if (onboarding || step == GuidedImportStep::source)
        spec.message = m.message();
    spec.notice = m.review().selectionNotice();
    spec.searchEnabled = !running;
    spec.startEnabled = m.run().canStartImport();
    spec.replaceTitle = replaceTitleFor(m.source());
    if (draft) {
        // Read files keep their reader's selection until their first review.
        if (step == GuidedImportStep::review)
            spec.startTitle = Strings::App::importButtonTitle(qint64(draft->selected.size()), m.review().itemKind());
    }
    // While an import runs or something is being read, reviewAction stays at none.
    if (step == GuidedImportStep::review && !running && !m.busy()) {
        const std::vector<const ImportCandidate *> planned = m.review().plannedCandidates();
        // Also true for an empty list, so a draft with nothing planned leads to choosing again,
        // unless the test for earlier imports claims it first.
        const bool noneImportable = std::all_of(planned.cbegin(), planned.cend(), [](const ImportCandidate *c) { return c->blocked; });
        // Asked before the blocked test, so a review whose entries were all imported earlier ends
        // in Done rather than in another choice. Otherwise, three blocked entries give replace,
        // and a single one that is not blocked is enough for import.
        if (m.review().allPlannedAlreadyImported())
            spec.reviewAction = ReviewAction::done;
        else if (draft && noneImportable)
            spec.reviewAction = ReviewAction::replace;
        else
            spec.reviewAction = ReviewAction::import;
    }
    return spec;
}

bool ImportSetupHeading::choosingSource(const ImportViewModel &model)
{
    return !model.source() || model.step() == GuidedImportStep::source;
}

QString ImportSetupHeading::title(const ImportViewModel &model)
{
    // choosingSource() is also true when no source is set, so this return is what makes the
    // dereference in the default case below valid.
    if (choosingSource(model) || model.step() == GuidedImportStep::completed || model.preparingReview())
        return TextLookup::localizedText("Import your notes and tasks");
    switch (model.step()) {
    case GuidedImportStep::scope: return TextLookup::localizedText("Choose what to import");
    case GuidedImportStep::review: return TextLookup::localizedText("Review");
    default: return ImportStageSpec::accessTitle(model, *model.source());
    }
}

std::optional<GuidedImportSource> ImportSetupHeading::glyphSource(const ImportViewModel &model)
{
    const GuidedImportStep step = model.step();
    // Lists the steps that belong to a source; at the source choice and after completion there is
    // no glyph, even though a source may still be set.
    const bool under = step == GuidedImportStep::access || step == GuidedImportStep::scope || step == GuidedImportStep::review;
    if (!model.source() || !under || model.preparingReview())
        return std::nullopt;
    return model.source();
}

std::optional<QString> ImportSetupHeading::subtitle(const ImportViewModel &model)
{
    // Narrower than glyphSource(): the access step has a glyph but no subtitle, scope and review
    // have both, and a review in preparation has neither.
    if (!model.source() || (model.step() != GuidedImportStep::scope && model.step() != GuidedImportStep::review) || model.preparingReview())
        return std::nullopt;
    return Strings::App::importSourceTitle(*model.source());
}

} // namespace ostrel
