#pragma once

#include "OstrelKit/Import/GuidedImportSource.h"

#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace ostrel {

class QuietActionButton;

// Stands in the place of the review while the chosen containers are read: says so, names the
// source, spins, and offers a way out.
class GuidedImportPreparationPanel : public QWidget {
    Q_OBJECT
public:
    explicit GuidedImportPreparationPanel(std::function<void()> cancel, QWidget *parent = nullptr);
    static constexpr int kHeight = 480;
    void setSource(GuidedImportSource source);
    // Inside the first-run setup the panel takes the column's height instead of its own.
    void setOnboarding(bool onboarding);
    QLabel *heading() const { return m_heading; }
    QLabel *sourceName() const { return m_source; }
    QuietActionButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void recolour();

    QWidget *m_body = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_source = nullptr;
    QuietActionButton *m_cancel = nullptr;
};

} // namespace ostrel
