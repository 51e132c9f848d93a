/*
 * Holds the interface contrast as a number from 0 to 1 and announces its changes. Constructors and
 * setAmount() pass amounts through clamped(), and a real change is posted to the default
 * notification center, where observeContrastChanges() listens on behalf of a context object.
 */
#include "Ostrel/Design/AppContrast.h"

#include "OstrelKit/Base/NotificationCenter.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <cmath>

namespace ostrel {

namespace {

QString contrastChangedName() { return QStringLiteral("ostrelInterfaceContrastChanged"); }

} // namespace

AppContrast::AppContrast(double amount, QObject *parent)
    : QObject(parent), m_amount(clamped(amount)), m_presentationAmount(m_amount)
{
}

AppContrast::AppContrast(const UserDefaults &defaults, bool adjustmentsEnabled, QObject *parent)
    : QObject(parent), m_adjustmentsEnabled(adjustmentsEnabled)
{
    // The older key is read only when the current one holds no value.
    const QString key = defaults.value(QString::fromLatin1(kKey)) ? QString::fromLatin1(kKey) : QString::fromLatin1(kOlderKey);
    m_amount = adjustmentsEnabled ? clamped(defaults.doubleValue(key).value_or(0)) : 0;
    m_presentationAmount = m_amount;
}

AppContrast &AppContrast::shared()
{
    // Adjustments are off here, so the shared model starts at 0 whatever is stored.
    static AppContrast *model = new AppContrast(UserDefaults::standard(), false);
    return *model;
}

double AppContrast::clamped(double amount)
{
    // NaN and both infinities become 0, so infinity does not end up as 1, while 1.7 does.
    if (!std::isfinite(amount) || amount < 0)
        return 0;
    return std::min(amount, 1.0);
}

void AppContrast::setAmount(double amount)
{
    const double next = clamped(amount);
    // Compared after clamping: at 1.0, a request for 1.5 posts nothing.
    if (next == m_amount)
        return;
    m_amount = next;
    m_presentationAmount = next;
    NotificationCenter::defaultCenter().post(contrastChangedName(), this);
}

namespace {

// Lives as a child of its context: the observer goes with it.
class ContrastChangeObserver final : public QObject {
public:
    ContrastChangeObserver(QObject *context, std::function<void(const AppContrast *)> changed)
        : QObject(context),
          m_observer(NotificationCenter::defaultCenter(), contrastChangedName(),
                     [changed = std::move(changed)](const Notification &n) { changed(static_cast<const AppContrast *>(n.object)); })
    {
    }

private:
    ScopedObserver m_observer;
};

} // namespace

void observeContrastChanges(QObject *context, std::function<void(const AppContrast *changed)> changed)
{
    new ContrastChangeObserver(context, std::move(changed));
}

} // namespace ostrel

#include "moc_AppContrast.cpp"
