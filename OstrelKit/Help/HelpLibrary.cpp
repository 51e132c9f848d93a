/*
 * Turns a Markdown article into a title, an intro and anchored sections, then breaks section text
 * down for display. article() strips image placeholders first, then walks the lines once and names
 * the sections through anchor(); blocks() splits a body into prose and callouts, and topicGroups()
 * reads the links of level 2 sections. Both anchors and callout labels rest on plainText(), so a
 * change there moves link targets as well as callout detection. No parsing state is kept between
 * calls.
 */
#include "OstrelKit/Help/HelpLibrary.h"

#include "OstrelKit/Help/HelpInventory.h"
#include "OstrelKit/Help/HelpRoute.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/Log.h"

#include "OstrelKit/Base/TextMeasure.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace ostrel::HelpLibrary {

namespace {

bool isBlankOrBreak(QChar c)
{
    return isBlankCharacter(c) || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028'
           || c == u'\u2029';
}

// Trims line breaks as well as blanks, which joined multi-line text needs at both ends; blank
// lines inside the text stay.
QString trimmedAll(const QString &text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlankOrBreak(text[from]))
        ++from;
    while (to > from && isBlankOrBreak(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

// Lies outside the 16-bit range, so the QString holds it as a surrogate pair and a search needs
// the whole string, not one QChar.
const QString kPicture = QString::fromUcs4(U"\U0001F5BC");

} // namespace

// "getting-started" becomes "Getting started": only the first word is recased, and doubled hyphens
// collapse. An id without words, such as "-", comes back unchanged.
QString titleFromID(const QString &id)
{
    QStringList pieces = id.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return id;
    QString &first = pieces.first();
    first = first.left(1).toUpper() + first.mid(1).toLower();
    return pieces.join(QLatin1Char(' '));
}

// Marks go before links are matched, so "**[Tasks](tasks.md)**" gives "Tasks": a link keeps its
// label and loses its target.
QString plainText(const QString &line)
{
    QString text = line;
    for (const char *mark : {"**", "*", "`", "__", "_"})
        text.remove(QLatin1String(mark));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]*)\\]\\(([^)]*)\\)"));
    text.replace(link, QStringLiteral("\\1"));
    return trimmedBlanks(text);
}

// "Notes & Tasks!" passes through "notes--tasks" to "notes-tasks". The result holds letters,
// numbers and single inner hyphens, which HelpRoute::normalizedAnchor() also accepts; it is empty
// when the heading has no letter or number.
QString anchor(const QString &heading)
{
    const QString lowered = plainText(heading).toLower();
    QString slug;
    for (const char32_t c : lowered.toStdU32String()) {
        const QString ch = QString::fromUcs4(&c, 1);
        if (QChar::isLetterOrNumber(c))
            slug += ch;
        else if (c == U' ' || c == U'-' || c == U'_')
            slug += QLatin1Char('-');
    }
    // One pass does not finish a longer run ("---" becomes "--"), so it repeats until no pair is
    // left.
    while (slug.contains(QLatin1String("--")))
        slug.replace(QLatin1String("--"), QLatin1String("-"));
    qsizetype from = 0, to = slug.size();
    while (from < to && slug[from] == u'-')
        ++from;
    while (to > from && slug[to - 1] == u'-')
        --to;
    return slug.mid(from, to - from);
}

QString removingImagePlaceholders(const QString &markdown)
{
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QStringList kept;
    for (qsizetype i = 0; i < lines.size();) {
        const QString trimmed = trimmedBlanks(lines[i]);
        // Drops the quote from the picture line to its last line, caption included; quote lines
        // above the picture stay.
        if (trimmed.startsWith(QLatin1Char('>')) && trimmed.contains(kPicture)) {
            ++i;
            while (i < lines.size() && trimmedBlanks(lines[i]).startsWith(QLatin1Char('>')))
                ++i;
            // With a blank line on both sides of the placeholder, the second one goes too, so no
            // double gap is left behind.
            if (i < lines.size() && trimmedBlanks(lines[i]).isEmpty() && !kept.isEmpty() && trimmedBlanks(kept.last()).isEmpty())
                ++i;
            continue;
        }
        kept << lines[i];
        ++i;
    }
    return kept.join(QLatin1Char('\n'));
}

HelpArticle article(const QString &id, const QString &markdown)
{
    HelpArticle a;
    a.id = id;
    a.title = titleFromID(id);
    a.markdown = removingImagePlaceholders(markdown);
    QStringList intro, body;
    // A heading waits here while its body is collected; it becomes a section when the next level 2
    // or 3 heading, or the end of the text, arrives.
    std::optional<std::pair<QString, int>> pending;
    QSet<QString> used;
    bool inSection = false;
    const auto finish = [&] {
        if (!pending)
            return;
        const QString base = anchor(pending->first);
        QString name = base;
        // A second "Tips" gets "tips-1", and a later "Tips 1" finds that taken and becomes
        // "tips-1-1". Adding or reordering equal headings therefore changes which section a link
        // reaches.
        for (int n = 1; used.contains(name); ++n)
            name = base + QLatin1Char('-') + QString::number(n);
        used.insert(name);
        a.sections.push_back({id, name, pending->first, pending->second, trimmedAll(body.join(QLatin1Char('\n')))});
        pending.reset();
        body.clear();
    };
    for (const QString &line : a.markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            int level = 0;
            while (level < line.size() && line[level] == u'#')
                ++level;
            const QString rest = line.mid(level);
            // "#tag" has no space after the hashes, so it falls through and stays ordinary text.
            if (rest.startsWith(QLatin1Char(' '))) {
                const QString text = trimmedBlanks(rest);
                if (level == 2 || level == 3) {
                    // Has to run before pending is overwritten, or the previous heading would be
                    // lost and its text would run on into this section.
                    finish();
                    pending = std::make_pair(plainText(text), level);
                    inSection = true;
                } else if (level == 1) {
                    a.title = plainText(text);
                } else {
                    body << line;
                }
                continue;
            }
        }
        (inSection ? body : intro) << line;
    }
    // No heading follows the last section, so it is stored here.
    finish();
    a.intro = trimmedAll(intro.join(QLatin1Char('\n')));
    return a;
}

std::vector<HelpBlock> blocks(const QString &body)
{
    std::vector<HelpBlock> out;
    QStringList prose, callout;
    std::optional<HelpCalloutKind> open;
    // The labels are stripped just like the quote lines they are compared with, so "**Tip:**" and
    // "Tip:" match.
    const QString tip = plainText(Strings::Help::tip()), note = plainText(Strings::Help::note());
    const auto emitProse = [&] {
        const QString text = trimmedAll(prose.join(QLatin1Char('\n')));
        // The callout kind means nothing for prose but counts in operator==, so it is the same for
        // all prose blocks.
        if (!text.isEmpty())
            out.push_back({HelpBlock::Kind::prose, HelpCalloutKind::tip, text});
        prose.clear();
    };
    const auto emitCallout = [&] {
        const QString text = trimmedAll(callout.join(QLatin1Char('\n')));
        if (!text.isEmpty())
            out.push_back({HelpBlock::Kind::callout, open.value_or(HelpCalloutKind::tip), text});
        callout.clear();
        open.reset();
    };
    for (const QString &line : body.split(QLatin1Char('\n'))) {
        const QString trimmed = trimmedBlanks(line);
        if (trimmed.startsWith(QLatin1Char('>'))) {
            const QString rest = trimmedBlanks(trimmed.mid(1));
            // An open callout takes in further quote lines even if they begin with another label;
            // two callouts need a non-quote line between them.
            if (open) {
                callout << rest;
                continue;
            }
            const QString plain = plainText(rest);
            std::optional<HelpCalloutKind> kind;
            if (plain.startsWith(tip))
                kind = HelpCalloutKind::tip;
            else if (plain.startsWith(note))
                kind = HelpCalloutKind::note;
            if (!kind) {
                // A quote without a label stays prose and keeps its ">".
                prose << line;
                continue;
            }
            // Prose gathered so far goes out first, which keeps the blocks in reading order.
            emitProse();
            open = kind;
            callout << rest;
            continue;
        }
        if (open)
            emitCallout();
        prose << line;
    }
    // Only one buffer can hold text here: opening a callout empties prose, and a non-quote line
    // closes the callout before prose grows again.
    if (open)
        emitCallout();
    emitProse();
    return out;
}

bool hasTopicGroups(const QString &articleID)
{
    const auto &topics = HelpInventory::topicIDs();
    return articleID != QLatin1String("shortcuts") && std::find(topics.begin(), topics.end(), articleID) != topics.end();
}

std::vector<HelpTopicGroup> topicGroups(const HelpArticle &article)
{
    std::vector<HelpTopicGroup> groups;
    if (!hasTopicGroups(article.id))
        return groups;
    // A named copy is needed because value() returns by value, and begin() and end() must come
    // from the same vector.
    const auto listed = HelpInventory::articlesByTopic().value(article.id);
    const QSet<QString> topicArticles(listed.begin(), listed.end());
    QSet<QString> placed;
    static const QRegularExpression target(QStringLiteral("\\]\\(([^)]+)\\)"));
    for (const HelpSection &section : article.sections) {
        // A level 3 section is an entry of its own, so links under it do not count for the level 2
        // heading above.
        if (section.level != 2)
            continue;
        std::vector<QString> list;
        auto it = target.globalMatch(section.body);
        while (it.hasNext()) {
            const auto action = HelpLinkAction::resolve(it.next().captured(1), article.id);
            if (!action || action->kind != HelpLinkAction::Kind::article)
                continue;
            // An article goes to the first section that links to it; links that lead out of the
            // topic are ignored.
            if (!topicArticles.contains(action->article) || placed.contains(action->article))
                continue;
            placed.insert(action->article);
            list.push_back(action->article);
        }
        if (!list.empty())
            groups.push_back({article.id + QLatin1Char('#') + section.anchor, section.heading, std::move(list)});
    }
    return groups;
}

std::vector<HelpArticle> loadShipped()
{
    std::vector<HelpArticle> articles;
    for (const QString &id : HelpInventory::allIDs()) {
        QFile file(QStringLiteral(":/help/") + id + QStringLiteral(".md"));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(Log::app, "help article missing: %s", qPrintable(id));
            // The result can be shorter than allIDs(), so positions in the two lists need not
            // match.
            continue;
        }
        articles.push_back(article(id, QString::fromUtf8(file.readAll())));
    }
    return articles;
}

} // namespace ostrel::HelpLibrary
