#pragma once

// One task's tags after a tag is renamed, or deleted (no new name): the new name takes the old
// one's place and a name met again is dropped. Shared by the task domain and the sync fold, which
// must agree on it, whatever string type each holds the tags in.

#include <algorithm>
#include <optional>
#include <vector>

namespace ostrel {

template <class Tag>
std::vector<Tag> renamedTags(const Tag &oldTag, const std::optional<Tag> &newTag, const std::vector<Tag> &tags)
{
    std::vector<Tag> result;
    for (const Tag &tag : tags) {
        const Tag *entry = &tag;
        if (tag == oldTag) {
            if (!newTag)
                continue;
            entry = &*newTag;
        }
        if (std::find(result.begin(), result.end(), *entry) == result.end())
            result.push_back(*entry);
    }
    return result;
}

} // namespace ostrel
