#pragma once

// What the guided import's footer tells beside its buttons: the running stage with its counter,
// bar and caption; else the model's message; else at the review step what the selection creates.
// Worked out from the model alone; the setup's status frame draws it.

#include <QtCore/QString>

#include <optional>

namespace ostrel {

class ImportViewModel;

struct GuidedImportFooterStatus {
    enum class Kind { none, progress, message, summary };
    enum class Bar { none, indeterminate, determinate };

    Kind kind = Kind::none;
    // Whether the footer has anything to tell; without it the frame takes no space.
    bool present = false;

    // Kind::progress
    QString stageTitle;
    // Handled and selected, shown only while parts of the import wait in the outbox.
    std::optional<QString> counter;
    // Read out for the counter; empty without a draft.
    QString counterLabel;
    Bar bar = Bar::none;
    qint64 barValue = 0;
    qint64 barTotal = 1;
    // Why a queued part failed; it stands in for the stage's caption.
    std::optional<QString> failure;
    std::optional<QString> caption;

    // Kind::message
    QString message;

    // Kind::summary: the long one where it fits, else the short one (read out as the long one).
    QString longSummary;
    QString shortSummary;

    friend bool operator==(const GuidedImportFooterStatus &, const GuidedImportFooterStatus &) = default;

    static GuidedImportFooterStatus make(const ImportViewModel &model);
    static QString longReviewSummary(const ImportViewModel &model);
    static QString shortReviewSummary(const ImportViewModel &model);
};

} // namespace ostrel
