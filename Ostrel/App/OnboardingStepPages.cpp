#include "Ostrel/App/OnboardingStepPages.h"

#include "Ostrel/Import/ImportViewModel.h"
#include "Ostrel/Settings/AccountsSettingsForm.h"
#include "Ostrel/Settings/AccountsSettingsModel.h"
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
    column->addWidget(new ImportPage(model, std::move(chooser), holder), 1);
    auto *hint = new QLabel(Strings::TextLookup::localizedText("You can import notes later in Settings."), holder);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    auto *next = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, holder);
    next->setObjectName(QStringLiteral("onboarding.import.continue"));
    next->setText(Strings::TextLookup::localizedText("Continue to calendar"));
    column->addWidget(next);
    QPointer<OnboardingFlow> guard(&flow);
    QObject::connect(next, &QPushButton::clicked, holder, [guard] {
        if (guard)
            guard->goTo(OnboardingFlow::kCalendar);
    });
    const auto refresh = [next, &model] { next->setVisible(model.step() == GuidedImportStep::completed); };
    QObject::connect(&model, &ImportViewModel::changed, next, refresh);
    refresh();
    QObject::connect(&flow, &OnboardingFlow::importBackRequested, holder, [guard, &model] {
        if (!guard || model.busy() || model.running())
            return;
        if (!model.source() || model.step() == GuidedImportStep::source)
            guard->goTo(OnboardingFlow::kAccount);
        else if (model.step() == GuidedImportStep::completed)
            model.resetAfterCompletion();
        else
            model.startOver();
    });
    return holder;
}

QWidget *calendarStep()
{
    static ServerClient client;
    auto *model = new settings::AccountsSettingsModel(settings::AccountsSettingsModel::appServices(client), false);
    auto *form = new settings::AccountsSettingsForm(model);
    model->setParent(form);
    auto observer = std::make_shared<ScopedObserver>(NotificationCenter::defaultCenter(), AuthClient::kAuthChanged,
                                                     [model](const Notification &) { model->resetForAccountChange(); });
    QObject::connect(form, &QObject::destroyed, [observer]() mutable { observer.reset(); });
    return form;
}

} // namespace ostrel::OnboardingStepPages
