/*
 * Builds a fixed frame once, a settings group holding an icon beside a column, and lets
 * setMessages() fill the column with one label per message. The labels are replaced as a whole
 * when the list changes. recolour() is the one place that sets colours, and it runs at
 * construction, after new messages and whenever AppearanceMonitor reports a change.
 */
#include "Ostrel/Import/GuidedImportInformationNotice.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SettingsControls.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

GuidedImportInformationNotice::GuidedImportInformationNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.import.information"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::flush);
    auto *group = new SettingsGroup(this);
    outer->addWidget(group);
    auto *box = new QWidget(group);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(Spacing::insets(Spacing::large, Spacing::large));
    row->setSpacing(Spacing::medium);
    row->setAlignment(Qt::AlignTop);
    m_icon = new QLabel(box);
    // One pixel down: the symbol sits on the first line's cap height rather than above it.
    m_icon->setContentsMargins(Spacing::none, 1, Spacing::none, Spacing::none);
    m_icon->setAlignment(Qt::AlignTop);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    // The messages say what the icon means.
    DesignAccessibility::setDecorative(m_icon);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(Spacing::xSmall);
    row->addLayout(m_lines, 1);
    group->add(box);
    DesignAccessibility::setRole(this, QAccessible::StaticText);
    setAccessibleName(QString());
    recolour();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &GuidedImportInformationNotice::recolour);
}

void GuidedImportInformationNotice::setMessages(const QStringList &messages)
{
    // The same list again keeps the labels, and with them any text the person has selected.
    if (messages == m_messages)
        return;
    m_messages = messages;
    // Deleting a label also takes it out of m_lines. The list is cleared right after, since
    // recolour() walks it and would otherwise meet dangling pointers.
    qDeleteAll(m_labels);
    m_labels.clear();
    for (const QString &message : messages) {
        // The parent is the box that also holds the icon, so the labels belong to the same widget
        // as the layout they enter.
        auto *label = new QLabel(message, m_icon->parentWidget());
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(Typography::font(13, QFont::Normal));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lines->addWidget(label);
        // Read once, in the notice's own name, not again line by line.
        DesignAccessibility::setDecorative(label);
        m_labels << label;
    }
    // One element for assistive technology: the messages read together.
    setAccessibleName(messages.join(QLatin1Char('\n')));
    // New labels start with the inherited palette, so they need their colour now rather than at
    // the next appearance change.
    recolour();
}

void GuidedImportInformationNotice::recolour()
{
    const Appearance a = AppearanceMonitor::shared().current();
    m_icon->setPixmap(Icons::pixmap(QStringLiteral("info.circle"), 12,
                                    SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::blue)), false,
                                    devicePixelRatioF()));
    for (QLabel *label : std::as_const(m_labels)) {
        // Only WindowText changes, in a copy of the label's own palette; its other roles stay.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
        label->setPalette(p);
    }
}

} // namespace ostrel

#include "moc_GuidedImportInformationNotice.cpp"
