#pragma once

// A Word document (DOCX package, already unzipped) to one Markdown note body: paragraphs,
// headings, bulleted paragraphs, tables and inline images. What cannot be carried over is named in
// one warning; revision marks and embedded content leave only the original file.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>

namespace ostrel::ImportDOCX {

struct Result {
    QString markdown;
    QStringList warnings;
    friend bool operator==(const Result &, const Result &) = default;
};

// A package path of an image -> the Markdown that shows it, or none.
using AssetResolver = std::function<std::optional<QString>(const QString &path)>;

// Throws ImportCSV::Failure.
Result convert(const std::map<QString, QByteArray> &entries, const AssetResolver &asset);

} // namespace ostrel::ImportDOCX
