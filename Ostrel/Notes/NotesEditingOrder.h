#pragma once

// The order the notes list keeps while the open note is being written: taken when its editor
// gets the keyboard, so a saved change does not move the row written in, and let go once the
// editor loses it, or, while the pointer or the keys are on the rows, once they leave. Owned by
// the notes page model. QtCore only, main thread only.

#include <QtCore/QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ostrel {

class NotesEditingOrder {
public:
    struct Host {
        std::function<const std::optional<QString> &()> selection;
        // The ids of the rows shown, in the list's sort, with no order held.
        std::function<std::vector<QString>()> sortedIDs;
        // The order the list shows changed.
        std::function<void()> changed;
    };

    explicit NotesEditingOrder(Host host);

    const std::optional<std::map<QString, int>> &order() const { return m_order; }
    // The open note's editor took or lost the keyboard.
    void editorFocusChanged(const QString &noteID, bool focused);
    // The pointer is over the rows or they have the keys.
    void setListInUse(bool inUse);
    // Drops the order held, at once or, while the list is in use, once it is left.
    void end();
    // A new sort: an order held is taken again in it.
    void retake();

private:
    void hold();

    Host m_host;
    std::optional<std::map<QString, int>> m_order;
    bool m_listInUse = false;
    bool m_ends = false;
};

} // namespace ostrel
