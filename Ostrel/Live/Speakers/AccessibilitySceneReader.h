#pragma once

// Reads a bounded, filtered copy of a meeting program's accessibility tree (Zoom, Teams, Meet in
// Chrome) into one scene for the speaker interpreter. Every read stops at fixed limits of
// elements, depth, children, characters and time; nothing of a failed read is returned.

#include "Ostrel/Live/Speakers/AccessibilityTree.h"
#include "Ostrel/Live/Speakers/MeetingSpeakerObserver.h"

#include <memory>

namespace ostrel::live {

// The Teams process whose accessibility support was last switched on.
struct TeamsSpeakerAccessibilityPreparation {
    std::optional<std::int32_t> attemptedPID;
};

class AccessibilitySceneReader final : public MeetingSpeakerAXSource {
public:
    static inline const QString kZoom = QStringLiteral("us.zoom.xos");
    static inline const QString kTeams = QStringLiteral("com.microsoft.teams2");
    static inline const QString kChrome = QStringLiteral("com.google.Chrome");

    AccessibilitySceneReader(std::shared_ptr<AccessibilityTree> tree, MeetingSpeakerAXLimits limits = {},
                             std::shared_ptr<TeamsSpeakerAccessibilityPreparation> teams =
                                 std::make_shared<TeamsSpeakerAccessibilityPreparation>());

    std::pair<std::vector<MeetingSpeakerAXScene>, std::optional<MeetingSpeakerStatus>> readScenes() override;

    const std::optional<QString> &cachedZoomAccount() const { return m_cachedZoomAccount; }
    // The display name of a menu title of the form "Name (address@example.com)".
    static std::optional<QString> accountName(const QString &menuTitle);
    // Among the candidate meeting windows' identifiers, the one to read.
    static std::optional<std::size_t> zoomMeetingWindowIndex(const std::vector<QString> &identifiers);

private:
    struct Budget;
    enum class Failure { unavailable, budgetExceeded };

    AccessibilityTree::Value copyValue(const AccessibilityElement &element, const QString &attribute, Budget &budget);
    QString copyString(const AccessibilityElement &element, const QString &attribute, Budget &budget);
    std::vector<AccessibilityElement> copyElements(const AccessibilityElement &element, const QString &attribute, std::int64_t maximum,
                                                   Budget &budget);
    QString copyURLString(const AccessibilityElement &element, Budget &budget);
    QStringList copyClassList(const AccessibilityElement &element, Budget &budget);
    MeetingSpeakerAXNode readNode(const AccessibilityElement &element, const QString &bundleID, std::int64_t depth, bool inRoster,
                                  bool marking, Budget &budget);
    std::optional<std::pair<AccessibilityElement, QString>> focusedMeetWebArea(const AccessibilityElement &application, Budget &budget);
    std::optional<AccessibilityElement> zoomWindow(const AccessibilityElement &application, std::vector<AccessibilityElement> windows,
                                                   Budget &budget);
    std::optional<AccessibilityElement> teamsWindow(const AccessibilityElement &application, std::vector<AccessibilityElement> windows,
                                                    Budget &budget);
    void prepareTeams(const AccessibilityTree::RunningApplication &instance, Budget &budget);
    std::optional<QString> zoomAccountName(const AccessibilityElement &application, Budget &budget);
    void collectAccountNames(const AccessibilityElement &element, std::int64_t depth, Budget &budget, QHash<QString, QString> &into);
    void checkDepthAndTime(std::int64_t depth, const Budget &budget);
    double messagingTimeout(const Budget &budget);

    std::shared_ptr<AccessibilityTree> m_tree;
    MeetingSpeakerAXLimits m_limits;
    std::shared_ptr<TeamsSpeakerAccessibilityPreparation> m_teams;
    std::optional<QString> m_cachedZoomAccount;
};

} // namespace ostrel::live
