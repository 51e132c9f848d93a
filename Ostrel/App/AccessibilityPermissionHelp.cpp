/*
 * Shows a header button that folds out instructions for turning on desktop accessibility, together
 * with a button that reveals the program's file. The header's checked state is the single record
 * of whether the group is open; clicks and calls from code both end in setExpanded(), which brings
 * the arrow, text and content in line with it. The text is composed from the file name and a live
 * D-Bus query, so it can differ from one opening to the next.
 */
#include "Ostrel/App/AccessibilityPermissionHelp.h"

#include "OstrelKit/Strings/Strings.h"

#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

AccessibilityPermissionHelp::AccessibilityPermissionHelp(QUrl appURL, Reveal reveal, QWidget *parent)
    : QWidget(parent), m_appURL(std::move(appURL)), m_reveal(std::move(reveal))
{
    // Calling an empty std::function throws, so the default is filled in before the button's
    // handler can use it.
    if (!m_reveal)
        m_reveal = revealInFileManager;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_header = new QToolButton(this);
    m_header->setText(Strings::App::cantSeeOstrel());
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setAutoRaise(true);
    layout->addWidget(m_header);

    m_content = new QWidget(this);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 8, 0, 0);
    content->setSpacing(12);
    m_text = new QLabel(instructionText(), m_content);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content->addWidget(m_text);
    auto *button = new QPushButton(QIcon::fromTheme(QStringLiteral("folder")), Strings::TextLookup::localizedText("Show in Files"), m_content);
    button->setObjectName(QStringLiteral("ostrel.settings.accessibility-reveal-app"));
    connect(button, &QPushButton::clicked, this, [this] { m_reveal(m_appURL); });
    content->addWidget(button, 0, Qt::AlignLeft);
    layout->addWidget(m_content);
    m_content->setVisible(false);
    connect(m_header, &QToolButton::toggled, this, &AccessibilityPermissionHelp::setExpanded);
}

bool AccessibilityPermissionHelp::isExpanded() const { return m_header->isChecked(); }

void AccessibilityPermissionHelp::setExpanded(bool expanded)
{
    // setChecked() emits toggled, which calls this method again with the same value. The
    // comparison ends that recursion: in the inner call the states already agree, and both calls
    // leave the widgets in the same state.
    if (m_header->isChecked() != expanded)
        m_header->setChecked(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    // Asked again at each opening, because the setting may have been switched since the text was
    // last composed.
    if (expanded)
        m_text->setText(instructionText());
    m_content->setVisible(expanded);
}

QString AccessibilityPermissionHelp::instructionText() const
{
    // For a program at /opt/ostrel/bin/ostrel, the name put into the restart instruction is
    // "ostrel".
    const QString name = QFileInfo(m_appURL.toLocalFile()).fileName();
    const auto enabled = atSpiEnabled();
    QString text = Strings::TextLookup::localizedText("Ostrel reads who is speaking from meeting apps through the desktop's accessibility support (AT-SPI). "
                      "Turn on assistive technologies in your desktop's accessibility settings, or run "
                      "“gsettings set org.gnome.desktop.interface toolkit-accessibility true”, then restart %1 and your meeting app.")
                       .arg(name);
    // An empty optional equals neither true nor false, so an unknown state adds no sentence and
    // the instructions stand alone.
    if (enabled == true)
        text += QLatin1Char(' ') + Strings::TextLookup::localizedText("Accessibility support is on.");
    else if (enabled == false)
        text += QLatin1Char(' ') + Strings::TextLookup::localizedText("Accessibility support is off.");
    return text;
}

std::optional<bool> AccessibilityPermissionHelp::atSpiEnabled()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusInterface props(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    if (!props.isValid())
        return std::nullopt;
    // The call below blocks its thread, and the constructor reaches it through instructionText().
    // This limits the wait for the answer to one second.
    props.setTimeout(1000);
    const QDBusReply<QVariant> reply = props.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    // A failed or timed-out query counts as unknown, not as off, so the user is not told that
    // support is off without an answer from the bus.
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().toBool();
}

void AccessibilityPermissionHelp::revealInFileManager(const QUrl &url)
{
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        const QDBusMessage answer = manager.call(QStringLiteral("ShowItems"), QStringList{url.toString()}, QString());
        // A service that is present but answers with an error falls through to the folder, so the
        // click still has an effect.
        if (answer.type() != QDBusMessage::ErrorMessage)
            return;
    }
    // Without a file manager service: open the folder that holds it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
}

} // namespace ostrel::app
