#pragma once

// The sheet in which the user chooses which proposed names become vocabulary terms. It never
// closes itself and never touches the store: "Add selected names" and "Cancel" (or Escape) call
// the page's actions, and the page closes it.

#include "Ostrel/Vocabulary/VocabImportSheetSpec.h"

#include <QtWidgets/QWidget>

#include <functional>

class QVBoxLayout;

namespace ostrel {

class VocabImportSheet : public QWidget {
    Q_OBJECT
public:
    using Add = std::function<void(std::vector<VocabTerms::Candidate>)>;
    VocabImportSheet(std::vector<VocabTerms::Candidate> candidates, QString emptyMessage, Add add, std::function<void()> cancel,
                     QWidget *parent = nullptr);

    const VocabImportSheetSpec &shownSpec() const { return m_spec; }
    const QSet<QString> &selected() const { return m_selected; }
    void selectAll();
    void deselectAll();
    void setChecked(const QString &id, bool checked);
    void addChosen();
    void cancel();

    static constexpr int kWidth = 420;
    static constexpr int kListHeight = 280;

private:
    void build();
    void updateChecks();

    std::vector<VocabTerms::Candidate> m_candidates;
    QString m_emptyMessage;
    Add m_add;
    std::function<void()> m_cancel;
    QSet<QString> m_selected;
    VocabImportSheetSpec m_spec;
    QVBoxLayout *m_column;
};

} // namespace ostrel
