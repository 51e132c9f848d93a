#pragma once

// Helpers of the kit's text namespaces that choose between keys, format dates or join pieces.
// Helpers that only fill one key are generated from catalogue.tsv.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Strings/Catalogue.h"
#include "OstrelKit/Vocabulary/VocabTerms.h"

#include <QtCore/QString>

namespace ostrel::Strings {

namespace Common {
// "Version 1.4 (812)", or "Version 1.4" when the build is empty or equals the version.
QString versionLabelText(const QString &version, const QString &build);
} // namespace Common

namespace InvitationEmail {
// Two looked-up lines and the link, separated by an empty line.
QString invitationShareMessage(const QString &link);
} // namespace InvitationEmail

namespace MenuBar {
QString takingNotesSinceText(Date start);
} // namespace MenuBar

namespace Pipeline {
// The stage text without its ellipses, then ", done" or ", in progress".
QString stageProgressAccessibilityText(const QString &stage, bool done);
} // namespace Pipeline

namespace Tasks {
// "Delete this task?" for an empty title; a title of blanks still counts as a title.
QString deleteTaskTitle(const QString &title);
QString deleteListTitle(const QString &name);
} // namespace Tasks

namespace Settings {
// The count sentence and the fixed sentence, each looked up alone, joined by one space.
QString unsyncedChangesWarningText(qint64 count);
} // namespace Settings

namespace Vocabulary {
const QString &kindTitle(VocabTerms::Kind kind);
} // namespace Vocabulary

namespace Invites {
// Three lines joined by line feeds, no line feed at the end.
QString inviteMessageText(const QString &downloadLink, const QString &inviteCode);
} // namespace Invites

namespace IOS {
QString deviceUnsyncedChangesWarningText(qint64 count);
} // namespace IOS

} // namespace ostrel::Strings
