#pragma once

// Reads RTF into text runs with the formatting an imported note keeps (bold, italic,
// strike-through, links) and the pictures it holds, then writes the runs as Markdown. Refusals
// are ImportCSV::Failure with the user's message.

#include "OstrelKit/Base/Cancellation.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace ostrel::ImportRTF {

struct Run {
    QString text;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    std::optional<QString> link;
    // A picture or attached file in place of text.
    struct Attachment {
        QString name;
        QByteArray bytes; // empty: look the name up in the package
    };
    std::optional<Attachment> attachment;
};

// The most runs one file may give; past it the file is refused (ImportCSV::Failure).
inline constexpr std::size_t maximumRuns = 100'000;

// Throws CancelledError once `cancel` is cancelled.
std::vector<Run> runs(const QByteArray &rtf, const CancellationToken &cancel = {});

// Stages an attachment and returns its Markdown link; throws ImportCSV::Failure when it cannot.
using Stage = std::function<QString(const QByteArray &bytes, const QString &name)>;
// `lookup` finds the bytes of an attachment named without contents (an RTFD package's files).
// Every attachment is tried; the last failure is thrown after the walk.
QString markdown(const std::vector<Run> &runs, const Stage &stage,
                 const std::function<std::optional<QByteArray>(const QString &name)> &lookup = {});

} // namespace ostrel::ImportRTF
