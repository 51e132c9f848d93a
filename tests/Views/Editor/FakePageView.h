#pragma once

#include "Ostrel/Editor/EditorPageView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <deque>
#include <functional>

namespace ostrel::test {

// Records every script the coordinator evaluates. Replies come from `answer` at once, or, with
// `holdReplies`, wait until released.
class FakePageView : public EditorPageView {
public:
    QStringList scripts;
    std::function<QVariant(const QString &)> answer = [](const QString &) { return QVariant(); };
    bool holdReplies = false;
    std::deque<std::pair<QString, Reply>> held;
    int invalidations = 0;
    bool inWindow = true;
    bool highContrast = false;
    quint64 keyReleases = 0;

    // How many scripts had been evaluated each time the view took the keyboard focus.
    std::vector<int> focusViewsAt;

    void evaluate(const QString &script) override { scripts << script; }
    void focusView() override { focusViewsAt.push_back(int(scripts.size())); }
    void evaluate(const QString &script, Reply reply) override
    {
        scripts << script;
        if (holdReplies)
            held.emplace_back(script, std::move(reply));
        else
            reply(answer(script));
    }
    void releaseOne(const QVariant &value)
    {
        auto [script, reply] = std::move(held.front());
        held.pop_front();
        reply(value);
    }
    bool isInWindow() const override { return inWindow; }
    bool highContrastAppearance() const override { return highContrast; }
    quint64 keyReleasesSent() const override { return keyReleases; }
    void invalidateIntrinsicSize() override { ++invalidations; }

    // "setMode", "setPlaceholder", ... in the order they were called; plain scripts by text.
    QStringList functions() const
    {
        static const QRegularExpression call(QStringLiteral("^window\\.vesk\\??\\.(\\w+)\\("));
        QStringList out;
        for (const QString &s : scripts) {
            const auto m = call.match(s);
            out << (m.hasMatch() ? m.captured(1) : s);
        }
        return out;
    }
    QStringList callsOf(const QString &function) const
    {
        QStringList out;
        for (const QString &s : scripts) {
            if (s.startsWith(QStringLiteral("window.vesk.") + function + QLatin1Char('(')))
                out << s;
        }
        return out;
    }
    void clear() { scripts.clear(); }
};

inline void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace ostrel::test
