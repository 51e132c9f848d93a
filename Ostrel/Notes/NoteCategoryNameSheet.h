#pragma once

// The small sheet in which the person names a note category: a new one ("New category") or an
// existing one ("Rename category"). The name is checked while it is typed; a name whose key
// another category has is refused before it is sent, and a duplicate the service reports is
// remembered until the name changes.

#include "OstrelKit/Models/NoteCategoryOut.h"

#include <QCoro/QCoroTask>
#include <QtWidgets/QDialog>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;

namespace ostrel {

class AppTextField;
class DialogActionButton;

class NoteCategoryNameSheet : public QDialog {
    Q_OBJECT
public:
    // Creates the category, or renames `category`; throws on failure (a taken key as
    // NoteCategoryStore::CategoryError::duplicate).
    using Submit = std::function<QCoro::Task<>(QString name)>;

    NoteCategoryNameSheet(std::optional<NoteCategoryOut> category, std::vector<NoteCategoryOut> categories, Submit submit,
                          QWidget *parent = nullptr);

    // The existing category's name a typed name would duplicate (the one under edit excepted).
    std::optional<QString> duplicateName() const;
    std::optional<QString> validationMessage() const;
    // Return and the primary button: sends a valid, unique name once.
    void save();

    QLineEdit *nameField() const;
    QLabel *messageLine() const { return m_message; }
    DialogActionButton *primaryButton() const { return m_primary; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

private:
    QCoro::Task<> submitName(QString name);
    void render();

    std::optional<NoteCategoryOut> m_category;
    std::vector<NoteCategoryOut> m_categories;
    Submit m_submit;
    std::optional<QString> m_error;
    std::optional<QString> m_rejectedDuplicateKey;
    bool m_busy = false;
    AppTextField *m_field;
    QLabel *m_message;
    DialogActionButton *m_primary;
};

} // namespace ostrel
