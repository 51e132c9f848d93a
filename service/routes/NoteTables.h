#pragma once

#include <optional>
#include <string>

#include "routes/RouteSupport.h"

namespace ostrel::service {

// The notes of each account. Other families that change a note (filing it in a category) load,
// change and store it through these, so a note's version moves with every change.
const DocumentTable &noteTable();
std::optional<Doc> loadNote(Store &store, const QString &owner, const QString &id);
// Stores the note with a fresh "updated_at" (`changedAt` when given: a note just made was changed
// when it was made) and a "snippet" that follows its body.
Doc storeNote(Store &store, const QString &owner, Doc note, std::optional<std::string> changedAt = std::nullopt);
// The text under a note's title line as lists show it: plain words, at most 140 characters.
QString noteSnippet(const std::string &body);
// The account's live note category with that name's key, made when there is none; its id.
QString categoryNamed(Store &store, const QString &owner, const QString &name);
// A category's key: its name trimmed and lower-cased.
QString categoryKey(const QString &name);

} // namespace ostrel::service
