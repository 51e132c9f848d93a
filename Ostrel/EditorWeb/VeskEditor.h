#pragma once

#include "Ostrel/Editor/EditorState.h"
#include "Ostrel/Editor/VeskEditorCoordinator.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <memory>
#include <optional>

class QScrollArea;

namespace ostrel {

class EditorWebView;

// The note editor as a page places it: a web view with the editor page and the coordinator that
// speaks to it. The host calls setInputs on every change of what it shows. The page is drawn in the
// appearance of the window it sits in, whatever the environment handed in says of dark and
// contrast, and follows a change of it at once.
class VeskEditor : public QWidget {
    Q_OBJECT
public:
    explicit VeskEditor(QWidget *parent = nullptr, EditorServices services = standardServices());
    // The kit's services plus what needs widgets or text recognition: file choosers, OCR.
    static EditorServices standardServices();
    ~VeskEditor() override;

    // The first call creates the editor's state (no push: the page is not ready yet); every
    // later call is an update.
    void setInputs(const EditorInputs &inputs, const EditorEnvironment &environment = {});

    VeskEditorCoordinator *coordinator() const { return m_coordinator.get(); }
    EditorWebView *webView() const { return m_webView; }

    QSize sizeHint() const override;

    // The editor stands as tall as its text in `area`, which scrolls it; its web view covers
    // only the part of it the area shows and draws the text from there. A view as tall as a
    // long note held its pixels for every line, in the engine and in the window, three times.
    void showOnlyWhatIsVisibleIn(QScrollArea *area);
    // A press on `surface` that no control there takes, beside or below this editor, puts the
    // caret at the nearest place of its text (the end, below it), as a text field does: the
    // keys typed next land in the document instead of nowhere.
    void takePressesOn(QWidget *surface);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWebView();

    EditorEnvironment inAppearance(EditorEnvironment environment) const;
    void appearanceChanged();

    EditorWebView *m_webView = nullptr;
    std::unique_ptr<VeskEditorCoordinator> m_coordinator;
    bool m_created = false;
    // What the host last gave, shown again in a new appearance.
    std::optional<EditorInputs> m_inputs;
    EditorEnvironment m_environment;
    QPointer<QScrollArea> m_visibleArea;
    QList<QPointer<QWidget>> m_pressSurfaces;
};

} // namespace ostrel
