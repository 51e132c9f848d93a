#pragma once

#include "Ostrel/Window/SectionPages.h"

#include <QtCore/QString>

namespace ostrel::app {

// The section pages that need the web engine (the notes with their editor) live in a module
// beside the program, loaded the first time one of them is made: the web engine's libraries cost
// a start a fifth of a second or more and tens of megabytes, and most starts never show an editor.
namespace WebPagesModule {

// The module's entry: fills the pages it makes.
inline constexpr auto kEntry = "ostrelWebSectionPages";
using Entry = void (*)(SectionPages *pages);

// "libostrel-web.so" in the program's folder.
QString defaultPath();

// Pages that load the module at `path` when the notes page is first shown (or the notes are first
// exported) and hold the module's own page; every other section has no page here. A module that
// will not load or lacks the entry is logged once and the notes page shows its quiet state.
SectionPages deferred(const QString &path);

} // namespace WebPagesModule
} // namespace ostrel::app
