#pragma once

// What the import page shows, as plain values: which of its regions are on screen, the reading
// and error lines, and the review's run actions with their titles. Built from the import model;
// the page only renders it and reports intents.

#include "Ostrel/Import/ImportViewModel.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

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
    bool scopeReviewEnabled = false;
    bool searchEnabled = true;
    // Start, the way back to another choice and Start Over; hidden while the import runs.
    bool showsRunChoices = true;
    bool startEnabled = false;
    bool choicesEnabled = true;  // the way back and Start Over, not while reading
    QString replaceTitle;
    // With a draft: what was read, and Start named for how many are chosen.
    std::optional<QString> reviewSummary;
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
