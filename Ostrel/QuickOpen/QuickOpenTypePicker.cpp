/*
 * Builds the popup of result types and keeps it in step with a filter it does not own. Each click
 * reads the filter through one callback, changes it, writes it back through the other and then
 * redraws the check marks and the reset button from a fresh read. No copy of the filter is kept
 * between clicks, so the caller's filter stays the single source. A press outside may also carry
 * an action, which runs once the popup has closed.
 */
#include "Ostrel/QuickOpen/QuickOpenTypePicker.h"

#include "Ostrel/Design/AppSurface.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/QuietControls.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

using Strings::TextLookup;

namespace {

QString typeSymbol(QuickOpenScope scope)
{
    switch (scope) {
    case QuickOpenScope::task: return QStringLiteral("app.tasks");
    case QuickOpenScope::meeting: return QStringLiteral("app.meetings");
    case QuickOpenScope::calendar: return QStringLiteral("app.calendar");
    case QuickOpenScope::setting: return QStringLiteral("gearshape");
    default: return QStringLiteral("app.notes");
    }
}

} // namespace

// The popup deletes itself when closed, so a caller must not keep a plain pointer to it past that.
// Both callbacks are called without a null check, the first already from the constructor through
// refresh().
QuickOpenTypePicker::QuickOpenTypePicker(Read read, Write write, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_read(std::move(read)), m_write(std::move(write))
{
    setObjectName(QStringLiteral("ostrel.global-search.types"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Square, on the popup surface, with a hairline: it draws the same with or without a compositor.
    AppSurface::applyPopup(this);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(340);
    setFont(Typography::font(13));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *title = new QLabel(TextLookup::localizedText("Search in"), this);
    title->setFont(Typography::font(15, QFont::DemiBold));
    header->addWidget(title);
    auto *subtitle = new QLabel(TextLookup::localizedText("Choose one or more types."), this);
    subtitle->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::metadata, QFont::Normal)));
    QPalette muted = subtitle->palette();
    muted.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, AppearanceMonitor::shared().current()));
    subtitle->setPalette(muted);
    header->addWidget(subtitle);
    column->addLayout(header);

    auto *types = new QVBoxLayout;
    types->setSpacing(4);
    for (QuickOpenScope scope : QuickOpenScopes::concrete) {
        auto *row = new CheckboxChoiceRow(QuickOpenScopes::title(scope), 38, 8, this);
        row->setObjectName(QStringLiteral("ostrel.global-search.type.") + QuickOpenScopes::rawValue(scope));
        row->setLabelIcon(typeSymbol(scope));
        // Listens to clicked, which setChecked() does not emit, so the redraw in refresh() cannot
        // write the filter again.
        connect(row, &QAbstractButton::clicked, this, [this, scope](bool on) {
            // Read at the click, not captured, so that changes made through other rows or the
            // reset button are kept.
            QuickOpenTypeFilter filter = m_read();
            if (on)
                filter.selected.insert(scope);
            else
                filter.selected.erase(scope);
            m_write(filter);
            refresh();
        });
        types->addWidget(row);
        m_rows[scope] = row;
    }
    column->addLayout(types);

    auto *line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette rule = line->palette();
    rule.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, AppearanceMonitor::shared().current()));
    line->setPalette(rule);
    column->addWidget(line);

    auto *buttons = new QHBoxLayout;
    m_reset = new PopupActionButton(QString(), this);
    m_reset->setObjectName(QStringLiteral("ostrel.global-search.types.reset"));
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        // With two types ticked this writes an empty filter; pressed again, it finds the filter
        // empty and writes all types.
        m_write(m_read().selected.empty() ? QuickOpenTypeFilter::allTypes() : QuickOpenTypeFilter{});
        refresh();
    });
    m_done = new PopupActionButton(TextLookup::localizedText("Done"), this);
    m_done->setObjectName(QStringLiteral("ostrel.global-search.types.done"));
    connect(m_done, &QAbstractButton::clicked, this, &QWidget::close);
    buttons->addWidget(m_reset);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    // Runs last because it needs the rows and the reset button, whose title is empty until now.
    refresh();
}

void QuickOpenTypePicker::mousePressEvent(QMouseEvent *event)
{
    if (m_outsidePress && !rect().contains(event->position().toPoint())) {
        // The handler is asked first and gets global coordinates. An empty function means it has
        // nothing to do there, and the press goes on to Qt's own handling, which closes a popup
        // pressed outside.
        if (const std::function<void()> act = m_outsidePress(event->globalPosition().toPoint())) {
            // Qt would replay the press on the widget under it, whose release then went to the
            // closed popup: the press is taken here instead.
            setAttribute(Qt::WA_NoMouseReplay);
            // The action is held in a local and runs after close(), so whatever it opens or
            // activates does not compete with this popup for the mouse.
            event->accept();
            close();
            act();
            return;
        }
    }
    QFrame::mousePressEvent(event);
}

// Null for a scope that has no row.
CheckboxChoiceRow *QuickOpenTypePicker::row(QuickOpenScope scope) const
{
    const auto found = m_rows.find(scope);
    return found == m_rows.end() ? nullptr : found->second;
}

void QuickOpenTypePicker::refresh()
{
    const QuickOpenTypeFilter filter = m_read();
    for (const auto &[scope, row] : m_rows)
        row->setChecked(filter.selected.count(scope) > 0);
    const QString reset = TextLookup::localizedText(filter.selected.empty() ? "Select all" : "Clear all");
    m_reset->setTitle(reset);
    m_reset->setAccessibleName(reset);
    // The two titles differ in width, so the layout has to ask for the button's size again.
    m_reset->updateGeometry();
}

} // namespace ostrel
