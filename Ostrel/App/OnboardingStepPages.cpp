#include "Ostrel/App/OnboardingStepPages.h"
#include "Ostrel/Design/DesignAccessibility.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Import/GuidedImportSourcePicker.h"
#include "Ostrel/Import/ImportPageSpec.h"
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
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace ostrel::OnboardingStepPages {

QWidget *importStep(OnboardingFlow &flow, ImportViewModel &model, ImportPage::Chooser chooser)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("onboarding.import"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // The heading row: the source's glyph while its import is under way, then the step's title
    // with the source's name under it.
    auto *heading = new QWidget(holder);
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(12);
    auto *glyph = new GuidedImportSourceGlyph(GuidedImportSource::files, heading);
    glyph->setObjectName(QStringLiteral("onboarding.import.glyph"));
    headingRow->addWidget(glyph, 0, Qt::AlignVCenter);
    auto *headingColumn = new QVBoxLayout;
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->setSpacing(6);
    headingRow->addLayout(headingColumn, 1);
    auto *title = new QLabel(heading);
    title->setObjectName(QStringLiteral("onboarding.import.title"));
    title->setFont(Typography::font(28, QFont::Bold));
    DesignAccessibility::setRole(title, QAccessible::Heading);
    title->setWordWrap(true);
    auto *subtitle = new QLabel(heading);
    subtitle->setObjectName(QStringLiteral("onboarding.import.subtitle"));
    paintContrastForegroundText(subtitle);
    headingColumn->addWidget(title);
    headingColumn->addWidget(subtitle);
    column->addWidget(heading);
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
    // In a short window the page scrolls rather than laying its review over its own buttons.
    auto *scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("onboarding.import.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls inside; the area itself is no stop, whatever the style.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    // The footer stays in view under the scrolled step: the import's status and buttons, or the
    // setup's own ways on, then the closing line (made after the scroll area, so the page goes
    // first when the step is closed).
    auto *footer = new QWidget(holder);
    footer->setObjectName(QStringLiteral("onboarding.import.footer"));
    auto *footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(16);
    footerColumn->addWidget(page->setupFooter());
    column->addWidget(footer);
    // At the source choice the setup goes on without importing; after an import, on to the
    // calendar or to another source.
    // "or" between the sources and going on without one; hidden from assistive technologies.
    auto *divider = new QWidget(holder);
    divider->setObjectName(QStringLiteral("onboarding.import.or"));
    auto *dividerRow = new QHBoxLayout(divider);
    dividerRow->setContentsMargins(0, 0, 0, 0);
    dividerRow->setSpacing(14);
    QList<QFrame *> rules;
    for (int i = 0; i < 2; ++i) {
        auto *rule = new QFrame(divider);
        rule->setFixedHeight(1);
        DesignAccessibility::setDecorative(rule);
        rules << rule;
        dividerRow->addWidget(rule, 1);
        if (i == 0) {
            auto *orText = new QLabel(Strings::TextLookup::localizedText("or"), divider);
            DesignAccessibility::setDecorative(orText);
            paintContrastForegroundText(orText);
            dividerRow->addWidget(orText);
        }
    }
    footerColumn->addWidget(divider);
    // The rules take the separator colour of the appearance shown, also after a switch.
    const auto paintRules = [rules] {
        const QColor separator = SystemColors::color(SystemColor::separator, AppearanceMonitor::shared().current());
        for (QFrame *rule : rules)
            rule->setStyleSheet(QStringLiteral("background: %1;").arg(separator.name(QColor::HexArgb)));
    };
    paintRules();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, divider, paintRules);
    auto *fresh = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, holder);
    fresh->setObjectName(QStringLiteral("onboarding.import.start-fresh"));
    fresh->setText(Strings::TextLookup::localizedText("Start fresh"));
    footerColumn->addWidget(fresh);
    auto *another = new QuietActionButton(Strings::TextLookup::localizedText("Import from another app"), std::nullopt, ActionTone::neutral, footer);
    another->setObjectName(QStringLiteral("onboarding.import.another"));
    footerColumn->addWidget(another, 0, Qt::AlignHCenter);
    auto *next = new AuthenticationButton(AuthenticationButtonStyle::Emphasis::primary, holder);
    next->setObjectName(QStringLiteral("onboarding.import.continue"));
    next->setText(Strings::TextLookup::localizedText("Continue to calendar"));
    footerColumn->addWidget(next);
    auto *hint = new QLabel(Strings::TextLookup::localizedText("You can import notes later in Settings."), holder);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    paintContrastForegroundText(hint);
    footerColumn->addWidget(hint);
    QObject::connect(fresh, &QPushButton::clicked, page, &ImportPage::startFresh);
    QObject::connect(another, &QAbstractButton::clicked, holder, [&model] { model.resetAfterCompletion(); });
    QObject::connect(next, &QPushButton::clicked, holder, [toCalendar, &model] {
        if (model.run().isReadyToContinue())
            toCalendar();
    });
    // Return takes the step's default (the flow's own Return looks for this mark): "Continue to
    // calendar" after an import, else going on without one while a source is chosen.
    next->setProperty("onboardingDefault", true);
    fresh->setProperty("onboardingDefault", true);
    const auto refresh = [fresh, another, next, divider, glyph, title, subtitle, &model, guard] {
        if (guard)
            guard->setImportBackEnabled(model.canChangeSource());
        const bool choosing = ImportSetupHeading::choosingSource(model);
        const bool ready = model.run().isReadyToContinue();
        const std::optional<GuidedImportSource> glyphSource = ImportSetupHeading::glyphSource(model);
        if (glyphSource)
            glyph->setSource(*glyphSource);
        glyph->setVisible(glyphSource.has_value());
        title->setText(ImportSetupHeading::title(model));
        const auto sub = ImportSetupHeading::subtitle(model);
        subtitle->setVisible(sub.has_value());
        subtitle->setText(sub.value_or(QString()));
        divider->setVisible(choosing && !ready);
        fresh->setVisible(choosing && !ready);
        fresh->setEnabled(model.canChangeSource());
        // After something was imported the setup goes on rather than starting fresh.
        const bool imported = model.run().hasImportedContent();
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
    // Each step of the import takes a screen reader to the step's title, once the page has moved
    // the keyboard on (it does so one turn after the change).
    QObject::connect(&model, &ImportViewModel::changed, title, [title, &model, seen = std::make_shared<GuidedImportStep>(model.step())] {
        if (model.step() == *seen)
            return;
        *seen = model.step();
        QTimer::singleShot(0, title, [title] {
            QTimer::singleShot(0, title, [title] {
                if (!title->isVisible())
                    return;
                QAccessibleEvent focus(title, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            });
        });
    });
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
