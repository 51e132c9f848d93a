#include "Ostrel/Design/SidebarGroupLabel.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

SidebarGroupLabel::SidebarGroupLabel(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(title, this);
    m_label->setFont(Typography::font(11, QFont::DemiBold));
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label);
    recolour();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &SidebarGroupLabel::recolour);
}

void SidebarGroupLabel::recolour()
{
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, SystemAppearance::secondaryLabel().resolve(AppearanceMonitor::shared().current()));
    m_label->setPalette(p);
}

} // namespace ostrel

#include "moc_SidebarGroupLabel.cpp"
