/*
 * Wraps the accessibility interface that Qt holds for an editor view, so that the page's document
 * reports focus only while the view has the keyboard. Once the factory is installed, a query for a
 * view builds the engine's own reading and puts a ViewReading around it. That wrapper passes calls
 * on, but where the engine would hand out the page's document, it gives a DocumentReading instead.
 * Neither wrapper relies on the engine's pointers staying alive: each is looked up by its id at
 * every use.
 */
#include "Ostrel/EditorWeb/EditorWebAccessible.h"

#include "Ostrel/EditorWeb/EditorWebView.h"

#include <QtCore/QPointer>
#include <QtGui/QAccessible>

#include <utility>

namespace ostrel::EditorWebAccessible {

namespace {

// The view whose own reading is being asked for while it is wrapped.
QObject *g_wrapping = nullptr;

// Holds an interface by id: the web engine may drop its own at any time.
QAccessibleInterface *held(QAccessible::Id id, const QAccessibleInterface *expected)
{
    // The expected pointer is only compared, never followed, so it may already dangle. The
    // comparison also refuses an id that now belongs to another interface.
    QAccessibleInterface *face = QAccessible::accessibleInterface(id);
    return face == expected ? face : nullptr;
}

// The engine's document of the page, read as its engine reads it but focused only with the keyboard.
class DocumentReading : public QAccessibleInterface {
public:
    DocumentReading(EditorWebView *view, QAccessibleInterface *document)
        : m_view(view), m_document(document), m_documentID(QAccessible::uniqueId(document))
    {
    }

    // Null once the engine has dropped its document. The readers below then give neutral answers,
    // such as 0 children, index -1 or NoRole.
    QAccessibleInterface *document() const { return held(m_documentID, m_document); }

    bool isValid() const override { return m_view && document() && document()->isValid(); }
    // No object of its own: the engine's document answers for the one it has.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return document() ? document()->window() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return document() ? document()->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    QAccessibleInterface *focusChild() const override
    {
        // hasFocus() follows the view's focus proxy, so it is true while the engine's input widget
        // inside the view holds the keyboard.
        return document() && m_view && m_view->hasFocus() ? document()->focusChild() : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override { return document() ? document()->childAt(x, y) : nullptr; }
    // Asks Qt for the view's registered reading, so that going up from the document arrives at the
    // ViewReading and not at the engine's view underneath it.
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr; }
    QAccessibleInterface *child(int index) const override { return document() ? document()->child(index) : nullptr; }
    int childCount() const override { return document() ? document()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override { return document() ? document()->indexOfChild(child) : -1; }
    QString text(QAccessible::Text t) const override { return document() ? document()->text(t) : QString(); }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (document())
            document()->setText(t, text);
    }
    QRect rect() const override { return document() ? document()->rect() : QRect(); }
    QAccessible::Role role() const override { return document() ? document()->role() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s = document() ? document()->state() : QAccessible::State();
        // Only the focused flag is cleared; the other flags stay as the engine set them.
        if (!m_view || !m_view->hasFocus())
            s.focused = false;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override { return document() ? document()->interface_cast(type) : nullptr; }

private:
    QPointer<EditorWebView> m_view;
    // Use it through document() only: by itself this is an address to compare, with no claim on
    // the object's life.
    QAccessibleInterface *m_document;
    QAccessible::Id m_documentID;
};

// The view as the web engine reads it, its page read through DocumentReading.
class ViewReading : public QAccessibleInterface {
public:
    ViewReading(EditorWebView *view, QAccessibleInterface *engineReading)
        : m_view(view), m_engine(engineReading), m_engineID(QAccessible::uniqueId(engineReading))
    {
    }
    ~ViewReading() override
    {
        dropDocument();
        // The engine's reading ends with its wrapper, unless it has gone already: the lookup keeps
        // it from being deleted twice.
        if (engine())
            QAccessible::deleteAccessibleInterface(m_engineID);
    }

    bool isValid() const override { return m_view && engine() && engine()->isValid(); }
    QObject *object() const override { return m_view; }
    QWindow *window() const override { return engine() ? engine()->window() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return engine() ? engine()->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    QAccessibleInterface *focusChild() const override
    {
        return m_view && m_view->hasFocus() && engine() ? engine()->focusChild() : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *at = engine() ? engine()->childAt(x, y) : nullptr;
        // A hit on the page's document must give the same wrapper as child() does, or a client
        // would meet two objects for one document.
        return at && at == pageOfEngine() ? documentReading() : at;
    }
    QAccessibleInterface *parent() const override { return engine() ? engine()->parent() : nullptr; }
    QAccessibleInterface *child(int index) const override
    {
        QAccessibleInterface *c = engine() ? engine()->child(index) : nullptr;
        return c && c == pageOfEngine() ? documentReading() : c;
    }
    int childCount() const override { return engine() ? engine()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!engine())
            return -1;
        // The engine does not know the wrapper, so its own document is looked up in its place:
        // when child(0) gave the reading, indexOfChild of that reading gives 0 again.
        if (child && child == m_reading && held(m_readingID, m_reading))
            return engine()->indexOfChild(m_reading->document());
        return engine()->indexOfChild(child);
    }
    QString text(QAccessible::Text t) const override { return engine() ? engine()->text(t) : QString(); }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (engine())
            engine()->setText(t, text);
    }
    QRect rect() const override { return engine() ? engine()->rect() : QRect(); }
    QAccessible::Role role() const override { return engine() ? engine()->role() : QAccessible::NoRole; }
    QAccessible::State state() const override { return engine() ? engine()->state() : QAccessible::State(); }
    void *interface_cast(QAccessible::InterfaceType type) override { return engine() ? engine()->interface_cast(type) : nullptr; }

private:
    QAccessibleInterface *engine() const { return held(m_engineID, m_engine); }
    // The engine's document of the page: its first child that no widget stands for.
    QAccessibleInterface *pageOfEngine() const
    {
        QAccessibleInterface *first = engine() ? engine()->child(0) : nullptr;
        // Only child 0 is looked at. When that is a widget's interface, nothing counts as the page
        // and the children go out unwrapped.
        return first && !(first->object() && first->object()->isWidgetType()) ? first : nullptr;
    }
    // One reading per document the engine gives; a new page's document gets a new one.
    QAccessibleInterface *documentReading() const
    {
        QAccessibleInterface *document = pageOfEngine();
        if (!document)
            return nullptr;
        // The same wrapper is given for as long as the document is the same, so clients can
        // compare pointers and keep ids between calls.
        if (m_reading && held(m_readingID, m_reading) && m_reading->document() == document)
            return m_reading;
        dropDocument();
        m_reading = new DocumentReading(m_view, document);
        // Registering hands the wrapper to Qt's cache, which may delete it; that is why m_reading
        // is checked with held() before each use.
        m_readingID = QAccessible::registerAccessibleInterface(m_reading);
        return m_reading;
    }
    void dropDocument() const
    {
        if (m_reading && held(m_readingID, m_reading))
            QAccessible::deleteAccessibleInterface(m_readingID);
        m_reading = nullptr;
    }

    QPointer<EditorWebView> m_view;
    QAccessibleInterface *m_engine;
    QAccessible::Id m_engineID;
    // Mutable because the wrapper is made on demand inside const readers such as child() and
    // childAt().
    mutable DocumentReading *m_reading = nullptr;
    mutable QAccessible::Id m_readingID = 0;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *view = qobject_cast<EditorWebView *>(object);
    // Qt asks once for each class name up the object's hierarchy; only the object's own class is
    // answered, which covers subclasses of the view too. The g_wrapping test lets the nested query
    // below pass by this factory, which would otherwise call itself without end.
    if (!view || object == g_wrapping || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // The former value is put back afterwards, not null, so wrapping one view while another is
    // being wrapped leaves the outer guard in place.
    QObject *const outer = std::exchange(g_wrapping, object);
    QAccessibleInterface *engineReading = QAccessible::queryAccessibleInterface(object);
    g_wrapping = outer;
    return engineReading ? new ViewReading(view, engineReading) : nullptr;
}

} // namespace

void install()
{
    // The static's initializer runs once, however many views are constructed. It has to run before
    // a view is first queried, since Qt keeps the interface it made for an object and would not
    // ask the factory again.
    static const bool installed = (QAccessible::installFactory(factory), true);
    (void)installed;
}

} // namespace ostrel::EditorWebAccessible
