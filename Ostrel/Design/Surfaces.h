#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QRectF>
#include <optional>

namespace ostrel {

// The shared surface treatments pages put behind their content. This desktop has no system glass,
// so the chat surface draws its filled rounded-rectangle form.
namespace Surfaces {

struct ChatSurface {
    DynamicColor fill;
    DynamicColor border;      // 0.5 points of separator, inset 0.25
    double borderWidth = 0.5;
};
ChatSurface meetingChatSurface(bool launcher);

// The border over action-item cards: radius 12, inset 0.5, 1 point.
DynamicColor cardBorder();

} // namespace Surfaces

// Where a floating panel of size (w, h) goes beside a selection, in screen coordinates with y
// growing upwards: centred on the anchor, kept within the bounds horizontally, 8 points above it
// when that fits, else 8 below, else nowhere.
std::optional<QRectF> floatingPanelFrame(const QRectF &anchor, const QSizeF &size, const QRectF &bounds);

// Why editing of a row title ended, and what the row does about it.
enum class RowEditEnd { escape, commitAndContinue, indent, outdent, focusLost, teardown };
struct RowEditOutcome {
    enum class Kind { commit, commitAndAddSibling, revert, discardDraft, keep };
    Kind kind = Kind::keep;
    QString title;   // with commit and commitAndAddSibling
    friend bool operator==(const RowEditOutcome &, const RowEditOutcome &) = default;
};
RowEditOutcome resolveRowEdit(RowEditEnd end, const QString &edited, const QString &stored, bool done);

} // namespace ostrel
