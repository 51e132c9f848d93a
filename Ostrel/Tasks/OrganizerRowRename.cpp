#include "Ostrel/Tasks/OrganizerRowRename.h"

#include "OstrelKit/Support/FriendlyError.h"
#include "OstrelKit/Tasks/TaskTagName.h"

#include <QtCore/QPointer>

namespace ostrel {

OrganizerRowRename::OrganizerRowRename(Kind kind, QString name, Rename rename, QObject *parent)
    : QObject(parent), m_kind(kind), m_name(std::move(name)), m_rename(std::move(rename)), m_draft(m_name)
{
}

void OrganizerRowRename::edit(const QString &text)
{
    if (!m_renaming || m_saving || text == m_draft)
        return;
    m_draft = text;
    if (m_kind == Kind::tag)
        m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<> OrganizerRowRename::commit()
{
    if (!m_renaming || m_saving)
        co_return;
    const QString name = m_kind == Kind::list ? m_draft.trimmed() : m_draft;
    if ((m_kind == Kind::list && name.isEmpty()) || name == m_name) {
        end();
        co_return;
    }
    m_saving = true;
    Q_EMIT changed();
    QPointer<OrganizerRowRename> self(this);
    std::exception_ptr failure;
    try {
        co_await m_rename(name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    if (!failure) {
        end();
        co_return;
    }
    // Rename mode stays: the person can edit and try again, or give up with Escape.
    m_error = errorText(m_kind, failure);
    ++m_focusRequest;
    Q_EMIT changed();
}

void OrganizerRowRename::cancel()
{
    if (!m_renaming || m_saving)
        return;
    end();
}

void OrganizerRowRename::end()
{
    m_renaming = false;
    m_error.reset();
    Q_EMIT changed();
    Q_EMIT ended();
}

QString OrganizerRowRename::errorText(Kind kind, const std::exception_ptr &error)
{
    if (kind == Kind::tag) {
        try {
            std::rethrow_exception(error);
        } catch (const TaskTagName::ValidationError &e) {
            if (const QString text = e.errorDescription(); !text.isEmpty())
                return text;
        } catch (...) {
            // not a name the rules refused: the friendly message below describes it
        }
    }
    return FriendlyError::message(error);
}

} // namespace ostrel

#include "moc_OrganizerRowRename.cpp"
