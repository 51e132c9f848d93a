#pragma once

// The small controls every sign-in screen shares besides the button (in Design): the feedback
// block, the terms checkbox, the field and the link. Each paints from a pure spec of its state.

#include "Ostrel/Design/Appearance.h"
#include "Ostrel/Design/AuthenticationButton.h"
#include "Ostrel/Design/AuthenticationFeedback.h"

#include <QtGui/QColor>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class AppTextField;

// A sign-in provider's logo ("google", "microsoft") for the colour scheme, in a 20-point frame,
// aspect fit; a null icon when the picture is missing or will not load.
struct AuthenticationProviderIcon {
    static constexpr int kSize = 20;
    // The picture's resource name: "AuthWelcome-google-" with "dark" or "light", else
    // "AuthWelcome-" and the identifier as given.
    static QString resourceName(const QString &provider, bool dark);
    static QIcon icon(const QString &provider, bool dark);
};

// The sign-up terms: a checkbox with "I agree to the beta terms. See our privacy notice.", whose
// links open in the browser through openPolicy (false: the link is dropped).
class AuthenticationLegalAgreement : public QWidget {
    Q_OBJECT
public:
    explicit AuthenticationLegalAgreement(std::function<bool(const QUrl &)> openPolicy = {}, QWidget *parent = nullptr);
    QCheckBox *checkBox() const { return m_box; }
    // The text beside the box, whose links Tab reaches one after the other.
    QLabel *links() const { return m_text; }
    void setAccepted(bool accepted);

Q_SIGNALS:
    void acceptedChanged(bool accepted);

private:
    QCheckBox *m_box;
    QLabel *m_text;
    std::function<bool(const QUrl &)> m_openPolicy;
};

// The sign-in screens' text field: the input chrome with wider padding and a taller minimum, the
// whole surface focusing the field.
struct AuthenticationFieldSurface {
    static constexpr double kHorizontalPadding = 14;
    static constexpr double kMinimumHeight = 44;
};
AppTextField *makeAuthenticationField(QWidget *parent);


// A sign-in screen's page, added to `outer`: a frameless scroll area holding a centred column 320
// to 400 wide whose items stand 24 apart.
struct AuthenticationColumn {
    QWidget *content;
    QVBoxLayout *column;
    QScrollArea *scroll;
};
AuthenticationColumn addAuthenticationColumn(QWidget *owner, QBoxLayout *outer, int topMargin);

} // namespace ostrel
