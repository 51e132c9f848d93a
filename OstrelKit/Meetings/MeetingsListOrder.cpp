#include "OstrelKit/Meetings/MeetingsListOrder.h"

#include <QtCore/QCollator>

namespace ostrel {

bool MeetingsListOrder::titlePrecedes(const MeetingOut &a, const MeetingOut &b)
{
    static thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.title, b.title) < 0;
}

} // namespace ostrel
