#pragma once

// The import model's scope step: what is listed to choose from (a desktop app's notebooks or
// lists, a connected account's containers, the groups of read files, or a Bear export's notes),
// which of them are chosen, whether completed tasks come along, and the one list tasks may go
// to. Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Import/GuidedImportPlan.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

class ImportViewModel;

class ImportScopeStep {
public:
    explicit ImportScopeStep(ImportViewModel &model) : m_model(model) {}

    // One selectable entry of the scope step.
    struct ScopeChoice {
        QString id;
        QString title;
        QString context;
        QString kind;
        // Items behind a group of read files (completed tasks only while they come along); none
        // for a listed notebook, list or container.
        std::optional<int> count;
        bool blocked = false; // an item that cannot be imported
    };
    // The choices whose title, a blank and context contain the query, case and accents ignored;
    // the query is used as typed. Indices in order.
    static std::vector<int> matchingChoices(const std::vector<ScopeChoice> &choices, const QString &query);

    // The listed notebooks, lists or containers of a desktop app or connected account.
    const std::vector<DesktopNotebook> &notebooks() const { return m_notebooks; }
    const QSet<QString> &chosenNotebooks() const { return m_chosenNotebooks; }
    // The listed ones as choices of the scope step.
    std::vector<ScopeChoice> sessionChoices() const;
    void setNotebookChosen(const QString &id, bool chosen);
    void setNotebooksChosen(const QSet<QString> &ids, bool chosen);
    // Whether the desktop's task lists are read with their completed tasks.
    bool includeCompleted() const { return m_includeCompleted; }
    void setIncludeCompleted(bool include);

    // The groups of a read draft, with how many items each holds.
    std::vector<ScopeChoice> scopeChoices() const;
    // What the scope step lists: a listed session's notebooks, lists or containers, else the
    // groups of the read draft; and which of them are chosen.
    std::vector<ScopeChoice> stepChoices() const;
    // A Bear export is chosen note by note: each read item is a choice of the scope step, its
    // selection the draft's (Bear's own note list is not reachable here).
    bool choosesItemsOnScope() const;
    QSet<QString> stepSelection() const;
    // Chooses or drops choices of the scope step, wherever its selection lives.
    void setStepChoices(const QSet<QString> &ids, bool chosen);
    // Chooses or drops whole groups; their items leave or rejoin the selection as they were.
    void setGroupsSelected(const QSet<QString> &groupIDs, bool selected);
    // Completed tasks of a read draft: left out unless asked for, then back as they were chosen.
    bool completedTasksIncluded() const;
    void setCompletedTasksIncluded(bool include);
    // What the scope step's Review names: the chosen units and their kind word.
    qint64 scopeSelectionCount() const;
    QString scopeSelectionKind() const;

    // Chosen on the scope step, before a session's reading makes a plan; a plan takes them for tasks.
    bool singleDestination() const { return m_singleDestination; }
    QString destinationName() const { return m_destinationName; }
    void setSingleDestination(bool single);
    void setDestinationName(const QString &name);
    // Tasks sent to one list need a name that can be a list's.
    bool destinationNameIsValid() const;
    // A new plan's one destination: the choice made here for tasks, none for anything else.
    void placeDestination(GuidedImportPlan &plan, bool tasks) const;
    void resetDestination();
    // A restored plan's destination becomes the step's choice.
    void takeDestination(const GuidedImportPlan &plan);

    // The listed notebooks, lists or containers and the chosen ones; clearListing() lists none.
    void setListing(std::vector<DesktopNotebook> notebooks, QSet<QString> chosen);
    void clearListing();
    // A desktop store answered the listing, possibly with nothing in it.
    bool listed() const { return m_listed; }
    // Whole choices already in the library leave the listed ones' selection.
    void dropImportedChoices();

private:
    // A connected account keeps the choice with its service-side session.
    void tellConnectedSession() const;

    ImportViewModel &m_model;
    bool m_listed = false;
    std::vector<DesktopNotebook> m_notebooks;
    QSet<QString> m_chosenNotebooks;
    bool m_includeCompleted = false;
    bool m_singleDestination = false;
    QString m_destinationName;
};

} // namespace ostrel
