#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>
#include <vector>

namespace ostrel {

// The four AI rewrites of a note's text. The raw value is the wire name.
enum class AIWritingAction { organize, cleanup, concise, summarize };

namespace AIWritingActions {
const std::vector<AIWritingAction> &allCaseList();
const QStringList &allRawValues();
QString rawValue(AIWritingAction action);
std::optional<AIWritingAction> fromRawValue(QStringView text);
const QString &title(AIWritingAction action);
const QString &subtitle(AIWritingAction action);
QString symbolName(AIWritingAction action);
} // namespace AIWritingActions

// Symbol names that views ask for, mapped to the kit's icon assets ("ph-..."); a name the table
// does not hold gets "ph-list". Every asset also has a "-navigation" variant.
namespace AppIconAssets {
QString assetName(const QString &symbolName, bool navigation = false);
std::size_t symbolCount();
inline constexpr auto kFallbackAsset = "ph-list";
} // namespace AppIconAssets

} // namespace ostrel
