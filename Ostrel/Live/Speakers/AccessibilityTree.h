#pragma once

// The platform's accessibility tree as the speaker scene reader reads it: elements of running
// programs and their attributes under the names the reader uses ("AXRole", "AXChildren"...).
// AtspiAccessibilityTree is the desktop's implementation; tests give a fake tree.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::live {

// One element: a bus name and an object path on the accessibility bus.
struct AccessibilityElement {
    QString service;
    QString path;
    friend bool operator==(const AccessibilityElement &, const AccessibilityElement &) = default;
    std::uint64_t hash() const;
};

class AccessibilityTree {
public:
    // An attribute's value: absent, a Boolean, a text (addresses included), an element, a list
    // of elements or a list of texts.
    using Value = std::variant<std::monostate, bool, QString, AccessibilityElement, std::vector<AccessibilityElement>, QStringList>;
    enum class Status { ok, noValue, unsupported, failed };
    struct Answer {
        Status status = Status::ok;
        Value value;
    };
    struct RunningApplication {
        std::int32_t pid = 0;
        AccessibilityElement element;
    };

    virtual ~AccessibilityTree() = default;

    // Whether this process may read other programs' trees; never asks the user.
    virtual bool isTrusted() = 0;
    // Every running instance of the program known by `bundleID`.
    virtual std::vector<RunningApplication> runningApplications(const QString &bundleID) = 0;
    // Each message waits at most `timeout` seconds for the program's answer.
    virtual Answer copyValue(const AccessibilityElement &element, const QString &attribute, double timeout) = 0;
    // The number of values of a list attribute.
    virtual std::pair<Status, std::int64_t> valueCount(const AccessibilityElement &element, const QString &attribute, double timeout) = 0;
    // The first `count` values of a list attribute.
    virtual Answer copyValues(const AccessibilityElement &element, const QString &attribute, std::int64_t count, double timeout) = 0;
    virtual Status setBoolean(const AccessibilityElement &element, const QString &attribute, bool value, double timeout) = 0;
    // Seconds of the monotonic clock.
    virtual double uptime();
};

} // namespace ostrel::live
