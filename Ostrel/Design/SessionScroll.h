#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace ostrel {

// Scroll positions remembered for the run of the program, per signed-in account: every position
// is forgotten when the owner changes, and nothing is remembered while signed out.
class SessionScrollMemory {
public:
    struct Key {
        QString owner;
        QString context;
        friend bool operator==(const Key &, const Key &) = default;
    };
    struct Position {
        QPointF offset;
        std::optional<int> row;   // the row topmost in view, for item views
        double inset = 0;          // how far below that row's top the view began
    };

    explicit SessionScrollMemory(std::function<std::optional<QString>()> currentOwner);
    // The shared memory; its owner is set by the program (the account scope key) when it signs in.
    static SessionScrollMemory &shared();
    static void setSharedOwner(std::function<std::optional<QString>()> currentOwner);

    std::optional<Key> key(const QString &context);
    std::optional<Position> position(const Key &key);
    void store(const Key &key, const Position &position);

private:
    std::function<std::optional<QString>()> m_currentOwner;
    std::optional<QString> m_owner;
    QHash<QString, Position> m_positions;
};

struct SessionScrollContext {
    QString key;
    bool ready = true;
    bool restore = true;
    std::optional<QPointF> initialPosition;
};

// Remembers where a scroll area was under a context key and puts it back the next time that key
// is shown and its content is ready. Only the user's scrolling is saved, never a restore's.
class SessionScrollMarker : public QObject {
    Q_OBJECT
public:
    SessionScrollMarker(QAbstractScrollArea *area, SessionScrollMemory &memory);

    void update(const SessionScrollContext &context, bool active = true);
    void save();
    bool pending() const { return m_pending; }
    // Runs a waiting restore when the content can take it.
    void restoreIfPending();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userScrolled();

    QPointer<QAbstractScrollArea> m_area;
    SessionScrollMemory *m_memory;
    std::optional<SessionScrollContext> m_context;
    std::optional<SessionScrollMemory::Key> m_key;
    bool m_pending = false;
    bool m_active = true;
    bool m_applying = false;
    // The user scrolled while the content was not ready: saved once it is, under the same key.
    bool m_unsavedScroll = false;
};

} // namespace ostrel
