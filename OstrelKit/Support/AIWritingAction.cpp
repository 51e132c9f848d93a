/*
 * Gives the AI rewrites of a note their wire names, catalogue texts and symbols, and turns symbol
 * names into icon asset names. The action half rests on one ordered list: the list of raw values
 * is built from it, and parsing walks it, comparing the text with what the forward mapping
 * returns, so the two directions cannot drift apart. The icon half is a single lookup table with a
 * fallback. The halves meet through plain strings: a view can pass an action's symbol name on to
 * the asset lookup. The shared tables are function-local statics, built on first use and not
 * changed afterwards.
 */
#include "OstrelKit/Support/AIWritingAction.h"

#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QHash>

namespace ostrel {

namespace AIWritingActions {

// The order here is the order in which callers see the actions, and allRawValues() follows it. C++
// cannot enumerate an enum, so a new enumerator does not appear by itself: until it is added to
// this list, fromRawValue() cannot find it and allRawValues() leaves it out.
const std::vector<AIWritingAction> &allCaseList()
{
    static const std::vector<AIWritingAction> all = {AIWritingAction::organize, AIWritingAction::cleanup,
                                                     AIWritingAction::concise, AIWritingAction::summarize};
    // A reference to the static vector, so callers may keep it without copying.
    return all;
}

// These strings travel outside the process as wire names, so they are independent of the
// enumerator names and must stay unchanged when an enumerator is renamed. They must also differ
// from one another, because fromRawValue() returns the first action whose string matches.
QString rawValue(AIWritingAction action)
{
    // There is no default label on purpose of safety in maintenance: a compiler that checks enum
    // switches can then point out a new enumerator that has no case here.
    switch (action) {
    case AIWritingAction::organize: return QStringLiteral("organize");
    case AIWritingAction::cleanup: return QStringLiteral("cleanup");
    case AIWritingAction::concise: return QStringLiteral("concise");
    case AIWritingAction::summarize: return QStringLiteral("summarize");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // result is a null string.
    return {};
}

const QStringList &allRawValues()
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe.
    // Later calls hand out the same list, which reads organize, cleanup, concise, summarize.
    static const QStringList values = [] {
        QStringList v;
        for (AIWritingAction a : allCaseList())
            v << rawValue(a);
        return v;
    }();
    return values;
}

// The inverse of rawValue(), done as a linear search over the few actions. The comparison is exact
// and case-sensitive: "cleanup" gives AIWritingAction::cleanup, while "Cleanup", "cleanup " and an
// empty text give nullopt. An action that is listed but has no case in rawValue() would have an
// empty raw value, and an empty text would then parse as that action, so extend both together.
std::optional<AIWritingAction> fromRawValue(QStringView text)
{
    for (AIWritingAction a : allCaseList())
        if (text == rawValue(a))
            return a;
    return std::nullopt;
}

// Returns a reference to the catalogue's own string. A case added here must do the same with a
// string that outlives the call; returning a temporary, such as a QStringLiteral, would leave the
// caller with a dangling reference.
const QString &title(AIWritingAction action)
{
    switch (action) {
    case AIWritingAction::organize: return Strings::Notes::organizeThoughts();
    case AIWritingAction::cleanup: return Strings::Notes::cleanUp();
    case AIWritingAction::concise: return Strings::Notes::shorten();
    case AIWritingAction::summarize: return Strings::Notes::summarize();
    }
    // A reference needs a real string to refer to, so a value outside the enumerators gets the
    // text of the first action instead of the empty result that rawValue() and symbolName() give.
    return Strings::Notes::organizeThoughts();
}

// The longer line that goes with title(), under the same lifetime rule. Keep the cases of the two
// in step, so that a title is never paired with the explanation of another action.
const QString &subtitle(AIWritingAction action)
{
    switch (action) {
    case AIWritingAction::organize: return Strings::Notes::putYourIdeasInOrder();
    case AIWritingAction::cleanup: return Strings::Notes::fixMistakesKeepYourWording();
    case AIWritingAction::concise: return Strings::Notes::keepTheDetailsUseFewer();
    case AIWritingAction::summarize: return Strings::Notes::tlDrPlusTheEssential();
    }
    return Strings::Notes::putYourIdeasInOrder();
}

// Gives a symbol name, not an asset: it still has to go through AppIconAssets::assetName(). For
// cleanup the path is "text.badge.checkmark", then "ph-broom". A name changed here needs a key in
// symbolMap(), or the action silently shows the fallback icon.
QString symbolName(AIWritingAction action)
{
    switch (action) {
    // The table maps this name to "ph-list", which is also the fallback asset, so a missing table
    // entry would not be noticeable for this action.
    case AIWritingAction::organize: return QStringLiteral("list.bullet.rectangle");
    case AIWritingAction::cleanup: return QStringLiteral("text.badge.checkmark");
    case AIWritingAction::concise: return QStringLiteral("arrow.down.right.and.arrow.up.left");
    case AIWritingAction::summarize: return QStringLiteral("text.alignleft");
    }
    return {};
}

} // namespace AIWritingActions

namespace AppIconAssets {
namespace {

// Keys are matched exactly, including case and dots, and nothing is derived from a shorter name:
// "flag.fill" has its own entry beside "flag". Several keys may share an asset, as "clock"-like
// variants do with "checkmark.circle" and "checkmark.circle.fill", which both give
// "ph-check-circle". Keys must be unique, since a repeated key in a QHash keeps a single value.
const QHash<QString, QString> &symbolMap()
{
    static const QHash<QString, QString> map = {
        {"account.signout", "ph-sign-out"},
        {"app", "ph-app-window"},
        {"app.calendar", "ph-calendar-dots"},
        {"app.meetings", "ph-chats-circle"},
        {"app.notes", "ph-note-pencil"},
        {"app.tasks", "ph-list-checks"},
        {"archivebox", "ph-archive"},
        {"arrow.clockwise", "ph-arrow-clockwise"},
        {"arrow.down", "ph-arrow-down"},
        {"arrow.down.right.and.arrow.up.left", "ph-arrows-in-simple"},
        {"arrow.left", "ph-arrow-left"},
        {"arrow.right", "ph-arrow-right"},
        {"arrow.triangle.2.circlepath", "ph-arrows-clockwise"},
        {"arrow.trianglehead.2.clockwise.rotate.90", "ph-arrows-clockwise"},
        {"arrow.trianglehead.branch", "ph-git-branch"},
        {"arrow.turn.down.right", "ph-arrow-bend-down-right"},
        {"arrow.turn.up.left", "ph-arrow-bend-up-left"},
        {"arrow.up", "ph-arrow-up"},
        {"arrow.up.circle.fill", "ph-arrow-circle-up"},
        {"arrow.up.doc", "ph-file-arrow-up"},
        {"arrow.up.forward", "ph-arrow-up-right"},
        {"arrow.up.left.and.arrow.down.right", "ph-arrows-out-simple"},
        {"arrow.up.right", "ph-arrow-up-right"},
        {"arrow.uturn.backward", "ph-arrow-u-up-left"},
        {"arrow.uturn.backward.circle", "ph-arrow-circle-left"},
        {"bell", "ph-bell"},
        {"bolt", "ph-lightning"},
        {"book", "ph-book-open"},
        {"briefcase", "ph-briefcase"},
        {"bubble.left", "ph-chat-circle"},
        {"calendar", "ph-calendar-dots"},
        {"calendar.badge.clock", "ph-calendar-dots"},
        {"calendar.badge.exclamationmark", "ph-calendar-x"},
        {"calendar.day.timeline.left", "ph-calendar-blank"},
        {"cart", "ph-shopping-cart"},
        {"character.book.closed", "ph-book-bookmark"},
        {"character.cursor.ibeam", "ph-cursor-text"},
        {"checklist", "ph-list-checks"},
        {"checkmark", "ph-check"},
        {"checkmark.circle", "ph-check-circle"},
        {"checkmark.circle.fill", "ph-check-circle"},
        {"checkmark.icloud", "ph-cloud-check"},
        {"checkmark.square.fill", "ph-check-square"},
        {"chevron.backward", "ph-caret-left"},
        {"chevron.down", "ph-caret-down"},
        {"chevron.forward", "ph-caret-right"},
        {"chevron.left", "ph-caret-left"},
        {"chevron.left.forwardslash.chevron.right", "ph-code"},
        {"chevron.right", "ph-caret-right"},
        {"chevron.up", "ph-caret-up"},
        {"chevron.up.chevron.down", "ph-caret-up-down"},
        {"circle", "ph-circle"},
        {"clock", "ph-clock"},
        {"clock.arrow.circlepath", "ph-clock-counter-clockwise"},
        {"desktopcomputer", "ph-monitor"},
        {"doc", "ph-file"},
        {"doc.on.doc", "ph-copy"},
        {"doc.text", "ph-file-text"},
        {"document", "ph-file"},
        {"dot.radiowaves.left.and.right", "ph-broadcast"},
        {"ellipsis", "ph-dots-three"},
        {"ellipsis.circle", "ph-dots-three-circle"},
        {"envelope", "ph-envelope"},
        {"envelope.badge", "ph-envelope-open"},
        {"exclamationmark.circle", "ph-warning-circle"},
        {"exclamationmark.circle.fill", "ph-warning-circle"},
        {"exclamationmark.triangle", "ph-warning"},
        {"exclamationmark.triangle.fill", "ph-warning"},
        {"eye", "ph-eye"},
        {"eye.slash", "ph-eye-slash"},
        {"flag", "ph-flag"},
        {"flag.fill", "ph-flag-fill"},
        {"folder", "ph-folder"},
        {"function", "ph-function"},
        {"g.circle.fill", "ph-sign-in"},
        {"gearshape", "ph-gear-six"},
        {"gearshape.circle", "ph-gear-six"},
        {"graduationcap", "ph-graduation-cap"},
        {"hammer", "ph-hammer"},
        {"header.back", "ph-caret-left-bold"},
        {"header.forward", "ph-caret-right-bold"},
        {"header.sidebar", "ph-sidebar-simple-bold"},
        {"heart", "ph-heart"},
        {"hourglass", "ph-hourglass"},
        {"house", "ph-house"},
        {"icloud", "ph-cloud"},
        {"icloud.slash", "ph-cloud-slash"},
        {"info.circle", "ph-info"},
        {"iphone", "ph-device-mobile"},
        {"key", "ph-key"},
        {"keyboard", "ph-keyboard"},
        {"laptopcomputer", "ph-laptop"},
        {"leaf", "ph-leaf"},
        {"left", "ph-arrow-left"},
        {"line.3.horizontal", "ph-list"},
        {"line.3.horizontal.decrease", "ph-funnel"},
        {"link", "ph-link"},
        {"list.bullet", "ph-list"},
        {"list.bullet.rectangle", "ph-list"},
        {"list.number", "ph-list-numbers"},
        {"lock", "ph-lock-key"},
        {"lock.fill", "ph-lock-key"},
        {"lock.open.fill", "ph-lock-key-open"},
        {"macwindow", "ph-app-window"},
        {"magnifyingglass", "ph-magnifying-glass"},
        {"map", "ph-map-trifold"},
        {"message", "ph-chat-circle"},
        {"mic", "ph-microphone"},
        {"mic.slash", "ph-microphone-slash"},
        {"minus", "ph-minus"},
        {"minus.magnifyingglass", "ph-magnifying-glass-minus"},
        {"moon", "ph-moon"},
        {"moon.zzz", "ph-moon-stars"},
        {"note", "ph-notepad"},
        {"note.text", "ph-notepad"},
        {"organizer.sort", "ph-sort-ascending"},
        {"paintpalette", "ph-palette"},
        {"paperclip", "ph-paperclip"},
        {"pause", "ph-pause"},
        {"pause.fill", "ph-pause"},
        {"pencil", "ph-pencil"},
        {"pencil.line", "ph-pencil-line"},
        {"person", "ph-user"},
        {"person.2", "ph-users"},
        {"person.badge.plus", "ph-user-plus"},
        {"person.crop.circle", "ph-user-circle"},
        {"person.crop.circle.badge.checkmark", "ph-user-check"},
        {"person.crop.circle.badge.questionmark", "ph-user-circle"},
        {"photo", "ph-image"},
        {"pin", "ph-push-pin"},
        {"pin.fill", "ph-push-pin"},
        {"play", "ph-play"},
        {"play.fill", "ph-play"},
        {"plus", "ph-plus"},
        {"plus.circle", "ph-plus-circle"},
        {"plus.magnifyingglass", "ph-magnifying-glass-plus"},
        {"questionmark", "ph-question-mark"},
        {"questionmark.circle", "ph-question"},
        {"repeat", "ph-repeat"},
        {"scope", "ph-crosshair"},
        {"sidebar.leading", "ph-sidebar-simple"},
        {"sidebar.left", "ph-sidebar-simple"},
        {"slider.horizontal.3", "ph-sliders-horizontal"},
        {"smallcircle.filled.circle", "ph-radio-button"},
        {"sparkles", "ph-sparkle"},
        {"speaker.wave.2", "ph-speaker-high"},
        {"square", "ph-square"},
        {"square.and.arrow.down", "ph-download-simple"},
        {"square.and.arrow.up", "ph-export"},
        {"square.and.pencil", "ph-note-pencil"},
        {"square.grid.2x2.fill", "ph-squares-four"},
        {"square.stack", "ph-stack"},
        {"star", "ph-star"},
        {"star.fill", "ph-star"},
        {"stop", "ph-square"},
        {"stop.circle", "ph-stop-circle"},
        {"sun.max", "ph-sun"},
        {"sun.max.fill", "ph-sun"},
        {"sunrise", "ph-sun-horizon"},
        {"tablecells", "ph-table"},
        {"tag", "ph-tag"},
        {"tag.slash", "ph-tag"},
        {"text.alignleft", "ph-text-align-left"},
        {"text.append", "ph-text-align-left"},
        {"text.badge.checkmark", "ph-broom"},
        {"text.badge.plus", "ph-arrows-out-simple"},
        {"text.book.closed", "ph-book-open-text"},
        {"text.magnifyingglass", "ph-file-magnifying-glass"},
        {"text.quote", "ph-quotes"},
        {"textformat.abc", "ph-text-aa"},
        {"textformat.size", "ph-text-t"},
        {"timer", "ph-timer"},
        {"touchid", "ph-fingerprint"},
        {"trash", "ph-trash"},
        {"tray.and.arrow.up", "ph-upload-simple"},
        {"video", "ph-video-camera"},
        {"wand.and.sparkles", "ph-magic-wand"},
        {"waveform", "ph-waveform"},
        {"waveform.badge.exclamationmark", "ph-waveform"},
        {"waveform.badge.magnifyingglass", "ph-waveform"},
        {"waveform.circle", "ph-waveform"},
        {"waveform.circle.fill", "ph-waveform"},
        {"wifi.exclamationmark", "ph-wifi-high"},
        {"wifi.slash", "ph-wifi-slash"},
        {"xmark", "ph-x"},
        {"xmark.circle.fill", "ph-x-circle"},    };
    return map;
}

} // namespace

// Counts the keys, not the distinct assets, so it is larger than the number of icons the table
// refers to; the fallback adds nothing to it.
std::size_t symbolCount() { return std::size_t(symbolMap().size()); }

// Does not fail on an unknown or empty name, so a caller cannot tell from the result whether the
// name was in the table. Whether an asset exists under the returned name is not checked here.
QString assetName(const QString &symbolName, bool navigation)
{
    QString asset = symbolMap().value(symbolName, QString::fromLatin1(kFallbackAsset));
    // The suffix goes on after the lookup, so it applies to the fallback too: "header.back"
    // becomes "ph-caret-left-bold-navigation", and an unknown name becomes "ph-list-navigation".
    if (navigation)
        asset += QStringLiteral("-navigation");
    return asset;
}

} // namespace AppIconAssets
} // namespace ostrel
