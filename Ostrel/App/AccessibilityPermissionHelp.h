#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace ostrel::app {

// Speaker names are read from the accessibility tree of meeting apps, which on Linux needs the
// desktop's accessibility bus (AT-SPI) switched on. This collapsed help group says how, and can
// show the program's file in the file manager.
class AccessibilityPermissionHelp : public QWidget {
    Q_OBJECT
public:
    using Reveal = std::function<void(const QUrl &)>;

    // `appURL`: the program's executable; `reveal` defaults to the file manager.
    explicit AccessibilityPermissionHelp(QUrl appURL, Reveal reveal = {}, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QString instructionText() const;

    // Whether the accessibility bus is on (org.a11y.Status IsEnabled on the session bus);
    // none when there is no session bus to ask.
    static std::optional<bool> atSpiEnabled();
    static void revealInFileManager(const QUrl &url);

private:
    QUrl m_appURL;
    Reveal m_reveal;
    QToolButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace ostrel::app
