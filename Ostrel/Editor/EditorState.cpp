/*
 * Turns what a host hands the editor into the state its page should show, and holds the fixed
 * tables behind the editor's insert and "/" menus. makeDesired flattens EditorInputs and
 * EditorEnvironment into one comparable EditorDesired, reducing callbacks to flags, so a later
 * push can find what changed by comparing fields. The theme tokens start from the colour table,
 * get sizes and overrides on top, and take the contrast tokens as a separate layer at push time.
 * The tables are built on first use and then shared for the life of the process.
 */
#include "Ostrel/Editor/EditorState.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Editor/EditorScript.h"
#include "Ostrel/Writing/AIActions.h"
#include "OstrelKit/Media/ImageRefs.h"
#include "OstrelKit/Strings/Strings.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

QString rawValue(EditorMode mode)
{
    return mode == EditorMode::inline_ ? QStringLiteral("inline") : QStringLiteral("document");
}

const QStringList &noteEditorBlocks()
{
    static const QStringList blocks{
        QStringLiteral("heading"), QStringLiteral("bulletList"), QStringLiteral("numberedList"), QStringLiteral("checklist"),
        QStringLiteral("quote"), QStringLiteral("code"), QStringLiteral("divider"), QStringLiteral("table"),
        QStringLiteral("image"), QStringLiteral("pdf"), QStringLiteral("audio"),
    };
    return blocks;
}

const std::vector<EditorBlockTool> &editorBlockTools()
{
    // The raw names repeat those of noteEditorBlocks() in the same order. A new block belongs in
    // both lists, since the menu labels are built from this one alone.
    static const std::vector<EditorBlockTool> tools{
        {QStringLiteral("heading"), Strings::Notes::heading(), QStringLiteral("textformat.size")},
        {QStringLiteral("bulletList"), Strings::Notes::bulletList(), QStringLiteral("list.bullet")},
        {QStringLiteral("numberedList"), Strings::Notes::numberedList(), QStringLiteral("list.number")},
        {QStringLiteral("checklist"), Strings::Notes::checklist(), QStringLiteral("checklist")},
        {QStringLiteral("quote"), Strings::Notes::quote(), QStringLiteral("text.quote")},
        {QStringLiteral("code"), Strings::Notes::codeBlock(), QStringLiteral("chevron.left.forwardslash.chevron.right")},
        {QStringLiteral("divider"), Strings::Notes::divider(), QStringLiteral("minus")},
        {QStringLiteral("table"), Strings::Notes::table(), QStringLiteral("tablecells")},
        {QStringLiteral("image"), Strings::Notes::image(), QStringLiteral("photo")},
        {QStringLiteral("pdf"), Strings::Notes::pdf(), QStringLiteral("doc")},
        {QStringLiteral("audio"), Strings::Notes::audio(), QStringLiteral("waveform")},
    };
    return tools;
}

const QMap<QString, EditorMenuLabel> &noteEditorMenuLabels()
{
    // One map serves blocks, AI actions and the two extra commands. QMap::insert replaces an
    // existing key, so an AI action whose id equals a block name would take over that block's
    // label.
    static const QMap<QString, EditorMenuLabel> labels = [] {
        QMap<QString, EditorMenuLabel> map;
        for (const EditorBlockTool &block : editorBlockTools())
            map.insert(block.raw, {block.title, block.icon});
        for (const AIAction &action : AIActionsModel::catalogue())
            map.insert(action.id, {action.title, action.icon});
        map.insert(QStringLiteral("template"), {Strings::Notes::generateATemplate() + QChar(0x2026), QStringLiteral("sparkles")});
        // The selection bubble's command that links the selected words to a note.
        map.insert(QStringLiteral("linkNote"), {Strings::Notes::linkToNote(), QStringLiteral("link")});
        return map;
    }();
    return labels;
}

namespace EditorTheme {

QMap<QString, QString> colorTokens(bool dark, bool highContrast, bool withMenuAccent)
{
    const DynamicColor accent = AppPrimaryColor::shared().pairColor();
    QMap<QString, QString> tokens;
    const auto table = SystemAppearance::editorColorTokens(dark, highContrast, withMenuAccent ? std::optional(accent) : std::nullopt, accent);
    for (const auto &[name, value] : table)
        tokens.insert(name, value);
    return tokens;
}

QMap<QString, QString> themeTokens(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    // The colour table comes first because the inserts below may replace its entries, as
    // "text-tertiary" does.
    QMap<QString, QString> tokens = colorTokens(environment.dark, environment.increasedContrast, environment.appIdentity.has_value());
    // With no size from the host this gives "18.0px", since number() writes a fraction.
    tokens.insert(QStringLiteral("body-font-size"), EditorScript::number(inputs.bodyTextSize.value_or(18)) + QStringLiteral("px"));
    tokens.insert(QStringLiteral("body-line-height"),
                  inputs.saveKind == server::SaveKind::taskDetail ? QStringLiteral("1.7") : QStringLiteral("1.55"));
    if (inputs.saveKind == server::SaveKind::meetingNotes || inputs.saveKind == server::SaveKind::preparation || !inputs.allowsRemoteRequests)
        tokens.insert(QStringLiteral("text-tertiary"), SystemAppearance::editorMutedText(environment.dark, environment.increasedContrast));
    tokens.insert(QStringLiteral("heading-two-size"), QStringLiteral("21px"));
    tokens.insert(QStringLiteral("heading-three-size"), QStringLiteral("19px"));
    return tokens;
}

QMap<QString, QString> contrastEditorTokens(bool dark, bool highContrast, double amount)
{
    // Every formula below relies on the amount lying in 0...1. At 0.5 the weights are 425.0, 412.5
    // and 512.5, the icon tone is "86.125%" and the edge 0.8; at 0 they are 400.0, 400.0, 500.0,
    // "85.0%" and 0.0.
    const double a = AppContrast::clamped(amount);
    QMap<QString, QString> tokens{
        {QStringLiteral("control-label-weight"), EditorScript::number(400 + 50 * a)},
        {QStringLiteral("metadata-label-weight"), EditorScript::number(400 + 25 * a)},
        {QStringLiteral("metadata-medium-weight"), EditorScript::number(500 + 25 * a)},
        {QStringLiteral("control-icon-tone"), EditorScript::number(85 + 2.25 * a) + QStringLiteral("%")},
        {QStringLiteral("control-icon-edge"), EditorScript::number(1.6 * a)},
    };
    // At zero the two text tokens are left out, so those of the theme stay in force. Above zero
    // both get the same blend, with a mix fraction of at most 0.25, and replace the theme's when
    // the layers are merged.
    if (a > 0) {
        const DynamicColor label = DynamicColor::system(SystemColor::label);
        const QString blended = SystemAppearance::cssColor(SystemAppearance::secondaryLabel().mixed(a / 4, label), dark, highContrast);
        tokens.insert(QStringLiteral("text-secondary"), blended);
        tokens.insert(QStringLiteral("text-tertiary"), blended);
    }
    return tokens;
}

} // namespace EditorTheme

EditorDesired makeDesired(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    EditorDesired d;
    // The rewritten form is what the coordinator later compares with the page's text, so the
    // host's raw Markdown must not be used for that comparison.
    d.markdown = ImageRefs::rewriteToRemoteScheme(inputs.markdown);
    d.documentID = inputs.documentID;
    d.mode = inputs.mode;
    d.placeholder = inputs.placeholder;
    d.bodyPlaceholder = inputs.bodyPlaceholder;
    d.accessibleName = inputs.accessibleName;
    d.editable = inputs.editable;
    d.titleFirst = inputs.titleFirst;
    d.dark = environment.dark;
    d.appIdentity = environment.appIdentity;
    d.themeTokens = EditorTheme::themeTokens(inputs, environment);
    d.promotedTitles = inputs.promotedTitles;
    // Both promotion lists are sorted so that the same titles in another order compare equal and
    // cause no new push.
    std::sort(d.promotedTitles.begin(), d.promotedTitles.end());
    d.pendingPromotions = inputs.pendingPromotions;
    std::sort(d.pendingPromotions.begin(), d.pendingPromotions.end());
    d.contentVersion = inputs.contentVersion;
    // A std::function cannot be compared, so only whether the host set one is kept here. The
    // coordinator holds the callbacks themselves.
    d.promoteEnabled = static_cast<bool>(inputs.onPromoteChecklist);
    // Without a handler the list is empty, whatever ids the host gave, so the page is offered no
    // action that nobody would receive.
    d.aiActionIDs = inputs.onAIAction ? inputs.aiActionIDs : QStringList{};
    d.blockTools = inputs.blockTools;
    d.menuLabels = inputs.menuLabels;
    d.isSecure = inputs.isSecure;
    d.noteTags = inputs.noteTags;
    d.tagContext = inputs.tagContext;
    d.allowsRemoteRequests = inputs.allowsRemoteRequests;
    d.meetingContext = static_cast<bool>(inputs.onMeetingContext);
    d.categorySuggestionBusy = inputs.categorySuggestionBusy;
    // Needs all three: a handler, an editable document and one that is not secure.
    d.categorySuggestionsEnabled = static_cast<bool>(inputs.onSuggestNoteCategories) && inputs.editable && !inputs.isSecure;
    return d;
}

double inlineWritingPauseMilliseconds(std::optional<double> seconds)
{
    const double s = seconds.value_or(0);
    // A missing, zero, negative or non-finite setting means the default of 2000 ms. Other values
    // are held between 300 and 15000 ms: 0.1 gives 300, 5 gives 5000 and 20 gives 15000. The
    // finite test comes first because a NaN would pass through the comparisons.
    if (!std::isfinite(s) || s <= 0)
        return 2000;
    if (s < 0.3)
        return 300;
    return std::min(s, 15.0) * 1000;
}

} // namespace ostrel
