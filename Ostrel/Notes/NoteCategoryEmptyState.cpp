/*
 * Builds a centred stack of heading, body line and create button, and turns a click on the button
 * into the createRequested signal. The widget makes no note itself: whoever listens to the signal
 * does that and reports its progress through setCreating.
 */
#include "Ostrel/Notes/NoteCategoryEmptyState.h"

#include "Ostrel/Design/AppearanceTextColor.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

NoteCategoryEmptyState::NoteCategoryEmptyState(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.notes.categoryEmpty"));
    // The stack stands in the middle of the space the list leaves.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 18, 18, 18);
    outer->setSpacing(0);
    auto *layout = new QVBoxLayout;
    layout->setSpacing(12);
    m_title = new QLabel(Strings::Categories::noNotesHereYet(), this);
    m_title->setObjectName(QStringLiteral("ostrel.notes.categoryEmpty.title"));
    m_title->setFont(Typography::font(15, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    m_body = new QLabel(Strings::App::startANoteInThis(), this);
    m_body->setObjectName(QStringLiteral("ostrel.notes.categoryEmpty.body"));
    m_body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    m_body->setAlignment(Qt::AlignHCenter);
    m_body->setWordWrap(true);
    followContrastForeground(m_body);
    m_create = new DialogActionButton(Strings::App::createANote(), ButtonRole::none, this);
    m_create->setObjectName(QStringLiteral("ostrel.notes.categoryEmpty.create"));
    m_create->setPrimary(true);
    m_create->setDefaultAction(false);
    // The flag is tested as well as the button's enabled state, so a click that still arrives
    // while a note is being made asks for no second one.
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        if (!m_creating)
            emit createRequested();
    });
    layout->addWidget(m_title);
    layout->addWidget(m_body);
    layout->addWidget(m_create, 0, Qt::AlignHCenter);
    // Equal stretches above and below share the spare height, which keeps the stack in the middle
    // at any size.
    outer->addStretch(1);
    outer->addLayout(layout);
    outer->addStretch(1);
}

void NoteCategoryEmptyState::setCreating(bool creating)
{
    // Flag and button change together; the owner must pass false again after a failure too, or the
    // button stays off.
    m_creating = creating;
    m_create->setEnabled(!creating);
}

} // namespace ostrel

#include "moc_NoteCategoryEmptyState.cpp"
