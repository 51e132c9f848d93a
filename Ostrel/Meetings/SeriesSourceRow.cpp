#include "Ostrel/Meetings/SeriesSourceRow.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Meetings/SeriesSourceCard.h"

#include "OstrelKit/Meetings/SeriesSourceOpening.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace ostrel {

namespace {

QLabel *sourceRowLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The row takes every click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setSourceRowTextColor(QLabel *label, SystemColor colour, const Appearance &appearance)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SystemColors::color(colour, appearance));
    label->setPalette(palette);
}

} // namespace

SeriesSourceRow::SeriesSourceRow(const SeriesSourceOpening &opening, QWidget *parent) : QAbstractButton(parent), m_opening(&opening)
{
    setObjectName(opening.accessibilityID());
    const QString date = SeriesSourceCard::dateText(opening.source());
    setAccessibleName(opening.accessibilityLabel(date));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(8);
    m_calendar = sourceRowLabel(this);
    m_calendar->setObjectName(QStringLiteral("meetings.dock.source.calendar"));
    row->addWidget(m_calendar);
    m_date = sourceRowLabel(this);
    m_date->setObjectName(QStringLiteral("meetings.dock.source.date"));
    m_date->setText(date);
    m_date->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    m_date->setVisible(!date.isEmpty());
    row->addWidget(m_date);
    // The flexible space: at least 4, the rest of the width.
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_kind = sourceRowLabel(this);
    m_kind->setObjectName(QStringLiteral("meetings.dock.source.kind"));
    m_kind->setText(SeriesSourceOpening::kindTitle(opening.source().sourceKind));
    m_kind->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    row->addWidget(m_kind);
    m_chevron = sourceRowLabel(this);
    m_chevron->setObjectName(QStringLiteral("meetings.dock.source.chevron"));
    row->addWidget(m_chevron);
    paintSymbols();
}

void SeriesSourceRow::paintSymbols()
{
    const Appearance appearance = Environment::appearance(this);
    const QColor secondary = SystemColors::color(SystemColor::secondaryLabel, appearance);
    const double ratio = devicePixelRatioF();
    m_calendar->setPixmap(Icons::pixmap(QStringLiteral("calendar"), kSymbolSize, secondary, false, ratio));
    m_chevron->setPixmap(Icons::pixmap(QStringLiteral("chevron.right"), kSymbolSize, secondary, false, ratio));
    setSourceRowTextColor(m_date, SystemColor::label, appearance);
    setSourceRowTextColor(m_kind, SystemColor::secondaryLabel, appearance);
}

void SeriesSourceRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        paintSymbols();
    QAbstractButton::changeEvent(event);
}

QSize SeriesSourceRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize SeriesSourceRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void SeriesSourceRow::paintEvent(QPaintEvent *)
{
    // A plain button: the labels draw the row; the keyboard's place shows as a ring.
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppPrimaryColor::shared().accentColor().resolve(Environment::appearance(this)), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 6, 6);
}

void SeriesSourceRow::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace ostrel

#include "moc_SeriesSourceRow.cpp"
