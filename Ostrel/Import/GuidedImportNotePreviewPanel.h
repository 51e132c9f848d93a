#pragma once

// One review entry read in full, in a popup beside its row. Closing it, by its button, Escape or a
// click elsewhere, reports through `closed`.

#include "OstrelKit/Import/GuidedImportReview.h"

#include <QtWidgets/QFrame>

#include <functional>

namespace ostrel {

class GuidedImportNotePreviewPanel : public QFrame {
public:
    GuidedImportNotePreviewPanel(const GuidedImportNotePreview &preview, std::function<void()> closed, QWidget *parent);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::function<void()> m_closed;
};

} // namespace ostrel
