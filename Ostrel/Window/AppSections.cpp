#include "Ostrel/Window/AppSections.h"

#include "Ostrel/Window/PaneSplitter.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Motion.h"
#include "Ostrel/Design/SectionFocusRestoring.h"
#include "Ostrel/Design/SplitViewAutosave.h"

#include "OstrelKit/Base/UserDefaults.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <climits>
#include <utility>

namespace ostrel::app {

namespace {
// A side pane: never narrower than its configured least width nor than its content needs, so
// content that grows after it shows is not cut at the pane's edge.
class PaneHost : public QWidget {
public:
    using QWidget::QWidget;
    int least = 0;
    QSize minimumSizeHint() const override
    {
        const QSize hint = QWidget::minimumSizeHint();
        return {std::max(hint.width(), least), hint.height()};
    }
};

QWidget *makeHost(QWidget *parent)
{
    auto *host = new PaneHost(parent);
    auto *layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return host;
}

// Back to its least width once a slide no longer narrows it below.
void holdLeast(QWidget *host, int least)
{
    auto *pane = static_cast<PaneHost *>(host);
    if (pane->least == least && pane->minimumWidth() == 0)
        return;
    pane->least = least;
    pane->setMinimumWidth(0);
    pane->updateGeometry();
}

void put(QWidget *host, QWidget *child)
{
    if (child && child->parentWidget() != host)
        host->layout()->addWidget(child);
}

bool inside(const QWidget *w, const QWidget *container) { return w && container && (w == container || container->isAncestorOf(w)); }

// The nearest widget from `w` up to `section` that keeps a focus of its own inside.
SectionFocusRestoring *focusRestoring(QWidget *w, const QWidget *section)
{
    for (; w && w != section; w = w->parentWidget())
        if (auto *restoring = dynamic_cast<SectionFocusRestoring *>(w))
            return restoring;
    return nullptr;
}

// Inactive below `host` when false; the value around it otherwise.
void setActive(QWidget *host, bool active)
{
    if (!host)
        return;
    if (active)
        Environment::clear(host, Environment::appActive);
    else if (host->property(Environment::appActive) != QVariant(false))
        Environment::set(host, Environment::appActive, false);
}
} // namespace

AppSections::AppSections(QWidget *parent, UserDefaults *defaults) : QWidget(parent), m_defaults(defaults)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A wide grab band with a thin drawn line; no band where a divider cannot resize anything.
    m_splitter = new PaneSplitter(this);
    m_splitter->setChildrenCollapsible(false);
    m_sidebarHost = makeHost(m_splitter);
    m_content = new QStackedWidget(m_splitter);
    m_inspectorHost = makeHost(m_splitter);
    m_splitter->addWidget(m_sidebarHost);
    m_splitter->addWidget(m_content);
    m_splitter->addWidget(m_inspectorHost);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    // A page naming this row's split for its widths keeps the sidebar folding.
    SplitViewAutosave::markSidebar(m_sidebarHost);
    m_sidebarHost->hide();
    m_inspectorHost->hide();
    layout->addWidget(m_splitter);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { userMovedSplitter(); });
}

QString AppSections::autosaveKey(const QString &name) { return QStringLiteral("ostrel-split-") + name; }

void AppSections::adoptSavedLayout(UserDefaults &defaults, const QString &earlierName, const QString &name)
{
    if (defaults.data(autosaveKey(name)))
        return;
    if (const auto earlier = defaults.data(autosaveKey(earlierName)))
        defaults.set(autosaveKey(name), *earlier);
}

UserDefaults &AppSections::defaults() const { return m_defaults ? *m_defaults : UserDefaults::standard(); }

QWidget *AppSections::sectionWidget(const QString &id) const
{
    const auto it = m_hosts.find(id);
    return it == m_hosts.end() ? nullptr : it->second.data();
}

QWidget *AppSections::currentWidget() const { return m_content->currentWidget(); }

bool AppSections::sidebarShown() const { return m_hasSidebar && !m_sidebarHost->isHidden(); }
bool AppSections::inspectorShown() const { return !m_inspectorHost->isHidden(); }

void AppSections::apply(const Configuration &c)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    const QString previous = m_selected;
    const bool switching = previous != c.selection;

    // Widths of the section being left, to come back to: those still waiting when it was never
    // laid out with them, else the live ones.
    std::optional<int> rememberedWidth;
    std::optional<int> rememberedSidebar;
    if (switching) {
        if (m_preserves && !previous.isEmpty()) {
            const bool waiting = m_pendingWidths && m_pendingWidths->section == previous;
            const int width = waiting ? m_pendingWidths->width : (laidOut() ? m_content->width() : 0);
            if (width > 0)
                m_contentWidths[previous] = width;
            if (sidebarShown()) {
                const int sidebar = waiting && m_pendingWidths->sidebarWidth ? *m_pendingWidths->sidebarWidth
                                                                             : (laidOut() ? m_sidebarHost->width() : 0);
                if (sidebar > 0)
                    m_sidebarWidths[previous] = sidebar;
            }
        }
        if (c.preservesContentWidth) {
            if (const auto it = m_contentWidths.find(c.selection); it != m_contentWidths.end())
                rememberedWidth = it->second;
            if (const auto it = m_sidebarWidths.find(c.selection); it != m_sidebarWidths.end())
                rememberedSidebar = it->second;
        }
    }
    m_preserves = c.preservesContentWidth;

    // A layout's first appearance takes the page's preferred widths; later ones what was saved.
    // A configuration without a name keeps the one in use.
    bool autosaveChanged = false;
    if (c.autosaveName && autosaveKey(*c.autosaveName) != m_autosave) {
        const QString full = autosaveKey(*c.autosaveName);
        autosaveChanged = true;
        const bool fresh = !m_initializedLayouts.count(full) && !defaults().data(full);
        m_pendingSeed = fresh && c.sidebar ? std::optional(PendingSeed{c.sidebar->preferredWidth, c.preferredContentWidth}) : std::nullopt;
        m_initializedLayouts.insert(full);
        m_autosave = full;
    }

    // Hosts: made on first listing, kept while listed.
    std::map<QString, QPointer<QWidget>> hosts;
    for (const auto &section : c.sections) {
        Q_ASSERT_X(!hosts.count(section.id), "AppSections", "section identifiers must differ");
        auto it = m_hosts.find(section.id);
        if (it != m_hosts.end() && it->second) {
            hosts[section.id] = it->second;
            continue;
        }
        QWidget *widget = section.make ? section.make() : new QWidget;
        m_content->addWidget(widget);
        hosts[section.id] = widget;
    }
    // Hosts no longer listed go once the shown section has changed: one that holds the keyboard
    // hands it over as any section left does, rather than passing it on as it goes.
    std::vector<std::pair<QString, QPointer<QWidget>>> unlisted;
    for (auto &[id, widget] : m_hosts)
        if (!hosts.count(id) && widget) {
            unlisted.emplace_back(id, widget);
            hosts[id] = widget;
        }
    m_hosts = std::move(hosts);

    if (QWidget *selected = sectionWidget(c.selection)) {
        if (switching) {
            QWidget *left = sectionWidget(previous);
            const QWidget *focused = QApplication::focusWidget();
            const bool focusWasInLeft = left && focused && left->isAncestorOf(focused);
            if (!previous.isEmpty()) {
                m_focus.erase(previous);
                rememberFocus(previous);
                // A widget with a focus of its own inside (a web page) is told it was left.
                if (focusWasInLeft)
                    if (SectionFocusRestoring *restoring = focusRestoring(QApplication::focusWidget(), left))
                        restoring->suspendSectionFocus();
            }
            {
                // The stack hides the section left before it shows the new one, and Qt would move
                // the keyboard on to the next control meanwhile (the rail's first tab, heard by a
                // screen reader); the stack then gives it to the new section itself.
                const bool handing = std::exchange(m_handingOverFocus, focusWasInLeft);
                m_content->setCurrentWidget(selected);
                m_handingOverFocus = handing;
            }
            m_selected = c.selection;
            restoreSectionFocus(m_selected, focusWasInLeft);
            Q_EMIT activeSectionChanged(m_selected);
        } else if (m_content->currentWidget() != selected) {
            // The section's widget was made anew under the same identifier.
            m_content->setCurrentWidget(selected);
        }
    }
    for (const auto &[id, widget] : unlisted) {
        m_hosts.erase(id);
        m_focus.erase(id);
        m_contentWidths.erase(id);
        m_sidebarWidths.erase(id);
        if (widget) {
            m_content->removeWidget(widget);
            widget->deleteLater();
        }
    }

    m_content->setMinimumWidth(c.minimumContentWidth);
    m_content->setMaximumWidth(c.maximumContentWidth);
    // The content hidden (the sidebar often with it) leaves the row to the inspector; the widths
    // it had come back with it, not what is left beside the widened inspector.
    const bool contentHiding = !c.contentPresented && !m_content->isHidden();
    const bool contentReturning = c.contentPresented && m_content->isHidden();
    if (contentHiding) {
        if (m_pendingWidths && m_pendingWidths->section == m_selected)
            m_hiddenContentWidths = m_pendingWidths;
        else if (laidOut())
            m_hiddenContentWidths = PendingWidths{m_selected, m_content->width(),
                                                  sidebarShown() ? std::optional(m_sidebarHost->width()) : std::nullopt};
    }
    m_content->setVisible(c.contentPresented);

    // Pane sizes; a pane sliding keeps the small minimum its slide needs until it settles.
    m_hasSidebar = c.sidebar.has_value();
    if (c.sidebar) {
        if (!m_sidebarWidget && c.sidebar->make)
            m_sidebarWidget = c.sidebar->make();
        put(m_sidebarHost, m_sidebarWidget);
        m_sidebarMinimum = c.sidebar->minimumWidth;
        m_sidebarPreferred = c.sidebar->preferredWidth;
        if (!m_sidebarMotion)
            holdLeast(m_sidebarHost, m_sidebarMinimum);
        m_sidebarHost->setMaximumWidth(c.sidebar->maximumWidth);
    }
    m_inspectorMinimum = c.inspectorMinimumWidth;
    if (!m_inspectorMotion)
        holdLeast(m_inspectorHost, m_inspectorMinimum);
    m_inspectorHost->setMaximumWidth(c.inspectorMaximumWidth);
    m_inspectorCanCollapse = c.inspectorCanCollapse;
    m_splitter->setCollapsible(2, c.inspectorCanCollapse);

    // Which panes take the spare width: those holding theirs least, the content first among equals.
    const int sidebarHolding = c.sidebarIsContentList ? c.contentHoldingPriority + 1 : 250;
    const int inspectorHolding = 250;
    const int least = std::min({c.sidebar ? sidebarHolding : INT_MAX, c.contentHoldingPriority, inspectorHolding});
    const bool contentTakes = c.contentHoldingPriority == least;
    m_splitter->setStretchFactor(0, !contentTakes && c.sidebar && sidebarHolding == least ? 1 : 0);
    m_splitter->setStretchFactor(1, contentTakes ? 1 : 0);
    m_splitter->setStretchFactor(2, !contentTakes && inspectorHolding == least ? 1 : 0);

    if (autosaveChanged)
        if (const auto saved = defaults().data(*m_autosave)) {
            // Widths only: a state saved by another splitter brings its own divider width.
            const int handle = m_splitter->handleWidth();
            m_splitter->restoreState(*saved);
            m_splitter->setHandleWidth(handle);
            m_splitter->setChildrenCollapsible(false);
        }

    // What changed against what was last asked; under a new layout, against what shows.
    const bool sidebarWanted = c.sidebar && c.sidebar->presented;
    bool sidebarChange = c.sidebar && sidebarWanted != m_requestedSidebar;
    bool inspectorChange = c.inspectorPresented != m_requestedInspector;
    if (autosaveChanged) {
        sidebarChange = sidebarChange || (c.sidebar && sidebarWanted != sidebarShown());
        inspectorChange = inspectorChange || c.inspectorPresented != inspectorShown();
    }
    if (!c.sidebar) {
        stopPaneMotion(Pane::sidebar);
        holdLeast(m_sidebarHost, m_sidebarMinimum);
        m_sidebarHost->hide();
    }
    if (inspectorChange) {
        if (!c.inspectorPresented && m_requestedInspector)
            captureInspectorFocus();
        else if (c.inspectorPresented && !m_requestedInspector)
            captureContentFocus();
        if (c.inspectorPresented && !m_inspectorWidget && c.inspector)
            m_inspectorWidget = c.inspector();
        put(m_inspectorHost, m_inspectorWidget);
    }
    m_requestedSidebar = sidebarWanted;
    m_requestedInspector = c.inspectorPresented;
    markActive();
    const bool animated = !Motion::reduced(this) && isVisible() && window()->isVisible() && !window()->isMinimized();
    if (sidebarChange)
        presentPane(Pane::sidebar, sidebarWanted, animated);
    if (inspectorChange)
        presentPane(Pane::inspector, c.inspectorPresented, animated);

    m_updating = wasUpdating;

    if (rememberedWidth)
        m_pendingWidths = PendingWidths{c.selection, *rememberedWidth, rememberedSidebar};
    else if (switching)
        m_pendingWidths.reset();
    if (contentReturning && m_hiddenContentWidths && m_hiddenContentWidths->section == m_selected && !rememberedWidth) {
        PendingWidths back = *m_hiddenContentWidths;
        // A sidebar that does not come back with the content keeps nothing of its width.
        if (!sidebarWanted)
            back.sidebarWidth.reset();
        m_pendingWidths = back;
    }
    if (c.contentPresented)
        m_hiddenContentWidths.reset();
    applyPendingWidths();
    scheduleSeed();
}

bool AppSections::laidOut() const { return isVisible() && m_splitter->width() > 0; }

void AppSections::presentPane(Pane pane, bool shown, bool animated)
{
    const bool sidebar = pane == Pane::sidebar;
    QWidget *host = sidebar ? m_sidebarHost : m_inspectorHost;
    int &lastWidth = sidebar ? m_sidebarLastWidth : m_inspectorLastWidth;
    const int index = sidebar ? 0 : 2;
    const int minimum = sidebar ? m_sidebarMinimum : m_inspectorMinimum;
    const int from = host->isHidden() ? 0 : m_splitter->sizes().value(index);
    // Turned back mid-way, the new slide starts where the pane stands.
    if (!stopPaneMotion(pane) && !shown && from > 0)
        lastWidth = from;
    const auto place = [this, index](int width) {
        QList<int> sizes = m_splitter->sizes();
        int total = 0;
        for (const int size : sizes)
            total += size;
        sizes[index] = std::max(1, width);
        sizes[1] = std::max(0, total - sizes[0] - sizes[2]);
        m_splitter->setSizes(sizes);
    };
    // Shown again at the width it was left at, else at its first width.
    const int to = shown ? std::clamp(lastWidth > 0 ? lastWidth : (sidebar ? m_sidebarPreferred : minimum), minimum,
                                      std::max(minimum, host->maximumWidth()))
                         : 0;
    if (!animated) {
        holdLeast(host, minimum);
        setPaneVisible(host, shown);
        // A pane shown into a laid-out row would otherwise come back folded to nothing.
        if (shown && laidOut())
            place(to);
        paneSettled(pane, shown);
        return;
    }
    // The pane narrows below its least width while it slides; a hidden one opens from nothing.
    host->setMinimumWidth(1);
    if (host->isHidden()) {
        host->show();
        place(1);
    }
    auto *animation = new QVariantAnimation(this);
    (sidebar ? m_sidebarMotion : m_inspectorMotion) = animation;
    ++m_presentationAnimations;
    animation->setStartValue(std::max(1, from));
    animation->setEndValue(std::max(1, to));
    animation->setDuration(kPaneMotionMilliseconds);
    animation->setEasingCurve(Motion::easeOut());
    connect(animation, &QVariantAnimation::valueChanged, this, [place](const QVariant &v) { place(v.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, [this, pane, shown, animation, index, minimum, host, to] {
        QPointer<QVariantAnimation> &running = pane == Pane::sidebar ? m_sidebarMotion : m_inspectorMotion;
        if (running != animation)
            return;
        running = nullptr;
        animation->deleteLater();
        --m_presentationAnimations;
        holdLeast(host, minimum);
        if (shown) {
            QList<int> sizes = m_splitter->sizes();
            sizes[1] -= to - sizes[index];
            sizes[index] = to;
            m_splitter->setSizes(sizes);
        } else {
            setPaneVisible(host, false);
        }
        paneSettled(pane, shown);
        applyPendingWidths();
        scheduleSeed();
    });
    animation->start();
}

bool AppSections::stopPaneMotion(Pane pane)
{
    QPointer<QVariantAnimation> &motion = pane == Pane::sidebar ? m_sidebarMotion : m_inspectorMotion;
    if (!motion)
        return false;
    motion->disconnect(this);
    motion->stop();
    motion->deleteLater();
    motion = nullptr;
    --m_presentationAnimations;
    return true;
}

void AppSections::paneSettled(Pane pane, bool shown)
{
    if (pane != Pane::inspector)
        return;
    // The keyboard goes back to the pane it was in once the pane is where it will stay.
    if (shown)
        QTimer::singleShot(0, this, [this] { restoreInspectorFocus(); });
    else
        QTimer::singleShot(0, this, [this] { restoreContentFocus(); });
}

void AppSections::setPaneVisible(QWidget *host, bool shown)
{
    const bool hadFocus = !shown && inside(QApplication::focusWidget(), host);
    host->setVisible(shown);
    // Hiding the focused pane hands the keyboard to the next widget; that widget was not chosen
    // by the person, so the content's memory may take it back.
    if (host == m_inspectorHost)
        m_focusLeftInspector = hadFocus ? QPointer<QWidget>(QApplication::focusWidget()) : nullptr;
}

void AppSections::applyPendingWidths()
{
    if (m_updating || m_presentationAnimations > 0 || !m_pendingWidths || m_pendingWidths->section != m_selected || !laidOut() ||
        m_content->isHidden())
        return;
    const PendingWidths pending = *std::exchange(m_pendingWidths, std::nullopt);
    QList<int> sizes = m_splitter->sizes();
    // The sidebar first, the content giving way; then the content, the inspector giving way.
    if (pending.sidebarWidth && sidebarShown()) {
        sizes[1] -= *pending.sidebarWidth - sizes[0];
        sizes[0] = *pending.sidebarWidth;
    }
    if (inspectorShown()) {
        sizes[2] -= pending.width - sizes[1];
        sizes[1] = pending.width;
    }
    m_splitter->setSizes(sizes);
}

void AppSections::scheduleSeed()
{
    if (m_updating || m_presentationAnimations > 0 || m_seedScheduled || !m_pendingSeed || !laidOut() || !sidebarShown())
        return;
    m_seedScheduled = true;
    QTimer::singleShot(0, this, [this] { seed(); });
}

void AppSections::seed()
{
    m_seedScheduled = false;
    if (m_updating || m_presentationAnimations > 0 || !m_pendingSeed || !sidebarShown())
        return;
    const PendingSeed seed = *std::exchange(m_pendingSeed, std::nullopt);
    if (seed.content && !m_selected.isEmpty()) {
        m_pendingWidths = PendingWidths{m_selected, *seed.content, seed.sidebar};
        applyPendingWidths();
        return;
    }
    QList<int> sizes = m_splitter->sizes();
    sizes[1] -= seed.sidebar - sizes[0];
    sizes[0] = seed.sidebar;
    m_splitter->setSizes(sizes);
}

void AppSections::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyPendingWidths();
    scheduleSeed();
}

bool AppSections::focusNextPrevChild(bool next)
{
    if (m_handingOverFocus)
        return true;
    return QWidget::focusNextPrevChild(next);
}

void AppSections::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    applyPendingWidths();
    scheduleSeed();
}

void AppSections::markActive()
{
    for (const auto &[id, host] : m_hosts)
        setActive(host, id == m_selected);
    setActive(m_inspectorHost, m_requestedInspector);
}

void AppSections::rememberFocus(const QString &section)
{
    QWidget *focused = QApplication::focusWidget();
    QWidget *host = sectionWidget(section);
    if (inside(focused, host))
        m_focus[section] = focused;
}

void AppSections::restoreSectionFocus(const QString &section, bool focusWasInLeftSection)
{
    const QPointer<QWidget> target = m_focus.count(section) ? m_focus[section] : nullptr;
    const QPointer<QWidget> shown = sectionWidget(section);
    if (!target || !shown)
        return;
    // The section is laid out and shown first.
    QTimer::singleShot(0, this, [this, shown, target, focusWasInLeftSection] {
        if (!shown || !target || m_content->currentWidget() != shown || target->window() != window() || !target->isVisible())
            return;
        QWidget *focused = QApplication::focusWidget();
        const bool unplaced = !focused || focused == window();
        // Focus that only slid into this section as the other one hid is taken back; focus the
        // person put elsewhere stays.
        if (!unplaced && !(focusWasInLeftSection && shown->isAncestorOf(focused)))
            return;
        target->setFocus(Qt::OtherFocusReason);
        if (!target->hasFocus())
            return;
        if (SectionFocusRestoring *restoring = focusRestoring(target, shown))
            restoring->resumeSectionFocus();
    });
}

void AppSections::captureInspectorFocus()
{
    m_inspectorFocus = nullptr;
    QWidget *focused = QApplication::focusWidget();
    if (!inside(focused, m_inspectorHost))
        return;
    m_inspectorFocus = focused;
    if (SectionFocusRestoring *restoring = focusRestoring(focused, m_inspectorHost))
        restoring->suspendSectionFocus();
}

void AppSections::captureContentFocus()
{
    m_contentFocus = nullptr;
    m_contentFocusSection.reset();
    QWidget *focused = QApplication::focusWidget();
    QWidget *section = sectionWidget(m_selected);
    if (!section || !inside(focused, section))
        return;
    m_contentFocus = focused;
    m_contentFocusSection = m_selected;
    if (SectionFocusRestoring *restoring = focusRestoring(focused, section))
        restoring->suspendSectionFocus();
}

void AppSections::restoreInspectorFocus()
{
    const QPointer<QWidget> target = m_inspectorFocus;
    if (!target || m_inspectorHost->isHidden() || target->window() != window() || !target->isVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != target && focused != window())
        return;
    target->setFocus(Qt::OtherFocusReason);
    if (target->hasFocus())
        if (SectionFocusRestoring *restoring = focusRestoring(target, m_inspectorHost))
            restoring->resumeSectionFocus();
}

void AppSections::restoreContentFocus()
{
    const QPointer<QWidget> target = m_contentFocus;
    QWidget *section = sectionWidget(m_selected);
    if (!m_inspectorHost->isHidden() || !section || m_contentFocusSection != m_selected || !target
        || target->window() != window() || !target->isVisible())
        return;
    // Focus the person put elsewhere stays; focus that only slid out of the closing inspector,
    // or none, is taken back.
    QWidget *focused = QApplication::focusWidget();
    const bool unplaced = !focused || focused == window() || focused == target || inside(focused, m_inspectorHost)
                          || (m_focusLeftInspector && focused == m_focusLeftInspector);
    if (!unplaced)
        return;
    target->setFocus(Qt::OtherFocusReason);
    if (target->hasFocus())
        if (SectionFocusRestoring *restoring = focusRestoring(target, section))
            restoring->resumeSectionFocus();
}

void AppSections::userMovedSplitter()
{
    if (m_updating || m_presentationAnimations > 0)
        return;
    // A side pane dragged shut: the page's state follows the user, and the pane folds as the page
    // would fold it (no divider stays behind), to come back at the width it had before the drag.
    const QList<int> sizes = m_splitter->sizes();
    const QList<int> &before = static_cast<PaneSplitter *>(m_splitter)->sizesAtPress();
    if (m_hasSidebar && m_requestedSidebar && sizes[0] == 0) {
        m_requestedSidebar = false;
        if (before.value(0) > 0)
            m_sidebarLastWidth = before.value(0);
        setPaneVisible(m_sidebarHost, false);
        if (onSidebarPresentedChange)
            onSidebarPresentedChange(false);
    }
    if (m_requestedInspector && sizes[2] == 0) {
        m_requestedInspector = false;
        captureInspectorFocus();
        if (before.value(2) > 0)
            m_inspectorLastWidth = before.value(2);
        setPaneVisible(m_inspectorHost, false);
        markActive();
        if (onInspectorPresentedChange)
            onInspectorPresentedChange(false);
    }
    saveLayout();
}

void AppSections::saveLayout()
{
    if (m_autosave)
        defaults().set(*m_autosave, m_splitter->saveState());
}

} // namespace ostrel::app

#include "moc_AppSections.cpp"
