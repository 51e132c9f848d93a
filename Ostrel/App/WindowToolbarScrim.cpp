/*
 * Lays a child widget over the part of the window above its central widget and takes the mouse
 * presses there. It covers while setPresented() has it on, or while a modal widget other than the
 * window is active. Presentation calls, focus changes and window resizes or layout requests all
 * lead to refreshCover(), which works out visibility, geometry and the close button afresh.
 */
#include "Ostrel/App/WindowToolbarScrim.h"

#include "Ostrel/Design/Icons.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolButton>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app {

WindowToolbarScrim::WindowToolbarScrim(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("ostrel.window.modal-scrim"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_close = new QToolButton(this);
    // The "xmark" in white, brighter under the pointer.
    QIcon xmark;
    const qreal ratio = window->devicePixelRatioF();
    xmark.addPixmap(Icons::pixmap(QStringLiteral("xmark"), 13, QColor::fromRgbF(1, 1, 1, 0.85), false, ratio), QIcon::Normal);
    xmark.addPixmap(Icons::pixmap(QStringLiteral("xmark"), 13, QColor::fromRgbF(1, 1, 1, 1), false, ratio), QIcon::Active);
    m_close->setIcon(xmark);
    m_close->setIconSize(QSize(13, 13));
    m_close->setToolTip(Strings::TextLookup::localizedText("Close"));
    m_close->setAccessibleName(Strings::TextLookup::localizedText("Close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(30, 30);
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    window->installEventFilter(this);
    // modalElsewhere() only answers when asked, so focus moving to or from a dialog is the cue to
    // ask again.
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshCover(); });
    hide();
}

// With the central widget starting at y = 52 in a window 1200 wide, the strip is 1200 by 52.
// Without a main window or central widget its height is 0.
QRect WindowToolbarScrim::strip() const
{
    int bottom = 0;
    if (auto *main = qobject_cast<QMainWindow *>(m_window); main && main->centralWidget())
        bottom = main->centralWidget()->geometry().top();
    return QRect(0, 0, m_window->width(), std::max(0, bottom));
}

bool WindowToolbarScrim::modalElsewhere() const
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    // A dialog of this window (a sheet) and another window's modal session both count.
    return modal != m_window;
}

// Each call replaces the callback, so an empty one removes the close button. Turning presentation
// off still leaves the strip covered while another modal is active.
void WindowToolbarScrim::setPresented(bool presented, QColor color, std::function<void()> onDismiss)
{
    m_presented = presented;
    m_color = color;
    m_onDismiss = std::move(onDismiss);
    refreshCover();
}

void WindowToolbarScrim::refreshCover()
{
    const bool cover = m_presented || modalElsewhere();
    if (!cover) {
        hide();
        return;
    }
    const QRect r = strip();
    setGeometry(r);
    const bool closable = m_presented && m_onDismiss;
    m_close->setVisible(closable);
    // The 30-pixel button sits 16 from the right edge, centred vertically: a 1200 by 52 strip puts
    // it at (1154, 11).
    m_close->move(r.width() - 16 - 30, (r.height() - 30) / 2);
    show();
    raise();
    QWidget::update();
}

bool WindowToolbarScrim::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        refreshCover();
    // The event is only observed; returning false lets the window handle it as usual.
    return false;
}

void WindowToolbarScrim::mousePressEvent(QMouseEvent *event)
{
    // Swallowed whatever happens: a click on the strip never reaches the toolbar beneath.
    event->accept();
    if (m_presented && m_onDismiss)
        m_onDismiss();
}

void WindowToolbarScrim::paintEvent(QPaintEvent *)
{
    // A cover held only for another modal stays unpainted, so the toolbar remains visible beneath
    // while its clicks are blocked.
    if (!m_presented)
        return;
    QPainter p(this);
    p.fillRect(rect(), m_color);
}

} // namespace ostrel::app

#include "moc_WindowToolbarScrim.cpp"
