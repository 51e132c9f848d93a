#pragma once

#include <QtCore/QString>

namespace ostrel::MnemonicText {

// Buttons, menu items, check boxes and tabs take a single "&" as the mark of a keyboard
// mnemonic: a text that is data (a calendar's name, a list's, a heading) or a catalogue text meant
// as written ("Finish Notes & Quit") doubles it so the ampersand shows as written.
QString literal(const QString &text);

} // namespace ostrel::MnemonicText
