/*
 * Offers a floating button beside text selected within a title widget and hands the whole text to
 * a callback when it is used. Focus changes, selection signals and an application-wide event
 * filter lead to refresh, which reads the focused editor's selection, runs it through a chain of
 * checks and then places the panel or hides it. The panel is created once a selection has passed
 * those checks and is reused afterwards. Shared flags steer this: m_dismissed keeps the panel away
 * from a selection already dealt with, m_keyboardFocus says the panel took the keyboard, and
 * m_hiding stops the focus change made while hiding from starting another round.
 */
#include "Ostrel/Design/TitleRetitle.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Surfaces.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTextEdit>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel {

namespace {

// The panel's backing: the window background in a rounded rectangle, 4 points around the button.
class RetitlePanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The inset matches the margin of 4 that refresh adds around the placed frame, so the two
        // numbers have to change together.
        path.addRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 8, 8);
        painter.fillPath(path, SystemColors::color(SystemColor::windowBackground, Environment::appearance(this)));
    }
};

struct Selection {
    // A negative start or a length of 0 means nothing is selected, and refresh hides the panel for
    // either.
    int start = -1;
    int length = 0;
    QRect rect;   // in the text widget's coordinates
};

// Gives nullopt only for a widget that is none of the three editor types. An editor without a
// selection still returns a value, with length 0, so that refresh can notice the range has
// changed.
std::optional<Selection> selectionOf(QWidget *widget)
{
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        Selection s;
        s.start = line->selectionStart();
        s.length = line->selectionLength();
        // The two ends of the selection, as input methods see them.
        const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QRect anchor = line->inputMethodQuery(Qt::ImAnchorRectangle).toRect();
        // The union does not depend on order, so a selection dragged from right to left gives the
        // same rectangle.
        s.rect = cursor.united(anchor);
        return s;
    }
    QTextCursor cursor;
    QRect startRect;
    QRect endRect;
    QWidget *viewport = nullptr;
    if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
        cursor = edit->textCursor();
        // Copies are moved to the two ends, which leaves the editor's own cursor and selection
        // untouched.
        QTextCursor a(cursor), b(cursor);
        a.setPosition(cursor.selectionStart());
        b.setPosition(cursor.selectionEnd());
        startRect = edit->cursorRect(a);
        endRect = edit->cursorRect(b);
        viewport = edit->viewport();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
        cursor = plain->textCursor();
        QTextCursor a(cursor), b(cursor);
        a.setPosition(cursor.selectionStart());
        b.setPosition(cursor.selectionEnd());
        startRect = plain->cursorRect(a);
        endRect = plain->cursorRect(b);
        viewport = plain->viewport();
    } else {
        return std::nullopt;
    }
    Selection s;
    s.start = cursor.selectionStart();
    s.length = cursor.selectionEnd() - cursor.selectionStart();
    // The first line of the selection, as the panel floats by its first rectangle.
    QRect first = startRect;
    // Equal tops mean that both ends sit on one visual line. Otherwise the rectangle runs from the
    // start to the viewport's right edge: a selection from x = 40 on one line to x = 15 on the
    // next, in a viewport 300 wide, reaches from 40 to 300.
    if (endRect.top() == startRect.top())
        first = startRect.united(endRect);
    else
        first.setRight(viewport->width());
    // cursorRect answers in viewport coordinates, which differ from the widget's by its frame and
    // margins.
    s.rect = QRect(viewport->mapTo(widget, first.topLeft()), first.size());
    return s;
}

} // namespace

TitleRetitleSelection::TitleRetitleSelection(QWidget *title) : QObject(title), m_title(title)
{
    // The filter sits on the application because the keys, clicks and wheel turns that matter may
    // go to widgets other than the title.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        watchFocus(now);
        refresh();
    });
    // focusChanged reports later changes only, so an editor that already has the focus is hooked
    // up here.
    watchFocus(QApplication::focusWidget());
}

TitleRetitleSelection::~TitleRetitleSelection()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // The panel is a child of the window, not of this object, so it would outlive it. The QPointer
    // is null if the window has already deleted it.
    if (m_panel)
        m_panel->deleteLater();
}

void TitleRetitleSelection::update(const QString &documentID, const QString &text, bool enabled,
                                   std::function<void(const QString &)> action)
{
    // With the same document and enabled still true, a visible panel stays up while text and
    // action are replaced beneath it. The action has to be callable, as perform invokes it without
    // a test.
    if (documentID != m_documentID || !enabled)
        hidePanel();
    m_documentID = documentID;
    m_text = text;
    m_enabled = enabled;
    m_action = std::move(action);
}

bool TitleRetitleSelection::panelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void TitleRetitleSelection::watchFocus(QWidget *focus)
{
    // At most one editor is connected at a time, so one that lost the focus no longer triggers
    // refresh. A null or non-text focus leaves nothing connected.
    QObject::disconnect(m_selectionWatch);
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        m_selectionWatch = connect(line, &QLineEdit::selectionChanged, this, &TitleRetitleSelection::refresh);
    else if (auto *edit = qobject_cast<QTextEdit *>(focus))
        m_selectionWatch = connect(edit, &QTextEdit::selectionChanged, this, &TitleRetitleSelection::refresh);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        m_selectionWatch = connect(plain, &QPlainTextEdit::selectionChanged, this, &TitleRetitleSelection::refresh);
}

// Works everything out again from the live widgets, so it can be called repeatedly and from any
// trigger. Each failed check ends with the panel hidden, apart from the two early returns that
// leave it as it is.
void TitleRetitleSelection::refresh()
{
    // Hiding moves the focus, which asks again: the answer is already "hidden".
    if (m_hiding)
        return;
    if (!m_title || !m_enabled || !m_title->isEnabled()) {
        hidePanel();
        return;
    }
    // The user is working in the panel: it stays where it is.
    if (m_keyboardFocus && m_panel && m_panel->isAncestorOf(QApplication::focusWidget()))
        return;
    QWidget *window = m_title->window();
    // While the left button is down the selection may still be growing. The release queues another
    // refresh, which then shows the panel.
    if (!window->isActiveWindow() || !m_title->isVisible() || QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) {
        hidePanel();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    const std::optional<Selection> selection = focus ? selectionOf(focus) : std::nullopt;
    if (!selection) {
        hidePanel();
        return;
    }
    const std::pair<int, int> range{selection->start, selection->length};
    // Editor, start and length together identify a selection. After Escape on characters 3 to 8
    // the range (3, 5) stays dismissed, while extending it by one to (3, 6) brings the panel back.
    if (focus != m_selectionView || range != m_lastRange)
        m_dismissed = false;
    // Stored before the checks below, so a dismissed or empty selection is remembered too.
    // hidePanel returns the focus to this editor and perform reads its text.
    m_selectionView = focus;
    m_lastRange = range;
    if (m_dismissed || selection->start < 0 || selection->length <= 0) {
        hidePanel();
        return;
    }
    // Only a selection inside this title, not elsewhere in the window.
    const QRect selectionRect(focus->mapTo(window, selection->rect.topLeft()), selection->rect.size());
    const QRect titleRect(m_title->mapTo(window, QPoint(0, 0)), m_title->size());
    if (!selectionRect.intersects(titleRect) || m_text.trimmed().isEmpty()) {
        hidePanel();
        return;
    }
    if (!m_panel)
        buildPanel();
    const QSize content = m_button->sizeHint();
    // Widget coordinates grow downwards; the placement rule thinks upwards.
    const double h = window->height();
    // Applying it twice gives the rectangle back: in a window 600 high, y = 100 with height 20
    // becomes y = 480, and flipping that returns 100. The same function therefore converts the
    // rule's input and its result.
    auto flip = [h](const QRectF &r) { return QRectF(r.x(), h - r.bottom(), r.width(), r.height()); };
    // The window's part that is on its screen: a window reaching past the screen's edge keeps
    // the panel where it can be seen.
    QRect area = window->rect();
    if (const QScreen *screen = window->screen()) {
        const QRect visible = screen->availableGeometry();
        area = area.intersected(QRect(window->mapFromGlobal(visible.topLeft()), visible.size()));
    }
    const QRectF bounds = QRectF(area).adjusted(8, 8, -8, -8);
    const std::optional<QRectF> frame = floatingPanelFrame(flip(selectionRect), QSizeF(content), flip(bounds));
    if (!frame) {
        hidePanel();
        return;
    }
    const QRectF placed = flip(*frame);
    m_panel->setGeometry(placed.toRect().adjusted(-4, -4, 4, 4));
    m_button->setGeometry(4, 4, content.width(), content.height());
    m_button->setPresented(m_keyboardFocus);
    m_panel->show();
    // Siblings created or raised later would otherwise cover the panel.
    m_panel->raise();
}

void TitleRetitleSelection::buildPanel()
{
    QWidget *window = m_title->window();
    // As a child of the window the panel can reach beyond the title's own area without being
    // clipped by it.
    m_panel = new RetitlePanel(window);
    m_panel->setObjectName(QStringLiteral("retitlePanel"));
    m_button = new DetailActionButton(QStringLiteral("sparkles"), Strings::TextLookup::localizedText("Retitle"), m_panel);
    m_button->setObjectName(QStringLiteral("retitleButton"));
    m_button->setTitle(Strings::TextLookup::localizedText("Retitle"));
    m_button->setAccessibleName(Strings::TextLookup::localizedText("Retitle"));
    m_button->setTone(ActionTone::neutral);
    m_button->setStyle(HeaderActionStyle::subtleSolid);
    m_button->setIconPointSize(13.5);
    m_button->setIconOpacity(1);
    m_button->setIconGradient(true);
    m_button->setTitleInset(9);
    m_button->setFocusPolicy(Qt::StrongFocus);
    // Serves mouse clicks. Space and Return are taken by eventFilter while the panel holds the
    // keyboard, so they do not arrive here as well.
    connect(m_button, &QAbstractButton::clicked, this, &TitleRetitleSelection::perform);
    m_panel->hide();
}

void TitleRetitleSelection::hidePanel()
{
    if (m_hiding)
        return;
    m_hiding = true;
    // Has to be read before m_keyboardFocus is cleared on the next line, or the focus would never
    // go back to the editor.
    const bool hadFocus = m_keyboardFocus && m_panel && m_panel->isAncestorOf(QApplication::focusWidget());
    m_keyboardFocus = false;
    if (m_button)
        m_button->setPresented(false);
    // Back to the text where the selection was, before the panel goes (hiding a focused panel
    // would pass the focus on to whatever comes next).
    if (hadFocus && m_selectionView)
        m_selectionView->setFocus(Qt::OtherFocusReason);
    if (m_panel)
        m_panel->hide();
    m_hiding = false;
}

void TitleRetitleSelection::perform()
{
    if (!m_enabled)
        return;
    // The editor's current text wins, since it may hold edits made after the last update. m_text
    // is the fallback when the editor is gone.
    QString text = m_text;
    if (auto *line = qobject_cast<QLineEdit *>(m_selectionView.data()))
        text = line->text();
    else if (auto *edit = qobject_cast<QTextEdit *>(m_selectionView.data()))
        text = edit->toPlainText();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(m_selectionView.data()))
        text = plain->toPlainText();
    // The same range is still selected when the focus returns to the editor, so without this the
    // next refresh would show the panel again.
    m_dismissed = true;
    hidePanel();
    m_action(text);
}

void TitleRetitleSelection::takeKeyboardFocus()
{
    // Must come before setFocus: the focus change calls refresh at once, and without the flag
    // refresh would find a button instead of an editor and hide the panel.
    m_keyboardFocus = true;
    m_button->setPresented(true);
    // Made when first needed, the panel would sit at the end of the window's Tab order: Tab from it
    // goes on to what follows the title, Shift+Tab back to the title.
    QWidget::setTabOrder(m_title, m_button);
    m_button->setFocus(Qt::TabFocusReason);
}

bool TitleRetitleSelection::eventFilter(QObject *watched, QEvent *event)
{
    // Every object of the main thread passes here, the web engine's own among them (built
    // without run-time type information, which the sanitized build stops at): look at the event
    // first and touch only the receivers of the events handled below.
    switch (event->type()) {
    // This list has to name each type handled in the second switch, as a case added only there
    // would never be reached.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowDeactivate:
        break;
    default:
        return false;
    }
    if (!m_title || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    QWidget *window = m_title->window();
    const bool visible = panelVisible();
    const bool inPanel = m_panel && (widget == m_panel || m_panel->isAncestorOf(widget));
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // One look per key: at the widget it was sent to.
        if (widget != QApplication::focusWidget() && widget != window)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Other modifier bits, such as the keypad's, are dropped so that the exact comparisons
        // below are not upset by them.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool press = event->type() == QEvent::KeyPress;
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && m_keyboardFocus && visible && inPanel) {
            // The press and its repeats are swallowed and only the real release acts, so holding
            // the key down retitles once.
            if (!press && !key->isAutoRepeat())
                perform();
            return true;
        }
        if (press && key->key() == Qt::Key_Escape && visible) {
            m_dismissed = true;
            hidePanel();
            return true;
        }
        if (press && visible && !m_keyboardFocus && widget->window() == window
            && ((key->key() == Qt::Key_Tab && mods == Qt::NoModifier) || (key->key() == Qt::Key_F10 && mods == Qt::AltModifier))) {
            takeKeyboardFocus();
            return true;
        }
        // The filter runs before the widget handles the event, so the look at the selection waits
        // for the next turn of the event loop.
        if (!press)
            QTimer::singleShot(0, this, &TitleRetitleSelection::refresh);
        return false;
    }
    case QEvent::Wheel:
        hidePanel();
        return false;
    case QEvent::MouseButtonPress:
        // A left click outside the panel lifts the dismissal, so selecting the same range again
        // offers the button anew. Presses inside are left for the button itself.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !inPanel) {
            m_dismissed = false;
            hidePanel();
        }
        return false;
    case QEvent::MouseButtonRelease:
        QTimer::singleShot(0, this, &TitleRetitleSelection::refresh);
        return false;
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Close:
    case QEvent::WindowStateChange:
        // Children of the window resize and move as well, and those events must not hide the
        // panel.
        if (widget == window)
            hidePanel();
        return false;
    case QEvent::WindowDeactivate:
        if (widget == window && !m_keyboardFocus)
            hidePanel();
        return false;
    default:
        return false;
    }
}

} // namespace ostrel

#include "moc_TitleRetitle.cpp"
