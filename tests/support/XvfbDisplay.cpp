#include "tests/support/XvfbDisplay.h"
#include "tests/support/EndsWithTestProgram.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QStandardPaths>

namespace ostrel::test {

bool XvfbDisplay::available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

XvfbDisplay::XvfbDisplay(QSize screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    endsWithTestProgram(m_server);
    // The server picks a free display and writes its number to the descriptor.
    m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!m_server.waitForStarted(10000))
        return;
    QByteArray display;
    // Servers started together are slow to name their displays: on a busy machine a dozen started
    // at once all named theirs after 13 s, where one alone took about one.
    const QDeadlineTimer deadline(60000);
    while (!display.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(50);
        display += m_server.readAllStandardOutput();
    }
    if (display.contains('\n'))
        m_name = QLatin1Char(':') + QString::fromLatin1(display.trimmed());
    else if (m_server.state() == QProcess::Running)
        qWarning("Xvfb named no display within 60 s");
    else
        qWarning("Xvfb ended before it named a display: %s", m_server.readAllStandardError().right(2000).constData());
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(3000)) {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
}

} // namespace ostrel::test
