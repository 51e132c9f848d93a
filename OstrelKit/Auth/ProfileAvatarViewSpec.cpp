/*
 * Picks photo, initials or icon for the account picture and fills only the text that choice needs,
 * so the other string stays empty; a name of spaces alone falls through to the icon.
 */
#include "OstrelKit/Auth/ProfileAvatarViewSpec.h"

#include "OstrelKit/Auth/ProfileAvatar.h"
#include "OstrelKit/Support/AIWritingAction.h"

namespace ostrel {

ProfileAvatarViewSpec ProfileAvatarViewSpec::make(const QString &name, bool hasCurrentPhoto)
{
    ProfileAvatarViewSpec spec;
    if (hasCurrentPhoto) {
        spec.content = Content::Photo;
    } else if (!name.trimmed().isEmpty()) {
        spec.content = Content::Initials;
        spec.initials = ProfileAvatar::initials(name);
    } else {
        spec.content = Content::Icon;
        spec.iconAsset = AppIconAssets::assetName(QStringLiteral("person"));
    }
    return spec;
}

} // namespace ostrel
