#pragma once

#include "OstrelKit/Base/Cancellation.h"
#include "OstrelKit/Base/Uuid.h"

#include <QtCore/QString>

namespace ostrel {

// The ticket of an asynchronous media load: taken when the load starts, checked after every
// wait. Locking notes again (invalidate) or a change of sign-in revokes every ticket at once.
// Main thread only.
struct MediaAccess {
    Uuid epoch;
    Uuid auth;
    QString server;

    static MediaAccess current();
    // The ticket's fields still match the present ones and `cancellation` was not cancelled.
    bool isCurrent(const CancellationToken &cancellation = {}) const;
    // A new epoch, then "ostrelMediaAccessInvalidated" on the default notification centre.
    static void invalidate();
    static Uuid currentEpoch();
    // The current sign-in generation (a null UUID when nobody is signed in).
    static Uuid currentAuth();
    // "<support folder>/MediaPreviews"; not created here.
    static QString previewsDirectory();

    friend bool operator==(const MediaAccess &, const MediaAccess &) = default;
};

inline constexpr auto kMediaAccessInvalidatedNotification = "ostrelMediaAccessInvalidated";

} // namespace ostrel
