#pragma once

// The card of a finished import over the main window's bottom trailing corner: its headline and
// one action that opens where the items landed; nothing while the activity store shows no
// notice. The store's own timer ends each notice. Under a window's feedback cards it joins their
// stack instead of drawing itself.

#include "OstrelKit/Import/ImportActivityStore.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace ostrel {

class ActionFeedbackRegistration;
class NotificationCard;
struct NotificationCardContent;

class ImportCompletionOverlay : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(const QString &scope, const ImportActivityStore::Destination &destination)>;

    // Without `open`, the destination goes to the window through the imported-item notification.
    ImportCompletionOverlay(ImportActivityStore &store, QWidget *host, Open open = {});
    ~ImportCompletionOverlay() override;

    static NotificationCardContent content(const ImportActivityStore::Notice &notice);
    NotificationCard *card() const;
    // The published card, while the notice stands in the window's feedback stack.
    const ActionFeedbackRegistration *registration() const { return m_registration.get(); }
    // The card is the sections': while the sign-in screen or the first-run setup takes their
    // place it shows nowhere (its button would open a section hidden beneath; the store's timer
    // runs on), and a notice still up when they come back shows then.
    void setSectionsShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();
    void activate();

    QPointer<ImportActivityStore> m_store;
    Open m_open;
    QPointer<NotificationCard> m_card;
    std::optional<ImportActivityStore::Notice> m_shown;
    std::unique_ptr<ActionFeedbackRegistration> m_registration;
    bool m_sectionsShown = true;
};

// The store reads the account's imports again each time the program becomes active.
void refreshImportActivityWhenActive(ImportActivityStore &store);

// Reads the imports again, now and whenever `key` (the account and the outbox's count of settled
// imports) gives another text: asked as the outbox's revisions move and as the account changes.
void refreshImportActivityOnKeyChange(ImportActivityStore &store, std::function<QString()> key);

} // namespace ostrel
