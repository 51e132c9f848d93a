#pragma once

// What the account pane shows, as plain values: which of its three states, the texts of its rows,
// which controls are enabled, the usage meters and the device rows. The widgets only draw this.

#include "OstrelKit/Base/Date.h"
#include "OstrelKit/Models/AccountOverview.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace ostrel {

struct AccountPaneInput {
    std::optional<AccountOverview> account;
    bool loading = false;
    bool modelBusy = false;
    bool photoBusy = false;
    bool linking = false;
    bool googleAvailable = false;
    bool hasExternalSignIn = false;
    bool emailChanged = false;
    bool passwordChanged = false;
    Date now = Date::now();
};

struct UsageMeterSpec {
    QString title;
    QString value;
    double progress = 0;  // 0...1
};

struct DeviceRowSpec {
    QString id;
    QString title;
    QString caption; // empty: no line
    QString icon;
    bool current = false;
    bool signOutEnabled = false;  // no button at all for the current device or an id that names no path segment
    bool offersSignOut = false;
};

struct AccountPaneSpec {
    enum class State { loading, signedOut, account, failureOnly };
    State state = State::signedOut;

    // Header
    QString headerName;
    QString headerEmail;

    // Profile
    bool changeEmailEnabled = false;
    bool editNameEnabled = false;
    std::optional<QString> emailNote;
    std::optional<QString> emailChangedNote;
    std::optional<QString> passwordChangedNote;

    // Sign-in methods
    QString passwordCaption;
    QString passwordButton;
    bool passwordButtonEnabled = false;
    bool googleLinked = false;
    QString googleCaption;
    QString googleButton;
    bool googleButtonEnabled = false;
    std::optional<QString> googleNote;

    // Usage
    bool usageAvailable = false;
    QString monthTitle;
    std::optional<QString> resetText;
    std::vector<UsageMeterSpec> meters;

    // Devices and sign-out
    std::vector<DeviceRowSpec> devices;
    bool signOutEnabled = false;
    bool paneBusy = false;
};

namespace AccountPane {

AccountPaneSpec spec(const AccountPaneInput &input);

// The month a usage period names ("2025-06-01" -> "June 2025"), else the text unchanged.
QString monthTitle(const QString &month);
// "Resets Jul 1" for an ISO-8601 instant with a zone and no fraction; none otherwise.
std::optional<QString> resetText(const std::optional<QString> &resetsAt);
// used / max(limit, 1) clamped to 0...1; an absent limit counts as 1.
double meterProgress(std::optional<std::int64_t> used, std::optional<std::int64_t> limit);
// Binary byte counts: "512 bytes", "1.5 KB", "2 GB".
QString byteCount(std::int64_t bytes);
// Named relative wording with wide units ("yesterday", "2 hours ago").
QString relativeTime(Date then, Date now);

} // namespace AccountPane
} // namespace ostrel
