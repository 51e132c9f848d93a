// Meeting follow-up drafts and the promotion of a note's checklist items to tasks.

#include "ApiSupport.h"
#include "DocTable.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

using api::Json;

const QString kTasks = QStringLiteral("tasks");

// Open checklist items of a Markdown body ("- [ ] Call Ana").
QStringList openItems(const QString &markdown)
{
    static const QRegularExpression item(QStringLiteral(R"(^\s*[-*] \[ \] (.+?)\s*$)"), QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = item.globalMatch(markdown); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, QStringLiteral("meetings"));
    DocTable::ensure(store, QStringLiteral("notes"));
    DocTable::ensure(store, kTasks);

    router.add("POST", QStringLiteral("/api/meetings/{id}/followup"), api::authed([](RouteContext &ctx) {
        const auto meeting = DocTable(ctx.store, QStringLiteral("meetings")).get(ctx.param(QStringLiteral("id")));
        const auto body = api::objectBody(ctx);
        if (!meeting)
            return api::notFound();
        if (!body || !(*body)["tone"].is_string())
            return api::unprocessable(QStringLiteral("tone is required"));
        const QString title = api::qstr(meeting->value("title", Json("")));
        const QString tone = api::qstr((*body)["tone"]);
        Json draft;
        draft["subject"] = api::str(QStringLiteral("Follow-up: ") + title);
        draft["body_md"] = api::str(QStringLiteral("Thanks for joining %1.\n\n(%2 tone)\n").arg(title, tone.isEmpty() ? QStringLiteral("neutral") : tone));
        Json recipients = Json::array();
        for (const Json &attendee : meeting->value("attendees", Json::array())) {
            Json r;
            r["name"] = attendee;
            r["email"] = attendee;
            recipients.push_back(r);
        }
        draft["recipients"] = recipients;
        draft["per_attendee"] = Json::array();
        draft["can_send"] = false;
        return api::json(200, draft);
    }));

    router.add("POST", QStringLiteral("/api/notes/{id}/promote-tasks"), api::authed([](RouteContext &ctx) {
        const QString noteID = ctx.param(QStringLiteral("id"));
        const auto note = DocTable(ctx.store, QStringLiteral("notes")).get(noteID);
        const auto body = api::objectBody(ctx);
        if (!note)
            return api::notFound();
        if (!body || !body->contains("titles") || !body->contains("list_id"))
            return api::unprocessable(QStringLiteral("titles and list_id are required"));
        QStringList titles;
        if ((*body)["titles"].is_array()) {
            for (const Json &t : (*body)["titles"])
                titles << api::qstr(t);
        } else {
            titles = openItems(api::qstr(note->value("body_md", Json(""))));
        }
        DocTable tasks(ctx.store, kTasks);
        QStringList existing;
        for (const Json &task : tasks.all()) {
            if (api::qstr(task.value("source_note_id", Json(""))) == noteID)
                existing << api::qstr(task.value("title", Json("")));
        }
        Json result;
        result["found"] = titles.size();
        result["task_ids"] = Json::array();
        result["tasks"] = Json::array();
        std::int64_t created = 0, skipped = 0;
        for (const QString &title : titles) {
            if (title.trimmed().isEmpty() || existing.contains(title)) {
                ++skipped;
                continue;
            }
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString now = api::stamp();
            Json task;
            task["id"] = api::str(id);
            task["title"] = api::str(title);
            task["list_id"] = (*body)["list_id"];
            task["source_note_id"] = api::str(noteID);
            task["done"] = false;
            task["created_at"] = api::str(now);
            task["updated_at"] = api::str(now);
            tasks.put(id, task);
            existing << title;
            ++created;
            result["task_ids"].push_back(api::str(id));
            Json promoted;
            promoted["id"] = api::str(id);
            promoted["title"] = api::str(title);
            result["tasks"].push_back(promoted);
        }
        result["created"] = created;
        result["skipped"] = skipped;
        return api::json(200, result);
    }));
});

} // namespace
} // namespace ostrel::service
