/*
 * Freezes row positions as an id-to-index map while the open note's editor has focus, postponing
 * the release while the list is in use.
 */
#include "Ostrel/Notes/NotesEditingOrder.h"

namespace ostrel {

NotesEditingOrder::NotesEditingOrder(Host host) : m_host(std::move(host)) {}

void NotesEditingOrder::editorFocusChanged(const QString &noteID, bool focused)
{
    if (m_host.selection() != noteID)
        return;
    if (!focused) {
        if (!m_order)
            return;
        end();
        m_host.changed();
        return;
    }
    // Regained focus cancels a postponed release, so the order already held stays.
    m_ends = false;
    if (m_order)
        return;
    hold();
}

void NotesEditingOrder::hold()
{
    std::map<QString, int> order;
    int position = 0;
    for (const QString &id : m_host.sortedIDs())
        order.emplace(id, position++);
    m_order = std::move(order);
}

void NotesEditingOrder::end()
{
    if (m_listInUse && m_order) {
        m_ends = true;
        return;
    }
    m_order.reset();
    m_ends = false;
}

void NotesEditingOrder::retake()
{
    if (!m_order)
        return;
    // Cleared first because sortedIDs expects no order held; m_ends survives, so a postponed
    // release still happens.
    m_order.reset();
    hold();
}

void NotesEditingOrder::setListInUse(bool inUse)
{
    if (inUse == m_listInUse)
        return;
    m_listInUse = inUse;
    if (inUse || !m_ends)
        return;
    // With m_listInUse already false, end() drops the order instead of postponing again.
    end();
    m_host.changed();
}

} // namespace ostrel
