#include "Ostrel/CalendarBoard/Board/TimeGridCanvas.h"


#include "OstrelKit/Strings/Strings.h"

#include "Ostrel/CalendarBoard/Board/CalendarAccessibility.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ActionFeedbackHost.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Calendar/CalendarFormat.h"
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtCore/QHash>
#include <QtGui/QAccessible>

#include <algorithm>
#include <utility>
#include <cmath>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtGui/QRegion>

#include <algorithm>

namespace ostrel::calendar {

namespace {

QFont captionFont(QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, weight));
}

QFont badgeFont(QFont::Weight weight)
{
    return Typography::font(Typography::contrastFont(ContrastTextStyle::badge, weight));
}

} // namespace

// The quick-create card's chrome: the text background in a rounded shape with the accent bar
// on its leading edge and a hairline inside; a click anywhere on it goes to the title field.
class QuickCreateCard : public QFrame {
public:
    QuickCreateCard(std::function<Appearance()> appearance, QWidget *parent) : QFrame(parent), m_appearance(std::move(appearance)) {}
    QLineEdit *field = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = m_appearance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(shape, SystemColors::color(SystemColor::textBackground, appearance));
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(0, 0, 3, height()), AppPrimaryColor::shared().pairColor().resolve(appearance));
        p.restore();
        QPainterPath inner;
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        p.strokePath(inner, QPen(SystemColors::color(SystemColor::separator, appearance), 1));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (field)
            field->setFocus(Qt::MouseFocusReason);
        event->accept();
    }

private:
    std::function<Appearance()> m_appearance;
};

// The card's date in the metadata chip: the calendar icon and the text, on the chip's fill
// with its outline.
class QuickCreateDateChip : public QWidget {
public:
    QuickCreateDateChip(std::function<Appearance()> appearance, QWidget *parent) : QWidget(parent), m_appearance(std::move(appearance))
    {
        setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setText(const QString &text)
    {
        if (m_text == text)
            return;
        m_text = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(10 + 11 + 5 + metrics.horizontalAdvance(m_text) + 10)), int(std::ceil(5 + std::max(metrics.height(), 11.0) + 5)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Appearance appearance = m_appearance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintMetaChip(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metaChip(false, false), appearance);
        const QColor label = SystemColors::color(SystemColor::label, appearance);
        const double iconSide = 11;
        const QRectF icon(10, (height() - iconSide) / 2, iconSide, iconSide);
        p.drawPixmap(icon.toRect(), Icons::pixmap(QStringLiteral("calendar"), int(iconSide), label, false, devicePixelRatioF()));
        p.setPen(label);
        p.drawText(QRectF(icon.right() + 5, 0, width() - icon.right() - 5, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    std::function<Appearance()> m_appearance;
    QString m_text;
};


TimeGridCanvas::TimeGridCanvas(TasksCalendarModel &model, QWidget *parent) : QWidget(parent), GridStops(this), m_model(model)
{
    setObjectName(QStringLiteral("calendar.timeGrid"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    appearance = [] { return AppearanceMonitor::shared().current(); };
    connect(&m_model.dayHighlight(), &CalendarDayHighlight::opacityChanged, this, &TimeGridCanvas::highlightChanged);
    m_minuteTick.setSingleShot(true);
    connect(&m_minuteTick, &QTimer::timeout, this, [this] {
        if (isVisible())
            rebuild();
        else
            m_stale = true;
    });
    // A timer of its own, not a posted call: it runs in a turn after the one that paints.
    m_lateRebuild.setSingleShot(true);
    m_lateRebuild.setInterval(0);
    connect(&m_lateRebuild, &QTimer::timeout, this, [this] {
        m_justShown = false;
        // Hidden since: it is made when it shows again.
        if (!m_stale || !isVisible())
            return;
        rebuild();
        Q_EMIT rebuiltLater();
    });

    auto *card = new QuickCreateCard([this] { return appearance(); }, this);
    m_card = card;
    m_card->setObjectName(QStringLiteral("calendar.quickCreateCard"));
    // A title being typed: a notice steps away from its buttons.
    ActionFeedbackHost::letCardsCover(m_card, false);
    m_card->setFixedWidth(int(grid::cardWidth));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, int(0.3 * 255)));
    m_card->setGraphicsEffect(shadow);
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(0);
    m_field = new QLineEdit(m_card);
    card->field = m_field;
    m_field->setObjectName(QStringLiteral("calendar.quickCreateTitle"));
    m_field->setPlaceholderText(Strings::App::newTask());
    // A placeholder is no name to assistive technology.
    m_field->setAccessibleName(Strings::App::newTask());
    m_field->setFrame(false);
    m_field->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Medium)));
    auto *separator = new QFrame(m_card);
    separator->setObjectName(QStringLiteral("calendar.quickCreateSeparator"));
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    m_cardSeparator = separator;
    auto *dateChip = new QuickCreateDateChip([this] { return appearance(); }, m_card);
    dateChip->setObjectName(QStringLiteral("calendar.quickCreateDate"));
    m_cardDate = dateChip;
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto *cancel = new StyledButton(m_card);
    cancel->setLook(HeaderActionStyle::subtleSolid);
    cancel->setTitle(Strings::Common::cancel());
    cancel->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
    cancel->setMinimumHeight(22);
    cancel->setToolTip(Strings::Tasks::cancelEscape());
    cancel->setAccessibleName(Strings::Common::cancel());
    m_cancel = cancel;
    auto *add = new StyledButton(m_card);
    add->setLook(AppPrimaryButtonStyle{false});
    add->setTitle(Strings::Tasks::addTask());
    add->setAccessibleName(Strings::Tasks::addTask());
    add->setObjectName(QStringLiteral("calendar.quickCreateAdd"));
    m_add = add;
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    cardLayout->addWidget(m_field);
    cardLayout->addSpacing(10);
    cardLayout->addWidget(separator);
    cardLayout->addSpacing(10);
    cardLayout->addWidget(dateChip, 0, Qt::AlignLeft);
    cardLayout->addSpacing(12);
    cardLayout->addLayout(buttons);
    m_card->hide();
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_model.setCreationTitle(text);
        m_add->setEnabled(m_model.canSubmitCreation());
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_model.submitCreation(); });
    connect(m_add, &QPushButton::clicked, this, [this] { m_model.submitCreation(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancelCreation(); });

    connect(&m_model, &TasksCalendarModel::changed, this, &TimeGridCanvas::modelChanged);
    connect(&m_model, &TasksCalendarModel::slotChanged, this, &TimeGridCanvas::modelChanged);
    // The grid's colours are worked out with its layout: a new appearance or accent lays it out
    // again, or a repaint would keep the old ones.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &TimeGridCanvas::modelChanged);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, [this] { modelChanged(); });
    installCalendarAccessibility();
    // Laid out at its first size or by its first reader: made now, at the default width, the
    // layout was thrown away by the resize before the first frame.
    const int height = int(24 * m_model.hourHeight());
    setMinimumHeight(height);
    setMaximumHeight(height);
    m_layoutPending = true;
}

QSize TimeGridCanvas::sizeHint() const
{
    return QSize(600, int(grid::height(m_model.standalone())));
}

void TimeGridCanvas::modelChanged()
{
    // Not in view after a showing: nobody reads the grid's layout until it shows again.
    const bool away = m_shownOnce && !isVisible();
    // Shown again on the same days: the kept layout paints the first frame, the new one the next.
    const bool sameDays = m_justShown && m_spec.days == m_model.currentPeriod().days;
    if (away || sameDays) {
        m_stale = true;
        return;
    }
    // The page going away tells the model before it hides the grid: a layout made now would
    // never be seen, so it waits a turn, by when the grid is hidden (in the background it is
    // only a turn late).
    if (m_shownOnce && !m_model.isActive()) {
        m_stale = true;
        m_lateRebuild.start();
        return;
    }
    // The quick-create card opening or closing is a person's own step, shown with it.
    if (m_model.creationDraft().has_value() != m_card->isVisible()) {
        rebuild();
        return;
    }
    // Tasks, sessions and events landing in one turn each say so: one layout serves them all,
    // worked out after the turn's changes and before its frame (a posted call runs ahead of the
    // window's paint), or at once by whatever reads it first.
    m_layoutPending = true;
    if (m_layoutPosted)
        return;
    m_layoutPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_layoutPosted = false;
            if (!m_layoutPending)
                return;
            if (m_shownOnce && !isVisible()) {
                // Hidden since: made when it shows again.
                m_layoutPending = false;
                m_stale = true;
                return;
            }
            rebuild();
            Q_EMIT laidOut();
        },
        Qt::QueuedConnection);
}

void TimeGridCanvas::layOutPending() const
{
    if (!m_layoutPending)
        return;
    // Laziness is not a state a reader may see: the object is never made const.
    auto *self = const_cast<TimeGridCanvas *>(this);
    self->rebuild();
    Q_EMIT self->laidOut();
}

void TimeGridCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_shownOnce = true;
    m_justShown = true;
    if (m_stale && m_spec.days != m_model.currentPeriod().days)
        rebuild();
    m_lateRebuild.start();
}

void TimeGridCanvas::rebuild()
{
    m_stale = false;
    m_layoutPending = false;
    ++m_rebuilds;
    const QFontMetricsF hint(badgeFont(QFont::DemiBold));
    TimeGridSpec next = timeGridSpec(m_model, width(), appearance(), now(), visibleRegion().boundingRect().top(), hint.height(),
                                     [&hint](const QString &text) { return Typography::tabularAdvance(text, hint); });
    next.hourLabelInk = ContrastForeground::color(this, false);
    // The grid's secondary texts (an event's or a task's time, the lane's "All-day" and "Due", a
    // due chip's time) take the same contrast-aware foreground as the hour labels.
    next.secondaryLabel = next.hourLabelInk;
    // Only what changed is painted again: most changes move a block or the pointer's ghost, and
    // a whole grid of blocks and titles costs a frame of its own.
    const QRegion changed = m_specWidth == width() ? timeGridChange(m_spec, next, rect()) : QRegion(rect());
    // What a screen reader has heard each block called, to say the ones now named otherwise.
    QHash<QString, QString> heardNames;
    if (QAccessible::isActive())
        for (const GridItemSpec &item : m_spec.items)
            heardNames.insert(item.layoutID, item.accessibleName);
    m_spec = std::move(next);
    m_specWidth = width();
    setMinimumHeight(int(m_spec.height));
    setMaximumHeight(int(m_spec.height));
    m_model.setLaneWidth(std::max(0.0, width() - grid::gutter));
    layoutCard();
    if (!changed.isEmpty())
        update(changed);
    if (!heardNames.isEmpty()) {
        const std::vector<Stop> &all = stops();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].item < 0)
                continue;
            const GridItemSpec &item = m_spec.items[std::size_t(all[i].item)];
            const auto heard = heardNames.constFind(item.layoutID);
            if (heard != heardNames.cend() && *heard != item.accessibleName)
                sayRenamed(int(i));
        }
    }
    // The next tick at the start of the next minute, while today is shown.
    if (m_spec.nowLine) {
        const double second = std::fmod(now().unixSeconds(), 60.0);
        m_minuteTick.start(int(std::ceil((60.0 - second) * 1000)) + 20);
    } else {
        m_minuteTick.stop();
    }
}

void TimeGridCanvas::highlightChanged()
{
    layOutPending();
    if (!m_spec.selectedColumn)
        return;
    // The column as the opaque fill covers it.
    update(grid::columnPixels(*m_spec.selectedColumn, m_spec.dayWidth, 0, height()));
}

namespace {

QRect around(const QRectF &frame)
{
    // Antialiased edges and strokes up to two points wide reach just past the frame.
    return frame.toAlignedRect().adjusted(-2, -2, 2, 2);
}

bool drawnAlike(const GridItemSpec &a, const GridItemSpec &b)
{
    return a.kind == b.kind && a.frame == b.frame && a.title == b.title && a.titleLines == b.titleLines && a.timeText == b.timeText &&
           a.statusText == b.statusText && a.fill == b.fill && a.bar == b.bar && a.outline == b.outline &&
           a.dashedOutline == b.dashedOutline && a.strikeThrough == b.strikeThrough && a.opacity == b.opacity;
}

// Adds the frames of whatever of one optional marker differs.
void addChanged(QRegion &region, const std::optional<QRectF> &a, const std::optional<QRectF> &b, bool alike = true)
{
    if (a == b && alike)
        return;
    if (a)
        region += around(*a);
    if (b)
        region += around(*b);
}

} // namespace

QRegion timeGridChange(const TimeGridSpec &before, const TimeGridSpec &after, const QRect &whole)
{
    const auto &a = before;
    const auto &b = after;
    // What every column or row is drawn with.
    if (a.dayWidth != b.dayWidth || a.hourHeight != b.hourHeight || a.height != b.height || a.days != b.days ||
        a.hourLabels != b.hourLabels || a.todayTint != b.todayTint || a.todayTintColor != b.todayTintColor ||
        a.weekendColumns != b.weekendColumns || a.selectedColumn != b.selectedColumn || a.accent != b.accent ||
        a.contrastAccent != b.contrastAccent || a.label != b.label || a.secondaryLabel != b.secondaryLabel ||
        a.hourLabelInk != b.hourLabelInk || a.separator != b.separator || a.background != b.background)
        return QRegion(whole);

    QRegion region;
    // Blocks are matched by their layout and day; one drawn twice the same way is not told apart.
    QHash<QPair<QString, int>, const GridItemSpec *> old;
    old.reserve(qsizetype(a.items.size()));
    for (const GridItemSpec &item : a.items)
        if (!old.contains({item.layoutID, item.dayIndex}))
            old.insert({item.layoutID, item.dayIndex}, &item);
        else
            return QRegion(whole);
    QSet<QPair<QString, int>> kept;
    kept.reserve(qsizetype(b.items.size()));
    for (const GridItemSpec &item : b.items) {
        const QPair<QString, int> key{item.layoutID, item.dayIndex};
        if (kept.contains(key))
            return QRegion(whole);
        kept.insert(key);
        const GridItemSpec *was = old.value(key);
        if (was && drawnAlike(*was, item))
            continue;
        if (was)
            region += around(was->frame);
        region += around(item.frame);
    }
    for (const GridItemSpec &item : a.items)
        if (!kept.contains({item.layoutID, item.dayIndex}))
            region += around(item.frame);
    // Blocks are drawn one over another in their order: those kept that changed places there.
    std::vector<const GridItemSpec *> keptBefore, keptAfter;
    for (const GridItemSpec &item : a.items)
        if (kept.contains({item.layoutID, item.dayIndex}))
            keptBefore.push_back(&item);
    for (const GridItemSpec &item : b.items)
        if (old.contains({item.layoutID, item.dayIndex}))
            keptAfter.push_back(&item);
    for (std::size_t i = 0; i < keptBefore.size() && i < keptAfter.size(); ++i)
        if (keptBefore[i]->layoutID != keptAfter[i]->layoutID || keptBefore[i]->dayIndex != keptAfter[i]->dayIndex) {
            region += around(keptBefore[i]->frame);
            region += around(keptAfter[i]->frame);
        }

    const auto lineFrame = [](const std::optional<QLineF> &line) -> std::optional<QRectF> {
        if (!line)
            return std::nullopt;
        // The line and the dot at its start.
        return QRectF(line->p1(), line->p2()).normalized().adjusted(-3, -3, 3, 3);
    };
    addChanged(region, lineFrame(a.nowLine), lineFrame(b.nowLine));
    addChanged(region, a.dropMarker, b.dropMarker, a.dropMarkerLabel == b.dropMarkerLabel);
    const bool ghostAlike = a.ghostHintLines == b.ghostHintLines && a.ghostHintFrame == b.ghostHintFrame && a.ghostConflict == b.ghostConflict;
    addChanged(region, a.ghost, b.ghost, ghostAlike);
    if (!ghostAlike || a.ghost != b.ghost) {
        if (a.ghost && !a.ghostHintLines.isEmpty())
            region += around(a.ghostHintFrame);
        if (b.ghost && !b.ghostHintLines.isEmpty())
            region += around(b.ghostHintFrame);
    }
    if (a.dragPreview != b.dragPreview || a.dragPreviewLabel != b.dragPreviewLabel || a.dragPreviewTitle != b.dragPreviewTitle) {
        for (const QRectF &frame : a.dragPreview)
            region += around(frame);
        for (const QRectF &frame : b.dragPreview)
            region += around(frame);
    }
    const auto blocksAlike = [](const SessionDropBlock &x, const SessionDropBlock &y) {
        return x.frame == y.frame && x.title == y.title && x.hintLines == y.hintLines && x.conflict == y.conflict && x.hintFrame == y.hintFrame;
    };
    if (!std::equal(a.sessionDrop.begin(), a.sessionDrop.end(), b.sessionDrop.begin(), b.sessionDrop.end(), blocksAlike)) {
        for (const auto *drop : {&a.sessionDrop, &b.sessionDrop})
            for (const SessionDropBlock &block : *drop) {
                region += around(block.frame);
                region += around(block.hintFrame);
            }
    }
    addChanged(region, a.capturePlaceholder, b.capturePlaceholder);
    addChanged(region, a.placeholder, b.placeholder);
    // Past a few dozen pieces one rectangle paints faster than the pieces.
    if (region.rectCount() > 48)
        return QRegion(whole);
    return region & whole;
}

void TimeGridCanvas::layoutCard()
{
    if (!m_spec.card) {
        if (m_card->isVisible())
            m_card->hide();
        return;
    }
    m_card->setGeometry(m_spec.card->toRect());
    m_cardDate->setText(m_spec.cardDateText);
    QPalette line = m_cardSeparator->palette();
    line.setColor(QPalette::Window, SystemColors::color(SystemColor::separator, appearance()));
    m_cardSeparator->setPalette(line);
    if (m_field->text() != m_model.creationTitle())
        m_field->setText(m_model.creationTitle());
    m_add->setEnabled(m_model.canSubmitCreation());
    if (!m_card->isVisible()) {
        m_card->show();
        m_card->raise();
        m_field->setFocus();
    }
}

void TimeGridCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool first = m_rebuilds == 0;
    rebuild();
    // The header sized itself without a layout until now.
    if (first)
        Q_EMIT laidOut();
}

namespace {

// The columns' weekend, flash and today tints and the day separators.
void paintColumns(QPainter &p, const TimeGridSpec &s, double highlightOpacity, const QColor &separator)
{
    const double dw = s.dayWidth;
    const QColor &weekend = s.weekendShade;
    // The requested day's flash is read as it fades, without rebuilding the grid.
    const int flash = int(std::lround(18 * highlightOpacity));
    const QColor flashColor(s.contrastAccent.red(), s.contrastAccent.green(), s.contrastAccent.blue(), std::max(flash, 0));
    const QColor tint = s.todayTintColor;
    // -1: no column is today's.
    const int todayColumn = s.todayTint && dw > 0 ? int(std::lround((s.todayTint->left() - grid::gutter) / dw)) : -1;
    const auto columnX = [&](std::size_t i) { return int(std::lround(grid::gutter + double(i) * dw)); };
    const bool opaqueBackground = s.background.alpha() == 255;
    if (opaqueBackground) {
        // Over the opaque background each column's tints make one opaque colour, filled on whole
        // pixels: a translucent fill as tall as the grid is handed to the raster engine's worker
        // threads on every paint, and waiting for them costs more than the fill itself.
        const auto over = [](const QColor &base, const QColor &top) {
            const double a = top.alphaF();
            return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)), float(top.greenF() * a + base.greenF() * (1 - a)),
                                    float(top.blueF() * a + base.blueF() * (1 - a)));
        };
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        const int bottom = int(std::lround(s.height));
        for (std::size_t i = 0; i < s.days.size(); ++i) {
            QColor color = s.background;
            if (std::find(s.weekendColumns.begin(), s.weekendColumns.end(), int(i)) != s.weekendColumns.end())
                color = over(color, weekend);
            if (s.selectedColumn && *s.selectedColumn == int(i) && flash > 0)
                color = over(color, flashColor);
            if (todayColumn == int(i))
                color = over(color, tint);
            const int left = columnX(i);
            if (color != s.background)
                p.fillRect(QRect(left, 0, columnX(i + 1) - left, bottom), color);
            // The day separator, laid over its column's colour the same way.
            p.fillRect(QRect(left, 0, 1, bottom), over(color, separator));
        }
        p.restore();
    } else {
        for (int column : s.weekendColumns)
            p.fillRect(QRectF(grid::gutter + column * dw, 0, dw, s.height), weekend);
        if (s.selectedColumn && flash > 0)
            p.fillRect(QRectF(grid::gutter + *s.selectedColumn * dw, 0, dw, s.height), flashColor);
        if (s.todayTint)
            p.fillRect(*s.todayTint, tint);
    }
}

// The hour rules and labels; the separators too where the columns were not filled whole.
void paintHourRows(QPainter &p, const TimeGridSpec &s, int width, const QColor &rule, const QColor &separator)
{
    const double dw = s.dayWidth;
    const bool opaqueBackground = s.background.alpha() == 255;
    p.setFont(badgeFont(QFont::Normal));
    // A label's row starts at its hour, so the first hour in view (8 AM when the grid opens) is
    // never cut by the top edge; midnight's label sits at the very top.
    const double labelHeight = QFontMetricsF(p.font()).height();
    for (int hour = 0; hour < 24; ++hour) {
        const double y = hour * s.hourHeight;
        // On whole device pixels: the rule stays one crisp line.
        QRectF line = hourRuleFrame(hour, s.hourHeight, labelHeight, width);
        const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        line.moveTop(std::round(line.top() * ratio) / ratio);
        p.fillRect(line, rule);
        p.setPen(s.hourLabelInk);
        p.drawText(QRectF(0, y - 0.5, kHourLabelWidth, labelHeight), Qt::AlignRight | Qt::AlignVCenter, s.hourLabels[std::size_t(hour)]);
    }
    if (!opaqueBackground)
        for (std::size_t i = 0; i < s.days.size(); ++i)
            p.fillRect(QRectF(grid::gutter + double(i) * dw, 0, 1, s.height), separator);
}

// The events, sessions and tasks in the exposed part.
void paintItems(QPainter &p, const TimeGridSpec &s, const QRectF &exposed)
{
    const QFont taskTitle = captionFont(QFont::DemiBold);
    const QFont itemTitle = captionFont(QFont::Medium);
    QFont struckTitle = itemTitle;
    struckTitle.setStrikeOut(true);
    const QFont badge = badgeFont(QFont::Normal);
    const QFontMetricsF taskMetrics(taskTitle);
    const QFontMetricsF itemMetrics(itemTitle);
    for (const GridItemSpec &item : s.items) {
        if (!item.frame.intersects(exposed))
            continue;
        p.setOpacity(item.opacity);
        QPainterPath shape;
        shape.addRoundedRect(item.frame, 6, 6);
        p.fillPath(shape, item.fill);
        // The leading bar lies over the block's leading edge and takes its rounded corners there.
        if (item.bar.isValid()) {
            QPainterPath edge;
            edge.addRect(QRectF(item.frame.left(), item.frame.top(), std::min(3.0, item.frame.width()), item.frame.height()));
            p.fillPath(shape.intersected(edge), item.bar);
        }
        if (item.outline.isValid()) {
            QPen pen(item.outline, 1);
            if (item.dashedOutline)
                pen.setDashPattern({4, 3});
            p.setPen(pen);
            // Stroked inside the border: half a line in, so none of it lies on the neighbours.
            QPainterPath border;
            border.addRoundedRect(item.frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
            p.drawPath(border);
        }
        const QRectF text = item.frame.adjusted(6, 3, -6, -3);
        // A block squeezed into a sliver has no room for a legible letter: its shape says enough
        // (the title stays in its tooltip and accessibility name).
        if (text.width() < 10 || text.height() < 4) {
            p.setOpacity(1);
            continue;
        }
        const QFont &title = item.kind == GridItemSpec::Kind::task ? taskTitle : (item.strikeThrough ? struckTitle : itemTitle);
        p.setFont(title);
        p.setPen(s.label);
        const QFontMetricsF &titleMetrics = item.kind == GridItemSpec::Kind::task ? taskMetrics : itemMetrics;
        const double lineHeight = titleMetrics.height();
        QRectF titleRect(text.left(), text.top(), text.width(), std::min(text.height(), lineHeight));
        // A task's title row leads with its 8-point circle in the accent, a session's with an
        // 8-point clock in the label colour, 4 points before the title.
        const bool session = item.kind == GridItemSpec::Kind::session;
        if ((item.kind == GridItemSpec::Kind::task || session) && titleRect.width() > 12) {
            const QRectF symbol(titleRect.left(), titleRect.top() + (std::min(lineHeight, titleRect.height()) - 8) / 2, 8, 8);
            Icons::symbolIcon(session ? QStringLiteral("clock") : QStringLiteral("circle"), session ? s.label : item.bar)
                .paint(&p, symbol.toAlignedRect());
            titleRect.setLeft(titleRect.left() + 8 + 4);
        }
        // The time goes right under the lines the title takes, not under room kept for a second.
        const GridItemTitle shown = gridItemTitle(item.title, title, titleRect.width(), text.height(), item.titleLines);
        for (qsizetype i = 0; i < shown.lines.size(); ++i) {
            const double top = titleRect.top() + double(i) * lineHeight;
            p.drawText(QRectF(titleRect.left(), top, titleRect.width(), std::min(lineHeight, text.bottom() - top)), Qt::AlignLeft | Qt::AlignTop,
                       shown.lines.at(i));
        }
        double y = text.top() + shown.belowTitle;
        p.setFont(badge);
        // A session's times and sync state read in the label colour, like its title.
        p.setPen(session ? s.label : s.secondaryLabel);
        for (const QString &line : {item.timeText, item.statusText}) {
            if (line.isEmpty() || y + 12 > item.frame.bottom())
                continue;
            p.drawText(QRectF(text.left(), y, text.width(), 14), Qt::AlignLeft | Qt::AlignTop, line);
            y += 14;
        }
        p.setOpacity(1);
    }
}

// A drag hint's lines, 6 in from its sides and 3 from its top, 2 apart, in digits of one width;
// a line too long for the hint is cut at its edge.
void paintHintLines(QPainter &p, const QRectF &frame, const QStringList &lines)
{
    p.setFont(badgeFont(QFont::DemiBold));
    const QFontMetricsF metrics(p.font());
    p.save();
    p.setClipRect(frame.adjusted(6, 0, -6, 0), Qt::IntersectClip);
    for (int i = 0; i < lines.size(); ++i)
        Typography::drawTabular(p, QPointF(frame.left() + 6, frame.top() + 3 + i * (metrics.height() + 2) + metrics.ascent()), lines.at(i), metrics);
    p.restore();
}

// The current time, the drop marker and the ghost.
void paintMarkers(QPainter &p, const TimeGridSpec &s)
{
    if (s.nowLine) {
        // The dot opens today's column (it stays inside it) and the line runs on from it to the
        // column's end.
        const QLineF &line = *s.nowLine;
        p.setPen(Qt::NoPen);
        p.setBrush(s.accent);
        p.drawEllipse(QRectF(line.x1(), line.y1() - 2.5, 5, 5));
        p.drawRect(QRectF(line.x1() + 5, line.y1() - 0.5, std::max(0.0, line.x2() - line.x1() - 5), 1));
        // The outlines below are strokes only.
        p.setBrush(Qt::NoBrush);
    }
    if (s.dropMarker) {
        QPainterPath marker;
        marker.addRoundedRect(*s.dropMarker, 6, 6);
        QColor fill = s.label;
        fill.setAlphaF(0.05f);
        p.fillPath(marker, fill);
        QColor stroke = s.accent;
        stroke.setAlphaF(0.45f);
        QPen pen(stroke, 1);
        pen.setDashPattern({5, 4});
        p.setPen(pen);
        p.drawPath(marker);
        p.setPen(s.label);
        p.setFont(badgeFont(QFont::DemiBold));
        p.drawText(s.dropMarker->adjusted(6, 3, -6, 0), Qt::AlignLeft | Qt::AlignTop, s.dropMarkerLabel);
    }
    if (s.ghost) {
        QPainterPath ghost;
        ghost.addRoundedRect(*s.ghost, 6, 6);
        QColor fill = s.accent;
        fill.setAlphaF(0.12f);
        p.fillPath(ghost, fill);
        QColor stroke = s.accent;
        stroke.setAlphaF(0.65f);
        QPen pen(stroke, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The border lies inside the ghost's edge, half its width in.
        QPainterPath edge;
        edge.addRoundedRect(s.ghost->adjusted(0.75, 0.75, -0.75, -0.75), 5.25, 5.25);
        p.drawPath(edge);
        if (!s.ghostHintLines.isEmpty()) {
            QPainterPath hintShape;
            hintShape.addRoundedRect(s.ghostHintFrame, 5, 5);
            p.fillPath(hintShape, s.background);
            p.setPen(s.label);
            paintHintLines(p, s.ghostHintFrame, s.ghostHintLines);
        }
    }
}

// The drag previews, a dragged session's landing place and the placeholders.
void paintDragFeedback(QPainter &p, const TimeGridSpec &s)
{
    // Each day the moved event reaches: a card of the text background with the accent's dashed
    // hairline inside its edge, the title on one line over the new times.
    const QFont titleFont = captionFont(QFont::Medium);
    const QFont timesFont = badgeFont(QFont::DemiBold);
    const QFontMetricsF titleMetrics(titleFont);
    for (const QRectF &frame : s.dragPreview) {
        QPainterPath shape;
        shape.addRoundedRect(frame, 6, 6);
        p.fillPath(shape, s.background);
        QPainterPath edge;
        edge.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
        QPen pen(s.accent, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
        p.save();
        p.setClipPath(shape);
        const QRectF text = frame.adjusted(6, 6, -6, -6);
        p.setPen(s.label);
        p.setFont(titleFont);
        p.drawText(QRectF(text.left(), text.top(), text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                   titleMetrics.elidedText(s.dragPreviewTitle, Qt::ElideRight, text.width()));
        p.setFont(timesFont);
        p.drawText(QRectF(text.left(), text.top() + titleMetrics.height() + 3, text.width(), QFontMetricsF(timesFont).height()),
                   Qt::AlignLeft | Qt::AlignTop, s.dragPreviewLabel);
        p.restore();
    }
    // A dragged session where it would land; its hint floats above it or inside it.
    for (const SessionDropBlock &block : s.sessionDrop) {
        QPainterPath shape;
        shape.addRoundedRect(block.frame, 6, 6);
        QColor fill = s.accent;
        fill.setAlphaF(0.18f);
        p.fillPath(shape, fill);
        QColor stroke = s.accent;
        stroke.setAlphaF(0.7f);
        QPen pen(stroke, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The border lies inside the block's edge, half its width in.
        QPainterPath edge;
        edge.addRoundedRect(block.frame.adjusted(0.75, 0.75, -0.75, -0.75), 5.25, 5.25);
        p.drawPath(edge);
        p.setPen(s.label);
        p.setFont(titleFont);
        p.drawText(block.frame.adjusted(6, 3, -6, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   titleMetrics.elidedText(block.title, Qt::ElideRight, std::max(0.0, block.frame.width() - 12)));
        QPainterPath hintShape;
        hintShape.addRoundedRect(block.hintFrame, 5, 5);
        p.fillPath(hintShape, s.background);
        paintHintLines(p, block.hintFrame, block.hintLines);
    }
    for (const auto &placeholder : {s.capturePlaceholder, s.placeholder}) {
        if (!placeholder)
            continue;
        QPainterPath shape;
        shape.addRoundedRect(*placeholder, 6, 6);
        QColor fill = s.accent;
        fill.setAlphaF(0.2f);
        p.fillPath(shape, fill);
        p.setPen(QPen(s.accent, 2));
        p.drawPath(shape);
    }
}

} // namespace

void TimeGridCanvas::paintEvent(QPaintEvent *event)
{
    layOutPending();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TimeGridSpec &s = m_spec;
    p.fillRect(rect(), s.background);
    QColor rule = s.separator;
    rule.setAlphaF(rule.alphaF() * 0.6f);
    QColor separator = s.separator;
    separator.setAlphaF(separator.alphaF() * 0.5f);
    paintColumns(p, s, m_model.dayHighlight().opacity(), separator);
    paintHourRows(p, s, width(), rule, separator);
    paintItems(p, s, QRectF(event->rect()));
    paintMarkers(p, s);
    paintDragFeedback(p, s);
    paintStopRing(p);
}

const GridItemSpec *TimeGridCanvas::itemAt(QPointF point) const
{
    layOutPending();
    // The topmost drawn item wins: tasks over sessions over events.
    for (auto it = m_spec.items.rbegin(); it != m_spec.items.rend(); ++it)
        if (it->frame.contains(point))
            return &*it;
    return nullptr;
}

CalendarDragKind TimeGridCanvas::handleAt(const GridItemSpec &item, QPointF point)
{
    if (item.startHandle && point.y() < item.frame.top() + 6)
        return CalendarDragKind::startEdge;
    if (item.endHandle && point.y() >= item.frame.bottom() - 6)
        return CalendarDragKind::endEdge;
    return CalendarDragKind::move;
}

std::optional<CalendarGridPosition> TimeGridCanvas::gridPosition(QPointF point)
{
    // Only the part of the grid the scroll view shows counts.
    return m_model.gridPosition(point, QRectF(visibleRegion().boundingRect()), width());
}

const GridItemSpec *TimeGridCanvas::itemNamed(const QString &layoutID, Date day) const
{
    layOutPending();
    for (const GridItemSpec &item : m_spec.items)
        if (item.layoutID == layoutID && item.day == day)
            return &item;
    return nullptr;
}

// A press on a task, session or event block goes to the drag handle with what that block does; it
// carries the block past the handle's threshold, or clicks it when let go over it.
void TimeGridCanvas::pressItem(const GridItemSpec &item, QPointF point, QPoint global)
{
    CalendarTaskDragHandle::Target block;
    const QString layoutID = item.layoutID;
    const Date day = item.day;
    block.contains = [this, layoutID, day](QPoint at) {
        const GridItemSpec *now = itemNamed(layoutID, day);
        return now && now->frame.contains(mapFromGlobal(at));
    };
    block.click = [this, layoutID, day] {
        const GridItemSpec *now = itemNamed(layoutID, day);
        if (!now)
            return;
        if (const int stop = stopOfItem(layoutID, day); stop >= 0)
            setCurrentStop(stop, false);
        activateItem(int(now - m_spec.items.data()));
    };
    auto began = std::make_shared<bool>(false);
    if (item.kind == GridItemSpec::Kind::task) {
        const TaskOut task = *item.task;
        auto last = std::make_shared<QPointF>(point);
        block.begin = [began](QPoint) { *began = true; };
        block.change = [this, task, last](QPoint at) {
            *last = mapFromGlobal(QPointF(at));
            m_model.taskBlockDragChanged(task, last->x(), last->y());
        };
        block.end = [this, task, last] { m_model.taskBlockDragEnded(task, last->x(), last->y()); };
        block.cancel = [this, began] {
            if (*began)
                m_model.taskBlockDragCancelled();
        };
    } else {
        const CalendarDragKind kind = handleAt(item, point);
        block.resizesVertically = kind != CalendarDragKind::move;
        const std::optional<WorkSessionOut> session = item.session;
        const std::optional<TaskCalendarEvent> event = item.event;
        // Only a drag the model took is told on; one it refused carries nothing.
        block.begin = [this, began, session, event, kind](QPoint origin) {
            const std::optional<CalendarGridPosition> anchor = gridPosition(mapFromGlobal(QPointF(origin)));
            *began = session ? m_model.sessionDragBegan(*session, kind, anchor) : m_model.eventDragBegan(*event, kind, anchor);
        };
        block.change = [this, began, session](QPoint at) {
            if (!*began)
                return;
            if (session)
                m_model.sessionDragChanged(gridPosition(mapFromGlobal(QPointF(at))));
            else
                m_model.eventDragChanged(gridPosition(mapFromGlobal(QPointF(at))));
        };
        block.end = [this, began, session] {
            if (!std::exchange(*began, false))
                return;
            if (session)
                m_model.sessionDragEnded();
            else
                m_model.eventDragEnded();
        };
        block.cancel = [this, began, session] {
            if (!std::exchange(*began, false))
                return;
            if (session)
                m_model.cancelSessionDrag();
            else
                m_model.eventDragCancelled();
        };
        // A session's handle took the keyboard at the press: Escape with nothing under way
        // deselects.
        if (session)
            block.idleEscape = [this] {
                if (!m_model.callbacks().onDeselect)
                    return false;
                m_model.callbacks().onDeselect();
                return true;
            };
    }
    m_handle.press(global, std::move(block));
}

void TimeGridCanvas::mouseMoveEvent(QMouseEvent *event)
{
    layOutPending();
    if (m_handle.move(event->globalPosition().toPoint()))
        return;
    const QPointF point = event->position();
    if (const GridItemSpec *item = itemAt(point)) {
        setToolTip(itemToolTip(*item, m_model.calendar()));
        if (carriedByHandle(*item))
            setCursor(CalendarTaskDragHandle::cursor(true, item->kind != GridItemSpec::Kind::task && handleAt(*item, point) != CalendarDragKind::move));
        else
            unsetCursor();
    } else {
        setToolTip({});
        unsetCursor();
    }
    m_model.gridHoverMoved(point.x(), point.y(), m_spec.dayWidth);
}

bool TimeGridCanvas::carriedByHandle(const GridItemSpec &item)
{
    if (item.kind == GridItemSpec::Kind::task)
        return item.task.has_value();
    return item.movable && (item.session || item.event);
}

void TimeGridCanvas::mousePressEvent(QMouseEvent *event)
{
    layOutPending();
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint.reset();
    if (const GridItemSpec *item = itemAt(event->position()); item && carriedByHandle(*item)) {
        // A Control-click is not the handle's: it reaches the block's menu.
        if (CalendarTaskDragHandle::passesThrough(*event))
            return QWidget::mousePressEvent(event);
        pressItem(*item, event->position(), event->globalPosition().toPoint());
        return;
    }
    m_handle.forgetIdleEscape();
    m_pressPoint = event->position();
}

void TimeGridCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    layOutPending();
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    if (m_handle.release(event->globalPosition().toPoint()))
        return;
    if (!m_pressPoint)
        return QWidget::mouseReleaseEvent(event);
    m_pressPoint.reset();
    const QPointF point = event->position();
    if (const GridItemSpec *item = itemAt(point)) {
        const int index = int(item - m_spec.items.data());
        if (const int stop = stopOfItem(item->layoutID, item->day); stop >= 0)
            setCurrentStop(stop, false);
        activateItem(index);
        return;
    }
    // The click that closes an event's details creates nothing: the grid sees the selection first.
    m_model.gridClicked(point.x(), point.y(), m_spec.dayWidth);
    m_model.clearEventSelection();
}

void TimeGridCanvas::hideEvent(QHideEvent *event)
{
    // A drag whose grid leaves the screen is given up.
    m_handle.hidden();
    QWidget::hideEvent(event);
}

void TimeGridCanvas::activateItem(int index)
{
    layOutPending();
    if (index < 0 || std::size_t(index) >= m_spec.items.size())
        return;
    const GridItemSpec item = m_spec.items[std::size_t(index)];
    if (item.event) {
        m_model.selectEvent(*item.event, item.day);
        Q_EMIT eventActivated(*item.event, item.day);
    } else if (m_model.callbacks().onSelectTask) {
        // A session selects its task by its own task id: the task need not be among those shown.
        if (item.session)
            m_model.callbacks().onSelectTask(item.session->taskID);
        else if (item.task)
            m_model.callbacks().onSelectTask(item.task->id);
    }
}

void TimeGridCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    layOutPending();
    const GridItemSpec *item = nullptr;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key is the focused block's, wherever the pointer or the widget's centre is.
        const int stop = currentStop();
        if (stop >= 0 && stops()[std::size_t(stop)].hour < 0) {
            item = &m_spec.items[std::size_t(stops()[std::size_t(stop)].item)];
            at = mapToGlobal(item->frame.center().toPoint());
        }
    } else {
        item = itemAt(event->pos());
    }
    if (!item || !item->session)
        return QWidget::contextMenuEvent(event);
    const WorkSessionOut session = *item->session;
    const bool editable = m_model.canEditSession(session);
    QMenu menu(this);
    if (item->task && !item->task->done && m_model.callbacks().onCompleteTask)
        menu.addAction(Strings::App::completeTask(), this, [this, session] { m_model.completeSessionTask(session); });
    if (editable) {
        menu.addAction(Strings::App::editTime(), this, [this, session] { m_model.editSessionTime(session); });
        menu.addAction(Strings::App::removeFromCalendar(), this, [this, session] { m_model.removeSession(session); });
    }
    if (!menu.isEmpty())
        menu.exec(at);
}

void TimeGridCanvas::leaveEvent(QEvent *event)
{
    m_model.gridHoverEnded();
    QWidget::leaveEvent(event);
}

void TimeGridCanvas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // A press or drag in progress, before or after the threshold, is given up.
        if (m_handle.pressed()) {
            m_handle.escape();
            return;
        }
        if (m_model.creationDraft()) {
            m_model.cancelCreation();
            return;
        }
        if (m_model.selectedEventID()) {
            m_model.clearEventSelection();
            return;
        }
        // Once: a second Escape goes on to what holds the grid.
        if (m_handle.escape()) {
            m_handle.forgetIdleEscape();
            return;
        }
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The desktop's other key for the menu of what has the focus.
        const QPoint centre = rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, centre, mapToGlobal(centre), event->modifiers());
        contextMenuEvent(&menu);
        return;
    }
    if (!handleStopKey(event))
        QWidget::keyPressEvent(event);
}

void TimeGridCanvas::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    stopsFocusIn(event->reason());
}

void TimeGridCanvas::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_handle.forgetIdleEscape();
    stopsFocusOut();
}

const std::vector<TimeGridCanvas::Stop> &TimeGridCanvas::stops() const
{
    layOutPending();
    if (m_stopsLayout == m_rebuilds)
        return m_stops;
    m_stopsLayout = m_rebuilds;
    m_stops.clear();
    m_dayStops.clear();
    for (std::size_t d = 0; d < m_spec.days.size(); ++d) {
        m_dayStops.push_back(int(m_stops.size()));
        std::vector<std::pair<double, Stop>> day;
        for (int hour = 0; hour < 24; ++hour)
            day.push_back({hour * m_spec.hourHeight, Stop{int(d), hour, -1}});
        for (std::size_t i = 0; i < m_spec.items.size(); ++i)
            if (m_spec.items[i].dayIndex == int(d))
                day.push_back({m_spec.items[i].frame.top(), Stop{int(d), -1, int(i)}});
        // An hour's slot comes before the blocks that start in it.
        std::stable_sort(day.begin(), day.end(), [](const auto &a, const auto &b) {
            return a.first < b.first || (a.first == b.first && a.second.hour >= 0 && b.second.hour < 0);
        });
        for (const auto &entry : day)
            m_stops.push_back(entry.second);
    }
    return m_stops;
}

QString TimeGridCanvas::stopKey(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    const QString day = QString::number(m_spec.days[std::size_t(s.day)].timeIntervalSinceReferenceDate(), 'f', 0);
    if (s.hour >= 0)
        return QStringLiteral("slot:%1:%2").arg(day).arg(s.hour);
    return QStringLiteral("item:") + m_spec.items[std::size_t(s.item)].layoutID + QLatin1Char('@') + day;
}

QRectF TimeGridCanvas::stopFrame(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    if (s.hour >= 0)
        return QRectF(grid::gutter + s.day * m_spec.dayWidth, s.hour * m_spec.hourHeight, m_spec.dayWidth, m_spec.hourHeight);
    return m_spec.items[std::size_t(s.item)].frame;
}

QAccessible::Role TimeGridCanvas::stopRole(int stop) const
{
    return stops()[std::size_t(stop)].hour >= 0 ? QAccessible::Cell : QAccessible::Button;
}

QString TimeGridCanvas::stopText(int stop, QAccessible::Text text) const
{
    const Stop &s = stops()[std::size_t(stop)];
    const GregorianCalendar cal = m_model.calendar();
    if (s.hour >= 0) {
        if (text != QAccessible::Name)
            return {};
        const Date day = m_spec.days[std::size_t(s.day)];
        const Date slot = cal.dateOnDay(day, s.hour, 0, 0).value_or(day);
        return formatDate(cal, slot, QStringLiteral("jmm")) + QStringLiteral(", ") + formatDate(cal, day, QStringLiteral("yMMMMEEEEd"));
    }
    const GridItemSpec &item = m_spec.items[std::size_t(s.item)];
    switch (text) {
    case QAccessible::Name: return item.accessibleName;
    case QAccessible::Value: return itemAccessibleValue(item, cal);
    case QAccessible::Description: return item.accessibleHint;
    default: return {};
    }
}

bool TimeGridCanvas::stopSelected(int stop) const
{
    const Stop &s = stops()[std::size_t(stop)];
    return s.item >= 0 && m_spec.items[std::size_t(s.item)].selected;
}

// A session's menu entries stand in for its drag handles.
QStringList TimeGridCanvas::stopActions(int stop) const
{
    QStringList names{QAccessibleActionInterface::pressAction()};
    const Stop &s = stops()[std::size_t(stop)];
    if (s.item < 0)
        return names;
    const GridItemSpec &item = m_spec.items[std::size_t(s.item)];
    if (!item.session)
        return names;
    if (m_model.canEditSession(*item.session))
        names << Strings::App::editTime() << Strings::App::removeFromCalendar();
    if (item.task && !item.task->done && m_model.callbacks().onCompleteTask)
        names << Strings::App::completeTask();
    return names;
}

void TimeGridCanvas::doStopAction(int stop, const QString &action)
{
    if (!stopActions(stop).contains(action))
        return;
    const Stop s = stops()[std::size_t(stop)];
    if (action == QAccessibleActionInterface::pressAction()) {
        if (s.item >= 0) {
            activateItem(s.item);
            return;
        }
        // As a click at the top of the slot.
        m_model.clearEventSelection();
        m_model.gridClicked(grid::gutter + (s.day + 0.5) * m_spec.dayWidth, s.hour * m_spec.hourHeight + 1, m_spec.dayWidth);
        return;
    }
    const WorkSessionOut session = *m_spec.items[std::size_t(s.item)].session;
    if (action == Strings::App::editTime())
        m_model.editSessionTime(session);
    else if (action == Strings::App::removeFromCalendar())
        m_model.removeSession(session);
    else
        m_model.completeSessionTask(session);
}

int TimeGridCanvas::neighbour(int stop, int key) const
{
    const std::vector<Stop> &all = stops();
    const int day = all[std::size_t(stop)].day;
    const int days = int(m_dayStops.size());
    const auto first = [&](int d) { return m_dayStops[std::size_t(d)]; };
    const auto end = [&](int d) { return d + 1 < days ? m_dayStops[std::size_t(d + 1)] : int(all.size()); };
    switch (key) {
    case Qt::Key_Up: return stop > first(day) ? stop - 1 : -1;
    case Qt::Key_Down: return stop + 1 < end(day) ? stop + 1 : -1;
    case Qt::Key_Home: return first(day);
    case Qt::Key_End: return end(day) - 1;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int to = day + (key == Qt::Key_Left ? -1 : 1);
        if (to < 0 || to >= days)
            return -1;
        // The stop of that day nearest in time; an hour's slot on a tie.
        const double y = stopFrame(stop).top();
        int best = -1;
        double distance = 0;
        for (int i = first(to); i < end(to); ++i) {
            const double d = std::abs(stopFrame(i).top() - y);
            if (best < 0 || d < distance) {
                best = i;
                distance = d;
            }
        }
        return best;
    }
    default: return -1;
    }
}

int TimeGridCanvas::firstStop() const
{
    const std::vector<Stop> &all = stops();
    if (all.empty())
        return -1;
    // The anchor's day (else the first), at the first stop in sight.
    int day = 0;
    const GregorianCalendar cal = m_model.calendar();
    for (std::size_t d = 0; d < m_spec.days.size(); ++d)
        if (cal.isSameDay(m_spec.days[d], m_model.anchorDate()))
            day = int(d);
    const double top = visibleRegion().isEmpty() ? 0 : visibleRegion().boundingRect().top();
    const int end = std::size_t(day + 1) < m_dayStops.size() ? m_dayStops[std::size_t(day + 1)] : int(all.size());
    for (int i = m_dayStops[std::size_t(day)]; i < end; ++i)
        if (stopFrame(i).top() >= top)
            return i;
    return m_dayStops[std::size_t(day)];
}

int TimeGridCanvas::stopOfItem(const QString &layoutID, Date day) const
{
    const std::vector<Stop> &all = stops();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].item >= 0 && m_spec.items[std::size_t(all[i].item)].layoutID == layoutID
            && m_model.calendar().isSameDay(m_spec.items[std::size_t(all[i].item)].day, day))
            return int(i);
    return -1;
}

} // namespace ostrel::calendar

#include "moc_TimeGridCanvas.cpp"
