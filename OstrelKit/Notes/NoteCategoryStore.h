#pragma once

// The user's note categories as the notes page shows them: read from the cached list, refreshed
// from the service, and changed only through the operation queue, so that every change shows at
// once and reaches the service later. Main thread only.

#include "OstrelKit/Models/NoteCategoryOut.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel {

class NoteCategoryStore : public QObject {
    Q_OBJECT
public:
    // What the store needs of the read cache, the server client and the operation queue.
    class Backend {
    public:
        virtual ~Backend() = default;
        // The cached list (kind noteCategories, id "all"); none when missing.
        virtual std::optional<QByteArray> cachedList() = 0;
        virtual void writeCachedList(const QByteArray &json) = 0;
        // The list from the service, with pending operations laid over it and written to the cache.
        virtual QCoro::Task<std::vector<NoteCategoryOut>> fetch() = 0;
        // Sends a create at once when it can, else queues it; throws when the send is refused for good.
        virtual QCoro::Task<NoteCategoryOut> createCategory(QString name) = 0;
        // Enqueue, persist, apply locally, start the drain.
        virtual void queueChange(const QString &categoryID, const QByteArray &fields) = 0;
        virtual void queueCategorize(const QString &noteID, const QString &categoryID, const QString &key, bool included) = 0;
    };

    class CategoryError : public std::exception {
    public:
        enum Kind { invalidName, duplicate };
        explicit CategoryError(Kind kind) : m_kind(kind) {}
        Kind kind() const { return m_kind; }
        QString errorDescription() const;
        const char *what() const noexcept override;

    private:
        Kind m_kind;
    };

    // Without a backend: the shared read cache, operation queue and a new server client.
    explicit NoteCategoryStore(std::shared_ptr<Backend> backend = nullptr, std::function<Date()> now = Date::now,
                               QObject *parent = nullptr);

    // The categories in use; deleted ones are left out.
    const std::vector<NoteCategoryOut> &categories() const { return m_categories; }
    // The list holds a category, a deleted one counting too.
    bool holdsAnyCategory() const { return m_holdsAny; }
    const std::optional<QString> &error() const { return m_error; }

    void reloadFromCache();
    QCoro::Task<> refresh();
    QCoro::Task<NoteCategoryOut> create(QString name);
    void rename(const NoteCategoryOut &category, const QString &name);
    void remove(const NoteCategoryOut &category);  // marks it deleted
    void restore(const NoteCategoryOut &category);
    void categorize(const QString &noteID, const NoteCategoryOut &category, bool included);

Q_SIGNALS:
    void categoriesChanged();
    void errorChanged();
    // Each change of what notes carry, told after it was queued and applied to the read cache:
    // views that hold notes of their own (an index of all notes) apply it as the cache did.
    void noteCategorized(const QString &noteID, const ostrel::NoteCategoryOut &category, bool included);
    void categoryRemoved(const ostrel::NoteCategoryOut &category);
    void categoryRestored(const ostrel::NoteCategoryOut &category);
    void categoryRenamed(const QString &categoryID, const QString &previousKey, const QString &key);

private:
    // `listed`: the list as read, deleted ones too.
    void setCategories(std::vector<NoteCategoryOut> listed);
    void setError(std::optional<QString> error);
    void queueChange(const NoteCategoryOut &category, const QByteArray &fields);

    std::shared_ptr<Backend> m_backend;
    std::function<Date()> m_now;
    std::vector<NoteCategoryOut> m_categories;
    bool m_holdsAny = false;
    std::optional<QString> m_error;
};

} // namespace ostrel
