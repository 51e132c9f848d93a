/*
 * Turns values of the program (dates, counts, enum values, state names) into the texts the
 * interface shows. The functions choose a catalogue text and fill it in; the wording itself lives
 * behind `Keys` and TextLookup. Some build their result from other functions here, so a source
 * name or an item count reads the same wherever it appears. Input that a function does not
 * recognise gets a general text instead of an error. No state is kept between calls.
 */
#include "OstrelKit/Strings/AppTexts.h"

#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::Strings::App {

// Dates ---------------------------------------------------------------------------------------

QString dateLabelText(Date date, const QString &prefix)
{
    // The prefix becomes part of the catalogue key: "Due " gives the key "Due %@". It must
    // therefore be the source text including its trailing space, not a translated word. The byte
    // array is a named variable because format() receives a bare pointer into it.
    const QByteArray key = (prefix + QStringLiteral("%@")).toUtf8();
    return TextLookup::format(key.constData(), {TextLookup::Arg(CatalogueDates::abbreviatedDate(date))});
}

QString dueDateText(Date date)
{
    return Keys::dueDateText_key(CatalogueDates::abbreviatedDate(date));
}

QString noTasksDueText(Date date)
{
    return Keys::noTasksDueText_key(CatalogueDates::abbreviatedDate(date));
}

// Adds the short time to the abbreviated date, where dueDateText() gives the day alone.
QString dueDateTimeText(Date date)
{
    return Keys::dueDateTimeText_key(CatalogueDates::abbreviatedDateShortTime(date));
}

// Uses the complete date form, as openDayTitle() does; the due texts use the abbreviated one.
QString reviewDayTitle(Date date)
{
    return Keys::reviewDayTitle_key(CatalogueDates::completeDate(date));
}

QString openDayTitle(Date date)
{
    return Keys::openDayTitle_key(CatalogueDates::completeDate(date));
}

// Import sources, review and results -----------------------------------------------------------

QString importSourceTitle(GuidedImportSource source)
{
    // The switch has no default, so a compiler that checks enum switches can report a source added
    // without a case. The return after it covers a value that is no declared enumerator.
    switch (source) {
    case GuidedImportSource::notes:
        return Keys::importSourceTitle_notes();
    case GuidedImportSource::reminders:
        return Keys::importSourceTitle_reminders();
    case GuidedImportSource::notion:
        return Keys::importSourceTitle_notion();
    case GuidedImportSource::bear:
        return Keys::importSourceTitle_bear();
    case GuidedImportSource::obsidian:
        return Keys::importSourceTitle_obsidian();
    case GuidedImportSource::evernote:
        return Keys::importSourceTitle_evernote();
    case GuidedImportSource::todoist:
        return Keys::importSourceTitle_todoist();
    case GuidedImportSource::files:
        return Keys::importSourceTitle_files();
    }
    return Keys::importSourceTitle_files();
}

// Follows the same pattern as importSourceTitle(), with `files` as the fallback; a new source
// needs a case in both.
QString importSourceContentText(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::notes:
        return Keys::importSourceContentText_notes();
    case GuidedImportSource::reminders:
        return Keys::importSourceContentText_reminders();
    case GuidedImportSource::notion:
        return Keys::importSourceContentText_notion();
    case GuidedImportSource::bear:
        return Keys::importSourceContentText_bear();
    case GuidedImportSource::obsidian:
        return Keys::importSourceContentText_obsidian();
    case GuidedImportSource::evernote:
        return Keys::importSourceContentText_evernote();
    case GuidedImportSource::todoist:
        return Keys::importSourceContentText_todoist();
    case GuidedImportSource::files:
        return Keys::importSourceContentText_files();
    }
    return Keys::importSourceContentText_files();
}

QString connectSourcePrompt(GuidedImportSource source)
{
    // Takes the name from importSourceTitle(), so the prompt and the source's title cannot drift
    // apart.
    return Keys::connectSourcePrompt_key(importSourceTitle(source));
}

QString exportInstructionsText(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::notion:
        return Keys::exportInstructionsText_notion();
    case GuidedImportSource::bear:
        return Keys::exportInstructionsText_bear();
    case GuidedImportSource::obsidian:
        return Keys::exportInstructionsText_obsidian();
    case GuidedImportSource::evernote:
        return Keys::exportInstructionsText_evernote();
    case GuidedImportSource::todoist:
        return Keys::exportInstructionsText_todoist();
    // These three have no export steps of their own and share the general request to choose a file
    // or folder. They are listed instead of using a default, so that a new source has to be
    // decided on here.
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders:
    case GuidedImportSource::files:
        break;
    }
    return chooseAFileOrFolder();
}

// Returns nullopt when there is no notice to show for the source, as for `bear` and `files`.
std::optional<QString> sourceTrademarkNotice(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::notion:
        return Keys::sourceTrademarkNotice_notion();
    case GuidedImportSource::evernote:
        return Keys::sourceTrademarkNotice_evernote();
    case GuidedImportSource::todoist:
        return todoistAndItsLogoBelong();
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders:
    case GuidedImportSource::bear:
    case GuidedImportSource::obsidian:
    case GuidedImportSource::files:
        break;
    }
    return std::nullopt;
}

// `kind` is an exact, lower-case, singular word. Anything else, such as "notes" or an empty
// string, is counted as items. The number is not tested here: it goes to the chosen text whole,
// zero included.
QString importItemCountText(qint64 count, const QString &kind)
{
    if (kind == QLatin1String("note"))
        return Keys::importItemCountText_note(count);
    if (kind == QLatin1String("task"))
        return Keys::importItemCountText_task(count);
    if (kind == QLatin1String("folder"))
        return Keys::importItemCountText_folder(count);
    if (kind == QLatin1String("list"))
        return Keys::importItemCountText_list(count);
    if (kind == QLatin1String("page"))
        return Keys::importItemCountText_page(count);
    if (kind == QLatin1String("project"))
        return Keys::importItemCountText_project(count);
    return Keys::importItemCountText_item(count);
}

// Pass nullopt for no prefix. An empty string counts as present and would leave a leading space
// before the count.
QString importItemsText(qint64 count, const std::optional<QString> &prefix)
{
    const QString phrase = Keys::importItemCountText_item(count);
    if (!prefix)
        return phrase;
    return *prefix + u' ' + phrase;
}

QString itemsProcessedText(qint64 processed, qint64 total)
{
    // The numbers are joined on without spaces, so the two catalogue pieces must bring their own.
    // The order is fixed as processed, then total, and the digits are not grouped.
    return QString::number(processed) + Keys::itemsProcessedText_of() + QString::number(total)
        + Keys::itemsProcessedText_suffix();
}

QString importedCountText(qint64 notes, qint64 tasks)
{
    // Tasks are tested first, so an import of nothing reads as zero notes. With 3 notes and 2
    // tasks both tests fail and the text speaks of 5 items.
    if (tasks == 0)
        return Keys::importedCountText_notes(notes);
    if (notes == 0)
        return Keys::importedCountText_tasks(tasks);
    return Keys::importedCountText_items(notes + tasks);
}

QString destinationCountText(qint64 categories, qint64 lists)
{
    // Both zero must be caught first; otherwise the next test would report zero categories. After
    // that a zero side is left out, and the dot joins the parts only when both have something to
    // show.
    if (categories == 0 && lists == 0)
        return Keys::destinationCountText_none();
    if (lists == 0)
        return Keys::destinationCountText_categories(categories);
    if (categories == 0)
        return Keys::destinationCountText_lists(lists);
    return Keys::destinationCountText_categories(categories) + QStringLiteral(" · ")
        + Keys::destinationCountText_lists(lists);
}

// The caller has to say whether one item is meant, because `phrase` arrives as finished text and
// its number cannot be read from it here.
QString alreadyInLibraryText(const QString &phrase, bool isSingle)
{
    return isSingle ? Keys::alreadyInLibraryText_single(phrase) : Keys::alreadyInLibraryText_several(phrase);
}

// `zeroTitle` and `prefix` are both catalogue source texts, not translated ones. With prefix
// "Import ", 3 and "note", the key is "Import %@" and its placeholder takes the text for 3 notes.
// At count 0 the prefix and the kind are not used.
QString importActionTitle(qint64 count, const QString &kind, const QString &zeroTitle, const QString &prefix)
{
    if (count == 0)
        return TextLookup::localizedText(zeroTitle.toUtf8().constData());
    const QByteArray key = (prefix + QStringLiteral("%@")).toUtf8();
    return TextLookup::format(key.constData(), {TextLookup::Arg(importItemCountText(count, kind))});
}

// Works like importActionTitle() but with fixed keys, so callers have no key text to supply. Zero
// gets a title of its own instead of a count.
QString reviewImportButtonTitle(qint64 count, const QString &kind)
{
    if (count == 0)
        return Keys::reviewImportButtonTitle_zero();
    return Keys::reviewImportButtonTitle_key(importItemCountText(count, kind));
}

QString importButtonTitle(qint64 count, const QString &kind)
{
    if (count == 0)
        return Keys::importButtonTitle_zero();
    return Keys::importButtonTitle_key(importItemCountText(count, kind));
}

// Only "task" and "note" have their own wording here. The other kinds that importItemCountText()
// knows, such as "folder", get the general hint, and the same holds for keepSourceNamesHint().
QString oneDestinationHint(const QString &kind)
{
    if (kind == QLatin1String("task"))
        return Keys::oneDestinationHint_task();
    if (kind == QLatin1String("note"))
        return Keys::oneDestinationHint_note();
    return Keys::oneDestinationHint_other();
}

QString keepSourceNamesHint(const QString &kind)
{
    if (kind == QLatin1String("task"))
        return Keys::keepSourceNamesHint_task();
    if (kind == QLatin1String("note"))
        return Keys::keepSourceNamesHint_note();
    return Keys::keepSourceNamesHint_other();
}

QString completionStateText(bool isCompleted)
{
    return isCompleted ? Keys::completionStateText_completed() : Keys::completionStateText_open();
}

// Appearance and settings ----------------------------------------------------------------------

const QString &backgroundTitle(FrostedAppearance::Background background)
{
    using B = FrostedAppearance::Background;
    // The result is a reference, so each case must return a string that outlives this call; a text
    // built on the spot would dangle. The fallback below treats an undeclared value as a custom
    // background.
    switch (background) {
    case B::sunny:
        return backgroundSunny();
    case B::rainy:
        return backgroundRainy();
    case B::nighttime:
        return backgroundNighttime();
    case B::lake:
        return backgroundLake();
    case B::dunes:
        return backgroundDunes();
    case B::forest:
        return backgroundForest();
    case B::arches:
        return backgroundArches();
    case B::facade:
        return backgroundFacade();
    case B::concrete:
        return backgroundConcrete();
    case B::sage:
        return backgroundSage();
    case B::sand:
        return backgroundSand();
    case B::slate:
        return backgroundSlate();
    case B::charcoal:
        return backgroundCharcoal();
    case B::custom:
        return backgroundCustom();
    }
    return backgroundCustom();
}

// SettingsSearch normalises this text and splits it at spaces, so it is a list of separate words.
// A query equal to one whole word scores 1, while a part of a word can only help in the weaker
// word match. A new destination needs a case here, or it would be found under the words for
// `general`.
QString searchKeywords(SettingsDestination destination)
{
    using D = SettingsDestination;
    switch (destination) {
    case D::general:
        return Keys::searchKeywords_general();
    case D::appearance:
        return Keys::searchKeywords_appearance();
    case D::automaticChecks:
        return Keys::searchKeywords_automaticChecks();
    case D::automaticDownloads:
        return Keys::searchKeywords_automaticDownloads();
    case D::analytics:
        return Keys::searchKeywords_analytics();
    case D::startup:
        return Keys::searchKeywords_startup();
    case D::notifications:
        return Keys::searchKeywords_notifications();
    case D::meetings:
        return Keys::searchKeywords_meetings();
    case D::microphone:
        return Keys::searchKeywords_microphone();
    case D::systemAudio:
        return Keys::searchKeywords_systemAudio();
    case D::speakerNames:
        return Keys::searchKeywords_speakerNames();
    case D::meetingReminders:
        return Keys::searchKeywords_meetingReminders();
    case D::callDetection:
        return Keys::searchKeywords_callDetection();
    case D::callCooldown:
        return Keys::searchKeywords_callCooldown();
    case D::autoStop:
        return Keys::searchKeywords_autoStop();
    case D::troubleshooting:
        return Keys::searchKeywords_troubleshooting();
    case D::calendars:
        return Keys::searchKeywords_calendars();
    case D::notes:
        return Keys::searchKeywords_notes();
    case D::vocabulary:
        return Keys::searchKeywords_vocabulary();
    case D::vocabularyImport:
        return Keys::searchKeywords_vocabularyImport();
    case D::imports:
        return Keys::searchKeywords_imports();
    case D::profile:
        return Keys::searchKeywords_profile();
    case D::email:
        return Keys::searchKeywords_email();
    case D::name:
        return Keys::searchKeywords_name();
    case D::password:
        return Keys::searchKeywords_password();
    case D::googleSignIn:
        return Keys::searchKeywords_googleSignIn();
    case D::usage:
        return Keys::searchKeywords_usage();
    case D::devices:
        return Keys::searchKeywords_devices();
    case D::signOut:
        return Keys::searchKeywords_signOut();
    }
    return Keys::searchKeywords_general();
}

QString listColorName(int position)
{
    // Positions count from 1, and zero or less means the default accent. This test and the one
    // below keep the index valid for at(): with 8 names, position 8 reads index 7 and position 9
    // falls back to the default.
    if (position <= 0)
        return defaultAccent();
    const QStringList &names = listColorNames();
    if (position > names.size())
        return defaultAccent();
    return names.at(position - 1);
}

QString listIconLabel(const QString &symbolName)
{
    const auto &labels = listIconNames();
    // constFind() leaves the shared table untouched when the symbol is unknown; such a symbol gets
    // the general icon label.
    const auto it = labels.constFind(symbolName);
    return it == labels.constEnd() ? icon() : *it;
}

// Meetings, chat and selections ----------------------------------------------------------------

QString transcriptCoverageText(qint64 position)
{
    // The position runs at 16000 units per second, so 960000 make a minute. 1520000 gives 1 minute
    // and 95 % 60 = 35 seconds. Both divisions drop the remainder, and minutes run on past 59
    // because there is no hour part.
    const qint64 minutes = position / 960000;
    const qint64 seconds = (position / 16000) % 60;
    // Seconds go in as text to keep the leading zero, so 5 shows as "05". The value stays below 60
    // and fits the int that %02d expects.
    return Keys::transcriptCoverageText_key(minutes, QString::asprintf("%02d", int(seconds)));
}

QString deleteMeetingsMessage(qint64 count)
{
    // Every count but 1, zero included, takes the second wording. The count is not passed on, so
    // neither text can state it. The copy and export titles below work the same way.
    return count == 1 ? Keys::deleteMeetingsMessage_one() : Keys::deleteMeetingsMessage_other();
}

QString copyNotesTitle(qint64 count)
{
    return count == 1 ? Keys::copyNotesTitle_one() : Keys::copyNotesTitle_other();
}

QString copyDetailsTitle(qint64 count)
{
    return count == 1 ? Keys::copyDetailsTitle_one() : Keys::copyDetailsTitle_other();
}

QString exportNotesTitle(qint64 count)
{
    return count == 1 ? Keys::exportNotesTitle_one() : Keys::exportNotesTitle_other();
}

QString meetingsSelectedText(qint64 count)
{
    if (count == 1)
        return Keys::meetingsSelectedText_one();
    // Joined without a space, so the suffix must begin with its own. Zero also comes this way and
    // shows as a number.
    return QString::number(count) + Keys::meetingsSelectedText_suffix();
}

// Calendar blocks and writes -------------------------------------------------------------------

const QString &calendarBlockStatusTitle(const QString &state)
{
    // State names are matched exactly. "detached" and "abandoned" share one title, and whatever is
    // not listed, such as "pending", an empty string or a new state, reads as waiting. As in
    // backgroundTitle(), the returned strings must outlive the call.
    if (state == QLatin1String("synced"))
        return onGoogleCalendar();
    if (state == QLatin1String("paused"))
        return calendarSyncingPaused();
    if (state == QLatin1String("failed"))
        return calendarBlockCouldntSync();
    if (state == QLatin1String("conflict"))
        return changedInGoogleCalendar();
    if (state == QLatin1String("detached") || state == QLatin1String("abandoned"))
        return calendarSyncingStopped();
    if (state == QLatin1String("deleted"))
        return thisPlannedTimeStaysIn();
    return waitingForGoogle();
}

// Knows a different set of states from calendarBlockStatusTitle(): "pending" and "cancel_pending"
// have their own texts here, while "detached" has none and falls to the general one. A new state
// has to be considered in both functions.
QString calendarWriteStatusText(const QString &state)
{
    if (state == QLatin1String("pending"))
        return Keys::calendarWriteStatusText_pending();
    if (state == QLatin1String("synced"))
        return Keys::calendarWriteStatusText_synced();
    if (state == QLatin1String("paused"))
        return Keys::calendarWriteStatusText_paused();
    if (state == QLatin1String("failed"))
        return Keys::calendarWriteStatusText_failed();
    if (state == QLatin1String("conflict"))
        return Keys::calendarWriteStatusText_conflict();
    if (state == QLatin1String("cancel_pending"))
        return Keys::calendarWriteStatusText_cancelPending();
    if (state == QLatin1String("deleted"))
        return Keys::calendarWriteStatusText_deleted();
    if (state == QLatin1String("abandoned"))
        return Keys::calendarWriteStatusText_abandoned();
    return Keys::calendarWriteStatusText_other();
}

QString dueAndStartText(const QString &startText, const QString &dueText)
{
    // The key takes the due text first, the reverse of this function's parameters. Both are
    // strings, so the compiler would not notice a swap.
    return Keys::dueAndStartText_key(dueText, startText);
}

QString copyTasksTitle(qint64 count)
{
    return count == 1 ? Keys::copyTasksTitle_one() : Keys::copyTasksTitle_other();
}

// Builds its text as meetingsSelectedText() does: a fixed wording for 1, otherwise the number and
// a suffix that carries its own space.
QString tasksSelectedText(qint64 count)
{
    if (count == 1)
        return Keys::tasksSelectedText_one();
    return QString::number(count) + Keys::tasksSelectedText_suffix();
}

// The tag name goes into both title and body just as it is passed; any marker such as a leading
// sign is up to the caller or the catalogue text. Fields not set here keep their defaults.
QuietStateContent taggedTasksEmptyState(const QString &tagName)
{
    QuietStateContent content;
    content.title = Keys::taggedTasksEmptyState_title(tagName);
    content.body = Keys::taggedTasksEmptyState_body(tagName);
    return content;
}

// Notes, quick open ----------------------------------------------------------------------------

QString copyAsMarkdownTitle(qint64 count)
{
    return count == 1 ? Keys::copyAsMarkdownTitle_one() : Keys::copyAsMarkdownTitle_other();
}

QString notesSelectedText(qint64 count)
{
    // Only 1 has a wording without a joined number; 0 and 2 both go through the suffix below.
    if (count == 1)
        return Keys::notesSelectedText_one();
    return QString::number(count) + Keys::notesSelectedText_suffix();
}

// Only the title names the kind; the body is the same for every kind. `kindName` is inserted as
// given, so it must already be display text.
QuietStateContent quickOpenSearchPrompt(const QString &kindName)
{
    QuietStateContent content;
    content.title = Keys::quickOpenSearchPrompt_title(kindName);
    content.body = Keys::quickOpenSearchPrompt_body();
    return content;
}

} // namespace ostrel::Strings::App
