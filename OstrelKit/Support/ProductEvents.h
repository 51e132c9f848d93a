#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <optional>
#include <set>
#include <vector>

namespace ostrel {

// The closed list of product events; the wire name is what the analytics service receives.
enum class ProductEvent {
    appOpened, sectionViewed, signedIn, signedOut, signupCompleted, meetingCreated, meetingViewed,
    noteCreated, noteViewed, taskCreated, tasksPromoted, aiTransformCompleted, meetingQuestionAnswered,
    captureStarted, captureStopped, requestFailed,
};
const std::vector<ProductEvent> &allProductEvents();
QString productEventWireName(ProductEvent event);
std::optional<ProductEvent> productEventFromWireName(QStringView text);

// Request routes telemetry may mention: the service's path templates with every identifier
// written as "{id}", so no identifier of the user's data leaves the machine.
namespace RouteTemplates {

// The template of a URL's path ("/api/meetings/{id}/chat"), or nullopt when none fits.
std::optional<QString> routeTemplate(const std::optional<QUrl> &url);
std::optional<QString> routeTemplateForPath(const QString &decodedPath);
bool isKnownRoute(const QString &route);
const std::set<QString> &knownRoutes();
std::size_t templateCount();

// The product event a successful request stands for ("POST" on a creating route).
std::optional<ProductEvent> eventFor(const QString &method, const QString &route);

} // namespace RouteTemplates

inline std::optional<QString> routeTemplate(const std::optional<QUrl> &url) { return RouteTemplates::routeTemplate(url); }

} // namespace ostrel
