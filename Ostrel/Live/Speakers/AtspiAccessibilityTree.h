#pragma once

// The desktop's accessibility tree through AT-SPI: the accessibility bus that org.a11y.Bus names
// on the session bus, its registry of programs, and the objects those programs export. Programs
// are known by the names their toolkits give them, mapped to the meeting programs' identifiers.

#include "Ostrel/Live/Speakers/AccessibilityTree.h"

#include <memory>

namespace ostrel::live {

class AtspiAccessibilityTree final : public AccessibilityTree {
public:
    AtspiAccessibilityTree();
    ~AtspiAccessibilityTree() override;

    // Reachable accessibility bus: on the desktop, reading other programs needs nothing more.
    bool isTrusted() override;
    std::vector<RunningApplication> runningApplications(const QString &bundleID) override;
    Answer copyValue(const AccessibilityElement &element, const QString &attribute, double timeout) override;
    std::pair<Status, std::int64_t> valueCount(const AccessibilityElement &element, const QString &attribute, double timeout) override;
    Answer copyValues(const AccessibilityElement &element, const QString &attribute, std::int64_t count, double timeout) override;
    Status setBoolean(const AccessibilityElement &element, const QString &attribute, bool value, double timeout) override;

    // The meeting program a toolkit's program name stands for; none for other programs.
    static std::optional<QString> bundleIDForProgram(const QString &name);
    // The reader's role name ("AXButton"...) of an AT-SPI role name ("push button"...).
    static QString roleName(const QString &atspiRole);

private:
    class Bus;
    std::unique_ptr<Bus> m_bus;
};

} // namespace ostrel::live
