/*
 * Reads calendar events and meeting choices from JSON, writes events back, and derives ids, join
 * links and availability markers from their fields. Reading an event is lenient: a field of the
 * wrong type becomes absent, empty or a far-off date, and only a node that is not an object fails.
 * Writing uses keys that reading understands, but cuts times to whole seconds. Meeting choices are
 * read strictly around the same event reader, and a choice whose events are all availability
 * markers is dropped.
 */
#include "OstrelKit/Calendar/UpcomingEvent.h"

#include "OstrelKit/Base/Json.h"
#include "OstrelKit/Base/JsonReader.h"
#include "OstrelKit/Base/Uuid.h"
#include "OstrelKit/Calendar/MeetingLink.h"
#include "OstrelKit/Models/APIDate.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ostrel {

namespace {

std::optional<QString> optionalText(const JsonNode &node)
{
    return node.isString() ? std::optional<QString>(node.string()) : std::nullopt;
}

// Accepts whole numbers in either notation: 5 and 5.0 both give 5, while 5.5, text and null give
// nothing.
std::optional<std::int64_t> optionalWhole(const JsonNode &node)
{
    if (!node.isPresent() || node.isNull())
        return std::nullopt;
    const auto element = node.element();
    if (element.is_int64())
        return std::int64_t(element.get_int64().value());
    if (element.is_uint64())
        return std::nullopt;   // beyond a signed 64-bit value
    if (element.is_double()) {
        const double d = element.get_double().value();
        // The limit lies just under 2^63, about 9.223e18; converting a double beyond the signed
        // range would be undefined.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.2e18)
            return std::int64_t(d);
    }
    return std::nullopt;
}

std::optional<QUuid> optionalUuid(const JsonNode &node)
{
    if (!node.isString())
        return std::nullopt;
    const auto parsed = Uuid::parse(node.string());
    if (!parsed)
        return std::nullopt;
    return parsed->qUuid();
}

// Upper-case 36-character form, written in one allocation: keys are made for every event of a list.
QString uuidText(const QUuid &uuid)
{
    static const char digits[] = "0123456789ABCDEF";
    // The numeric fields are split from the high byte down, so a data1 of 0x12345678 is written as
    // 12345678 whatever the machine's byte order.
    const std::uint8_t bytes[16] = {
        std::uint8_t(uuid.data1 >> 24), std::uint8_t(uuid.data1 >> 16), std::uint8_t(uuid.data1 >> 8), std::uint8_t(uuid.data1),
        std::uint8_t(uuid.data2 >> 8),  std::uint8_t(uuid.data2),       std::uint8_t(uuid.data3 >> 8), std::uint8_t(uuid.data3),
        uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3], uuid.data4[4], uuid.data4[5], uuid.data4[6], uuid.data4[7]};
    QString out(36, Qt::Uninitialized);
    QChar *at = out.data();
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping. With 32 digits and 4
        // dashes the loop fills all 36 uninitialized characters exactly.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *at++ = QLatin1Char('-');
        *at++ = QLatin1Char(digits[bytes[i] >> 4]);
        *at++ = QLatin1Char(digits[bytes[i] & 15]);
    }
    return out;
}

// Appends the shortest text that reads back as `seconds`, with ".0" after an integral value.
void appendSeconds(QString &out, double seconds)
{
    char buffer[64];
    // Two bytes are held back for the ".0" that may follow.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 2, seconds);
    char *end = result.ptr;
    // 1714564801 becomes "1714564801.0" and 0.5 stays "0.5". The shortest form may use an
    // exponent, as in "1.7e+09", and that is left as it is. These texts are part of event ids, so
    // another format would change the ids.
    if (std::isfinite(seconds) && !std::memchr(buffer, '.', std::size_t(end - buffer)) &&
        !std::memchr(buffer, 'e', std::size_t(end - buffer))) {
        *end++ = '.';
        *end++ = '0';
    }
    out += QLatin1String(buffer, int(end - buffer));
}

// Lower-cased words: the runs of letters, marks and digits.
QStringList titleWords(const QString &title)
{
    QStringList words;
    QString word;
    const QString lower = title.toLower();
    // Walks whole code points, so a letter outside the 16-bit range is tested as one character.
    // "WFH-Friday" gives "wfh" and "friday".
    for (const char32_t c : lower.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c)) {
            word += QString::fromUcs4(&c, 1);
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

// Composed and decomposed spellings count as equal, such as é as one code point or as e with a
// combining accent. The plain comparison first spares most equal texts the two normalized copies.
bool sameText(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Absent equals absent, but absent and empty text differ.
    if (a.has_value() != b.has_value())
        return false;
    return !a || sameText(*a, *b);
}

} // namespace

QString UpcomingEvent::startText(Date date)
{
    QString text;
    appendSeconds(text, date.unixSeconds());
    return text;
}

QString UpcomingEvent::wireDate(Date date)
{
    // Rounds down before 1970 too: -0.5 becomes -1, where a plain cast would give 0.
    const double whole = std::floor(date.unixSeconds());
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(std::int64_t(whole), QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// The first identity available wins: local event id with start, occurrence id, cache id, then
// source, uid and start. Cache id 7 of source 3 gives "cache:3:7"; without a cache id it is
// "3|uid|start", with "legacy" in place of a missing source. The start keeps occurrences that
// share a uid apart.
QString UpcomingEvent::id() const
{
    if (localEventID) {
        QString key;
        key.reserve(localEventID->size() + 32);
        key += QLatin1String("mac:");
        key += *localEventID;
        key += QLatin1Char(':');
        appendSeconds(key, startsAt.unixSeconds());
        return key;
    }
    // An occurrence id marked as a conflict is passed over, so the key falls back to the cache id
    // or to source, uid and start.
    if (occurrenceID && identityResolution != QLatin1String("conflict"))
        return uuidText(*occurrenceID);
    QString key;
    key.reserve(uid.size() + 48);
    if (cacheID)
        key += QLatin1String("cache:");
    if (sourceID)
        key += QString::number(*sourceID);
    else
        key += QLatin1String("legacy");
    if (cacheID) {
        key += QLatin1Char(':');
        key += QString::number(*cacheID);
        return key;
    }
    key += QLatin1Char('|');
    key += uid;
    key += QLatin1Char('|');
    appendSeconds(key, startsAt.unixSeconds());
    return key;
}

// Gives a link only when the raw text is a strictly valid URL with a scheme and MeetingLink takes
// it for a conference link. The URL returned is the stored one, not MeetingLink's result.
std::optional<QUrl> UpcomingEvent::joinURL() const
{
    if (!rawJoinURL)
        return std::nullopt;
    const QUrl url(*rawJoinURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    if (!MeetingLink::conferenceURL(url))
        return std::nullopt;
    return url;
}

bool UpcomingEvent::isOutOfOfficeTitle(const QString &title)
{
    const QStringList words = titleWords(title);
    // Whole words are compared, so "PTO Monday" matches and "Laptop" does not.
    if (words.contains(QLatin1String("ooo")) || words.contains(QLatin1String("pto")) ||
        words.contains(QLatin1String("vacation")))
        return true;
    // The spaces around the joined words make phrases match at word borders: "Out-of-office today"
    // becomes " out of office today " and matches, while "out of offices" does not.
    const QString joined = QLatin1Char(' ') + words.join(QLatin1Char(' ')) + QLatin1Char(' ');
    return joined.contains(QLatin1String(" out of office ")) || joined.contains(QLatin1String(" annual leave "));
}

bool UpcomingEvent::isAvailabilityMarker() const
{
    if (titleWords(title).contains(QLatin1String("wfh")))
        return true;
    if (isOutOfOfficeTitle(title))
        return true;
    // An all-day event counts as a marker unless it has a conference link that people could join.
    return isAllDay && !joinURL();
}

UpcomingEvent UpcomingEvent::decode(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an object"));
    UpcomingEvent e;
    // An unreadable start falls back to the distant past and an unreadable end to the distant
    // future, so the event is kept rather than refused.
    const auto date = [](const JsonNode &n, Date fallback) {
        if (!n.isString())
            return fallback;
        return APIDate::parse(n.stringView()).value_or(fallback);
    };
    node.forEachMember([&](std::string_view key, const JsonNode &value) {
        if (key == "uid")
            e.uid = value.isString() ? value.string() : QString();
        else if (key == "title")
            e.title = value.isString() ? value.string() : QString();
        else if (key == "starts_at")
            e.startsAt = date(value, Date::distantPast());
        else if (key == "ends_at")
            e.endsAt = date(value, Date::distantFuture());
        else if (key == "location")
            e.location = optionalText(value);
        else if (key == "attendees") {
            QStringList names;
            // One entry that is not text empties the whole list: ["a", 5, "b"] gives no attendees,
            // not two.
            bool texts = value.isArray();
            if (texts)
                value.forEach([&](const JsonNode &a) {
                    if (!a.isString())
                        texts = false;
                    else if (texts)
                        names << a.string();
                });
            e.attendees = texts ? names : QStringList();
        } else if (key == "organizer") {
            if (value.isObject()) {
                const JsonNode name = value["name"];
                const JsonNode email = value["email"];
                const bool textsOnly = (name.isNull() || name.isString()) && (email.isNull() || email.isString());
                // A name or email of another type leaves the organizer unset. Otherwise the name
                // is used without its outer spaces and tabs, and a blank name gives way to the
                // email.
                if (textsOnly) {
                    QString trimmed = name.isString() ? name.string() : QString();
                    qsizetype from = 0, to = trimmed.size();
                    while (from < to && (trimmed[from] == QLatin1Char(' ') || trimmed[from] == QLatin1Char('\t')))
                        ++from;
                    while (to > from && (trimmed[to - 1] == QLatin1Char(' ') || trimmed[to - 1] == QLatin1Char('\t')))
                        --to;
                    trimmed = trimmed.mid(from, to - from);
                    e.organizer = !trimmed.isEmpty() ? std::optional<QString>(trimmed) : optionalText(email);
                }
            }
        } else if (key == "id")
            e.cacheID = optionalWhole(value);
        else if (key == "occurrence_id")
            e.occurrenceID = optionalUuid(value);
        else if (key == "series_id")
            e.seriesID = optionalUuid(value);
        else if (key == "source_id")
            e.sourceID = optionalWhole(value);
        else if (key == "identity_resolution")
            e.identityResolution = optionalText(value);
        else if (key == "join_url")
            e.rawJoinURL = optionalText(value);
        else if (key == "my_response")
            e.myResponse = optionalText(value);
        else if (key == "is_all_day")
            e.isAllDay = value.isPresent() && value.element().is_bool() && value.element().get_bool().value();
    });
    return e;
}

// Absent optional values are left out, while attendees are written even when empty. The local
// event id and local series key are not written, so they do not survive a round trip.
QByteArray UpcomingEvent::encode() const
{
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    const auto text = [](const QString &s) { return s.toStdString(); };
    o["uid"] = text(uid);
    o["title"] = text(title);
    o["starts_at"] = text(wireDate(startsAt));
    o["ends_at"] = text(wireDate(endsAt));
    if (location)
        o["location"] = text(*location);
    nlohmann::ordered_json people = nlohmann::ordered_json::array();
    for (const QString &a : attendees)
        people.push_back(text(a));
    o["attendees"] = std::move(people);
    // Written as a name even if the text came from the email, which is where reading looks first.
    if (organizer)
        o["organizer"] = nlohmann::ordered_json{{"name", text(*organizer)}};
    if (cacheID)
        o["id"] = *cacheID;
    if (occurrenceID)
        o["occurrence_id"] = text(uuidText(*occurrenceID));
    if (seriesID)
        o["series_id"] = text(uuidText(*seriesID));
    if (sourceID)
        o["source_id"] = *sourceID;
    if (identityResolution)
        o["identity_resolution"] = text(*identityResolution);
    if (rawJoinURL)
        o["join_url"] = text(*rawJoinURL);
    if (myResponse)
        o["my_response"] = text(*myResponse);
    o["is_all_day"] = isAllDay;
    return QByteArray::fromStdString(o.dump());
}

// Attendees must match in order. Their counts are compared before std::equal, which walks the
// second list to the length of the first.
bool operator==(const UpcomingEvent &a, const UpcomingEvent &b)
{
    // Cheap fields first: most unequal pairs differ in their times or numbers.
    return a.startsAt == b.startsAt && a.endsAt == b.endsAt && a.isAllDay == b.isAllDay && a.cacheID == b.cacheID &&
           a.sourceID == b.sourceID && a.occurrenceID == b.occurrenceID && a.seriesID == b.seriesID &&
           sameText(a.localEventID, b.localEventID) && sameText(a.localSeriesKey, b.localSeriesKey) &&
           sameText(a.identityResolution, b.identityResolution) && sameText(a.uid, b.uid) &&
           sameText(a.title, b.title) && sameText(a.location, b.location) &&
           a.attendees.size() == b.attendees.size() &&
           std::equal(a.attendees.begin(), a.attendees.end(), b.attendees.begin(),
                      [](const QString &x, const QString &y) { return sameText(x, y); }) &&
           sameText(a.organizer, b.organizer) && sameText(a.myResponse, b.myResponse) &&
           sameText(a.rawJoinURL, b.rawJoinURL);
}

MeetingSeriesChoice MeetingSeriesChoice::decode(const JsonNode &node)
{
    if (!node.isObject())
        node.fail(QStringLiteral("expected an object"));
    MeetingSeriesChoice choice;
    const JsonNode id = node["id"];
    const JsonNode title = node["title"];
    // Unlike an event's fields, the id and title are required, and one that is not text fails the
    // decode.
    if (!id.isString())
        id.fail(QStringLiteral("expected text"));
    if (!title.isString())
        title.fail(QStringLiteral("expected text"));
    choice.id = id.string();
    choice.title = title.string();
    const JsonNode events = node["calendar_events"];
    // A null leaves the events unset, which differs from an empty list: meetingChoices keeps the
    // first and drops the second.
    if (!events.isNull()) {
        if (!events.isArray())
            events.fail(QStringLiteral("expected an array"));
        std::vector<UpcomingEvent> list;
        events.forEach([&](const JsonNode &e) { list.push_back(UpcomingEvent::decode(e)); });
        choice.calendarEvents = std::move(list);
    }
    return choice;
}

// A failing choice or event fails the whole call. Choices keep their order, and one stays when its
// events are unknown or at least one of them is not an availability marker.
std::vector<MeetingSeriesChoice> MeetingSeriesChoice::meetingChoices(const QByteArray &json)
{
    const JsonDocument document(json);
    const JsonNode root = document.root();
    if (!root.isArray())
        root.fail(QStringLiteral("expected an array"));
    std::vector<MeetingSeriesChoice> out;
    root.forEach([&](const JsonNode &node) {
        MeetingSeriesChoice choice = decode(node);
        if (!choice.calendarEvents ||
            std::any_of(choice.calendarEvents->begin(), choice.calendarEvents->end(),
                        [](const UpcomingEvent &e) { return !e.isAvailabilityMarker(); }))
            out.push_back(std::move(choice));
    });
    return out;
}

// Puts back the padding of a base64 key so that padded and unpadded spellings compare equal. No
// base64 text has a length of 4n + 1 without padding, so such a key is returned as it is, like an
// empty one.
QString canonicalSeriesKey(const QString &key)
{
    if (key.isEmpty() || key.size() % 4 == 1)
        return key;
    // Any other character, including an "=" already there, "-" or "_", means the key is not plain
    // unpadded base64 and is left alone.
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('/'))
            return key;
    // A length of 10 gets two signs and 11 gets one; the outer remainder turns 4 into 0, so a
    // length of 12 gets none.
    return key + QString((4 - key.size() % 4) % 4, QLatin1Char('='));
}

} // namespace ostrel
