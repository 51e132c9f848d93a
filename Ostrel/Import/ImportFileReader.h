#pragma once

// Reads the files and folders chosen for an import into one draft: Markdown and text, HTML, Word,
// Evernote exports, CSV lists, images and PDFs, ZIP exports and TextBundles, Obsidian vaults.
// Attachments are staged for the draft; files that fail become blocked candidates. Runs off the
// main thread; everything after the selection works on the bytes in memory.

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Import/ImportDraft.h"

#include <QtCore/QStringList>

#include <optional>

namespace ostrel::ImportFileReader {

// Throws ImportCSV::Failure for a selection it refuses (a chosen symbolic link, the size and count
// limits, two files with one path) and when nothing supported was found; CancelledError once
// `cancel` is cancelled.
ImportDraft read(const QStringList &paths, const QString &draftID, const std::optional<QString> &stagingDirectory,
                 bool obsidian, const CancellationToken &cancel = {});

enum class AssetMode { embed, source };

// Checks, converts where needed and stages one attachment; returns the Markdown link that stands
// for it and records it in `assets`. Throws ImportCSV::Failure with the user's message.
QString makeAsset(const QByteArray &bytes, const QString &name, const std::optional<QString> &mime, AssetMode mode,
                  const QString &draftID, const std::optional<QString> &stagingDirectory,
                  std::vector<SyncOp::ImportAsset> &assets);

} // namespace ostrel::ImportFileReader
