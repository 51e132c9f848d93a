#include "Ostrel/Shell/AppSegmentedControl.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace ostrel {

AppSegmentedControl::AppSegmentedControl(QStringList titles, int selected, QString label, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(label);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT selectionChanged(id); });
    setTitles(titles);
    setSelected(selected);
}

void AppSegmentedControl::setTitles(const QStringList &titles)
{
    const int previous = selected();
    for (QAbstractButton *b : m_group->buttons()) {
        m_group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < titles.size(); ++i) {
        auto *segment = new QToolButton(this);
        segment->setText(titles[i]);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        // Segments share the width equally.
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setObjectName(QStringLiteral("segment.%1").arg(i));
        m_group->addButton(segment, i);
        m_row->addWidget(segment, 1);
    }
    if (previous >= 0 && previous < titles.size())
        setSelected(previous);
}

void AppSegmentedControl::setSelected(int index)
{
    if (QAbstractButton *b = m_group->button(index))
        b->setChecked(true);
}

int AppSegmentedControl::selected() const
{
    return m_group->checkedId();
}

int AppSegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

QString AppSegmentedControl::title(int index) const
{
    QAbstractButton *b = m_group->button(index);
    return b ? b->text() : QString();
}

} // namespace ostrel

#include "moc_AppSegmentedControl.cpp"
