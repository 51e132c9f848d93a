#include "Ostrel/App/OnboardingStepPages.h"

#include "Ostrel/Design/Icons.h"
#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/AccountsSettingsModel.h"
#include "Ostrel/Settings/DesktopCalendarSettingsSource.h"
#include "OstrelKit/Base/UserDefaults.h"
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/SignIn/OnboardingFlow.h"
#include "OstrelKit/Auth/AuthClient.h"
#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <memory>

namespace ostrel::OnboardingStepPages {

QWidget *importStep(OnboardingFlow &flow, ImportViewModel &model, ImportPage::Chooser chooser)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("onboarding.import"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    auto *page = new ImportPage(model, std::move(chooser), holder);
    QPointer<OnboardingFlow> guard(&flow);
    const auto toCalendar = [guard] {
        if (guard)
            guard->goTo(OnboardingFlow::kCalendar);
    };
    page->setOnboardingActions({[guard] {
                                    if (guard)
                                        guard->goTo(OnboardingFlow::kAccount);
                                },
                                toCalendar});
    column->addWidget(page, 1);
    // At the source choice the setup goes on without importing; after an import, on to the
    // calendar or to another source.
    auto *fresh = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, holder);
    fresh->setObjectName(QStringLiteral("onboarding.import.start-fresh"));
    fresh->setText(Strings::TextLookup::localizedText("Start fresh"));
    column->addWidget(fresh);
    auto *another = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::secondary, holder);
    another->setObjectName(QStringLiteral("onboarding.import.another"));
    another->setText(Strings::TextLookup::localizedText("Import from another app"));
    column->addWidget(another);
    auto *next = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, holder);
    next->setObjectName(QStringLiteral("onboarding.import.continue"));
    next->setText(Strings::TextLookup::localizedText("Continue to calendar"));
    column->addWidget(next);
    auto *hint = new QLabel(Strings::TextLookup::localizedText("You can import notes later in Settings."), holder);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    QObject::connect(fresh, &QPushButton::clicked, page, &ImportPage::startFresh);
    QObject::connect(another, &QPushButton::clicked, holder, [&model] { model.resetAfterCompletion(); });
    QObject::connect(next, &QPushButton::clicked, holder, [toCalendar, &model] {
        if (model.isReadyToContinue())
            toCalendar();
    });
    const auto refresh = [fresh, another, next, &model] {
        const bool choosing = !model.source() || model.step() == GuidedImportStep::source;
        const bool ready = model.isReadyToContinue();
        fresh->setVisible(choosing && !ready);
        fresh->setEnabled(model.canChangeSource());
        // After something was imported the setup goes on rather than starting fresh.
        const bool imported = model.hasImportedContent();
        fresh->setText(Strings::TextLookup::localizedText(imported ? "Continue" : "Start fresh"));
        const QString symbol = imported ? QStringLiteral("arrow.right") : QStringLiteral("plus");
        if (fresh->property("symbol").toString() != symbol) {
            fresh->setProperty("symbol", symbol);
            fresh->setIcon(Icons::symbolIcon(symbol));
        }
        another->setVisible(ready);
        next->setVisible(ready);
    };
    QObject::connect(&model, &ImportViewModel::changed, holder, refresh);
    refresh();
    // Back steps through the import, asking before choices are lost.
    QObject::connect(&flow, &OnboardingFlow::importBackRequested, page, &ImportPage::goBack);
    return holder;
}

QWidget *calendarStep(calendar::DesktopCalendarService *desktop)
{
    static ServerClient client;
    auto *model = new settings::AccountsSettingsModel(settings::AccountsSettingsModel::appServices(client), false);
    auto *form = new settings::AccountsSettingsForm(model);
    model->setParent(form);
    form->addDesktopSection(new settings::DesktopCalendarSettingsSource(desktop, UserDefaults::standard(), true));
    auto observer = std::make_shared<ScopedObserver>(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                                     [model](const Notification &) { model->resetForAccountChange(); });
    QObject::connect(form, &QObject::destroyed, [observer]() mutable { observer.reset(); });
    return form;
}

} // namespace ostrel::OnboardingStepPages
