/*
 * Draws the card as a fixed frame, built once, around rows that are thrown away and rebuilt on
 * each refresh. A refresh follows construction, new sources, a change in the stored choices or a
 * notice from the desktop calendars, and takes its content from a fresh CalendarCopyPreferences. A
 * pick in a menu goes straight to the store through that calendar's selection; the card keeps no
 * copy of the choices.
 */
#include "Ostrel/Settings/CalendarCopyPreferencesCard.h"

#include "Ostrel/Design/AppDisclosureGroup.h"
#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/QuietStateView.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::settings {

namespace {

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    followContrastTypography(label, ContrastTextStyle::caption, QFont::Normal);
    followContrastForeground(label);
    return label;
}

} // namespace

CalendarCopyPreferencesCard::CalendarCopyPreferencesCard(CalendarCopyPreferences::Environment environment, std::function<void()> retry,
                                                         QWidget *parent)
    : QWidget(parent), m_environment(std::move(environment)), m_retry(std::move(retry))
{
    setObjectName(QStringLiteral("ostrel.settings.calendar-copies"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(12);
    auto *group = new SettingsGroup(this);
    root->addWidget(group);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 0, 16, 12);
    layout->setSpacing(12);
    QLabel *explanation = captionLabel(Strings::Settings::ifACalendarIsAlso(), content);
    explanation->setObjectName(QStringLiteral("ostrel.settings.calendar-copies.explanation"));
    layout->addWidget(explanation);
    m_status = captionLabel(Strings::App::loadingConnectedCalendars(), content);
    m_status->setObjectName(QStringLiteral("ostrel.settings.calendar-copies.loading"));
    layout->addWidget(m_status);
    m_failure = new QuietStateView({Strings::App::connectedCalendarsCouldntLoadTry(), QString()}, QStringLiteral("calendar"),
                                   QuietStateView::Placement::compact, false, content);
    m_failure->setObjectName(QStringLiteral("ostrel.settings.calendar-copies.failed"));
    auto *tryAgain = new QuietActionButton(Strings::App::tryAgain(), std::nullopt, ActionTone::neutral);
    tryAgain->setObjectName(QStringLiteral("ostrel.settings.calendar-copies.retry"));
    connect(tryAgain, &QAbstractButton::clicked, this, [this] {
        if (m_retry)
            m_retry();
    });
    m_failure->addAction(tryAgain);
    layout->addWidget(m_failure);
    m_rows = new QWidget(content);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    layout->addWidget(m_rows);

    m_disclosure = new AppDisclosureGroup(Strings::App::calendarCopies(), content, DisclosureHoverTreatment::settings, 0, group);
    group->add(m_disclosure);

    // With the card as context object, Qt drops this connection when either the card or the store
    // is destroyed.
    if (m_environment.choices)
        connect(m_environment.choices, &calendar::CalendarSourceChoice::changed, this, &CalendarCopyPreferencesCard::refresh);
    if (m_environment.desktop.observe)
        m_environment.desktop.observe(this, [this] { refresh(); });
    // Comes last because refresh() uses the status label, the failure view and the rows' layout,
    // which must all exist by then.
    refresh();
}

// Sources and both flags are stored before the single refresh, so the card is not drawn from a mix
// of old and new state.
void CalendarCopyPreferencesCard::setSources(std::vector<CalendarSourceOut> sources, bool loading, bool failed)
{
    m_sources = std::move(sources);
    m_loading = loading;
    m_failed = failed;
    refresh();
}

// Rows replaced by a refresh remain children until the event loop deletes them, so two menus can
// briefly carry the same calendar id. Skipping retired ones finds the live menu; the result is
// null when there is none.
QComboBox *CalendarCopyPreferencesCard::menu(const QString &calendarID) const
{
    for (auto *combo : m_rows->findChildren<QComboBox *>())
        if (combo->property("calendarID").toString() == calendarID && !combo->property("retired").toBool())
            return combo;
    return nullptr;
}

void CalendarCopyPreferencesCard::refresh()
{
    const CalendarCopyPreferences preferences(m_environment, m_sources, m_loading, m_failed);
    const auto form = preferences.form();
    setVisible(form.has_value());
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *row = item->widget()) {
            // A menu may be the sender of the change that redraws the card.
            for (auto *combo : row->findChildren<QComboBox *>())
                combo->setProperty("retired", true);
            // Deletion waits for the event loop, so the old row is hidden now to keep it from
            // showing beside its replacement.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the row widget and has to be
        // deleted here.
        delete item;
    }
    // Returning only after the old rows are gone means a hidden card holds no live menus.
    if (!form)
        return;
    // Loading wins when both flags are set, so the two notices are not shown together. The rows
    // below are built in either case.
    m_status->setVisible(form->status() == CalendarCopyPreferencesForm::Status::loading);
    m_failure->setVisible(form->status() == CalendarCopyPreferencesForm::Status::failed);
    for (const calendar::MacCalendarOption &option : form->calendars) {
        auto *combo = new QComboBox;
        combo->setProperty("calendarID", option.id);
        combo->setObjectName(QStringLiteral("ostrel.settings.calendar-copies.menu"));
        combo->setAccessibleName(CalendarCopyPreferencesForm::menuAccessibleName(option));
        const auto binding = preferences.selection(option.id);
        // The selection captures the scope in effect at this refresh, so the menu's picks are
        // dropped after a change of scope until the rows are rebuilt.
        const std::int64_t current = binding.get();
        for (const CalendarCopyMenuItem &item : form->menuItems(option.id)) {
            combo->addItem(item.text, QVariant::fromValue<qint64>(item.value));
            // The item just added is the last one: if the third item matches, count() is 3 and
            // index 2 is selected. With no match the combo box stays on its first item, the
            // desktop calendar.
            if (item.value == current)
                combo->setCurrentIndex(combo->count() - 1);
        }
        // The activated signal comes only from a user's pick, so selecting the current item above
        // writes nothing back. The setter is captured by copy because the binding ends with this
        // loop pass, before a pick can happen.
        connect(combo, &QComboBox::activated, this, [combo, set = binding.set](int index) {
            set(combo->itemData(index).toLongLong());
        });
        auto *row = new SettingsGroupRow(option.title, option.account, std::nullopt, combo, m_rows);
        m_rowsLayout->addWidget(row);
    }
}

} // namespace ostrel::settings

#include "moc_CalendarCopyPreferencesCard.cpp"
