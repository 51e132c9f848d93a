#pragma once

// The pieces of a writing change that can be taken back: its undo, and the title line that a
// retitle writes into a note body and takes out again.

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>

namespace ostrel {

// Puts the item back as it was; throws WritingChangeError when that would lose newer work.
struct WritingUndo {
    std::function<QCoro::Task<>()> restore;
};

// Trimmed of blanks, "#", quotes and apostrophes; throws WritingChangeError::invalidTitle when
// empty, longer than 500 characters or spread over several lines.
QString validatedWritingTitle(const QString &proposed);
// The first line without a leading "# ".
QString noteBodyFirstLineTitle(const QString &body);
// A heading first line ("#" to "######", then a blank or the end) is replaced by "# title";
// otherwise, a tag line like "#work #q3" included, that line goes in first.
QString noteBodyReplacingTitle(const QString &body, const QString &title);
// Undoes noteBodyReplacingTitle below later edits; throws WritingChangeError::changed when the
// heading line no longer reads "# applied".
QString noteBodyRestoringTitle(const QString &current, const QString &applied, const QString &previous);

// Task markers at line starts as ballot boxes, for read-only previews of a result.
QString markdownWithCheckboxGlyphs(QString markdown);

} // namespace ostrel
