#include "Ostrel/EditorWeb/VeskEditor.h"

#include "OstrelKit/Server/ServerClient.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AIWritingAction.h"

#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/MediaModule.h"
#include "Ostrel/EditorWeb/EditorWebView.h"

#include <QtCore/QMimeData>
#include <QtGui/QMouseEvent>
#include <algorithm>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

EditorServices VeskEditor::standardServices()
{
    EditorServices s = EditorServices::standard();
    s.aiTransform = [](QString action, QString text, std::optional<QString> noteID) -> QCoro::Task<QString> {
        const ServerClient client;
        co_return co_await client.aiTransform(std::move(action), std::move(text), std::move(noteID));
    };
    s.imageText = [](QByteArray data) { return MediaModule::textInImage(std::move(data)); };
    s.pdfText = [](QByteArray data) { return MediaModule::textInPDF(std::move(data)); };
    s.chooseFiles = [](QString kind, std::function<void(QStringList)> done) {
        auto *dialog = new QFileDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        if (kind == QLatin1String("image"))
            dialog->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                                        QStringLiteral("image/webp"), QStringLiteral("image/tiff"), QStringLiteral("image/heic")});
        else if (kind == QLatin1String("audio"))
            dialog->setNameFilter(Strings::App::audioM4aMp3WavAac());
        else
            dialog->setNameFilter(Strings::App::pdfPdf());
        // Not modal for the app: the editor keeps working while the dialog is open.
        QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [done](const QStringList &files) { done(files); });
        dialog->open();
    };
    s.showActionMenu = [](EditorPageView *page, QPointF at, QList<std::pair<QString, QString>> items, std::function<void(QString)> chosen) {
        auto *view = qobject_cast<QWidget *>(page ? page->parent() : nullptr);
        if (!view)
            return;
        // Not the web view's child: its see-through style sheet would paint the menu black.
        auto *menu = new QMenu(view->window());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto &[raw, title] : items) {
            QAction *action = menu->addAction(title);
            if (const auto known = AIWritingActions::fromRawValue(raw))
                if (const auto icon = Icons::menuIconImage(AIWritingActions::symbolName(*known)))
                    action->setIcon(*icon);
            QObject::connect(action, &QAction::triggered, menu, [chosen, raw = raw] { chosen(raw); });
        }
        menu->popup(view->mapToGlobal(at.toPoint()));
    };
    return s;
}

VeskEditor::VeskEditor(QWidget *parent, EditorServices services) : QWidget(parent)
{
    // Not shown yet (a page made but never opened sends no hide): read once it shows.
    DesignAccessibility::setConcealed(this, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_webView = new EditorWebView(this);
    layout->addWidget(m_webView);
    m_coordinator = std::make_unique<VeskEditorCoordinator>(m_webView->pageView(), std::move(services));
    connect(m_webView, &EditorWebView::messagePosted, m_coordinator.get(), &VeskEditorCoordinator::receive);
    connect(m_webView->pageView(), &EditorPageView::intrinsicSizeChanged, this, &QWidget::updateGeometry);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &VeskEditor::appearanceChanged);
    QPointer<VeskEditorCoordinator> coordinator(m_coordinator.get());
    m_webView->dragEntered = [coordinator](const QMimeData *mime) {
        if (coordinator)
            coordinator->setDragPasteboard(EditorDropContents::from(mime));
    };
    m_webView->mediaDropHandler = [coordinator](const QMimeData *mime, QPointF point) {
        return coordinator && coordinator->handleMediaDrag(EditorDropContents::from(mime), point);
    };
}

VeskEditor::~VeskEditor()
{
    // The last text typed reaches the host even though the view goes away now.
    if (m_coordinator)
        m_coordinator->teardown();
}

EditorEnvironment VeskEditor::inAppearance(EditorEnvironment environment) const
{
    const Appearance appearance = Environment::appearance(this);
    // The coordinator's own colour refresh reads the high-contrast flag from the view.
    m_webView->setProperty("ostrelHighContrast", appearance.highContrast);
    // A host that names no store for inline writing's results uses its window's.
    if (!environment.feedback)
        environment.feedback = ActionFeedbackHost::storeFor(this);
    environment.dark = appearance.dark;
    environment.increasedContrast = appearance.highContrast || appearance.increasedContrast;
    return environment;
}

void VeskEditor::setInputs(const EditorInputs &inputs, const EditorEnvironment &environment)
{
    m_inputs = inputs;
    m_environment = environment;
    m_webView->setEditorName(inputs.accessibleName);
    if (!m_created) {
        m_created = true;
        m_coordinator->create(inputs, inAppearance(environment));
        m_webView->loadEditorPage();
        return;
    }
    m_coordinator->update(inputs, inAppearance(environment));
}

void VeskEditor::appearanceChanged()
{
    // The whole theme is made again, the sizes that come with the inputs too.
    if (m_created && m_inputs)
        m_coordinator->restyle(*m_inputs, inAppearance(m_environment));
}

QSize VeskEditor::sizeHint() const
{
    return m_webView->sizeHint();
}

void VeskEditor::showOnlyWhatIsVisibleIn(QScrollArea *area)
{
    if (!area || m_visibleArea)
        return;
    m_visibleArea = area;
    // The view is placed by hand from now on; its size hint still makes this editor's height.
    delete layout();
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &VeskEditor::placeWebView);
    area->viewport()->installEventFilter(this);
    placeWebView();
}

void VeskEditor::placeWebView()
{
    if (!m_visibleArea)
        return;
    const QWidget *viewport = m_visibleArea->viewport();
    if (!viewport->isAncestorOf(this)) {
        m_webView->setGeometry(rect());
        m_webView->showDocumentFrom(0);
        return;
    }
    const QRect shown = rect().intersected(QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()));
    // Scrolled out of sight, the view keeps one line at the nearer edge instead of no size.
    int top = shown.top();
    int height = shown.height();
    if (shown.isEmpty()) {
        height = 1;
        // The viewport's top above this editor's: the editor lies below what is shown.
        top = mapFrom(viewport, QPoint(0, 0)).y() < 0 ? 0 : std::max(0, this->height() - 1);
    }
    m_webView->setGeometry(0, top, width(), height);
    m_webView->showDocumentFrom(top);
}

bool VeskEditor::event(QEvent *event)
{
    // The web engine's document keeps saying it is focused while its page is not shown: an
    // editor that is not shown is read as not there, with nothing inside.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        DesignAccessibility::setConcealed(this, event->type() == QEvent::Hide);
    if (m_visibleArea) {
        // Without a layout of its own the view's new size hint reaches this editor directly.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
            placeWebView();
    }
    return QWidget::event(event);
}

void VeskEditor::takePressesOn(QWidget *surface)
{
    if (!surface || m_pressSurfaces.contains(surface))
        return;
    m_pressSurfaces.append(surface);
    surface->installEventFilter(this);
}

bool VeskEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched != this) {
        auto *surface = qobject_cast<QWidget *>(watched);
        const auto *press = static_cast<QMouseEvent *>(event);
        if (surface && press->button() == Qt::LeftButton && m_pressSurfaces.contains(surface) && isVisible()) {
            const QPoint at = mapFrom(surface, press->position().toPoint());
            std::optional<QPointF> nearest;
            if (at.y() < 0)
                return QWidget::eventFilter(watched, event);   // above the text: not this editor's
            if (at.y() < height()) {
                // Beside the text: the nearest point of the view's lines.
                const QPoint inView = m_webView->mapFrom(this, at);
                if (inView.y() < 0 || inView.y() >= m_webView->height())
                    return QWidget::eventFilter(watched, event);
                nearest = QPointF(std::clamp(inView.x(), 0, std::max(0, m_webView->width() - 1)), inView.y());
            }
            if (m_coordinator->placeCaretFromOutside(nearest))
                return true;
        }
    }
    if (m_visibleArea && watched == m_visibleArea->viewport() && event->type() == QEvent::Resize)
        placeWebView();
    return QWidget::eventFilter(watched, event);
}

} // namespace ostrel

#include "moc_VeskEditor.cpp"
