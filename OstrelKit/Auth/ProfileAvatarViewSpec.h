#pragma once

#include <QtCore/QString>

namespace ostrel {

// What the round account picture shows, worked out from the model alone.
struct ProfileAvatarViewSpec {
    enum class Content { Photo, Initials, Icon };
    Content content = Content::Icon;
    QString initials;       // with Content::Initials
    QString iconAsset;      // with Content::Icon: the kit asset of the "person" symbol
    bool clipToCircle = true;
    bool accessible = false;   // decorative: hidden from accessibility

    // First match wins: a photo loaded for the current identity, the initials of a name that is
    // not blank, the person icon.
    static ProfileAvatarViewSpec make(const QString &name, bool hasCurrentPhoto);
};

} // namespace ostrel
