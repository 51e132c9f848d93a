#pragma once

// What the import page's source files share: list roles, wrapped lines and the review's rows.

#include "OstrelKit/Import/GuidedImportReview.h"

#include <QtCore/QString>
#include <QtWidgets/QListWidgetItem>

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace ostrel::ImportPageParts {

// The item id of a scope choice or a review row.
constexpr int idRole = Qt::UserRole + 1;
// The review's "Already imported" heading (true) and the rows under it (false).
constexpr int headerRole = Qt::UserRole + 3;
constexpr int titleRole = Qt::UserRole + 6;

// A selectable line that wraps, named for tests and assistive technologies.
QLabel *wrapped(QWidget *parent, const QString &name, int size = 13);
// A select-all control shows its box (ticked, partly or not at all) and reads out the same state.

// One review entry in the list: what the row draws is worked out when it is drawn, from the
// draft's candidate at `candidate` and the page's state then.
class ReviewItem : public QListWidgetItem {
public:
    ReviewItem(std::size_t candidate, GuidedImportReviewEntry entry, bool existing, bool blocked,
               std::function<QString(const ReviewItem &)> label, QListWidget *list)
        : QListWidgetItem(list, QListWidgetItem::UserType), candidate(candidate), entry(std::move(entry)), existing(existing),
          blocked(blocked), m_label(std::move(label))
    {
    }
    QVariant data(int role) const override
    {
        // Assistive technologies read the checkbox's name and the context line.
        if (role == Qt::AccessibleTextRole && m_label)
            return m_label(*this);
        return QListWidgetItem::data(role);
    }

    std::size_t candidate;
    GuidedImportReviewEntry entry;
    bool existing;
    bool blocked;

private:
    std::function<QString(const ReviewItem &)> m_label;
};

} // namespace ostrel::ImportPageParts
