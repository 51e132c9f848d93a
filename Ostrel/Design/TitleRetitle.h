#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <functional>

class QWidget;

namespace ostrel {

class DetailActionButton;

// Offers "Retitle" beside a text selection inside a document's title: a small panel floats next to
// the selection (above it, else below, inside the window with an 8-point margin). Tab or Alt+F10
// moves the keyboard into it, Return or Space then retitles, Escape puts it away for that
// selection. Scrolling, clicking elsewhere, moving or resizing the window hide it. The title's
// whole text goes to the page's action.
class TitleRetitleSelection : public QObject {
    Q_OBJECT
public:
    explicit TitleRetitleSelection(QWidget *title);
    ~TitleRetitleSelection() override;

    // A new document or disabling hides the panel first.
    void update(const QString &documentID, const QString &text, bool enabled, std::function<void(const QString &)> action);

    bool panelVisible() const;
    QWidget *panel() const { return m_panel; }
    bool keyboardFocus() const { return m_keyboardFocus; }
    bool dismissed() const { return m_dismissed; }

    // Looks at the focused text's selection and shows, moves or hides the panel.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchFocus(QWidget *focus);
    void hidePanel();
    void perform();
    void takeKeyboardFocus();
    void buildPanel();

    QPointer<QWidget> m_title;
    QString m_documentID;
    QString m_text;
    bool m_enabled = true;
    std::function<void(const QString &)> m_action = [](const QString &) {};
    QPointer<QWidget> m_panel;
    DetailActionButton *m_button = nullptr;
    QPointer<QWidget> m_selectionView;
    std::pair<int, int> m_lastRange{-1, 0};
    bool m_dismissed = false;
    bool m_keyboardFocus = false;
    bool m_hiding = false;
    QMetaObject::Connection m_selectionWatch;
};

} // namespace ostrel
