#pragma once

// One place a finished import's items went, as a row that opens it: the list or folder symbol,
// the place's name, how many items went there, and the arrow that says it opens elsewhere.

#include <QtWidgets/QAbstractButton>

namespace ostrel {

class ImportDestinationButton : public QAbstractButton {
    Q_OBJECT
public:
    // `task`: a task list (else a note category or the notes list); `count`: the items' phrase.
    ImportDestinationButton(const QString &title, const QString &count, bool task, QWidget *parent = nullptr);
    const QString &count() const { return m_count; }
    bool task() const { return m_task; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_count;
    bool m_task;
    bool m_hovered = false;
};

} // namespace ostrel
