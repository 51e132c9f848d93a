/*
 * Builds a title callback from the predicate and hands it, the rename callback and the Return key
 * to the general row action helper.
 */
#include "Ostrel/Notes/NoteCategoryRowsAccessibility.h"

#include "Ostrel/Notes/RowActionsAccessibility.h"
#include "OstrelKit/Strings/Strings.h"

namespace ostrel::NoteCategoryRowsAccessibility {

QString renameAction()
{
    return Strings::Categories::renameCategory();
}

void attach(QListWidget *list, std::function<bool(const QListWidgetItem *)> isCategory,
            std::function<void(QListWidgetItem *)> rename)
{
    auto title = [isCategory = std::move(isCategory)](const QListWidgetItem *row) {
        // A null row, an unset predicate or a row that is no category yields an empty title.
        return row && isCategory && isCategory(row) ? renameAction() : QString();
    };
    RowActionsAccessibility::attach(list, std::move(title), std::move(rename), {QStringLiteral("Return")});
}

} // namespace ostrel::NoteCategoryRowsAccessibility
