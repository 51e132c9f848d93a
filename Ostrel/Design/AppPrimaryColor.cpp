/*
 * Keeps the chosen accent and derives from it the colours that drawing code asks for. The stored
 * name is read once, at construction, into m_selection; pairColor looks up the light and dark
 * values for it, and accentColor and onAccentColor build on that result. The lookup happens at the
 * call, so a colour obtained earlier keeps the old accent and has to be asked for again after
 * selectionChanged. actionToneColor uses the shared instance's pair when an active action brings
 * no accent of its own.
 */
#include "Ostrel/Design/AppPrimaryColor.h"

#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

namespace ostrel {

namespace {
const QString kDefaultsKey = QStringLiteral("macPrimaryColor");
}

AppPrimaryColor::AppPrimaryColor(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults)
{
    if (auto stored = defaults.string(kDefaultsKey)) {
        // A stored name that matches no choice, such as "teal", leaves the selection at its
        // default, blue.
        if (auto choice = fromRawValue(*stored))
            m_selection = *choice;
    }
}

AppPrimaryColor &AppPrimaryColor::shared()
{
    static AppPrimaryColor *instance = new AppPrimaryColor(UserDefaults::standard());
    return *instance;
}

AppPrimaryColor::Pair AppPrimaryColor::pair(Choice choice)
{
    switch (choice) {
    case Choice::blue: return {0x2F6DCB, 0x5D8DD6};
    case Choice::forest: return {0x2F7561, 0x6AAF98};
    case Choice::plum: return {0x7857A1, 0xB69AD9};
    case Choice::amber: return {0x80632E, 0xC9AC72};
    case Choice::rose: return {0xB44D5B, 0xDB8490};
    }
    return {0x2F6DCB, 0x5D8DD6};
}

QString AppPrimaryColor::rawValue(Choice choice)
{
    switch (choice) {
    case Choice::blue: return QStringLiteral("blue");
    case Choice::forest: return QStringLiteral("forest");
    case Choice::plum: return QStringLiteral("plum");
    case Choice::amber: return QStringLiteral("amber");
    case Choice::rose: return QStringLiteral("rose");
    }
    return QStringLiteral("blue");
}

std::optional<AppPrimaryColor::Choice> AppPrimaryColor::fromRawValue(const QString &raw)
{
    // Searching through rawValue keeps the names spelled in one place. A choice left out of
    // allChoices could be stored but not read back.
    for (Choice c : allChoices()) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

const std::vector<AppPrimaryColor::Choice> &AppPrimaryColor::allChoices()
{
    static const std::vector<Choice> list = {Choice::blue, Choice::forest, Choice::plum, Choice::amber, Choice::rose};
    return list;
}

void AppPrimaryColor::setSelection(Choice choice)
{
    if (choice == m_selection)
        return;
    m_selection = choice;
    emit selectionChanged(choice);
}

void AppPrimaryColor::select(Choice choice)
{
    if (choice == m_selection)
        return;
    // The signal goes out before the name is written, so a directly connected slot sees the new
    // selection() while the defaults are not yet updated.
    setSelection(choice);
    m_defaults.set(kDefaultsKey, rawValue(choice));
    NotificationCenter::defaultCenter().post(QStringLiteral("ostrelPrimaryColorChanged"), this);
}

DynamicColor AppPrimaryColor::pairColor() const
{
    const Pair p = pair(m_selection);
    // Dark goes first here although Pair lists light first; both have one type, so a swap would
    // still compile.
    return DynamicColor::appearanceHex(p.dark, p.light);
}

DynamicColor AppPrimaryColor::accentColor() const { return ColorTokens::labelInHighContrast(pairColor()); }

DynamicColor AppPrimaryColor::onAccentColor() const
{
    const DynamicColor base = pairColor();
    return DynamicColor([base](const Appearance &a) { return SystemAppearance::inkColor(a, base); });
}

DynamicColor actionToneColor(ActionTone tone, bool icon, bool active, std::optional<DynamicColor> accent)
{
    if (!active || tone == ActionTone::neutral) {
        return icon ? DynamicColor::system(SystemColor::label).withAlpha(0.85) : DynamicColor::system(SystemColor::label);
    }
    DynamicColor color;
    switch (tone) {
    case ActionTone::active: color = accent ? *accent : AppPrimaryColor::shared().pairColor(); break;
    case ActionTone::destructive: color = DynamicColor::system(SystemColor::red); break;
    case ActionTone::success: color = DynamicColor::system(SystemColor::green); break;
    case ActionTone::neutral: break;
    }
    // A caller's own accent may be any colour: as an icon it is made readable like a title.
    const bool overridden = tone == ActionTone::active && accent;
    // An accent passed with the destructive or success tone is ignored, so such an icon returns
    // here with its plain system colour.
    if (icon && !overridden)
        return color;
    return DynamicColor([color](const Appearance &a) { return SystemAppearance::readableColor(a, color); });
}

} // namespace ostrel

#include "moc_AppPrimaryColor.cpp"
