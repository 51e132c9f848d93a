/*
 * Builds a group title as one label in a layout without margins, and leaves its colour to
 * followContrastForeground.
 */
#include "Ostrel/Design/SidebarGroupLabel.h"

#include "Ostrel/Design/AppearanceTextColor.h"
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
    // By default QLabel guesses the format, so a title that looks like rich text would be rendered
    // as such.
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label);
    // Stronger with increased contrast, as the other secondary texts of a sidebar.
    followContrastForeground(m_label);
}

} // namespace ostrel

#include "moc_SidebarGroupLabel.cpp"
