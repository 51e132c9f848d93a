// Note categories and the membership of notes in them.

#include "ApiSupport.h"
#include "DocTable.h"

namespace ostrel::service {
namespace {

using api::Json;

const QString kCategories = QStringLiteral("note_categories");
const QString kNotes = QStringLiteral("notes");

QString slug(const QString &name)
{
    QString out;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.endsWith(QLatin1Char('-')))
            out += QLatin1Char('-');
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    return out;
}

// The count is computed at read time from the notes that name the category.
Json withCount(Store &store, Json category)
{
    std::int64_t count = 0;
    const std::string id = category["id"].get<std::string>();
    for (const Json &note : DocTable(store, kNotes).all()) {
        if (note.contains("category_ids") && note["category_ids"].is_array() && !note.value("deleted", false)) {
            for (const Json &c : note["category_ids"])
                count += c.is_string() && c.get<std::string>() == id;
        }
    }
    category["note_count"] = count;
    return category;
}

const RouteRegistrar registrar([](Router &router, Store &store) {
    DocTable::ensure(store, kCategories);
    DocTable::ensure(store, kNotes);

    router.add("GET", QStringLiteral("/api/note-categories"), api::authed([](RouteContext &ctx) {
        Json list = Json::array();
        for (Json &category : DocTable(ctx.store, kCategories).all())
            list.push_back(withCount(ctx.store, std::move(category)));
        return api::json(200, list);
    }));

    router.add("POST", QStringLiteral("/api/note-categories"), api::authed([](RouteContext &ctx) {
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["id"].is_string() || !(*body)["name"].is_string())
            return api::unprocessable(QStringLiteral("id and name are required"));
        DocTable categories(ctx.store, kCategories);
        const QString id = api::qstr((*body)["id"]);
        if (const auto existing = categories.get(id))   // a resent create answers the same category
            return api::json(200, withCount(ctx.store, *existing));
        const QString now = api::stamp();
        Json category;
        category["id"] = api::str(id);
        category["key"] = api::str(slug(api::qstr((*body)["name"])));
        category["name"] = (*body)["name"];
        category["note_count"] = 0;
        category["deleted"] = false;
        category["created_at"] = api::str(now);
        category["updated_at"] = api::str(now);
        categories.put(id, category);
        return api::json(201, category);
    }));

    router.add("PATCH", QStringLiteral("/api/note-categories/{id}"), api::authed([](RouteContext &ctx) {
        const auto body = api::objectBody(ctx);
        if (!body || !(*body)["name"].is_string())
            return api::unprocessable(QStringLiteral("name is required"));
        DocTable categories(ctx.store, kCategories);
        auto category = categories.get(ctx.param(QStringLiteral("id")));
        if (!category)
            return api::notFound();
        (*category)["name"] = (*body)["name"];
        (*category)["key"] = api::str(slug(api::qstr((*body)["name"])));
        (*category)["updated_at"] = api::str(api::stamp());
        categories.put(ctx.param(QStringLiteral("id")), *category);
        return api::json(200, withCount(ctx.store, *category));
    }));

    router.add("DELETE", QStringLiteral("/api/note-categories/{id}"), api::authed([](RouteContext &ctx) {
        DocTable categories(ctx.store, kCategories);
        auto category = categories.get(ctx.param(QStringLiteral("id")));
        if (!category)
            return api::notFound();
        (*category)["deleted"] = true;
        (*category)["updated_at"] = api::str(api::stamp());
        categories.put(ctx.param(QStringLiteral("id")), *category);
        return HttpResponse::empty(204);
    }));

    router.add("POST", QStringLiteral("/api/note-categories/{id}/restore"), api::authed([](RouteContext &ctx) {
        DocTable categories(ctx.store, kCategories);
        auto category = categories.get(ctx.param(QStringLiteral("id")));
        if (!category)
            return api::notFound();
        (*category)["deleted"] = false;
        (*category)["updated_at"] = api::str(api::stamp());
        categories.put(ctx.param(QStringLiteral("id")), *category);
        return api::json(200, withCount(ctx.store, *category));
    }));

    auto membership = [](bool included) {
        return api::authed([included](RouteContext &ctx) {
            DocTable notes(ctx.store, kNotes);
            const QString noteID = ctx.param(QStringLiteral("note"));
            const std::string categoryID = api::str(ctx.param(QStringLiteral("category")));
            auto note = notes.get(noteID);
            if (!note || !DocTable(ctx.store, kCategories).get(QString::fromStdString(categoryID)))
                return api::notFound();
            Json ids = Json::array();
            bool present = false;
            if ((*note)["category_ids"].is_array()) {
                for (const Json &c : (*note)["category_ids"]) {
                    if (c.is_string() && c.get<std::string>() == categoryID) {
                        present = true;
                        if (!included)
                            continue;
                    }
                    ids.push_back(c);
                }
            }
            if (included && !present)
                ids.push_back(categoryID);
            (*note)["category_ids"] = ids;
            (*note)["updated_at"] = api::str(api::stamp());
            notes.put(noteID, *note);
            return api::json(200, *note);
        });
    };
    router.add("PUT", QStringLiteral("/api/notes/{note}/categories/{category}"), membership(true));
    router.add("DELETE", QStringLiteral("/api/notes/{note}/categories/{category}"), membership(false));
});

} // namespace
} // namespace ostrel::service
