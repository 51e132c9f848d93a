#include "routes/TaskTables.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace ostrel::service {
namespace {

QString aiCapitalizedFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// The first sentence of the first line that is not a heading (the heading when there is none),
// at most six words.
QString aiTitleFrom(const QString &text)
{
    QString chosen;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('#'))) {
            if (chosen.isEmpty())
                chosen = line;
            continue;
        }
        chosen = line;
        break;
    }
    static const QRegularExpression marks(QStringLiteral("^(#{1,6}\\s+|>\\s*|[-*+]\\s+(\\[[ xX]\\]\\s+)?|\\d+\\.\\s+)"));
    chosen.remove(marks);
    const qsizetype end = chosen.indexOf(QRegularExpression(QStringLiteral("[.!?:;]")));
    if (end >= 0)
        chosen = chosen.left(end);
    return aiCapitalizedFirst(chosen.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 6).join(QLatin1Char(' ')));
}

// Up to three of the longer words, the most frequent first (ties in order of appearance).
QString aiTagsFrom(const QString &text)
{
    QStringList order;
    QHash<QString, int> counts;
    static const QRegularExpression word(QStringLiteral("[\\p{L}]{5,}"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured().toLower();
        if (!counts.contains(w))
            order << w;
        ++counts[w];
    }
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) { return counts[a] > counts[b]; });
    QStringList tags;
    for (const QString &w : order.mid(0, 3))
        tags << aiCapitalizedFirst(w);
    return tags.join(QStringLiteral(", "));
}

// The stand-in's "model": a rewrite that depends only on the action and the text, so tests and
// local runs see the same answer every time.
QString rewrite(const QString &action, const QString &input)
{
    const QString text = input.trimmed();
    if (action == QLatin1String("title"))
        return aiTitleFrom(text);
    if (action == QLatin1String("tags"))
        return aiTagsFrom(text);
    if (action == QLatin1String("continue"))
        return QStringLiteral("## Next steps\n\n- [ ] Follow up on %1").arg(aiTitleFrom(text).toLower());
    if (action == QLatin1String("template"))
        return QStringLiteral("# %1\n\n## Goals\n\n- [ ] \n\n## Notes\n\n## Next steps\n\n- [ ] ").arg(aiTitleFrom(text));
    if (action == QLatin1String("shorten")) {
        const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[.!?](\\s|$)")));
        return end < 0 ? text : text.left(end + 1);
    }
    if (action == QLatin1String("uppercase"))
        return text.toUpper();
    if (action == QLatin1String("bullets")) {
        QStringList lines;
        for (const QString &part : text.split(QRegularExpression(QStringLiteral("(?<=[.!?])\\s+|\\n+")), Qt::SkipEmptyParts))
            lines << QStringLiteral("- ") + part.trimmed();
        return lines.join(QLatin1Char('\n'));
    }
    // "fix", "template" and every other action: tidy the white space of each line.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines << line.simplified();
    return lines.join(QLatin1Char('\n'));
}

HttpResponse transform(RouteContext &ctx, const QString &)
{
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "action") || !isText(*body, "text") || !isTextOrNull(*body, "note_id"))
        return errorResponse(422, QStringLiteral("action and text are required"));
    const QString action = qtext((*body)["action"].get<std::string>());
    const QString input = qtext((*body)["text"].get<std::string>());
    if (action.isEmpty())
        return errorResponse(422, QStringLiteral("action must not be empty"));
    if (input.trimmed().isEmpty())
        return errorResponse(422, QStringLiteral("text must not be empty"));
    return jsonReply(200, Doc{{"action", text(action)}, {"result", text(rewrite(action, input))}});
}

HttpResponse elaborate(RouteContext &ctx, const QString &owner)
{
    const auto task = findTask(ctx.store, owner, ctx.param(QStringLiteral("id")));
    if (!task)
        return errorResponse(404, QStringLiteral("task_not_found"));
    const QString title = qtext((*task)["title"].get<std::string>()).trimmed();
    const QString result = QStringLiteral("## %1\n\n- Decide what done looks like for \"%1\".\n- Note the first step and do it.\n- Check the result.")
                               .arg(title.isEmpty() ? QStringLiteral("Task") : title);
    return jsonReply(200, Doc{{"action", "elaborate"}, {"result", text(result)}});
}

HttpResponse getPreferences(RouteContext &ctx, const QString &owner)
{
    return HttpResponse::json(200, preferencesOf(ctx.store, owner).toUtf8());
}

// A write stores the keys it names and keeps the others.
HttpResponse putPreferences(RouteContext &ctx, const QString &owner)
{
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (body->contains("app_order") && !isTextList((*body)["app_order"]))
        return errorResponse(422, QStringLiteral("app_order must be a list of texts"));
    if (body->contains("tasks_tz") && !(*body)["tasks_tz"].is_string())
        return errorResponse(422, QStringLiteral("tasks_tz must be text"));
    Doc stored = Doc::parse(text(preferencesOf(ctx.store, owner)));
    for (const auto &[key, value] : body->items())
        stored[key] = value;
    ctx.store.exec(QStringLiteral("INSERT INTO preferences (owner, doc) VALUES (?, ?)"
                                  " ON CONFLICT(owner) DO UPDATE SET doc = excluded.doc"),
                   {owner, QString::fromStdString(stored.dump())});
    return jsonReply(200, stored);
}

const RouteRegistrar aiRoutes([](Router &router, Store &store) {
    store.ensureSchema(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences (owner TEXT PRIMARY KEY, doc TEXT NOT NULL)"));
    router.add("POST", QStringLiteral("/api/ai/transform"), forAccount<transform>());
    router.add("POST", QStringLiteral("/api/tasks/{id}/elaborate"), forAccount<elaborate>());
    router.add("GET", QStringLiteral("/api/preferences"), forAccount<getPreferences>());
    router.add("PUT", QStringLiteral("/api/preferences"), forAccount<putPreferences>());
});

} // namespace

QString preferencesOf(Store &store, const QString &owner)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT doc FROM preferences WHERE owner = ?"), {owner});
    return q.next() ? q.value(0).toString() : QStringLiteral("{}");
}

} // namespace ostrel::service
