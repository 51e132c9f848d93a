#pragma once

// When the rail shows the digit badges of its Ctrl-digit shortcuts: a quarter second after Ctrl
// goes down alone; hidden as soon as Ctrl is released or used with anything else, and kept
// hidden until Ctrl has been released.

#include <QtCore/Qt>

namespace ostrel {

struct RailHintMachine {
    bool suppressed = false;
    friend bool operator==(const RailHintMachine &, const RailHintMachine &) = default;
};

enum class RailHintAction { none, reveal, hide };

namespace RailHints {
inline constexpr int kRevealDelayMs = 250;

// A change of the held modifiers (Shift, Ctrl, Alt, Meta; others are ignored).
RailHintAction modifiersChanged(RailHintMachine &machine, Qt::KeyboardModifiers modifiers, bool shown);
// A key press: Ctrl with "," or a digit keeps the badges; Ctrl with any other key hides them
// until Ctrl is released. `text` is the key's text without modifiers.
RailHintAction keyPressed(RailHintMachine &machine, Qt::KeyboardModifiers modifiers, int key);
// A click while Ctrl is held is Ctrl used for something else.
RailHintAction mousePressed(RailHintMachine &machine, Qt::KeyboardModifiers modifiers);
} // namespace RailHints

} // namespace ostrel
