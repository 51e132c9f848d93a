/*
 * Works out the footer's content as a plain value from the import model, without keeping state.
 * make picks one kind in a fixed order: progress first, then a message, then the review summary.
 * The summaries rest on the planned candidates whose ids the draft has selected, reduced to their
 * distinct destinations.
 */
#include "Ostrel/Import/GuidedImportFooterStatus.h"

#include "Ostrel/Import/ImportDesktopSource.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <algorithm>
#include <set>

namespace ostrel {

namespace {

using Strings::TextLookup;

// The planned candidates the draft has selected, in plan order.
std::vector<const ImportCandidate *> selectedCandidates(const ImportViewModel &model)
{
    std::vector<const ImportCandidate *> selected;
    // Without a draft there is no selection, so the callers see an empty list and need no check of
    // their own.
    if (!model.draft())
        return selected;
    for (const ImportCandidate *c : model.review().plannedCandidates())
        if (model.draft()->selected.contains(c->item.id))
            selected.push_back(c);
    return selected;
}

// The distinct note categories and task lists the selection goes to, each in string order.
struct Destinations {
    std::set<QString> categories;
    std::set<QString> lists;
};

Destinations destinations(const std::vector<const ImportCandidate *> &selected)
{
    // Notes count by their destination entry and tasks by their list; a candidate without one adds
    // nothing. Five tasks going to two lists give two entries, since a set drops repeats.
    Destinations d;
    for (const ImportCandidate *c : selected) {
        if (c->item.kind == QLatin1String("note")) {
            if (const auto it = c->item.sourceMetadata.find(QStringLiteral("destination")); it != c->item.sourceMetadata.end())
                d.categories.insert(it->second);
        } else if (c->item.kind == QLatin1String("task") && c->item.list) {
            d.lists.insert(*c->item.list);
        }
    }
    return d;
}

QString joinedLines(const std::optional<QString> &notice, const std::optional<QString> &rest)
{
    // An absent part adds no line, so there is never a stray line break; with both absent the
    // result is empty.
    QStringList lines;
    if (notice)
        lines << *notice;
    if (rest)
        lines << *rest;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> stageCaption(GuidedImportStatus stage)
{
    switch (stage) {
    case GuidedImportStatus::queued: return Strings::App::yourImportIsSavedAnd();
    case GuidedImportStatus::waitingForConnection: return Strings::App::yourImportIsSavedIt();
    case GuidedImportStatus::stopping: return Strings::App::anythingAlreadyCopiedStaysIn();
    // The other stages have no caption, and the footer then shows the title and bar alone.
    default: return std::nullopt;
    }
}

} // namespace

// The order of the checks matters: a plan that was imported before says nothing, a plan with every
// item blocked says so even without a selection, and only then does an empty selection end in
// silence.
QString GuidedImportFooterStatus::longReviewSummary(const ImportViewModel &model)
{
    if (model.review().allPlannedAlreadyImported())
        return {};
    const std::vector<const ImportCandidate *> planned = model.review().plannedCandidates();
    // all_of also holds for an empty plan, so a plan without candidates gets this text too.
    if (std::all_of(planned.begin(), planned.end(), [](const ImportCandidate *c) { return c->blocked; }))
        return Strings::App::noneOfTheseItemsCan();
    const auto &draft = model.draft();
    if (!draft || draft->selected.isEmpty())
        return {};
    std::optional<QString> listPart;
    // Only a task import names its lists; a mixed or note import leaves that to the short summary.
    if (model.review().itemKind() == QLatin1String("task")) {
        const std::set<QString> lists = destinations(selectedCandidates(model)).lists;
        // One or two lists are named, joined by a middle dot; from three on only their number is
        // told, which keeps the line short.
        if (lists.size() > 2) {
            listPart = Strings::App::destinationCountText(0, qint64(lists.size()));
        } else {
            QStringList named;
            for (const QString &list : lists)
                named << Strings::App::taskListSummaryText(list);
            listPart = named.join(QStringLiteral(" \u00B7 "));
        }
    }
    // For anything but a task import the list part is unset, so this is the selection notice
    // alone, or empty.
    return joinedLines(model.review().selectionNotice(), listPart);
}

QString GuidedImportFooterStatus::shortReviewSummary(const ImportViewModel &model)
{
    const auto &draft = model.draft();
    // With nothing selected there are no destinations to count, so both summaries carry the same
    // text.
    if (!draft || draft->selected.isEmpty())
        return longReviewSummary(model);
    const Destinations d = destinations(selectedCandidates(model));
    return joinedLines(model.review().selectionNotice(),
                       Strings::App::destinationCountText(qint64(d.categories.size()), qint64(d.lists.size())));
}

GuidedImportFooterStatus GuidedImportFooterStatus::make(const ImportViewModel &model)
{
    GuidedImportFooterStatus status;
    // Entries still waiting keep the footer on progress even when the model itself is no longer
    // busy.
    const bool pending = !model.run().pendingEntries().empty();
    // Asking the desktop's store again (back in the program) is a source loading too.
    if (model.busy() || model.desktop().checking() || pending) {
        status.kind = Kind::progress;
        status.present = true;
        const GuidedImportStatus stage = model.run().importStatus();
        status.stageTitle = ImportRun::statusText(stage);
        const qint64 handled = model.run().processedCount();
        // The total is the size of the selection, and 0 without a draft.
        const qint64 total = model.draft() ? qint64(model.draft()->selected.size()) : 0;
        if (pending)
            status.counter = TextLookup::format("%lld / %lld", {handled, total});
        if (model.draft())
            status.counterLabel = Strings::App::itemsProcessedText(handled, total);
        // Stages other than these two keep Bar::none, so a queued or stopping import shows no bar.
        if (stage == GuidedImportStatus::preparing) {
            status.bar = Bar::indeterminate;
        } else if (stage == GuidedImportStatus::importing) {
            status.bar = Bar::determinate;
            status.barValue = handled;
            // At least 1, so the bar never gets an empty range when nothing is selected or the
            // draft is gone.
            status.barTotal = std::max<qint64>(1, total);
        }
        status.failure = model.run().failedPartText();
        if (!status.failure)
            status.caption = stageCaption(stage);
        // Returns before the message is looked at, so a message cannot cover a running import.
        return status;
    }
    if (model.message()) {
        status.kind = Kind::message;
        status.present = true;
        status.message = *model.message();
        return status;
    }
    if (model.step() == GuidedImportStep::review) {
        status.kind = Kind::summary;
        status.longSummary = longReviewSummary(model);
        status.shortSummary = shortReviewSummary(model);
        // The long summary alone decides whether the footer shows; when it is empty the frame
        // takes no space, even if the short one has text.
        status.present = !status.longSummary.isEmpty();
    }
    return status;
}

} // namespace ostrel
