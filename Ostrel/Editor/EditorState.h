#pragma once

#include "Ostrel/Design/Environment.h"
#include "OstrelKit/Server/Neighbours/SaveHub.h"

#include <QtCore/QMap>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class ActionFeedbackStore;
class AppContrast;
class ImageDropProxy;

enum class EditorMode { document, inline_ };
QString rawValue(EditorMode mode);

enum class EditorTagContext { note, task };

// One insertion of Markdown at the caret; a new id is a new request.
struct EditorInsert {
    QUuid id;
    QString markdown;
};

// One editor command: "editNoteTags", "recordCategoryChange", "undoCategoryChange", or a block name.
struct EditorCommand {
    QUuid id;
    QString name;
    std::optional<QString> argument;
    bool operator==(const EditorCommand &) const = default;
};

// The title and symbol an entry of the editor's "/" menu shows; the page shows no entry without
// a title.
struct EditorMenuLabel {
    QString title;
    QString symbol;
    bool operator==(const EditorMenuLabel &) const = default;
};

// The blocks a host can insert through a command, by raw value.
const QStringList &noteEditorBlocks();

// One block tool of a host's insert menu: the command name sent to the editor, its title and icon.
struct EditorBlockTool {
    QString raw;
    QString title;
    QString icon;
};
const std::vector<EditorBlockTool> &editorBlockTools();

// What a host hands the editor on every update.
struct EditorInputs {
    QString markdown;
    QString documentID;
    EditorMode mode = EditorMode::document;
    QString placeholder;
    QString bodyPlaceholder;
    // The text field's name for assistive technology ("Note", "My notes").
    QString accessibleName;
    std::optional<double> bodyTextSize;
    bool editable = true;
    bool titleFirst = false;
    std::function<void(QStringList, std::optional<qint64>)> onPromoteChecklist;
    std::function<void(QStringList)> onUndoPromotion;
    QStringList promotedTitles;
    QStringList pendingPromotions;
    qint64 contentVersion = 0;
    QStringList aiActionIDs;
    std::function<void(QString)> onAIAction;
    bool blockTools = false;
    // By block name or AI action id.
    QMap<QString, EditorMenuLabel> menuLabels;
    bool autofocus = false;
    // Which editor this is, for its one autofocus: a host that shows each document as in an editor
    // of its own gives the document's id, and each new one may autofocus; with none the editor
    // autofocuses at most once in its life.
    std::optional<QString> identity;
    // With autofocus: the caret starts on a line of its own below the text (text carried in from
    // elsewhere stays whole above what is typed).
    bool autofocusBelowText = false;
    qint64 focusRequest = 0;
    // The host is making the document to show next (a new note): what is typed meanwhile is
    // held for it, not given to the one shown, and written into whatever shows once this ends.
    bool holdsTypingForNext = false;
    std::function<void(QString, bool)> onFocusChanged;
    std::optional<EditorInsert> insertRequest;
    std::optional<EditorCommand> commandRequest;
    std::optional<QStringList> noteTags;
    EditorTagContext tagContext = EditorTagContext::note;
    std::function<void(QRectF)> onEditNoteTags;
    std::function<void(QString, QRectF)> onMeetingContext;
    std::function<void(QString)> onOpenNoteTag;
    std::function<void(QString)> onRemoveNoteTag;
    bool categorySuggestionBusy = false;
    std::function<void(QString, QString, bool)> onCategoryHistoryChange;
    std::function<void()> onSuggestNoteCategories;
    ImageDropProxy *imageDrop = nullptr;
    server::SaveKind saveKind = server::SaveKind::note;
    bool isSecure = false;
    std::function<QCoro::Task<QString>(QString, QString)> inlineWritingTransform;
    bool allowsRemoteRequests = true;
    std::function<void(QString, QString)> onCommit;
};

// What the view reads from around it rather than from its host.
struct EditorEnvironment {
    bool dark = false;
    bool increasedContrast = false;
    std::optional<AppColorIdentity> appIdentity;
    AppContrast *contrastSource = nullptr;   // none: the shared model
    bool contrastActive = true;
    // Where inline-writing results are shown (held weakly).
    ActionFeedbackStore *feedback = nullptr;
};

// What the page should show; the push sends the fields that differ from the last one sent.
struct EditorDesired {
    QString markdown;
    QString documentID;
    EditorMode mode = EditorMode::document;
    QString placeholder;
    QString bodyPlaceholder;
    QString accessibleName;
    bool editable = true;
    bool titleFirst = false;
    bool dark = false;
    std::optional<AppColorIdentity> appIdentity;
    QMap<QString, QString> themeTokens;
    QStringList promotedTitles;
    QStringList pendingPromotions;
    qint64 contentVersion = 0;
    bool promoteEnabled = false;
    QStringList aiActionIDs;
    bool blockTools = false;
    QMap<QString, EditorMenuLabel> menuLabels;
    bool isSecure = false;
    std::optional<QStringList> noteTags;
    EditorTagContext tagContext = EditorTagContext::note;
    bool allowsRemoteRequests = true;
    bool meetingContext = false;
    bool categorySuggestionBusy = false;
    bool categorySuggestionsEnabled = false;

    bool operator==(const EditorDesired &) const = default;
};

namespace EditorTheme {
// The page's CSS tokens for the view's inputs and appearance.
QMap<QString, QString> themeTokens(const EditorInputs &inputs, const EditorEnvironment &environment);
// The colour table alone, for an appearance and the current accent choice.
QMap<QString, QString> colorTokens(bool dark, bool highContrast, bool withMenuAccent);
// The contrast layer laid over the tokens at push time; `amount` is clamped to 0...1.
QMap<QString, QString> contrastEditorTokens(bool dark, bool highContrast, double amount);
} // namespace EditorTheme

EditorDesired makeDesired(const EditorInputs &inputs, const EditorEnvironment &environment);

// The pause before the page offers inline writing, from "editorPolishPauseSeconds".
double inlineWritingPauseMilliseconds(std::optional<double> seconds);

} // namespace ostrel
