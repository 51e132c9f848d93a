#include "Ostrel/Notifications/NotificationAccessSettings.h"

#include "Ostrel/Design/AuthenticationFeedback.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Notifications/NotificationPermissionModel.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

NotificationAccessSettings::NotificationAccessSettings(NotificationPermissionModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_allow = new QuietActionButton(Strings::TextLookup::localizedText("Allow notifications"), std::nullopt, ActionTone::neutral, this);
    m_allow->setObjectName(QStringLiteral("notifications.allow"));
    layout->addWidget(m_allow, 0, Qt::AlignLeading);
    m_errorBox = new AuthenticationFeedback(this);
    m_errorBox->setObjectName(QStringLiteral("notifications.error"));
    layout->addWidget(m_errorBox);

    connect(m_allow, &QAbstractButton::clicked, this, [this] { m_model.requestAuthorization(); });
    connect(&m_model, &NotificationPermissionModel::changed, this, &NotificationAccessSettings::render);
    // Back from the desktop's settings: look again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model.refresh();
    });
    render();
}

void NotificationAccessSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.refresh();
}

void NotificationAccessSettings::render()
{
    m_allow->setVisible(m_model.status() == NotificationPermissionModel::kNotDetermined);
    m_allow->setBusy(m_model.busy());
    m_allow->setActionEnabled(!m_model.busy());
    if (const auto error = m_model.error())
        m_errorBox->setContent(Strings::TextLookup::localizedText("Notifications"), *error, true, false);
    m_errorBox->setVisible(m_model.error().has_value());
}

} // namespace ostrel

#include "moc_NotificationAccessSettings.cpp"
