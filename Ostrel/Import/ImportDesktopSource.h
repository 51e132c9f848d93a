#pragma once

// The import model's desktop sources (the notes app and the task lists of this desktop): whether
// their store answers, shown on the access step, and the listing of their notebooks or lists for
// the scope step. Part of the model, which owns it; main thread only.

#include "OstrelKit/Import/DesktopNoteConversion.h"
#include "OstrelKit/Import/GuidedImportPlan.h"

#include <QtCore/QString>

#include <cstdint>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel {

class ImportViewModel;

class ImportDesktopSource {
public:
    explicit ImportDesktopSource(ImportViewModel &model) : m_model(model) {}

    // The desktop's notes app: lists its notebooks (the scope step), then the model reads the
    // chosen ones.
    void openDesktopNotes();
    // The desktop's task lists: lists them (the scope step), then the model reads the chosen ones.
    void openDesktopTaskLists();
    // The notes app or task store did not answer: the text says what to install or start.
    // Checked when their access step is shown.
    bool accessDenied() const { return m_accessProblem.has_value(); }
    const std::optional<QString> &accessProblem() const { return m_accessProblem; }
    void checkDesktopAccess();
    // Back in the program with the store shown as not answering: asks again and, once it answers,
    // goes on to its notebooks or lists by itself (for the access step, source and account the
    // check began on).
    void refreshDesktopAccess();
    // A check of refreshDesktopAccess runs for the model's current generation.
    bool checking() const;
    void clearProblem() { m_accessProblem.reset(); }

private:
    void openDesktopScope(GuidedImportSource source, std::function<std::vector<DesktopNotebook>()> list, const QString &emptyText);
    std::function<std::vector<DesktopNotebook>()> listFor(GuidedImportSource source) const;

    ImportViewModel &m_model;
    std::optional<QString> m_accessProblem;
    // Left set by a generation that changed under it: counts only for its own generation.
    std::optional<std::uint64_t> m_checkingGeneration;
};

} // namespace ostrel
