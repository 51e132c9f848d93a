#pragma once

// Task tag names: the normal form they are compared and stored in, the check of a typed new
// name, and the rewriting of one task's tags when a tag is renamed or deleted.

#include <QtCore/QString>

#include <exception>
#include <optional>
#include <vector>

namespace ostrel::TaskTagName {

class ValidationError : public std::exception {
public:
    enum Kind { invalid, duplicate };
    explicit ValidationError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString errorDescription() const;
    const char *what() const noexcept override;
    friend bool operator==(const ValidationError &a, const ValidationError &b) { return a.m_kind == b.m_kind; }

private:
    Kind m_kind;
};

QString normalized(const QString &name);
// The normal form; throws ValidationError::invalid for an empty name, more than 64 scalars or
// a control character.
QString validated(const QString &name);
std::vector<QString> renaming(const QString &oldTag, const std::optional<QString> &newTag, const std::vector<QString> &tags);

// Unicode white space and line breaks trimmed from both ends.
QString trimmedUnicode(const QString &text);
bool hasControlCharacter(const QString &text);

} // namespace ostrel::TaskTagName
