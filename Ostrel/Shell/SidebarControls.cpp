#include "Ostrel/Shell/SidebarControls.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

namespace {

// A one-line title cut at its end to the width it is given; it asks for no width of its own, so
// the controls after it stay in view.
class ElidedTitle final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, SidebarTitle::shownText(text(), fontMetrics(), area.width()));
    }
};

// The chevron is drawn larger than a toolbar icon.
class BackChevronButton final : public StyledButton {
public:
    explicit BackChevronButton(QWidget *parent) : StyledButton(parent) { m_iconPointSize = 15; }
};

void colourLabel(QLabel *label, SystemColor role)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, SystemColors::color(role, AppearanceMonitor::shared().current()));
    label->setPalette(p);
}

} // namespace

QString SidebarTitle::shownText(const QString &title, const QFontMetrics &metrics, int width)
{
    return metrics.elidedText(title, Qt::ElideRight, std::max(0, width));
}

QMargins sidebarHeaderPadding(SidebarHeaderRole role, bool searchFollows)
{
    const int horizontal = role == SidebarHeaderRole::app ? 18 : 14;
    const int bottom = role == SidebarHeaderRole::collection && searchFollows ? 0 : 10;
    return {horizontal, 14, horizontal, bottom};
}

AppSidebarHeader::AppSidebarHeader(QString title, SidebarHeaderRole role, bool searchFollows, std::function<void()> onBack,
                                   QString backHelp, HeaderActionStyle actionStyle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.sidebar.header"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(sidebarHeaderPadding(role, searchFollows));
    m_row->setSpacing(8);
    if (onBack) {
        m_back = new BackChevronButton(this);
        m_back->setObjectName(QStringLiteral("ostrel.sidebar.back"));
        m_back->setLook(actionStyle);
        m_back->setIconName(QStringLiteral("chevron.backward"));
        m_back->setToolTip(backHelp);
        m_back->setAccessibleName(backHelp);
        m_back->setFixedSize(30, 30);
        connect(m_back, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] { onBack(); });
        // Pulled towards the leading edge so the chevron lines up with the rows below.
        m_row->addSpacing(-6);
        m_row->addWidget(m_back);
    }
    m_title = new ElidedTitle(title, this);
    m_title->setObjectName(QStringLiteral("ostrel.sidebar.title"));
    m_title->setFont(role == SidebarHeaderRole::app ? Typography::font(19, QFont::Bold) : Typography::font(15, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    colourLabel(m_title, SystemColor::label);
    m_row->addWidget(m_title);
    m_row->addStretch(1);
    setMinimumHeight(30 + m_row->contentsMargins().top() + m_row->contentsMargins().bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The sidebar-header surface is clear: the sidebar's own surface (its gradient or frosted
    // picture) runs on under the title without a band.
    AppSurface::apply(this, AppSurfaceRole::sidebarHeader);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        colourLabel(m_title, SystemColor::label);
        update();
    });
}

void AppSidebarHeader::addTrailing(QWidget *widget)
{
    widget->setParent(this);
    m_row->addWidget(widget);
}

void AppSidebarHeader::setTitle(const QString &title)
{
    // Set on every render of its list: said only when it changed, once (its text is its name).
    if (m_title->text() != title)
        m_title->setText(title);
}

SidebarTabBar::SidebarTabBar(QStringList titles, int selected, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    m_control = new AppSegmentedControl(std::move(titles), selected, Strings::TextLookup::localizedText("Sidebar view"), this);
    row->addWidget(m_control, 1);
    connect(m_control, &AppSegmentedControl::selectionChanged, this, &SidebarTabBar::selectionChanged);
}

} // namespace ostrel

#include "moc_SidebarControls.cpp"
