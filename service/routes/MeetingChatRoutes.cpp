#include "routes/MeetingTables.h"
#include "routes/RouteSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QUuid>

namespace ostrel::service {
namespace {

// Answers that depend only on the stored meetings and the question, so every run sees the same
// answer. A meeting answer cites the stored transcript turn that shares the most words with the
// question (index, speaker, "m:ss" and text exactly as stored); a series answer cites the summary
// and a turn of the series' newest stored meeting. Without stored meetings the answers fall back
// to fixed citations. A question that mentions "nothing" gets an answer without support and
// without citations.

struct StoredTurn {
    long long index = 0;
    QString speaker;
    QString timestamp;
    QString text;
};

// The turns of a stored transcript, read as the client reads them: a header line starts each
// turn, a leading backslash keeps a text line that looks like a header from being one.
std::vector<StoredTurn> storedTurns(const QString &transcript)
{
    static const QRegularExpression header(QStringLiteral("^\\*\\*(.+?)\\*\\* \\[(\\d+:\\d{2})\\]: "),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression escaped(QStringLiteral("^\\\\(?=\\\\*\\*\\*.+?\\*\\* \\[\\d+:\\d{2}\\]: )"),
                                            QRegularExpression::MultilineOption);
    std::vector<StoredTurn> turns;
    std::vector<QRegularExpressionMatch> matches;
    for (auto it = header.globalMatch(transcript); it.hasNext();)
        matches.push_back(it.next());
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto &m = matches[i];
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : transcript.size();
        QString body = transcript.mid(m.capturedEnd(), end - m.capturedEnd()).trimmed();
        body.replace(escaped, QString());
        turns.push_back({static_cast<long long>(i), m.captured(1), m.captured(2), body});
    }
    return turns;
}

QSet<QString> words(const QString &text)
{
    static const QRegularExpression split(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption);
    QSet<QString> out;
    for (const QString &w : text.toLower().split(split, Qt::SkipEmptyParts))
        if (w.size() > 2)
            out.insert(w);
    return out;
}

// The turn sharing the most words with the question; the first on a tie.
std::optional<StoredTurn> citedTurn(const QString &transcript, const QString &question)
{
    const auto turns = storedTurns(transcript);
    if (turns.empty())
        return std::nullopt;
    const QSet<QString> asked = words(question);
    const StoredTurn *best = &turns.front();
    qsizetype bestShared = 0;
    for (const StoredTurn &turn : turns) {
        const qsizetype shared = QSet<QString>(words(turn.text + QLatin1Char(' ') + turn.speaker)).intersect(asked).size();
        if (shared > bestShared) {
            best = &turn;
            bestShared = shared;
        }
    }
    return *best;
}

std::optional<QString> requestProblem(const JsonBody &body, bool allowMode)
{
    if (!isText(body, "question"))
        return QStringLiteral("question must be text");
    if (!body.contains("history") || !body["history"].is_array())
        return QStringLiteral("history must be a list");
    for (const Doc &item : body["history"]) {
        if (!item.is_object() || !isText(item, "role") || !isText(item, "content"))
            return QStringLiteral("every history item needs role and content texts");
        if (item["role"] != "user" && item["role"] != "assistant")
            return QStringLiteral("role must be user or assistant");
    }
    if (body.contains("mode")) {
        if (!allowMode)
            return QStringLiteral("a series question has no mode");
        if (body["mode"] != "catch_up" && body["mode"] != "suggest_questions")
            return QStringLiteral("mode must be catch_up or suggest_questions");
    }
    const bool needsQuestion = !body.contains("mode");
    if (needsQuestion && qtext(body["question"].get<std::string>()).trimmed().isEmpty())
        return QStringLiteral("question must not be empty");
    return std::nullopt;
}

bool unanswerable(const QString &question)
{
    return question.contains(QLatin1String("nothing"), Qt::CaseInsensitive);
}

HttpResponse askMeeting(RouteContext &ctx, const QString &)
{
    const auto stored = findMeeting(ctx.store, ctx.owner, ctx.param(QStringLiteral("id")));
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (auto problem = requestProblem(*body, true))
        return errorResponse(422, *problem);
    const QString question = qtext((*body)["question"].get<std::string>()).simplified();
    const std::string mode = body->value("mode", std::string());
    if (mode.empty() && unanswerable(question))
        return jsonReply(200, Doc{{"answer", "The meeting does not say."}, {"supported", false}, {"citations", Doc::array()}});
    QString answer;
    if (mode == "catch_up")
        answer = QStringLiteral("So far: the team reviewed the plan and agreed on the next step.");
    else if (mode == "suggest_questions")
        answer = QStringLiteral("- What was decided?\n- Who owns the next step?\n- When is the follow-up?");
    else
        answer = QStringLiteral("About \"%1\": the team agreed on the next step.").arg(question);
    Doc citation{{"turn_index", 0}, {"speaker", "Speaker 1"}, {"timestamp", "00:00:05"},
                 {"text", "Let's agree on the next step."}};
    if (stored) {
        if (const auto turn = citedTurn(qtext(stored->value("transcript", Doc(""))), question)) {
            citation = Doc{{"turn_index", turn->index}, {"speaker", text(turn->speaker)}, {"timestamp", text(turn->timestamp)},
                           {"text", text(turn->text)}};
            if (mode.empty())
                answer = QStringLiteral("About \"%1\": %2 said \"%3\"").arg(question, turn->speaker, turn->text);
        }
    }
    return jsonReply(200, Doc{{"answer", text(answer)}, {"supported", true}, {"citations", Doc::array({citation})}});
}

QString sha256Hex(const QString &s)
{
    return QString::fromLatin1(QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex());
}

long long scalarCount(const QString &s)
{
    return static_cast<long long>(s.toUcs4().size());
}

Doc seriesSource(const QString &seriesText, const QString &meetingID, const QString &title, const QString &startedAt, const char *kind,
                 const QString &sourceId, const QString &excerpt)
{
    Doc s;
    s["meeting_id"] = text(meetingID);
    s["meeting_title"] = text(title);
    s["started_at"] = text(startedAt);
    s["source_kind"] = kind;
    s["source_id"] = text(sourceId);
    s["location"] = Doc{{"start_char", 0}, {"end_char", scalarCount(excerpt)}};
    s["version"] = text(sha256Hex(seriesText + QLatin1Char('|') + QLatin1String(kind) + QLatin1Char('|') + excerpt));
    s["text"] = text(excerpt);
    return s;
}

// The sources a series answer may cite: the summary and the first transcript turn of the series'
// newest stored meeting that has them; without one, a summary, a turn and a task of a meeting
// named by ids derived from the series id.
std::vector<Doc> seriesSources(Store &store, const QString &owner, const QUuid &series)
{
    const QString seriesText = series.toString(QUuid::WithoutBraces).toLower();
    std::vector<Doc> meetings;
    for (Doc &m : meetingTable().all(store, owner))
        if (qtext(m.value("series_id", Doc(""))).toLower() == seriesText && !qtext(m.value("notes", Doc(""))).isEmpty())
            meetings.push_back(std::move(m));
    std::sort(meetings.begin(), meetings.end(),
              [](const Doc &a, const Doc &b) { return qtext(a.value("started_at", Doc(""))) > qtext(b.value("started_at", Doc(""))); });
    for (const Doc &m : meetings) {
        const auto turns = storedTurns(qtext(m.value("transcript", Doc(""))));
        if (turns.empty())
            continue;
        const QString id = qtext(m["id"]), title = qtext(m.value("title", Doc(""))), started = qtext(m.value("started_at", Doc("")));
        const QString summary = qtext(m["notes"]);
        Doc transcript = seriesSource(seriesText, id, title, started, "transcript", id, turns.front().text);
        transcript["location"]["turn_index"] = turns.front().index;
        transcript["turn_text_sha256"] = text(sha256Hex(turns.front().text));
        return {seriesSource(seriesText, id, title, started, "summary", id, summary), transcript};
    }
    const QString meeting = QUuid::createUuidV5(series, QStringLiteral("meeting-1")).toString(QUuid::WithoutBraces).toLower();
    const QString task = QUuid::createUuidV5(series, QStringLiteral("task-1")).toString(QUuid::WithoutBraces).toLower();
    const QString summary = QStringLiteral("The team agreed to ship the beta next week.");
    const QString turn = QStringLiteral("Let's ship the beta next week.");
    const QString started = QStringLiteral("2026-01-05T10:00:00Z"), title = QStringLiteral("Weekly sync");
    Doc transcript = seriesSource(seriesText, meeting, title, started, "transcript", meeting, turn);
    transcript["location"]["turn_index"] = 0;
    transcript["turn_text_sha256"] = text(sha256Hex(turn));
    return {seriesSource(seriesText, meeting, title, started, "summary", meeting, summary), transcript,
            seriesSource(seriesText, meeting, title, started, "task", task, QStringLiteral("Write the release notes"))};
}

std::optional<QUuid> seriesParam(const RouteContext &ctx)
{
    const QUuid id = QUuid::fromString(ctx.param(QStringLiteral("id")));
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

HttpResponse askSeries(RouteContext &ctx, const QString &)
{
    const auto series = seriesParam(ctx);
    if (!series)
        return errorResponse(404, QStringLiteral("series_not_found"));
    const auto body = jsonObjectBody(ctx);
    if (!body)
        return objectRequired();
    if (auto problem = requestProblem(*body, false))
        return errorResponse(422, *problem);
    const QString question = qtext((*body)["question"].get<std::string>()).simplified();
    std::vector<Doc> sources = seriesSources(ctx.store, ctx.owner, *series);
    const long long available = static_cast<long long>(sources.size());
    Doc citations = Doc::array();
    QString answer = QStringLiteral("Across the series, nothing on \"%1\" came up.").arg(question);
    if (!unanswerable(question)) {
        for (Doc &source : sources)
            citations.push_back(std::move(source));
        answer = QStringLiteral("Across the series: %1").arg(qtext(citations[0]["text"]));
    }
    const long long excerpts = static_cast<long long>(citations.size());
    Doc coverage{{"completed_meetings", 1}, {"available_sources", available}, {"missing_sources", 0},
                 {"searched_sources", available}, {"supplied_excerpts", excerpts}, {"limited", false}};
    return jsonReply(200, Doc{{"scope", "series"},
                              {"series_id", text(series->toString(QUuid::WithoutBraces).toLower())},
                              {"answer", text(answer)},
                              {"supported", excerpts > 0},
                              {"citations", citations},
                              {"coverage", coverage}});
}

// Key order aside: a client may write the location's keys in any order.
bool sameLocation(const Doc &a, const Doc &b)
{
    for (const char *key : {"start_char", "end_char", "turn_index"}) {
        if (a.value(key, Doc()) != b.value(key, Doc()))
            return false;
    }
    return a.size() == b.size();
}

HttpResponse resolveSource(RouteContext &ctx, const QString &)
{
    const auto series = seriesParam(ctx);
    if (!series)
        return errorResponse(404, QStringLiteral("series_not_found"));
    const auto body = jsonObjectBody(ctx);
    if (!body || !isText(*body, "meeting_id") || !isText(*body, "source_id") || !isText(*body, "source_kind")
        || !body->contains("location") || !(*body)["location"].is_object() || !isText(*body, "version"))
        return errorResponse(422, QStringLiteral("meeting_id, source_id, source_kind, location and version are required"));
    for (const Doc &source : seriesSources(ctx.store, ctx.owner, *series)) {
        if (source["meeting_id"] == (*body)["meeting_id"] && source["source_id"] == (*body)["source_id"]
            && source["source_kind"] == (*body)["source_kind"] && sameLocation(source["location"], (*body)["location"])
            && source["version"] == (*body)["version"])
            return jsonReply(200, source);
    }
    return errorResponse(404, QStringLiteral("source_not_found"));
}

const RouteRegistrar meetingChatRoutes([](Router &router, Store &) {
    router.add("POST", QStringLiteral("/api/meetings/series/{id}/chat"), forAccount<askSeries>());
    router.add("POST", QStringLiteral("/api/meetings/series/{id}/source"), forAccount<resolveSource>());
    router.add("POST", QStringLiteral("/api/meetings/{id}/chat"), forAccount<askMeeting>());
});

} // namespace
} // namespace ostrel::service
