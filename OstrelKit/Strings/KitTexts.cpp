/*
 * Builds the texts that need more than filling one catalogue key: the helpers choose a key by
 * their arguments, prepare an argument before it is filled in, or join separately looked-up
 * sentences with fixed separators. They keep no state of their own.
 */
#include "OstrelKit/Strings/KitTexts.h"

#include "OstrelKit/Strings/CatalogueDates.h"

namespace ostrel::Strings {

QString Common::versionLabelText(const QString &version, const QString &build)
{
    if (build.isEmpty() || build == version)
        return versionText(version);
    return versionBuildText(version, build);
}

QString InvitationEmail::invitationShareMessage(const QString &link)
{
    return Keys::invitationShareMessage_invite() + QStringLiteral("\n\n") + Keys::invitationShareMessage_workspace()
        + QStringLiteral("\n\n") + link;
}

QString MenuBar::takingNotesSinceText(Date start)
{
    return Keys::takingNotesSinceText_key(CatalogueDates::hourMinute(start));
}

QString Pipeline::stageProgressAccessibilityText(const QString &stage, bool done)
{
    QString plain = stage;
    // Removes each U+2026 character wherever it stands, while three plain dots would stay.
    // "Syncing…" goes into the key as "Syncing", so the state wording follows the word directly.
    plain.remove(QChar(0x2026));
    return done ? Keys::stageProgressAccessibilityText_done(plain)
                : Keys::stageProgressAccessibilityText_inProgress(plain);
}

QString Tasks::deleteTaskTitle(const QString &title)
{
    // isEmpty() also holds for a null QString, so a missing title gets the unnamed wording too.
    if (title.isEmpty())
        return Keys::deleteTaskTitle_unnamed();
    return Keys::deleteTaskTitle_named(title);
}

QString Tasks::deleteListTitle(const QString &name)
{
    if (name.isEmpty())
        return Keys::deleteListTitle_unnamed();
    return Keys::deleteListTitle_named(name);
}

QString Settings::unsyncedChangesWarningText(qint64 count)
{
    return Keys::unsyncedChangesWarningText_count(count) + u' ' + Keys::unsyncedChangesWarningText_clears();
}

const QString &Vocabulary::kindTitle(VocabTerms::Kind kind)
{
    switch (kind) {
    case VocabTerms::Kind::person:
        return people();
    case VocabTerms::Kind::acronym:
        return acronyms();
    case VocabTerms::Kind::term:
        return terms();
    }
    // Reached only by a value outside the named cases, such as one cast from an integer. With no
    // default label, compilers can warn when a new kind lacks a case.
    return terms();
}

QString Invites::inviteMessageText(const QString &downloadLink, const QString &inviteCode)
{
    return tryOstrelMeetingsTranscribedAnd() + u'\n' + Keys::inviteMessageText_download(downloadLink) + u'\n'
        + Keys::inviteMessageText_signUp(inviteCode);
}

QString IOS::deviceUnsyncedChangesWarningText(qint64 count)
{
    return Keys::deviceUnsyncedChangesWarningText_count(count) + u' ' + Keys::deviceUnsyncedChangesWarningText_clears();
}

} // namespace ostrel::Strings
