#pragma once

// The meetings sidebar's list: the fixed collections and the recurring series, whose rows the
// person drags onto each other to order them (the organizer rows of the shared drag list).

#include "Ostrel/Design/OrganizerDrag.h"

namespace ostrel {

class MeetingCollectionsList : public OrganizerDragList {
    Q_OBJECT
public:
    // The organizer item id of a series row ("remote:<uuid>" or "local:<key>"); none on other rows.
    static constexpr int kItemRole = Qt::UserRole + 40;

    explicit MeetingCollectionsList(QWidget *parent = nullptr) : OrganizerDragList(parent) { fitRowsToWidth(); }
};

} // namespace ostrel
