#include "Ostrel/Editor/EditorPageView.h"

#include "Ostrel/Editor/EditorScript.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QTimer>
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
    QPointer<EditorPageView> self(this);
    const std::function<void(Reply)> start = [self, script](Reply reply) {
        if (self)
            self->evaluate(script, std::move(reply));
        else
            reply(QVariant());
    };
    co_return co_await awaitReply(start);
}

QCoro::Task<QVariant> EditorPageView::awaitReply(std::function<void(Reply)> start)
{
    auto signal = std::make_shared<ReplySignal>();
    bool arrived = false;
    QPointer<ReplySignal> weak(signal.get());
    start([weak, &arrived](const QVariant &value) {
        if (!weak || arrived)
            return;
        weak->value = value;
        arrived = true;
        emit weak->arrived();
    });
    if (!arrived)
        co_await qCoro(signal.get(), &ReplySignal::arrived);
    co_return signal->value;
}

EditorHandBacks::~EditorHandBacks()
{
    endAll();
}

void EditorHandBacks::await(qint64 token, std::chrono::milliseconds limit, Reply reply)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, token] { deliver(token, QVariant()); });
    timer->start(limit);
    m_waiting[token] = Waiting{std::move(reply), timer};
}

bool EditorHandBacks::deliver(qint64 token, const QVariant &text)
{
    const auto it = m_waiting.find(token);
    if (it == m_waiting.end())
        return false;
    Waiting waiting = std::move(it->second);
    m_waiting.erase(it);
    waiting.timer->deleteLater();
    waiting.reply(text);
    if (m_waiting.empty())
        emit drained();
    return true;
}

int EditorHandBacks::endAll()
{
    int ended = 0;
    while (!m_waiting.empty()) {
        deliver(m_waiting.begin()->first, QVariant());
        ++ended;
    }
    return ended;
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
