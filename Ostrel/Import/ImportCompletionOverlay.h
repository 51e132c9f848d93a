#pragma once

// The card of a finished import over the main window's bottom trailing corner: its headline and
// one action that opens where the items landed; nothing while the activity store shows no
// notice. The store's own timer ends each notice.

#include "OstrelKit/Import/ImportActivityStore.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

namespace ostrel {

class NotificationCard;
struct NotificationCardContent;

class ImportCompletionOverlay : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const QString &scope, const ImportActivityStore::Destination &destination)>;

    // Without `open`, the destination goes to the window through the imported-item notification.
    ImportCompletionOverlay(ImportActivityStore &store, QWidget *host, Open open = {});

    static NotificationCardContent content(const ImportActivityStore::Notice &notice);
    NotificationCard *card() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();

    QPointer<ImportActivityStore> m_store;
    Open m_open;
    QPointer<NotificationCard> m_card;
    std::optional<ImportActivityStore::Notice> m_shown;
};

} // namespace ostrel
