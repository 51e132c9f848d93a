#pragma once

// Saves of a whole text (a meeting's transcript) go out one at a time per key: requests sent side by
// side may reach the service in either order, and an earlier text arriving last would undo a later
// edit. A text saved while one is on its way waits; a newer one replaces it, and every waiting reply
// hears how the text that went out fared.

#include <QtCore/QHash>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace ostrel {

class SerialTextSaves {
public:
    using Reply = std::function<void(std::exception_ptr)>;
    // Sends `text` for `key` and calls `done` once, when the service has answered.
    using Sender = std::function<void(const QString &key, const QString &text, Reply done)>;

    explicit SerialTextSaves(Sender sender) : m_state(std::make_shared<State>(std::move(sender))) {}

    void save(const QString &key, const QString &text, Reply reply)
    {
        State &state = *m_state;
        if (state.inFlight.contains(key)) {
            Waiting &waiting = state.waiting[key];
            waiting.text = text;
            waiting.replies.push_back(std::move(reply));
            return;
        }
        state.inFlight.insert(key, true);
        send(m_state, key, text, {std::move(reply)});
    }

private:
    struct Waiting {
        QString text;
        std::vector<Reply> replies;
    };
    struct State {
        explicit State(Sender s) : sender(std::move(s)) {}
        Sender sender;
        QHash<QString, bool> inFlight;
        QHash<QString, Waiting> waiting;
    };

    static void send(const std::shared_ptr<State> &state, const QString &key, const QString &text, std::vector<Reply> replies)
    {
        std::weak_ptr<State> weak = state;
        state->sender(key, text, [weak, key, replies = std::move(replies)](std::exception_ptr error) {
            for (const Reply &reply : replies)
                if (reply)
                    reply(error);
            const std::shared_ptr<State> alive = weak.lock();
            if (!alive)
                return;
            if (alive->waiting.contains(key)) {
                Waiting next = alive->waiting.take(key);
                send(alive, key, next.text, std::move(next.replies));
                return;
            }
            alive->inFlight.remove(key);
        });
    }

    std::shared_ptr<State> m_state;
};

} // namespace ostrel
