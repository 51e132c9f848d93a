#pragma once

#include <QtGui/QGuiApplication>
#include <QtGui/QStyleHints>

namespace ostrel {

// The engine reads the caret's blink rate once, when a page's contents are first made, and the
// rate holds for every page of that page's process: while one of these lives, a page made gets
// a steady native caret (the editor page blinks its own for a while after input).
class SteadyNativeCaret {
public:
    SteadyNativeCaret() : m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
    {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
    }
    ~SteadyNativeCaret() { QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime); }
    SteadyNativeCaret(const SteadyNativeCaret &) = delete;
    SteadyNativeCaret &operator=(const SteadyNativeCaret &) = delete;

private:
    int m_flashTime;
};

} // namespace ostrel
