/*
 * Decides from modifier, key and mouse events whether the badges are to be revealed, hidden or
 * left alone; the caller carries out the returned action. The only memory is `suppressed`, set
 * when Ctrl is combined with something else and cleared by a modifier change without Ctrl.
 */
#include "Ostrel/Shell/RailHints.h"

namespace ostrel {

namespace {
constexpr Qt::KeyboardModifiers kLooked = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
} // namespace

RailHintAction RailHints::modifiersChanged(RailHintMachine &machine, Qt::KeyboardModifiers modifiers, bool shown)
{
    const Qt::KeyboardModifiers held = modifiers & kLooked;
    if (held == Qt::ControlModifier)
        return machine.suppressed || shown ? RailHintAction::none : RailHintAction::reveal;
    // Ctrl+Shift sets this, so letting go of Shift alone does not reveal the badges again.
    machine.suppressed = held.testFlag(Qt::ControlModifier);
    return RailHintAction::hide;
}

RailHintAction RailHints::keyPressed(RailHintMachine &machine, Qt::KeyboardModifiers modifiers, int key)
{
    if (!modifiers.testFlag(Qt::ControlModifier))
        return RailHintAction::none;
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Comma || (key >= Qt::Key_1 && key <= Qt::Key_9))
        return RailHintAction::none;
    machine.suppressed = true;
    return RailHintAction::hide;
}

RailHintAction RailHints::mousePressed(RailHintMachine &machine, Qt::KeyboardModifiers modifiers)
{
    if (!modifiers.testFlag(Qt::ControlModifier))
        return RailHintAction::none;
    machine.suppressed = true;
    return RailHintAction::hide;
}

} // namespace ostrel
