#pragma once

// The desktop calendar store's side, in memory, counting what it is asked: calendars, their
// occurrences and task lists, and whether the store answers at all. The store asks from its own
// thread: a test that changes the contents after the store started goes through `edit`, and reads
// what was asked through `readsSoFar`.

#include "Platform/DesktopCalendar/DesktopCalendarBackend.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ostrel::test {

class FakeDesktopCalendar : public platform::DesktopCalendarBackend {
public:
    struct Shared {
        std::vector<platform::DesktopCalendar> calendars;
        std::vector<platform::DesktopCalendarEvent> events;
        std::vector<QStringList> reads;
        std::atomic<bool> opens = true;
        std::mutex mutex;

        template <typename Change>
        void edit(Change &&change)
        {
            const std::lock_guard<std::mutex> guard(mutex);
            change(*this);
        }
        std::vector<QStringList> readsSoFar()
        {
            const std::lock_guard<std::mutex> guard(mutex);
            return reads;
        }
    };
    explicit FakeDesktopCalendar(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    bool open(QString *error) override
    {
        if (!m_shared->opens && error)
            *error = QStringLiteral("no store");
        return m_shared->opens;
    }
    std::vector<platform::DesktopCalendar> collections(platform::DesktopCollectionKind kind) override
    {
        const std::lock_guard<std::mutex> guard(m_shared->mutex);
        return kind == platform::DesktopCollectionKind::events ? m_shared->calendars : std::vector<platform::DesktopCalendar>();
    }
    std::vector<platform::DesktopCalendarEvent> events(const QStringList &ids, Date start, Date end) override
    {
        const std::lock_guard<std::mutex> guard(m_shared->mutex);
        m_shared->reads.push_back(ids);
        std::vector<platform::DesktopCalendarEvent> out;
        for (const auto &e : m_shared->events)
            if (ids.contains(e.calendarID) && *e.start < end && *e.end > start)
                out.push_back(e);
        return out;
    }
    std::vector<platform::DesktopTask> tasks(const QStringList &, bool *ok) override
    {
        *ok = true;
        return {};
    }
    std::optional<QString> listOfTask(const QString &) override { return std::nullopt; }
    void watch(std::function<void()>) override {}
    bool needsDispatch() const override { return false; }
    void dispatch() override {}

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace ostrel::test
