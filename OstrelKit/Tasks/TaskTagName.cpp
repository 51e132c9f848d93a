/*
 * Brings tag names into one form, trimmed and then in lower case, and checks new names. The checks
 * in validated run on that form rather than on the typed text, so outer white space does not count
 * towards the length. Rewriting a task's tags is handed on to renamedTags.
 */
#include "OstrelKit/Tasks/TaskTagName.h"

#include "OstrelKit/Models/TaskTagRenaming.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <unicode/uchar.h>

namespace ostrel::TaskTagName {

QString ValidationError::errorDescription() const
{
    return m_kind == invalid ? QCoreApplication::translate("TaskTagName", "Enter a tag name with 1 to 64 characters.")
                             : QCoreApplication::translate("TaskTagName", "A tag with this name already exists.");
}

const char *ValidationError::what() const noexcept
{
    return m_kind == invalid ? "invalid tag name" : "duplicate tag name";
}

QString trimmedUnicode(const QString &text)
{
    const std::u32string scalars = text.toStdU32String();
    std::size_t from = 0, to = scalars.size();
    const auto space = [](char32_t c) { return u_isUWhiteSpace(UChar32(c)) || c == 0x85; };
    while (from < to && space(scalars[from]))
        ++from;
    // The bound from keeps text made only of white space from running past the front; it comes out
    // empty.
    while (to > from && space(scalars[to - 1]))
        --to;
    return QString::fromStdU32String(scalars.substr(from, to - from));
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // The control ranges 0x00 to 0x1F and 0x7F to 0x9F.
        return u <= 0x1F || (u >= 0x7F && u <= 0x9F);
    });
}

QString normalized(const QString &name)
{
    return trimmedUnicode(name).toLower();
}

QString validated(const QString &name)
{
    const QString normal = normalized(name);
    // Counts code points, not UTF-16 units: an emoji stored as a surrogate pair counts once
    // towards the 64.
    const auto scalars = normal.toStdU32String().size();
    if (normal.isEmpty() || scalars > 64 || hasControlCharacter(normal))
        throw ValidationError(ValidationError::invalid);
    return normal;
}

std::vector<QString> renaming(const QString &oldTag, const std::optional<QString> &newTag, const std::vector<QString> &tags)
{
    return renamedTags(oldTag, newTag, tags);
}

} // namespace ostrel::TaskTagName
