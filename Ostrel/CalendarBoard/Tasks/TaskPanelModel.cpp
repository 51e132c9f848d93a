/*
 * Counts the tags of the loaded tasks and writes edited titles and notes back to the open task. A
 * finished count stays in m_tagCounts with the address and revision of the list it came from, so a
 * repeated call on unchanged tasks costs only a copy. A writing change is checked against the
 * loaded task first, then goes through the command model.
 */
#include "Ostrel/CalendarBoard/Tasks/TaskPanelModel.h"

#include "Ostrel/Design/ActionFeedbackStore.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskDueRules.h"

#include <QtCore/QSet>

#include <algorithm>
#include <stdexcept>

namespace ostrel {

std::vector<std::pair<QString, int>> TaskPanelModel::tagCounts() const
{
    const TaskReadModel &read = reads();
    const RevisedTasks &source = read.index().empty() ? read.rows() : read.index();
    // A page render asks several times, and a quick add changes only the rows: at 10,000
    // indexed tasks each count was a few milliseconds.
    if (m_tagCounts && m_tagCounts->tasks == &source && m_tagCounts->revision == source.revision())
        return m_tagCounts->counts;
    const std::vector<TaskOut> &tasks = source.get();
    std::vector<std::pair<QString, int>> result = TaskPickerSummary::tagCounts(tasks);
    // A tag only done tasks carry is still a tag, with no open task.
    QSet<QString> counted;
    for (const auto &entry : result)
        counted.insert(entry.first);
    // If the summary gives "home" 2 and a done task carries "home" and "old", only "old" is added,
    // with 0.
    for (const TaskOut &task : tasks)
        for (const QString &tag : task.tags)
            if (!counted.contains(tag)) {
                // Without this, two done tasks sharing a tag would list it twice.
                counted.insert(tag);
                result.emplace_back(tag, 0);
            }
    // Two different tags can compare equal under the locale's rules; the plain comparison then
    // decides, so the order stays the same from one count to the next.
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        const int order = QString::localeAwareCompare(a.first, b.first);
        return order != 0 ? order < 0 : a.first < b.first;
    });
    m_tagCounts = CountedTags{&source, source.revision(), result};
    return result;
}

void TaskPanelModel::applyWritingPatch(const QString &taskID, const QMap<QString, QString> &fields,
                                       const QMap<QString, QString> &expected)
{
    const std::optional<TaskOut> task = commands().loadedTask(taskID);
    if (!task || selectedTaskID() != taskID)
        throw WritingChangeError(WritingChangeError::Kind::unavailable);
    const auto current = [&](const QString &key) { return key == QLatin1String("title") ? task->title : task->detailMD.toString(); };
    // Every expected value is checked before the first write, so a mismatch leaves both title and
    // notes as they were. An empty map checks nothing.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (current(it.key()) != it.value())
            throw WritingChangeError(WritingChangeError::Kind::changed);
    }
    // Notes go before the title: when they cannot be saved, the throw leaves the title unpatched.
    if (fields.contains(QStringLiteral("detail_md")) && !commands().saveTaskNotes(taskID, fields.value(QStringLiteral("detail_md"))))
        throw std::runtime_error(Strings::App::couldntSaveThisChangeKeep().toStdString());
    if (fields.contains(QStringLiteral("title"))) {
        nlohmann::ordered_json patch = nlohmann::ordered_json::object();
        patch["title"] = fields.value(QStringLiteral("title")).toStdString();
        commands().patchTaskFields(taskID, std::move(patch));
    }
}

} // namespace ostrel

#include "moc_TaskPanelModel.cpp"
