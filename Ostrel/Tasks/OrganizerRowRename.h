#pragma once

// One sidebar row's rename in place, list or tag: the draft, whether it is being saved, the error
// under the field and when the field takes focus. A list row trims the new name and keeps its
// error until the next commit; a tag row hands the name on as typed (the tag change checks it)
// and clears its error at the first edit. Main thread only; the widget only renders it.

#include "OstrelKit/Base/Coro.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <optional>

namespace ostrel {

class OrganizerRowRename : public QObject {
    Q_OBJECT
public:
    enum class Kind { list, tag };
    // Saves the new name; throws what the row shows.
    using Rename = std::function<QCoro::Task<>(QString)>;

    // The row enters rename mode: the draft is its current name and the field takes focus.
    OrganizerRowRename(Kind kind, QString name, Rename rename, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    bool renaming() const { return m_renaming; }
    const QString &draft() const { return m_draft; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    // Raised whenever the field should take keyboard focus: on entry and after a failed save.
    int focusRequest() const { return m_focusRequest; }

    void edit(const QString &text);
    // Return, or the field losing focus.
    QCoro::Task<> commit();
    // Escape; does nothing while saving.
    void cancel();

    // The text a failed save shows under the field.
    static QString errorText(Kind kind, const std::exception_ptr &error);

Q_SIGNALS:
    void changed();
    // Rename mode is over (renaming became false); emitted once.
    void ended();

private:
    void end();

    Kind m_kind;
    QString m_name;
    Rename m_rename;
    bool m_renaming = true;
    QString m_draft;
    bool m_saving = false;
    std::optional<QString> m_error;
    int m_focusRequest = 1;
};

} // namespace ostrel
