/*
 * Reads the desktop's stores on the global thread pool and brings the outcome back to the main
 * thread through a queued call. openDesktopScope() lists a store and moves the model to the scope
 * step, checkDesktopAccess() only updates the problem text, and refreshDesktopAccess() probes a
 * store and then opens it. The worker lambdas use captured copies and leave the model alone; the
 * queued part tests the QPointer, then the generation, account or source noted at the start,
 * before it changes anything. Opening marks the whole model busy, while a refresh is marked by
 * m_checkingGeneration alone.
 */
#include "Ostrel/Import/ImportDesktopSource.h"

#include "Ostrel/Import/ImportViewModel.h"
#include "OstrelKit/Strings/TextLookup.h"
#include "OstrelKit/Support/FailureReporting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

namespace ostrel {

using Strings::TextLookup;

void ImportDesktopSource::openDesktopNotes()
{
    openDesktopScope(GuidedImportSource::notes, m_model.m_env.desktopNotebooks, TextLookup::localizedText("Gnote holds no notes to import."));
}

void ImportDesktopSource::openDesktopTaskLists()
{
    openDesktopScope(GuidedImportSource::reminders, m_model.m_env.desktopTaskLists,
                     TextLookup::localizedText("No items were found in this selection. Choose other folders or lists, or include completed reminders."));
}

void ImportDesktopSource::openDesktopScope(GuidedImportSource source, std::function<std::vector<DesktopNotebook>()> list,
                                       const QString &emptyText)
{
    // The desktop's stores are read for the signed-in account only.
    const std::optional<QString> scope = m_model.m_env.scopeProvider ? m_model.m_env.scopeProvider() : std::nullopt;
    // An empty list function means this desktop has no such store wired in. As with the other
    // guards, the call then ends without a message or signal.
    if (m_model.m_busy || !m_model.m_run.pendingEntries().empty() || !list || !scope)
        return;
    // An existing draft forces a fresh choice even for the same source. This stands before the
    // generation is noted below, so a change made by chooseSource() does not turn the new listing
    // stale.
    if (m_model.m_source != source || m_model.m_draft)
        m_model.chooseSource(source);
    m_model.m_busy = true;
    m_model.m_preparingReview = false;
    m_model.m_message.reset();
    emit m_model.changed();
    const std::uint64_t generation = m_model.m_generation;
    QPointer<ImportViewModel> self(&m_model);
    QThreadPool::globalInstance()->start([self, list, generation, emptyText, scope, source] {
        std::vector<DesktopNotebook> notebooks;
        QString failure;
        try {
            notebooks = list();
        } catch (const std::exception &error) {
            FailureScope::shared().report(FailureOperation::importRead, error);
            failure = ImportViewModel::desktopErrorText(error, source);
        }
        // Posted to the application object, not the model, which may be gone by the time the
        // worker ends; self is therefore tested inside, on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, notebooks = std::move(notebooks), failure, generation, emptyText, scope]() mutable {
                // For another generation nothing is touched, not even m_busy, which may by then
                // stand for newer work.
                if (!self || self->m_generation != generation)
                    return;
                ImportViewModel &m = *self;
                ImportDesktopSource &desktop = m.m_desktop;
                // Cleared before the account test, so that an answer for a former account still
                // ends the busy state.
                m.m_busy = false;
                // An answer for an account that is no longer signed in changes nothing else.
                if ((m.m_env.scopeProvider ? m.m_env.scopeProvider() : std::nullopt) != scope) {
                    emit m.changed();
                    return;
                }
                if (!failure.isEmpty()) {
                    // Not answering is shown where access is explained; elsewhere as a message.
                    if (m.m_step == GuidedImportStep::access)
                        desktop.m_accessProblem = failure;
                    else
                        m.m_message = failure;
                } else if (notebooks.empty()) {
                    // Listed, with nothing in it: the scope offers to look again.
                    m.m_scopeStep.setListing({}, {});
                    desktop.m_accessProblem.reset();
                    m.m_message = emptyText;
                    m.m_step = GuidedImportStep::scope;
                } else {
                    // Everything listed starts out chosen: notebooks a and b give the set {a, b}.
                    // The ids are gathered before the vector is moved into setListing().
                    QSet<QString> chosen;
                    for (const DesktopNotebook &notebook : notebooks)
                        chosen.insert(notebook.id);
                    m.m_scopeStep.setListing(std::move(notebooks), std::move(chosen));
                    desktop.m_accessProblem.reset();
                    m.m_step = GuidedImportStep::scope;
                }
                emit m.changed();
            },
            Qt::QueuedConnection);
    });
}

std::function<std::vector<DesktopNotebook>()> ImportDesktopSource::listFor(GuidedImportSource source) const
{
    if (source == GuidedImportSource::notes)
        return m_model.m_env.desktopNotebooks;
    if (source == GuidedImportSource::reminders)
        return m_model.m_env.desktopTaskLists;
    // Sources without a desktop store get an empty function, which callers test before they start
    // a worker.
    return {};
}

// An empty optional never equals a number, so no check means false. A flag left at 7 also reads
// false once the generation is 8, which lets a new check start without clearing it.
bool ImportDesktopSource::checking() const { return m_checkingGeneration == m_model.m_generation; }

void ImportDesktopSource::refreshDesktopAccess()
{
    if (m_model.m_step != GuidedImportStep::access || m_model.m_busy || !m_model.m_source || checking())
        return;
    const GuidedImportSource source = *m_model.m_source;
    const std::function<std::vector<DesktopNotebook>()> list = listFor(source);
    if (!list)
        return;
    const std::uint64_t generation = m_model.m_generation;
    const std::optional<QString> scope = m_model.scope();
    // Set before the worker starts, so a second call in this generation returns at checking() and
    // no two refreshes overlap.
    m_checkingGeneration = generation;
    emit m_model.changed();
    QPointer<ImportViewModel> self(&m_model);
    QThreadPool::globalInstance()->start([self, list, generation, scope, source] {
        bool answers = true;
        try {
            // The listing is thrown away: only whether the call throws matters here.
            // openDesktopScope() lists the store again when it opens it.
            list();
        } catch (const std::exception &) {
            answers = false;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, answers, generation, scope, source] {
                if (!self)
                    return;
                ImportViewModel &m = *self;
                ImportDesktopSource &desktop = m.m_desktop;
                // A new generation's own reset has the last word on the flag.
                if (m.m_generation != generation || m.m_source != source)
                    return;
                // Cleared ahead of the tests below, so checking() turns false on success and
                // failure alike. A store that still does not answer keeps the problem text it had.
                desktop.m_checkingGeneration.reset();
                if (!answers || m.scope() != scope || m.m_step != GuidedImportStep::access) {
                    emit m.changed();
                    return;
                }
                // Opening passes through openDesktopScope() and its own guards, so a model that
                // became busy during the check stays on the access step.
                if (source == GuidedImportSource::reminders)
                    desktop.openDesktopTaskLists();
                else
                    desktop.openDesktopNotes();
                emit m.changed();
            },
            Qt::QueuedConnection);
    });
}

// Only updates the explanation on the access step: it marks nothing busy and never moves to the
// scope step, even if the store answers.
void ImportDesktopSource::checkDesktopAccess()
{
    if (m_model.m_step != GuidedImportStep::access || m_model.m_busy || !m_model.m_source)
        return;
    const GuidedImportSource source = *m_model.m_source;
    const std::function<std::vector<DesktopNotebook>()> list = listFor(source);
    if (!list)
        return;
    const std::uint64_t generation = m_model.m_generation;
    const std::optional<QString> scope = m_model.scope();
    QPointer<ImportViewModel> self(&m_model);
    QThreadPool::globalInstance()->start([self, list, generation, scope, source] {
        std::optional<QString> problem;
        try {
            list();
        } catch (const std::exception &error) {
            problem = ImportViewModel::desktopErrorText(error, source);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, problem, generation, scope, source] {
                // An answering store gives an empty problem, which clears an earlier text. The
                // same outcome as before changes nothing and sends no signal.
                if (!self || self->m_generation != generation || self->scope() != scope || self->m_source != source
                    || self->m_step != GuidedImportStep::access || self->m_desktop.m_accessProblem == problem)
                    return;
                // Set only on the main thread, after the worker has passed its own copy of the
                // text.
                self->m_desktop.m_accessProblem = problem;
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

} // namespace ostrel
