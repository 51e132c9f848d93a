#pragma once

// Qt's accessibility bridge comes on only on a real display with an accessibility bus. A test that
// hears what a screen reader would runs itself again in a child under a private X server, D-Bus
// session and accessibility bus, and its result is the child's:
//
//     if (!inAccessibilityBusChild())
//         return runUnderAccessibilityBus("Suite.Name");
//
// The child waits for the bridge (waitForAccessibilityBridge) and listens (FocusAnnouncements).

#include <QtCore/QPointer>
#include <QtGui/QAccessible>

#include <vector>

namespace ostrel::test {

bool inAccessibilityBusChild();
// Skips when Xvfb or at-spi2-core is missing; fails with the child's output when it fails.
void runUnderAccessibilityBus(const char *testName);
bool waitForAccessibilityBridge();

// The focus events announced while it lives, by object and child (-1: the object itself).
class FocusAnnouncements {
public:
    FocusAnnouncements();
    ~FocusAnnouncements();
    FocusAnnouncements(const FocusAnnouncements &) = delete;
    FocusAnnouncements &operator=(const FocusAnnouncements &) = delete;

    struct Heard {
        QPointer<QObject> object;
        int child = -1;
        // Whether the object (a widget) had the keyboard when it said so.
        bool hadFocus = false;
    };
    const std::vector<Heard> &heard() const { return m_heard; }
    // The children announced as the focus of `object`, in order.
    std::vector<int> rowsOf(const QObject *object) const;
    // How often `object` announced a focus it did not have.
    int withoutFocus(const QObject *object) const;
    void clear() { m_heard.clear(); }

private:
    static void hear(QAccessibleEvent *event);
    static FocusAnnouncements *s_listening;
    QAccessible::UpdateHandler m_previous = nullptr;
    std::vector<Heard> m_heard;
};

// The name changes announced while it lives (a widget's own, not its children's), each with the
// name its object had when it said so.
class NamesSaid {
public:
    NamesSaid();
    ~NamesSaid();
    NamesSaid(const NamesSaid &) = delete;
    NamesSaid &operator=(const NamesSaid &) = delete;

    struct Said {
        QPointer<QObject> object;
        QString name;
    };
    const std::vector<Said> &said() const { return m_said; }
    // How often `object` said its name.
    int count(const QObject *object) const;

private:
    static void hear(QAccessibleEvent *event);
    static NamesSaid *s_listening;
    QAccessible::UpdateHandler m_previous = nullptr;
    std::vector<Said> m_said;
};

} // namespace ostrel::test
