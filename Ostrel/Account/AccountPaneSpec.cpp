/*
 * Turns one AccountPaneInput into the plain values that the account pane draws, with nothing
 * carried over between calls. spec() first settles which state the pane is in and returns early
 * when no account is held, so texts, meters and device rows stay empty and controls stay disabled.
 * With an account it folds the three busy flags into one that gates the controls, then fills
 * header, notes, sign-in methods, usage and devices. The helpers above it do the wording: dates go
 * through ICU in GMT, and input they cannot read falls back to the raw text or to no text.
 */
#include "Ostrel/Account/AccountPaneSpec.h"

#include "Ostrel/Account/AccountSettingsModel.h"
#include "OstrelKit/Strings/CatalogueDates.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostrel::AccountPane {

using Strings::TextLookup;

namespace {

QString text(const char *key) { return TextLookup::localizedText(key); }

// Copies the UTF-16 units with an explicit length, so the result stays valid after the QString is
// gone.
std::u16string utf16(const QString &s) { return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())); }

// A date formatter in GMT from a skeleton, localized for the current locale.
QString formatGMT(double unixSeconds, const char *skeleton)
{
    // One status runs through all the ICU calls. Warnings pass U_FAILURE; an error ends in an
    // empty string, which callers treat as "could not format".
    UErrorCode status = U_ZERO_ERROR;
    const char *locale = uloc_getDefault();
    // ICU's own close function is the deleter, so the early returns below release the handle too.
    std::unique_ptr<UDateTimePatternGenerator, void (*)(UDateTimePatternGenerator *)> generator(udatpg_open(locale, &status), udatpg_close);
    if (U_FAILURE(status))
        return {};
    const std::u16string skel = utf16(QString::fromLatin1(skeleton));
    // A pattern longer than 128 units sets an overflow error and so yields an empty string. The
    // length is handed on explicitly, so no terminator is needed.
    UChar pattern[128];
    const int32_t length = udatpg_getBestPattern(generator.get(), reinterpret_cast<const UChar *>(skel.data()), int32_t(skel.size()),
                                                 pattern, 128, &status);
    if (U_FAILURE(status))
        return {};
    const std::u16string gmt = u"GMT";
    std::unique_ptr<UDateFormat, void (*)(UDateFormat *)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, reinterpret_cast<const UChar *>(gmt.data()), int32_t(gmt.size()), pattern, length, &status),
        udat_close);
    if (U_FAILURE(status))
        return {};
    UChar out[128];
    // ICU counts dates in milliseconds since 1970, hence the factor of 1000.
    const int32_t written = udat_format(format.get(), unixSeconds * 1000.0, out, 128, nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out), written);
}

QString plural(std::int64_t a, std::int64_t b, const char *key)
{
    return TextLookup::format(key, {qint64(a), qint64(b)});
}

} // namespace

QString monthTitle(const QString &month)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto match = form.match(month);
    if (!match.hasMatch())
        return month;
    // The pattern checks only the shape. "2025-02-30" matches it but is no valid date, so it comes
    // back unchanged.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return month;
    // Midnight UTC is paired with the GMT formatter. In a zone west of Greenwich, a local
    // formatter would show the first of June as May.
    const QString formatted = formatGMT(double(QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch()), "MMMMyyyy");
    return formatted.isEmpty() ? month : formatted;
}

std::optional<QString> resetText(const std::optional<QString> &resetsAt)
{
    if (!resetsAt)
        return std::nullopt;
    // Internet date and time with a zone designator, no fractional seconds.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    // The shape is checked before parsing because Qt also accepts ISO text without a zone and
    // would read it as local time.
    if (!form.match(*resetsAt).hasMatch())
        return std::nullopt;
    const QDateTime instant = QDateTime::fromString(*resetsAt, Qt::ISODate);
    if (!instant.isValid())
        return std::nullopt;
    // The day is the one in GMT: "2025-07-01T01:00:00+02:00" is 23:00 on June 30 there, so it
    // gives Jun 30.
    const QString day = formatGMT(double(instant.toSecsSinceEpoch()), "MMMd");
    if (day.isEmpty())
        return std::nullopt;
    return TextLookup::fill(text("Resets %@"), {day});
}

double meterProgress(std::optional<std::int64_t> used, std::optional<std::int64_t> limit)
{
    const double numerator = double(used.value_or(0));
    // Limits below 2, zero and negative ones included, divide by 1. Using 3 against a limit of 0
    // gives 3, clamped to a full meter, and no use gives 0.
    const double denominator = !limit || *limit < 2 ? 1.0 : double(*limit);
    return std::clamp(numerator / denominator, 0.0, 1.0);
}

QString byteCount(std::int64_t bytes)
{
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Stops at index 4, the last unit, so larger counts stay in PB.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    const QLocale locale;
    // Rounds to one decimal and drops it when it is zero: 1300 bytes are 1.27 and show as 1.3 KB,
    // while 2048 bytes show as 2 KB.
    const double rounded = std::round(value * 10.0) / 10.0;
    const QString number = rounded == std::floor(rounded) ? locale.toString(qint64(rounded)) : locale.toString(rounded, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString relativeTime(Date then, Date now) { return Strings::CatalogueDates::namedRelative(then, now); }

AccountPaneSpec spec(const AccountPaneInput &input)
{
    AccountPaneSpec s;
    const bool busy = input.modelBusy || input.photoBusy || input.linking;
    s.paneBusy = busy;
    if (!input.account) {
        // Loading counts only while no account is held; a refresh over a held account keeps
        // showing that account.
        s.state = input.loading ? AccountPaneSpec::State::loading : AccountPaneSpec::State::signedOut;
        return s;
    }
    s.state = AccountPaneSpec::State::account;
    const AccountOverview &o = *input.account;
    const AccountProfile &p = o.profile;

    s.headerName = p.displayName.isEmpty() ? p.email : p.displayName;
    s.headerEmail = p.email;

    s.changeEmailEnabled = !busy && p.hasPassword && !input.hasExternalSignIn;
    s.editNameEnabled = !busy;
    // The linked sign-in is named first, so an account that also lacks a password gets this note
    // alone. Being busy disables the button without any note.
    if (input.hasExternalSignIn)
        s.emailNote = text("Email changes are unavailable while Google or Microsoft sign-in is linked.");
    else if (!p.hasPassword)
        s.emailNote = text("Set a password before changing your email. Use Add password under Sign-in methods.");
    if (input.emailChanged)
        s.emailChangedNote = text("Your email has changed. Check both inboxes for a security notice.");
    if (input.passwordChanged)
        s.passwordChangedNote = text("Password changed. Other devices were signed out.");

    s.passwordCaption = p.hasPassword ? text("A password is set for this account.") : text("No password set");
    s.passwordButton = p.hasPassword ? text("Change password\u2026") : text("Add password");
    s.passwordButtonEnabled = !busy;

    const auto google = std::find_if(o.methods.begin(), o.methods.end(), [](const AccountMethod &m) { return m.provider == QLatin1String("google"); });
    s.googleLinked = google != o.methods.end();
    if (s.googleLinked) {
        // Unlinking must leave a way to sign in: a password or a method from another provider.
        // With Google alone the button is disabled and a note says why.
        const bool otherWay = p.hasPassword || std::any_of(o.methods.begin(), o.methods.end(), [](const AccountMethod &m) {
                                  return m.provider != QLatin1String("google");
                              });
        s.googleCaption = google->email;
        s.googleButton = text("Unlink");
        s.googleButtonEnabled = !busy && otherWay;
        if (!otherWay)
            s.googleNote = text("Add a password before unlinking Google.");
    } else {
        s.googleCaption = text("Not linked");
        // Linking is also one of the busy flags, so the button is disabled while it carries this
        // text.
        s.googleButton = input.linking ? text("Linking\u2026") : text("Link Google");
        s.googleButtonEnabled = !busy && input.googleAvailable;
        if (!input.googleAvailable)
            s.googleNote = text("Google sign-in is unavailable on this server.");
    }

    const AccountUsage &u = o.usage;
    s.usageAvailable = u.available;
    if (u.available) {
        s.monthTitle = monthTitle(u.month);
        s.resetText = resetText(u.resetsAt);
        const std::int64_t seconds = u.transcriptionSeconds.value_or(0);
        // Used time rounds up to whole minutes: 1 second gives 60 / 60 = 1, and 61 seconds give
        // 120 / 60 = 2. The limit below rounds down.
        const std::int64_t usedMinutes = seconds <= 0 ? 0 : (seconds + 59) / 60;
        const std::int64_t limitMinutes = u.transcriptionLimit.value_or(0) / 60;
        // The bar uses the raw seconds, not the rounded minutes: 90 of 600 seconds reads "2 of 10
        // min" but fills 0.15.
        s.meters.push_back({text("Transcription"), plural(usedMinutes, limitMinutes, "%lld of %lld min"),
                            meterProgress(u.transcriptionSeconds, u.transcriptionLimit)});
        s.meters.push_back({text("AI requests"), plural(u.aiRequests.value_or(0), u.aiLimit.value_or(0), "%lld of %lld"),
                            meterProgress(u.aiRequests, u.aiLimit)});
        s.meters.push_back({text("Attachments"),
                            TextLookup::fill(text("%@ of %@"), {byteCount(u.attachmentBytes.value_or(0)), byteCount(u.attachmentLimit.value_or(0))}),
                            meterProgress(u.attachmentBytes, u.attachmentLimit)});
    }

    for (const AccountDevice &d : o.sessions) {
        DeviceRowSpec row;
        row.id = d.id;
        row.title = d.deviceName.isEmpty() ? text("Signed-in device") : d.deviceName;
        row.current = d.isCurrent;
        // A device the service gave no date for (the distant past) has no last activity to tell.
        const bool undated = d.lastUsedAt.timeIntervalSinceReferenceDate() <= Date::distantPast().timeIntervalSinceReferenceDate();
        // Being current wins over being undated. Another device without a date keeps the empty
        // caption, which means no line.
        if (d.isCurrent)
            row.caption = text("This device");
        else if (!undated)
            row.caption = TextLookup::fill(text("Last active %@"), {relativeTime(d.lastUsedAt, input.now)});
        row.icon = QLocale().toLower(d.deviceName).contains(QLatin1String("iphone")) ? QStringLiteral("iphone") : QStringLiteral("laptopcomputer");
        // Whether the button exists depends on the device alone; whether it can be pressed also
        // depends on busy. The button therefore stays in place while work runs.
        row.offersSignOut = AccountSettingsModel::canSignOut(d);
        row.signOutEnabled = row.offersSignOut && !busy;
        s.devices.push_back(row);
    }
    s.signOutEnabled = !busy;
    return s;
}

} // namespace ostrel::AccountPane
