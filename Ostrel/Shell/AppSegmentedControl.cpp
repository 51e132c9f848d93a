/*
 * Lays out a row of exclusive buttons on a painted track and reports clicks on them by position.
 * The button group holds the selection, and its ids equal the segment positions from 0 without
 * gaps; setTitles keeps that true by adding and removing only at the end. Each segment paints
 * itself from the shared look and asks its parent control for a selection colour. Clicks come back
 * through the group and leave as selectionChanged, while setSelected changes the choice without
 * that signal.
 */
#include "Ostrel/Shell/AppSegmentedControl.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace ostrel {

namespace {

constexpr int kInset = 2;        // the track around the segments
constexpr double kRadius = 6;

// One segment: painted from the control's look rather than the widget style, whose checked tool
// button hardly differs from an unchecked one in dark.
class Segment : public QToolButton {
public:
    explicit Segment(QWidget *parent) : QToolButton(parent)
    {
        // Makes Qt repaint the segment when the pointer enters or leaves; the hover fill in
        // paintEvent depends on it.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        DesignAccessibility::setRole(this, QAccessible::RadioButton);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        // Painting insets the title by 6 on either side, so 20 leaves 8 spare beyond the text
        // measured in the regular weight. A font 16 high gives a height of 24, one 12 high is held
        // at 22.
        return {metrics.horizontalAdvance(text()) + 20, std::max(metrics.height() + 8, 22)};
    }
    // A title is never cut: the column around the control makes room for it.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Return chooses the segment as Space does.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
            // A held key chooses once: its repeats are swallowed here and do not reach the base
            // class.
            if (!event->isAutoRepeat())
                click();
            return;
        }
        QToolButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = Environment::appearance(this);
        AppSegmentedControl::Look look = AppSegmentedControl::look(appearance);
        // setTitles creates the segments directly under the control, so the cast finds it. Under
        // another parent it gives null and the plain look is used.
        const auto *control = qobject_cast<const AppSegmentedControl *>(parentWidget());
        if (control && control->selectionColor() && !appearance.highContrast) {
            look.chosenFill = control->selectionColor()->resolve(appearance);
            // A transparent edge stands for no outline: the alpha test below then picks no pen at
            // all.
            look.chosenEdge = Qt::transparent;
            look.chosenTitle = Qt::white;
        }
        // Moved in by half a pixel so that a one-pixel outline fills whole pixels and is not cut
        // at the widget's border.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            p.setPen(look.chosenEdge.alpha() ? QPen(look.chosenEdge, 1) : QPen(Qt::NoPen));
            p.setBrush(look.chosenFill);
            // The corner radius is 6 - 2 = 4: the track's radius less the gap around the segment,
            // which keeps both curves parallel.
            p.drawRoundedRect(face, kRadius - kInset, kRadius - kInset);
        } else if (underMouse() && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(look.hover);
            p.drawRoundedRect(face, kRadius - kInset, kRadius - kInset);
        }
        // The ring only for keyboard focus, as the widget styles draw it.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QColor ring = SystemColors::color(SystemColor::controlAccent, Environment::appearance(this));
            p.setPen(QPen(ring, 2));
            p.setBrush(Qt::NoBrush);
            // The ring is 2 wide and centred on its path, so the path moves in by 1 more to keep
            // the outer half inside the face.
            p.drawRoundedRect(face.adjusted(1, 1, -1, -1), kRadius - kInset, kRadius - kInset);
        }
        QFont font = this->font();
        if (isChecked())
            font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(isChecked() ? look.chosenTitle : look.title);
        // Set only now, after the fill and the ring, so that a disabled segment fades its title
        // alone.
        if (!isEnabled())
            p.setOpacity(0.45);
        // The 12 matches the 6 left free on either side in the drawing rectangle below; change
        // them together.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12, Qt::TextShowMnemonic);
        p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignCenter | Qt::TextShowMnemonic, shown);
    }
};

} // namespace

AppSegmentedControl::Look AppSegmentedControl::look(const Appearance &a)
{
    const QColor label = SystemColors::color(SystemColor::label, a);
    Look look;
    look.title = label;
    look.chosenTitle = label;
    look.trackEdge = Qt::transparent;
    // Tested before dark, because high contrast decides the look in both light and dark and only
    // its hover shade differs between them.
    if (a.highContrast) {
        look.track = SystemColors::color(SystemColor::textBackground, a);
        look.trackEdge = label;
        look.chosenFill = label;
        // The fill is made opaque whatever alpha the label colour has, so that the title, drawn in
        // the text background colour, stands on a solid ground.
        look.chosenFill.setAlpha(255);
        look.chosenEdge = Qt::transparent;
        look.chosenTitle = SystemColors::color(SystemColor::textBackground, a);
        look.hover = a.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30);
    } else if (a.dark) {
        // The track is a thin veil, 20 of 255 or about 8 percent white, so what lies behind the
        // control shows through.
        look.track = QColor(255, 255, 255, 20);
        look.chosenFill = QColor(0x63, 0x63, 0x66);
        look.chosenEdge = QColor(255, 255, 255, 28);
        look.hover = QColor(255, 255, 255, 14);
    } else {
        look.track = QColor(0, 0, 0, 18);
        look.chosenFill = QColor(Qt::white);
        look.chosenEdge = QColor(0, 0, 0, 36);
        look.hover = QColor(0, 0, 0, 12);
    }
    return look;
}

AppSegmentedControl::AppSegmentedControl(QStringList titles, int selected, QString label, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(label);
    // A plain container's name is not spoken: read as a group, its label says what the choice is.
    DesignAccessibility::setRole(this, QAccessible::Grouping);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kInset, kInset, kInset, kInset);
    m_row->setSpacing(kInset);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, [this] {
        update();
        // m_group is created further down; this body runs only when the signal arrives, by which
        // time the pointer is set.
        for (QAbstractButton *b : m_group->buttons())
            b->update();
    });
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // idClicked reports clicks and not setChecked, so selecting from code does not come back as a
    // user's choice.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT selectionChanged(id); });
    // Needs m_row and m_group in place, and must come before setSelected, which can only choose a
    // segment that exists.
    setTitles(titles);
    setSelected(selected);
}

void AppSegmentedControl::setTitles(const QStringList &titles)
{
    // Read before segments are removed: once the chosen one is gone, the group no longer knows its
    // position.
    const int previous = selected();
    // Segments are relabelled in place, only those whose title changed, so the one with the
    // keyboard keeps it; only segments past the new count go.
    while (m_group->buttons().size() > titles.size()) {
        // Ids run from 0 to size - 1, so this is the last segment. Going from four titles to two
        // removes id 3, then id 2.
        QAbstractButton *last = m_group->button(int(m_group->buttons().size()) - 1);
        m_group->removeButton(last);
        // Deleting the widget also takes it out of the row layout.
        delete last;
    }
    for (int i = 0; i < titles.size(); ++i) {
        if (QAbstractButton *segment = m_group->button(i)) {
            if (segment->text() != titles[i])
                segment->setText(titles[i]);
            continue;
        }
        auto *segment = new Segment(this);
        segment->setText(titles[i]);
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        // Segments share the width equally.
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setObjectName(QStringLiteral("segment.%1").arg(i));
        m_group->addButton(segment, i);
        m_row->addWidget(segment, 1);
        // A child created under an already visible parent starts hidden. Before the control is
        // first shown, its own show brings the segments along.
        if (isVisible())
            segment->show();
    }
    // With segment 2 chosen and only two titles left, nothing stays chosen; the selection does not
    // slide to a neighbour.
    if (previous >= 0 && previous < titles.size())
        setSelected(previous);
    else
        setSelected(-1);
    updateGeometry();
}

void AppSegmentedControl::setSelected(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // A value none of the segments names: no segment stays chosen (an exclusive group keeps one).
    if (QAbstractButton *chosen = m_group->checkedButton()) {
        m_group->setExclusive(false);
        chosen->setChecked(false);
        m_group->setExclusive(true);
    }
}

QSize AppSegmentedControl::sizeHint() const
{
    int width = 0, height = 0;
    for (QAbstractButton *b : m_group->buttons()) {
        width = std::max(width, b->sizeHint().width());
        height = std::max(height, b->sizeHint().height());
    }
    // Segments share the width equally: the widest title sets each one's width.
    const int n = int(m_group->buttons().size());
    // There are n - 1 gaps plus two outer margins, hence n + 1 insets. Three segments with a
    // widest of 60 ask for 180 + 8 = 188.
    return {width * n + kInset * (n + 1), height + 2 * kInset};
}

QSize AppSegmentedControl::minimumSizeHint() const
{
    int width = 0;
    // Adds up the segments' own widths instead of repeating the widest: 60, 50 and 40 need 150 + 8
    // = 158 where sizeHint asks for 188.
    for (QAbstractButton *b : m_group->buttons())
        width += b->minimumSizeHint().width();
    const int n = int(m_group->buttons().size());
    return {width + kInset * (n + 1), sizeHint().height()};
}

void AppSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = AppSegmentedControl::look(Environment::appearance(this));
    p.setPen(look.trackEdge.alpha() ? QPen(look.trackEdge, 1) : QPen(Qt::NoPen));
    p.setBrush(look.track);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void AppSegmentedControl::setSelectionColor(std::optional<DynamicColor> color)
{
    m_selectionColor = std::move(color);
    // Only the segments read this colour, and they do so while painting, so a repaint of each is
    // enough.
    for (QAbstractButton *b : m_group->buttons())
        b->update();
}

int AppSegmentedControl::selected() const
{
    // The group answers -1 when no segment is chosen.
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
