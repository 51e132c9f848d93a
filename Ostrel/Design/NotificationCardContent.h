#pragma once

#include "Ostrel/Design/AppPrimaryColor.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <optional>
#include <vector>

namespace ostrel {

// What a notice card says and offers: the record nudge, the window's feedback cards.
struct NotificationCardContent {
    QString headline;
    QString context;
    std::optional<QString> timing;
    QString timingSymbol = QStringLiteral("clock");
    std::optional<QString> detail;
    std::optional<QString> primaryLabel;
    QStringList secondary;
    bool isTimedDefault = false;
    std::optional<int> defaultSeconds;
    bool repeating = false;
    std::optional<QString> primaryActionID;
    QMap<QString, QString> secondaryActionIDs;
    QString symbol;
    ActionTone tone = ActionTone::neutral;
    friend bool operator==(const NotificationCardContent &, const NotificationCardContent &) = default;

    // Nothing but a headline and perhaps a primary action: the card may fit it on one row.
    bool compact() const { return context.isEmpty() && !timing && !detail && secondary.isEmpty() && !repeating; }
    // The title a button shows: a timed default's primary title carries the seconds left.
    QString shownTitle(const QString &title, std::optional<int> remaining) const;
    // The lines under the headline, in order; the detail only without a timing line.
    struct Lines {
        bool context = false;
        bool timing = false;
        bool repeating = false;
        bool detail = false;
    };
    Lines lines() const { return {!context.isEmpty(), timing.has_value(), repeating, detail.has_value() && !timing}; }
    // The action buttons in order: the secondary ones, then the primary one. A secondary title
    // equal to the primary one is drawn as a primary button too.
    struct Button {
        QString title;
        bool primary = false;
        friend bool operator==(const Button &, const Button &) = default;
    };
    std::vector<Button> buttons() const;
};

} // namespace ostrel
