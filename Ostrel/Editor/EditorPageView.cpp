#include "Ostrel/Editor/EditorPageView.h"

#include "Ostrel/Editor/EditorScript.h"

#include <QCoro/QCoroSignal>
#include <cmath>
#include <memory>

namespace ostrel {

namespace {
class ReplySignal : public QObject {
    Q_OBJECT
public:
    QVariant value;
signals:
    void arrived();
};
} // namespace

QCoro::Task<QVariant> EditorPageView::evaluateAwaited(QString script)
{
    auto signal = std::make_shared<ReplySignal>();
    bool arrived = false;
    QPointer<ReplySignal> weak(signal.get());
    evaluate(script, [weak, &arrived](const QVariant &value) {
        if (!weak)
            return;
        weak->value = value;
        arrived = true;
        emit weak->arrived();
    });
    if (!arrived)
        co_await qCoro(signal.get(), &ReplySignal::arrived);
    co_return signal->value;
}

void EditorPageView::coverContent()
{
    contentIsCovered = true;
    scrollLayoutReady = false;
    evaluate(EditorScript::optionalCall(QStringLiteral("dismissPopupMenus")));
    setAlpha(0);
}

double EditorPageView::intrinsicHeight() const
{
    if (!std::isfinite(contentHeight))
        return 24;
    return std::max(contentHeight, 24.0);
}

} // namespace ostrel

#include "EditorPageView.moc"

#include "moc_EditorPageView.cpp"
