#pragma once

// What the import page shows, as plain values: which of its regions are on screen, the reading
// and error lines, the review's run actions with their titles, and what each region holds. Built
// from the import model; the page only renders it and reports intents.

#include "Ostrel/Import/ImportViewModel.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

// The review's selection bar and empty state, from the rows the list shows.
struct ImportReviewBarSpec {
    struct Input {
        QSet<QString> selected;       // the draft's chosen entries
        QList<QString> shownSelectable;  // entries the search shows that can be chosen
        qint64 shownRows = 0;
        qint64 planned = 0;
        qint64 selectable = 0;
        QString query;
        bool editable = true;  // nothing under way
    };
    bool showsBar = false;
    QString selectionTitle;  // Select all / Deselect results …
    bool selectionEnabled = false;
    bool allSelected = false;
    bool someSelected = false;
    QString count;
    bool showsEmpty = false;
    QString emptyText;
    bool showsClearSearch = false;
    friend bool operator==(const ImportReviewBarSpec &, const ImportReviewBarSpec &) = default;

    static ImportReviewBarSpec make(const Input &input);
    // 72 points an entry (two more with earlier imports), between 180 and 480, whatever the search hides.
    static int listHeight(qint64 planned, bool anyImported);
};

// The heading over a chosen source's steps in the settings window: Back, the source's picture,
// the step's title and, past the access step, the source's name.
struct ImportStageSpec {
    bool shown = false;
    std::optional<GuidedImportSource> source;
    QString title;
    std::optional<QString> subtitle;
    bool backEnabled = false;
    friend bool operator==(const ImportStageSpec &, const ImportStageSpec &) = default;

    // The setup draws its own heading row: no stage heading there.
    static ImportStageSpec make(const ImportViewModel &model, bool onboarding);
    // The step's title, or how the chosen source is reached.
    static QString stepTitle(const ImportViewModel &model);
    static QString accessTitle(const ImportViewModel &model, GuidedImportSource source);
};

// The first-run setup's heading row over the import: its title by step, and the source's
// picture and name while its steps are shown.
struct ImportSetupHeading {
    // Whether the setup is at the choice of a source (none chosen yet, or back at the choice).
    static bool choosingSource(const ImportViewModel &model);
    static QString title(const ImportViewModel &model);
    // The source whose glyph leads the heading: while its access, scope or review step is shown,
    // not while the review is being prepared.
    static std::optional<GuidedImportSource> glyphSource(const ImportViewModel &model);
    static std::optional<QString> subtitle(const ImportViewModel &model);
};

// How the chosen source is reached: its texts and its one way in.
struct ImportAccessSpec {
    std::optional<QString> title;
    std::optional<QString> explanation;
    std::optional<QString> note;
    std::optional<QString> trademark;
    // Whose export guide is linked under the instructions (sources read from an export file).
    std::optional<GuidedImportSource> guide;
    bool showsFormats = false;  // the files' formats and the CSV template, behind a toggle
    bool showsChooseFiles = false;
    QString chooseFilesTitle;
    bool showsChooseFolder = false;
    bool showsChooseVault = false;
    bool showsConnect = false;  // with an export file as the other way in
    bool showsContinue = false;
    bool showsRetry = false;
    bool actionsEnabled = false;  // signed in, nothing under way
    friend bool operator==(const ImportAccessSpec &, const ImportAccessSpec &) = default;

    static ImportAccessSpec make(const ImportViewModel &model);
};

// The scope step: the notebooks, lists or pages of the chosen source, or the groups (folders,
// lists, categories) of the read files, that the search shows; whether completed tasks come
// along; and where tasks go.
struct ImportScopeSpec {
    struct Row {
        QString id;
        QString title;
        QString context;   // empty when it only repeats the title
        QString imported;  // what earlier imports brought; empty when nothing
        QString spoken;
        std::optional<QString> count;  // "12 items" beside a group of read files
        bool task = false;
        bool enabled = true;  // already in the library: not chosen again
        bool chosen = false;
        friend bool operator==(const Row &, const Row &) = default;
    };
    std::vector<Row> rows;
    QString selectionTitle;
    bool selectionEnabled = false;
    bool allSelected = false;
    bool someSelected = false;
    QString count;
    bool showsEmpty = false;
    QString emptyText;
    int listHeight = 0;
    bool controlsEnabled = false;
    bool showsIncludeCompleted = false;
    bool includeCompleted = false;
    // Where the tasks go, for a task import with something to choose.
    bool showsOrganization = false;
    bool organizationEnabled = false;
    bool singleDestination = false;
    QString destinationName;
    bool showsDestinationWarning = false;
    QString destinationHint;
    // The step's one way on (Return takes it).
    QString reviewTitle;
    bool reviewEnabled = false;
    // Nothing is listed for the signed-in account: "Choose another app" in place of Review.
    bool offersOtherSource = false;
    // The connection expired: the step's action connects again in place of Review.
    bool connectsAgain = false;
    bool connectAgainEnabled = false;
    // The desktop's notes or task lists answered with nothing: "Refresh" asks them again.
    bool refreshes = false;
    bool refreshEnabled = false;
    friend bool operator==(const ImportScopeSpec &, const ImportScopeSpec &) = default;

    static ImportScopeSpec make(const ImportViewModel &model, const QString &query);
    // 88 points a choice, between 100 and 480, whatever the search hides.
    static int listHeightFor(std::size_t choices);
    // The ids select all acts on: shown by the search, not already in the library.
    static QSet<QString> selectableShown(const ImportViewModel &model, const QString &query);
};

// The running import's status line, Cancel and Try Again.
struct ImportRunSpec {
    bool shown = false;
    QString status;
    std::optional<QString> detail;
    bool cancelEnabled = false;
    bool showsRetry = false;
    friend bool operator==(const ImportRunSpec &, const ImportRunSpec &) = default;

    static ImportRunSpec make(const ImportViewModel &model);
};

struct ImportPageSpec {
    bool showsSource = false;
    bool showsAccess = false;
    bool showsScope = false;
    bool showsReview = false;
    bool showsCompletion = false;
    bool showsHistory = false;
    // The filler below the sections; the review's list takes the height instead.
    bool showsRest = true;
    bool busy = false;  // "Reading…" and its Cancel
    // The chosen folders or lists are read for the review: the preparation panel stands in.
    bool preparing = false;
    // The source picker: usable only for a signed-in account and while nothing is under way;
    // its captions offer a connection where the service has one.
    bool sourcesEnabled = false;
    QHash<QString, bool> connectionAvailability;
    std::optional<QString> message;
    std::optional<QString> notice;
    bool searchEnabled = true;
    // The review's one next action while nothing is read or sent: import the chosen items;
    // "Done" when everything was imported before; choose again when nothing can be imported.
    enum class ReviewAction { none, import, done, replace };
    ReviewAction reviewAction = ReviewAction::none;
    bool startEnabled = false;
    QString replaceTitle;
    // With a draft: Start named for how many are chosen.
    std::optional<QString> startTitle;
    friend bool operator==(const ImportPageSpec &, const ImportPageSpec &) = default;

    // In the first-run setup the history is left out.
    static ImportPageSpec make(const ImportViewModel &model, bool onboarding);
    // Sources whose review goes back to their scope rather than to the file chooser.
    static bool replacesByScope(std::optional<GuidedImportSource> source);
    // The review's way back to another choice, named for what is chosen again.
    static QString replaceTitleFor(std::optional<GuidedImportSource> source);
};

} // namespace ostrel
