/*
 * Builds the notes export page, one section with two buttons between an introduction and a line
 * about locked notes, and passes each press to the callback given at construction, with the chosen
 * format and the current top-level window.
 */
#include "Ostrel/Settings/NotesSettingsForm.h"

#include "Ostrel/Design/SettingsAnchor.h"
#include "OstrelKit/Strings/TextLookup.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Typography.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

namespace ostrel {

using Strings::TextLookup;

// The callback may be empty: the page still builds, and its buttons then do nothing.
NotesSettingsForm::NotesSettingsForm(Export exportNotes, QWidget *parent) : SettingsForm(parent), m_export(std::move(exportNotes))
{
    setObjectName(QStringLiteral("ostrel.settings.notes-page"));
    auto *section = new SettingsSection(TextLookup::localizedText("Export"), this);
    auto *group = new SettingsGroup(section);
    QWidget *content = group->addContent();
    auto *intro = new QLabel(TextLookup::localizedText("Save your notes as Markdown or plain-text files. Markdown keeps formatting, tags, and links "
                                                       "for other editors."),
                             content);
    intro->setObjectName(QStringLiteral("ostrel.settings.notes-export-intro"));
    // Wrapping lets the text follow the page's width; without it the label would ask for room for
    // its whole text on one line.
    intro->setWordWrap(true);
    followContrastForeground(intro);
    content->layout()->addWidget(intro);
    auto *actions = new SettingsActions(content);
    m_markdown = new SettingsButton(TextLookup::localizedText("Export as Markdown\u2026"), false, 0, actions);
    m_markdown->setObjectName(QStringLiteral("ostrel.settings.export-markdown"));
    m_plain = new SettingsButton(TextLookup::localizedText("Export as plain text\u2026"), false, 0, actions);
    m_plain->setObjectName(QStringLiteral("ostrel.settings.export-plain-text"));
    actions->add(m_markdown);
    actions->add(m_plain);
    content->layout()->addWidget(actions);
    auto *locked = new QLabel(TextLookup::localizedText("Locked notes are skipped unless they're currently unlocked."), content);
    locked->setObjectName(QStringLiteral("ostrel.settings.notes-export-locked"));
    locked->setWordWrap(true);
    followContrastTypography(locked, ContrastTextStyle::caption, QFont::Normal);
    followContrastForeground(locked);
    content->layout()->addWidget(locked);
    section->add(group);
    add(section);
    SettingsAnchor::mark(section, SettingsDestination::notes, true, 12);
    // No state of a running export: a second press starts a second one.
    connect(m_markdown, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws std::bad_function_call, hence the check. False
        // picks Markdown. window() is read at the press, not in the constructor, since the page
        // may be placed in its window after it is built.
        if (m_export)
            m_export(false, window());
    });
    connect(m_plain, &QPushButton::clicked, this, [this] {
        // Same path as the Markdown button, with true for plain text.
        if (m_export)
            m_export(true, window());
    });
}

} // namespace ostrel

#include "moc_NotesSettingsForm.cpp"
