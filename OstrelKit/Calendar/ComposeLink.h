#pragma once

// An e-mail to be written, handed to the mail program as a link: a "mailto" link (with the
// body while the link stays short enough), or Gmail's or Outlook on the web's compose page
// (never with the body). When the link does not carry the body the caller puts it on the
// clipboard.

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace ostrel::ComposeLink {

enum class Target { mail, gmail, outlook };

struct Draft {
    std::vector<QString> recipients;
    QString subject;
    QString body;
};

struct Handoff {
    QUrl url;
    bool bodyOnPasteboard = false;
    friend bool operator==(const Handoff &, const Handoff &) = default;
};

inline constexpr int maximumMailtoLength = 1800;
inline constexpr auto gmailHost = "mail.google.com";
inline constexpr auto outlookHost = "outlook.office.com";

const QSet<QString> &webMailHosts();
std::optional<Handoff> handoff(const Draft &draft, Target target);
bool isAllowed(const QUrl &url);
std::vector<QString> normalizedRecipients(const std::vector<QString> &recipients);
bool isValidAddress(const QString &address);
QString sanitizedSubject(const QString &subject);
QString normalizedBody(const QString &body);

} // namespace ostrel::ComposeLink
