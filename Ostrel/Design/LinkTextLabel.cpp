/*
 * Reads the links out of a label's HTML and offers each to assistive technology as a child of the
 * label. The constructor sets the text and then fills m_links; an index into that list names a
 * link in the label and in its accessible children alike. Which link is current is not stored but
 * worked out from the label's selection. When focus arrives on a link, m_linkArriving makes the
 * label's own interface invalid until the queued announceCurrent clears it and reports the link
 * instead.
 */
#include "Ostrel/Design/LinkTextLabel.h"

#include "Ostrel/Design/PaintedItemAccessible.h"

#include <QtGui/QAccessible>
#include <QtGui/QFocusEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAccessibleWidget>

namespace ostrel {

namespace {

// Holds an index, not a link, and looks the link up at each call; text, state and doAction
// therefore check isValid first.
class LinkAccessible : public PaintedItemAccessible {
public:
    LinkAccessible(LinkTextLabel *label, int index) : PaintedItemAccessible(label), m_label(label), m_index(index) {}
    bool isValid() const override { return m_label && m_index < int(m_label->links().size()); }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_label->links()[std::size_t(m_index)].text;
        if (t == QAccessible::Value)
            return m_label->links()[std::size_t(m_index)].href;
        return {};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = m_label->isEnabled();
        // The selection alone decides currentLink, so focus has to be asked for separately.
        s.focused = m_label->hasFocus() && m_label->currentLink() == m_index;
        s.invisible = !m_label->isVisible();
        s.linked = true;
        return s;
    }
    // The label's lines: where the words fall in them is the label's own layout.
    QRect rect() const override
    {
        return m_label ? QRect(m_label->mapToGlobal(QPoint(0, 0)), m_label->size()) : QRect();
    }
    QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
    void doAction(const QString &action) override
    {
        if (isValid() && action == QAccessibleActionInterface::pressAction())
            m_label->activateLink(m_index);
    }

private:
    // Turns null when the label is destroyed, so an interface that outlives it reports itself
    // invalid.
    QPointer<LinkTextLabel> m_label;
    int m_index;
};

class LinkTextAccessible : public QAccessibleWidget {
public:
    explicit LinkTextAccessible(LinkTextLabel *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    LinkTextLabel *label() const { return static_cast<LinkTextLabel *>(widget()); }
    // Qt announces the label itself as it takes the keyboard; the link it landed on is what is
    // heard: an interface not valid for that moment is not announced.
    bool isValid() const override { return QAccessibleWidget::isValid() && !label()->linkArriving(); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // The label's text is HTML; a scratch document strips the markup, leaving the words as
            // the name.
            QTextDocument document;
            document.setHtml(label()->text());
            return document.toPlainText();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return int(label()->links().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto *self = const_cast<LinkTextAccessible *>(this);
        return self->m_children.child(index, [self, index] { return new LinkAccessible(self->label(), index); });
    }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_children.indexOf(child); }
    QAccessibleInterface *focusChild() const override
    {
        return label()->hasFocus() && label()->currentLink() >= 0 ? child(label()->currentLink()) : nullptr;
    }

private:
    PaintedItemChildren m_children;
};

// Null leaves an object of another class to whichever factory does know it.
QAccessibleInterface *linkTextFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ostrel::LinkTextLabel"))
        if (auto *label = qobject_cast<LinkTextLabel *>(object))
            return new LinkTextAccessible(label);
    return nullptr;
}

} // namespace

LinkTextLabel::~LinkTextLabel()
{
    // The links' interfaces read this label's links: they go while those are still here.
    if (QAccessibleInterface *read = QAccessible::queryAccessibleInterface(this))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(read));
}

LinkTextLabel::LinkTextLabel(const QString &html, QWidget *parent) : QLabel(parent)
{
    // A static initialiser runs once, so the factory is installed with the first label and not
    // again for later ones.
    static const bool installed = (QAccessible::installFactory(linkTextFactory), true);
    (void)installed;
    setTextFormat(Qt::RichText);
    setText(html);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    // Has to follow setText, since it parses text().
    readLinks();
}

void LinkTextLabel::readLinks()
{
    m_links.clear();
    QTextDocument document;
    document.setHtml(text());
    // characterCount includes the closing paragraph separator; less one, this is the last cursor
    // position, where Shift+Tab starts its search.
    m_length = document.characterCount() - 1;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isAnchor())
                continue;
            // "Read " at position 4 followed by a bold "more" at 9 with the same address is one
            // link, as 4 + 5 = 9. Two links to one address with words between them leave a gap and
            // stay separate.
            const QString href = fragment.charFormat().anchorHref();
            // One link may span fragments of different looks.
            if (!m_links.empty() && m_links.back().href == href && m_links.back().start + m_links.back().text.size() == fragment.position())
                m_links.back().text += fragment.text();
            else
                m_links.push_back({href, fragment.text(), fragment.position()});
        }
}

int LinkTextLabel::currentLink() const
{
    // Keyboard focus on a link shows as a selection over its words. A link starting at 4 with 9
    // characters matches positions 4 to 12.
    if (!hasSelectedText())
        return -1;
    const int at = selectionStart();
    for (std::size_t i = 0; i < m_links.size(); ++i)
        if (at >= m_links[i].start && at < m_links[i].start + m_links[i].text.size())
            return int(i);
    return -1;
}

void LinkTextLabel::activateLink(int index)
{
    if (index >= 0 && index < int(m_links.size()))
        Q_EMIT linkActivated(m_links[std::size_t(index)].href);
}

bool LinkTextLabel::focusNextPrevChild(bool next)
{
    // Comparing before and after tells a step to another link from a call that moved nothing; when
    // focus leaves the label, inside is false and nothing is announced.
    const int before = hasFocus() ? currentLink() : -1;
    const bool inside = QLabel::focusNextPrevChild(next);
    if (inside && hasFocus() && currentLink() != before)
        announceCurrent();
    return inside;
}

void LinkTextLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    // Tab into the text lands on its first link, Shift+Tab on its last (Qt's label stops on
    // none first, where nothing is heard and Return opens nothing).
    const bool tab = event->reason() == Qt::TabFocusReason;
    if ((tab || event->reason() == Qt::BacktabFocusReason) && currentLink() < 0 && !m_links.empty()) {
        // An empty selection at the near end gives Qt's search its starting point. The base
        // version is called directly so that the override does not announce the link before Qt has
        // reported the label.
        setSelection(tab ? 0 : m_length, 0);
        QLabel::focusNextPrevChild(tab);
    }
    // Qt tells of the label's own focus after this event: the link is told in its place.
    if (currentLink() >= 0) {
        m_linkArriving = true;
        QMetaObject::invokeMethod(this, &LinkTextLabel::announceCurrent, Qt::QueuedConnection);
    }
}

void LinkTextLabel::announceCurrent()
{
    // Cleared before the early return: otherwise the label's interface would stay invalid whenever
    // focus had moved on before this queued call ran.
    m_linkArriving = false;
    const int index = currentLink();
    if (index < 0 || !hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(index);
    QAccessible::updateAccessibility(&focus);
}

} // namespace ostrel

#include "moc_LinkTextLabel.cpp"
