#include "Ostrel/Design/QuietStateView.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/ContrastIcon.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace ostrel {

QuietStateView::QuietStateView(QuietStateContent content, QString symbol, Placement placement, bool loading, QWidget *parent)
    : QWidget(parent), m_content(std::move(content)), m_symbol(std::move(symbol)), m_placement(placement), m_loading(loading)
{
    setObjectName(QStringLiteral("ostrel.quietState"));
    const bool detail = placement == Placement::detail;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_stack = new QWidget(this);
    m_stack->setMaximumWidth(kMaxWidth);
    QSizePolicy keep = m_stack->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_stack->setSizePolicy(keep);
    auto *stack = new QVBoxLayout(m_stack);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(16);

    m_icon = new QLabel(m_stack);
    m_icon->setObjectName(QStringLiteral("ostrel.quietState.symbol"));
    m_icon->setAlignment(Qt::AlignCenter);
    DesignAccessibility::setDecorative(m_icon);
    stack->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_progress = new DelayedProgressView(std::chrono::milliseconds(0), true, m_stack);
    stack->addWidget(m_progress, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    m_title = new QLabel(m_stack);
    m_title->setObjectName(QStringLiteral("ostrel.quietState.title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setFont(Typography::font(detail ? 22 : 16, detail ? QFont::Medium : QFont::DemiBold));
    DesignAccessibility::setRole(m_title, QAccessible::Heading);
    texts->addWidget(m_title);
    m_body = new QLabel(m_stack);
    m_body->setObjectName(QStringLiteral("ostrel.quietState.body"));
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    texts->addWidget(m_body);
    stack->addLayout(texts);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    m_actions->addStretch(1);
    m_actions->addStretch(1);
    stack->addLayout(m_actions);
    Environment::set(m_stack, kQuietStateAction, true);

    // Stretches rather than alignment, so that the wrapped texts get the height they need.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(m_stack, 100);
    centred->addStretch(1);
    if (detail) {
        outer->addStretch(1);
        outer->addLayout(centred);
        outer->addStretch(1);
    } else {
        // Its own height at the top of whatever it is given, a stacked page's whole column too.
        outer->addLayout(centred);
        outer->addStretch(1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    m_grace.setSingleShot(true);
    m_grace.setInterval(kLoadingGraceMs);
    connect(&m_grace, &QTimer::timeout, this, [this] {
        m_loadingVisible = true;
        refresh();
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] { refresh(); });
    restartLoading();
}

QSize QuietStateView::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Its height is also its greatest (it keeps its own height at the top of a column): the
    // width-free hint guesses the wrapping, so a narrow column would cut the texts.
    if (m_placement != Placement::detail && width() > 0 && layout() && layout()->hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), layout()->totalHeightForWidth(width())));
    return hint;
}

void QuietStateView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_placement != Placement::detail && event->oldSize().width() != width())
        updateGeometry();
}

void QuietStateView::setContent(const QuietStateContent &content)
{
    m_content = content;
    refresh();
}

void QuietStateView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    refresh();
}

void QuietStateView::setLoading(bool loading)
{
    // Pages set it on every render: only a change starts the quarter second over, or a page
    // drawn again while it loads would never show its indicator.
    if (loading == m_loading)
        return;
    m_loading = loading;
    restartLoading();
}

void QuietStateView::restartLoading()
{
    m_loadingVisible = false;
    m_grace.stop();
    if (m_loading)
        m_grace.start();
    refresh();
}

void QuietStateView::addAction(QWidget *action)
{
    action->setParent(m_stack);
    m_actions->insertWidget(m_actions->count() - 1, action);
}

bool QuietStateView::showsSymbol() const
{
    return !m_icon->isHidden();
}

bool QuietStateView::showsProgress() const
{
    return !m_progress->isHidden();
}

void QuietStateView::refresh()
{
    // The container's appearance: a quiet state over a dimmed backdrop is drawn dark.
    const Appearance a = Environment::appearance(this);
    const bool detail = m_placement == Placement::detail;
    m_progress->setVisible(m_loading);
    // Pages set the content on every render: a name is said again only when it changed.
    if (m_progress->accessibleName() != m_content.title)
        m_progress->setAccessibleName(m_content.title);
    const bool symbol = !m_loading && !m_symbol.isEmpty() && Icons::has(m_symbol);
    if (symbol) {
        const int side = detail ? 28 : 16;
        m_icon->setPixmap(ContrastIcon::rendered(
            Icons::pixmap(m_symbol, side, ContrastForeground::color(m_icon, true), false, devicePixelRatioF()), m_icon));
    }
    m_icon->setVisible(symbol);
    // Named by its text alone: a name of its own set beside it would be said twice.
    if (m_title->text() != m_content.title)
        m_title->setText(m_content.title);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
    m_title->setPalette(titlePalette);
    // The contrast typography: its role and amount come from where the view stands.
    m_body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal, std::nullopt,
                                                              Environment::role(m_body), ContrastForeground::effectiveAmount(m_body))));
    if (m_body->text() != m_content.body)
        m_body->setText(m_content.body);
    m_body->setVisible(!m_content.body.isEmpty());
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::WindowText, ContrastForeground::color(m_body, false));
    m_body->setPalette(bodyPalette);
    // Nothing shows, and nothing is announced, until a load has lasted a quarter second.
    m_stack->setVisible(!m_loading || m_loadingVisible);
}

} // namespace ostrel

#include "moc_QuietStateView.cpp"
