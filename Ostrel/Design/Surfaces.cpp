/*
 * Holds the colour choices for shared surfaces and two decisions that touch no widget: where a
 * floating panel goes and what a row does when editing of its title ends. Both decisions depend on
 * their arguments alone, and the caller carries out the result.
 */
#include "Ostrel/Design/Surfaces.h"

#include "Ostrel/Design/ColorTokens.h"

namespace ostrel {

namespace Surfaces {

ChatSurface meetingChatSurface(bool launcher)
{
    return ChatSurface{launcher ? ColorTokens::elevatedTextBackground() : ColorTokens::chatSurfaceFill(),
                       DynamicColor::system(SystemColor::separator), 0.5};
}

DynamicColor cardBorder() { return ColorTokens::cardBorderColor(); }

} // namespace Surfaces

std::optional<QRectF> floatingPanelFrame(const QRectF &anchor, const QSizeF &size, const QRectF &bounds)
{
    const double w = size.width(), h = size.height();
    if (w > bounds.width() || h > bounds.height())
        return std::nullopt;
    // Centre, then clamp: a panel 100 wide on an anchor centred at 30, in bounds from 0, starts at
    // -20 and moves to 0. The width check above keeps the second clamp from pushing it past the
    // left edge.
    double x = anchor.center().x() - w / 2;
    x = std::max(x, bounds.left());
    x = std::min(x, bounds.right() - w);
    // y grows upwards: bottom() of these rectangles is their top edge.
    const QRectF above(x, anchor.bottom() + 8, w, h);
    if (bounds.contains(above))
        return above;
    const QRectF below(x, anchor.top() - 8 - h, w, h);
    if (bounds.contains(below))
        return below;
    return std::nullopt;
}

RowEditOutcome resolveRowEdit(RowEditEnd end, const QString &edited, const QString &stored, bool done)
{
    using Kind = RowEditOutcome::Kind;
    const QString trimmed = edited.trimmed();
    const bool blank = trimmed.isEmpty();
    const bool newRow = stored.isEmpty();
    const bool unchanged = trimmed == stored;
    auto blankOutcome = [&] { return RowEditOutcome{newRow ? Kind::discardDraft : Kind::revert, {}}; };
    switch (end) {
    case RowEditEnd::escape:
        if (blank)
            return blankOutcome();
        // Escape keeps the text of a row that has no stored title yet, but drops changes to an
        // existing one.
        return newRow ? RowEditOutcome{Kind::commit, trimmed} : RowEditOutcome{Kind::revert, {}};
    case RowEditEnd::commitAndContinue:
        if (blank)
            return blankOutcome();
        // An open row asks for a sibling even when its title is unchanged.
        if (!done)
            return {Kind::commitAndAddSibling, trimmed};
        return unchanged ? RowEditOutcome{Kind::keep, {}} : RowEditOutcome{Kind::commit, trimmed};
    case RowEditEnd::focusLost:
        if (blank)
            return blankOutcome();
        return unchanged ? RowEditOutcome{Kind::keep, {}} : RowEditOutcome{Kind::commit, trimmed};
    case RowEditEnd::indent:
    case RowEditEnd::outdent:
    case RowEditEnd::teardown:
        // A blank title here neither reverts nor discards the row.
        if (blank || unchanged)
            return {Kind::keep, {}};
        return {Kind::commit, trimmed};
    }
    return {Kind::keep, {}};
}

} // namespace ostrel
