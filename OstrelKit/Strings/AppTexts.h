#pragma once

// Helpers of the application's own texts (Strings::App) that choose between keys, format dates
// or join pieces. Helpers that only fill one key are generated from catalogue.tsv.

#include "OstrelKit/Appearance/FrostedAppearance.h"
#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Import/GuidedImportSource.h"
#include "OstrelKit/Settings/SettingsDestination.h"
#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QString>

#include <concepts>
#include <type_traits>
#include <optional>

namespace ostrel::Strings::App {

// Dates ---------------------------------------------------------------------------------------

// The date with the abbreviated date style and no time, put into the key prefix + "%@".
QString dateLabelText(Date date, const QString &prefix);
QString dueDateText(Date date);
QString noTasksDueText(Date date);
QString dueDateTimeText(Date date);
QString reviewDayTitle(Date date);
QString openDayTitle(Date date);

// Import sources, review and results -----------------------------------------------------------

QString importSourceTitle(GuidedImportSource source);
QString importSourceContentText(GuidedImportSource source);
QString connectSourcePrompt(GuidedImportSource source);
QString exportInstructionsText(GuidedImportSource source);
std::optional<QString> sourceTrademarkNotice(GuidedImportSource source);

// Kind words compare exactly ("note", "task", "folder", "list", "page", "project"); any other
// word counts items.
QString importItemCountText(qint64 count, const QString &kind);
QString importItemsText(qint64 count, const std::optional<QString> &prefix = std::nullopt);
QString itemsProcessedText(qint64 processed, qint64 total);
QString importedCountText(qint64 notes, qint64 tasks);
QString destinationCountText(qint64 categories, qint64 lists);
QString alreadyInLibraryText(const QString &phrase, bool isSingle);
// With a count of 0 the zero title is looked up; otherwise the key prefix + "%@" is filled
// with the item count phrase.
QString importActionTitle(qint64 count, const QString &kind, const QString &zeroTitle, const QString &prefix);
QString reviewImportButtonTitle(qint64 count, const QString &kind);
QString importButtonTitle(qint64 count, const QString &kind);
QString oneDestinationHint(const QString &kind);
QString keepSourceNamesHint(const QString &kind);
QString completionStateText(bool isCompleted);

// Appearance and settings ----------------------------------------------------------------------

const QString &backgroundTitle(FrostedAppearance::Background background);
QString searchKeywords(SettingsDestination destination);

// List editor: position 0 is the accent colour, 1 to 5 the colours of listColorNames.
QString listColorName(int position);
// The label of a list icon's symbol name; "Icon" for a symbol the table lacks.
QString listIconLabel(const QString &symbolName);

// Meetings, chat and selections ----------------------------------------------------------------

// A position in the meeting audio, in samples at 16 kHz.
QString transcriptCoverageText(qint64 position);

// The kinds of a series answer's source, by case name; works with any enumeration that has the
// cases transcript, summary, personalNote and task.
template <typename Kind>
    requires std::is_enum_v<Kind> && requires { Kind::transcript; Kind::summary; Kind::personalNote; Kind::task; }
QString seriesSourceKindTitle(Kind kind)
{
    switch (kind) {
    case Kind::transcript:
        return Keys::seriesSourceKindTitle_transcript();
    case Kind::summary:
        return Keys::seriesSourceKindTitle_summary();
    case Kind::personalNote:
        return Keys::seriesSourceKindTitle_personalNote();
    case Kind::task:
        return Keys::seriesSourceKindTitle_task();
    }
    return Keys::seriesSourceKindTitle_transcript();
}

template <typename Kind>
    requires std::is_enum_v<Kind> && requires { Kind::summary; }
QString chatSourceTitle(Kind kind)
{
    if (kind == Kind::summary)
        return Keys::chatSourceTitle_summary();
    return seriesSourceKindTitle(kind);
}

QString deleteMeetingsMessage(qint64 count);
QString copyNotesTitle(qint64 count);
QString copyDetailsTitle(qint64 count);
QString exportNotesTitle(qint64 count);
QString meetingsSelectedText(qint64 count);

// Calendar blocks and writes -------------------------------------------------------------------

// The status title of a calendar block by its state word (exact, case-sensitive).
const QString &calendarBlockStatusTitle(const QString &state);
template <typename Block>
    requires requires(const Block &b) { QString(b.state); }
const QString &calendarBlockStatusTitle(const Block &block)
{
    return calendarBlockStatusTitle(QString(block.state));
}

// Plain text, never looked up.
QString calendarWriteStatusText(const QString &state);

// A guest's answer, by case name; works with any enumeration that has the cases accepted,
// declined, tentative, pending and unknown.
template <typename Response>
    requires std::is_enum_v<Response> &&
    requires { Response::accepted; Response::declined; Response::tentative; Response::pending; Response::unknown; }
QString attendeeResponseTitle(Response response)
{
    switch (response) {
    case Response::accepted:
        return Keys::attendeeResponseTitle_accepted();
    case Response::declined:
        return Keys::attendeeResponseTitle_declined();
    case Response::tentative:
        return Keys::attendeeResponseTitle_tentative();
    case Response::pending:
        return Keys::attendeeResponseTitle_pending();
    case Response::unknown:
        return Keys::attendeeResponseTitle_unknown();
    }
    return Keys::attendeeResponseTitle_unknown();
}

// The start text comes first here; the key puts the due text first.
QString dueAndStartText(const QString &startText, const QString &dueText);
QString copyTasksTitle(qint64 count);
QString tasksSelectedText(qint64 count);
QuietStateContent taggedTasksEmptyState(const QString &tagName);

// Notes, quick open ----------------------------------------------------------------------------

QString copyAsMarkdownTitle(qint64 count);
QString notesSelectedText(qint64 count);
QuietStateContent quickOpenSearchPrompt(const QString &kindName);

} // namespace ostrel::Strings::App
