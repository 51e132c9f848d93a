#pragma once

#include "Ostrel/Design/DynamicColor.h"

#include <QtCore/QObject>
#include <optional>

namespace ostrel {

class UserDefaults;

// The user's accent colour choice. One shared instance reads "macPrimaryColor" at first use;
// select() is the user's choice (stored and announced), setSelection() only changes the value.
class AppPrimaryColor : public QObject {
    Q_OBJECT
public:
    enum class Choice { blue, forest, plum, amber, rose };
    struct Pair {
        RGB24 light;
        RGB24 dark;
    };

    explicit AppPrimaryColor(UserDefaults &defaults, QObject *parent = nullptr);
    static AppPrimaryColor &shared();

    static Pair pair(Choice choice);
    static QString rawValue(Choice choice);
    static std::optional<Choice> fromRawValue(const QString &raw);
    static const std::vector<Choice> &allChoices();

    Choice selection() const { return m_selection; }
    void setSelection(Choice choice);
    void select(Choice choice);

    // The pair of the current choice as a plain appearance colour (no high-contrast replacement).
    DynamicColor pairColor() const;
    // Replaced by the label colour in high contrast.
    DynamicColor accentColor() const;
    // Black or white, whichever reads better on the pair colour.
    DynamicColor onAccentColor() const;

signals:
    void selectionChanged(AppPrimaryColor::Choice choice);

private:
    UserDefaults &m_defaults;
    Choice m_selection = Choice::blue;
};

// The colour family of an action.
enum class ActionTone { neutral, active, destructive, success };

// The colour of an action's icon (`icon` true) or title; `active` false or a neutral tone gives
// the neutral colour. Text colours of the other tones are made readable per appearance.
DynamicColor actionToneColor(ActionTone tone, bool icon, bool active, std::optional<DynamicColor> accent = std::nullopt);

} // namespace ostrel
