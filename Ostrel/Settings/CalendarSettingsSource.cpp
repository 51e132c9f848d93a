/*
 * A card with a clickable header and a body that folds away. The setters and the resize and change
 * handlers store state and call render, which rewrites texts, colours, chevron, indent and
 * visibility from m_content, m_expanded and m_compact. Input on the header arrives through an
 * event filter that emits expansionRequested and leaves m_expanded alone. The card therefore opens
 * or closes when its owner answers with setExpanded. The loading placeholder is the same card,
 * disabled and filled with blank texts and grey bars.
 */
#include "Ostrel/Settings/CalendarSettingsSource.h"

#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

using Strings::TextLookup;

namespace {

// A width of 439 is compact and 440 is not.
constexpr int kCompactBelow = 440;
// The mark (32) and the header's spacing (12): the body lines up with the title.
constexpr int kBodyIndent = 44;

QColor sourceLabelColor(const QWidget *w) { return SystemColors::color(SystemColor::label, Environment::appearance(w)); }

} // namespace

// Names are matched exactly. An unknown or empty provider falls through to the calendar icon, so a
// new provider still gets a mark.
CalendarProviderMark::Kind CalendarProviderMark::kind(const QString &provider)
{
    if (provider == QLatin1String("google"))
        return Kind::google;
    if (provider == QLatin1String("microsoft"))
        return Kind::microsoft;
    if (provider == QLatin1String("link"))
        return Kind::link;
    return Kind::calendar;
}

CalendarProviderMark::CalendarProviderMark(const QString &provider, QWidget *parent) : QWidget(parent), m_provider(provider)
{
    // The side of 32 is part of kBodyIndent, so a new size must be changed there too.
    setFixedSize(32, 32);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row's title speaks for the tile.
    DesignAccessibility::setDecorative(this);
}

void CalendarProviderMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, a);
    QColor tile = label;
    // The tile is the label colour at very low opacity, so it follows the light or dark appearance
    // without a colour of its own.
    tile.setAlphaF(0.055f);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor ink = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), a);
    switch (kind(m_provider)) {
    case Kind::google: {
        // Arial's metrics come from Liberation Sans on this desktop.
        QFont g(QStringLiteral("Liberation Sans"));
        g.setPixelSize(21);
        g.setWeight(QFont::DemiBold);
        p.setFont(g);
        p.setPen(label);
        p.drawText(QRectF(rect()), Qt::AlignCenter, TextLookup::localizedText("G"));
        break;
    }
    case Kind::microsoft:
        p.setBrush(ink);
        // Squares of 7 start at 8 and 17, leaving a gap of 2 and ending at 24. That keeps a margin
        // of 8 on each side of the tile.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(QRectF(8 + col * 9, 8 + row * 9, 7, 7));
        break;
    case Kind::link:
    case Kind::calendar: {
        const QPixmap icon = Icons::pixmap(kind(m_provider) == Kind::link ? QStringLiteral("link") : QStringLiteral("calendar"), 16, ink, false,
                                           devicePixelRatioF());
        // The whole pixmap is mapped onto 16 by 16 logical points, whatever its size in pixels, so
        // it stays sharp on dense screens without growing.
        p.drawPixmap(QRectF(8, 8, 16, 16), icon, QRectF(icon.rect()));
        break;
    }
    }
}

// Both actions and body may be null. Given widgets are reparented into the card, which then owns
// them and deletes them with itself.
CalendarSettingsSource::CalendarSettingsSource(const Content &content, QWidget *actions, QWidget *body, QWidget *parent)
    : SettingsGroup(parent), m_content(content), m_body(body)
{
    setObjectName(QStringLiteral("ostrel.settings.calendar-source"));
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("ostrel.settings.calendar-source.header"));
    m_header->setFocusPolicy(Qt::StrongFocus);
    // Without this attribute the header would get no HoverEnter and HoverLeave events, which the
    // event filter uses for the wash.
    m_header->setAttribute(Qt::WA_Hover);
    m_header->setMinimumHeight(73);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->installEventFilter(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 19, 16, 17);
    row->setSpacing(12);
    m_mark = new CalendarProviderMark(content.provider, m_header);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    auto *texts = new QWidget(m_header);
    // Lets clicks on the title and captions reach the header, so that they fold the card too.
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_title = new QLabel(texts);
    m_title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    m_subtitle = new QLabel(texts);
    m_subtitle->setWordWrap(true);
    m_status = new QLabel(texts);
    m_status->setObjectName(QStringLiteral("ostrel.settings.calendar-source.status"));
    m_status->setWordWrap(true);
    for (QLabel *caption : {m_subtitle, m_status})
        caption->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addWidget(m_status);
    row->addWidget(texts, 1);
    m_actions = actions;
    if (actions) {
        // The widget must be a direct child of the header: the click test compares
        // actions->geometry() with positions in header coordinates.
        actions->setParent(m_header);
        row->addWidget(actions, 0, Qt::AlignVCenter);
    }
    m_chevron = new QLabel(m_header);
    m_chevron->setFixedSize(22, 22);
    m_chevron->setAlignment(Qt::AlignCenter);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_chevron->setObjectName(QStringLiteral("ostrel.settings.calendar-source.chevron"));
    // The header's expanded state says what the chevron shows.
    DesignAccessibility::setDecorative(m_chevron);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    add(m_header);

    m_bodyHost = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_bodyHost);
    m_bodyLayout->setSpacing(12);
    if (m_body) {
        m_body->setParent(m_bodyHost);
        m_bodyLayout->addWidget(m_body);
    }
    add(m_bodyHost);
    // The labels were created empty, and this first call fills them and hides the body, so it must
    // come after all the widgets exist.
    render();
}

void CalendarSettingsSource::setContent(const Content &content)
{
    m_content = content;
    render();
}

// Emits nothing, so an owner can call it straight from expansionRequested without a loop. Setting
// the present state again costs no redraw.
void CalendarSettingsSource::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    render();
}

// Gives 60 normally, which is 16 plus the indent of 44, and 16 when compact, where the body takes
// the full width.
int CalendarSettingsSource::bodyInset() const { return 16 + (m_compact ? 0 : kBodyIndent); }

QSize CalendarSettingsSource::sizeHint() const
{
    QSize hint = SettingsGroup::sizeHint();
    return {hint.width(), hint.height()};
}

// Can be called at any time after construction, since it derives everything from the stored state
// and adds nothing on a second run. The members must be set before the call.
void CalendarSettingsSource::render()
{
    const Appearance a = Environment::appearance(this);
    m_title->setText(m_content.title);
    m_subtitle->setText(m_content.subtitle);
    m_status->setVisible(bool(m_content.status));
    m_status->setText(m_content.status.value_or(QString()));
    // Resolved colours are plain values that do not follow a theme change, which is why
    // changeEvent calls render again.
    QPalette sub = m_subtitle->palette();
    sub.setColor(QPalette::WindowText, SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), a));
    m_subtitle->setPalette(sub);
    QPalette status = m_status->palette();
    status.setColor(QPalette::WindowText, m_content.failed ? SystemAppearance::readableColor(a, DynamicColor::system(SystemColor::red))
                                                           : SystemAppearance::resolvedColor(SystemAppearance::secondaryLabel(), a));
    m_status->setPalette(status);
    // A mark is replaced when its provider differs. Deleting the old one also takes it out of the
    // layout, and inserting at index 0 puts the new one back in front of the texts.
    if (m_mark->provider() != m_content.provider) {
        delete m_mark;
        m_mark = new CalendarProviderMark(m_content.provider, m_header);
        static_cast<QHBoxLayout *>(m_header->layout())->insertWidget(0, m_mark, 0, Qt::AlignVCenter);
    }
    const QPixmap chevron = Icons::pixmap(m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 11,
                                          SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), a), false, devicePixelRatioF());
    m_chevron->setPixmap(chevron);
    m_header->setAccessibleName(m_content.title);
    DesignAccessibility::setExpanded(m_header, m_expanded);
    m_header->setToolTip(m_content.title);
    m_bodyLayout->setContentsMargins(bodyInset(), 0, 16, 20);
    // A card without a body keeps the host hidden even when expanded, so the host's bottom margin
    // of 20 adds no empty strip.
    m_bodyHost->setVisible(m_expanded && m_body);
    update();
}

void CalendarSettingsSource::resizeEvent(QResizeEvent *event)
{
    SettingsGroup::resizeEvent(event);
    // Rendering waits until the threshold is crossed. Going from 500 to 450 does nothing; going on
    // to 430 redraws once and moves the inset from 60 to 16.
    const bool compact = width() < kCompactBelow;
    if (compact != m_compact) {
        m_compact = compact;
        render();
    }
}

void CalendarSettingsSource::changeEvent(QEvent *event)
{
    SettingsGroup::changeEvent(event);
    // The palettes that render sets belong to child labels, so they do not bring this event back
    // to the card.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        render();
}

// Handles the header's mouse, key, hover and paint events. Returning true ends the event's
// journey; the cases that break hand it to the base class, and the header then processes it as
// usual.
bool CalendarSettingsSource::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_header)
        return SettingsGroup::eventFilter(watched, event);
    switch (event->type()) {
    // The release position must still be inside the header, so dragging out before letting go
    // cancels the click. The rectangle of the actions is left out as a whole, gaps between its
    // controls included.
    case QEvent::MouseButtonRelease:
        // A click the controls let through (a caption beside them, a disabled switch) is theirs.
        if (isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            m_header->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()) &&
            !(m_actions && m_actions->geometry().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))) {
            m_header->setFocus(Qt::MouseFocusReason);
            // Asks for the opposite of the current state and changes nothing itself.
            emit expansionRequested(!m_expanded);
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Space, Return and Enter press the header as a click does, before any window shortcut on
        // Return (the setup's "next step").
        const bool presses = (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                             && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // Keypad Enter carries the keypad modifier, which the mask removes, so it counts.
        // Shift+Return keeps its modifier and does not.
        if (presses && isEnabled()) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
            // instead of running a shortcut. The same press thus passes through twice.
            key->accept();
            // The request goes out on the KeyPress alone, or one press would ask twice. Repeats
            // from a held key are swallowed so that the card does not flicker open and shut.
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                emit expansionRequested(!m_expanded);
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride || (key->key() != Qt::Key_Right && key->key() != Qt::Key_Left))
            break;
        // Handled (also when already in that state) while enabled; passed on otherwise.
        if (!isEnabled()) {
            key->ignore();
            return false;
        }
        // Right asks for open and Left for closed, whatever the present state. These are not
        // toggles, so a repeat is harmless: setExpanded returns early.
        emit expansionRequested(key->key() == Qt::Key_Right);
        return true;
    }
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        m_headerHovered = event->type() == QEvent::HoverEnter;
        m_header->update();
        break;
    case QEvent::Paint:
        // The filter runs before the header's own painting and before its children are drawn, so
        // wash and ring lie beneath the texts. The event is not consumed, and painting carries on
        // afterwards.
        if ((m_headerHovered && isEnabled()) || m_header->hasFocus()) {
            QPainter p(m_header);
            p.setRenderHint(QPainter::Antialiasing);
            if (m_headerHovered && isEnabled()) {
                QColor wash = sourceLabelColor(this);
                wash.setAlphaF(0.06f);
                p.setPen(Qt::NoPen);
                p.setBrush(wash);
                p.drawRoundedRect(QRectF(m_header->rect()), 10, 10);
            }
            if (m_header->hasFocus())
                FocusRing::paint(p, m_header, QRectF(m_header->rect()), 10);
        }
        break;
    case QEvent::FocusIn:
    // The ring depends on hasFocus(), so gaining and losing focus both need a repaint.
    case QEvent::FocusOut:
        m_header->update();
        break;
    default:
        break;
    }
    return SettingsGroup::eventFilter(watched, event);
}

namespace {

// A neutral bar standing for a text or a control of the placeholder card.
class PlaceholderBar : public QWidget {
public:
    PlaceholderBar(QSize size, QWidget *parent) : QWidget(parent) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bar = sourceLabelColor(this);
        bar.setAlphaF(0.1f);
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

} // namespace

// Builds the loading state from the real card, so its height and spacing match the card that will
// take its place. The body is null, and the caller owns the result through parent or, without one,
// directly.
CalendarSettingsSource *makeCalendarSettingsSourceSkeleton(QWidget *parent)
{
    // The texts are laid out as placeholder shapes; the switch is always on and never moves.
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new PlaceholderBar(QSize(18, 10), actions));
    row->addWidget(new PlaceholderBar(QSize(30, 18), actions));
    CalendarSettingsSource::Content content;
    // A single space gives each label a line to lay out while showing nothing.
    content.title = QStringLiteral(" ");
    content.subtitle = QStringLiteral(" ");
    content.provider = QStringLiteral("calendar");
    auto *card = new CalendarSettingsSource(content, actions, nullptr, parent);
    // Replaces the name set by the constructor, so a lookup can tell the placeholder from a loaded
    // card.
    card->setObjectName(QStringLiteral("ostrel.settings.calendar-source.loading"));
    // Placeholder shapes over the two text lines.
    new PlaceholderBar(QSize(110, 12), card->findChildren<QLabel *>().value(0)->parentWidget());
    // Disabling also switches off the header's clicks, keys and hover wash, since the event filter
    // tests isEnabled() for each.
    card->setEnabled(false);
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The constructor made the header focusable, so Tab would otherwise stop at a placeholder.
    card->header()->setFocusPolicy(Qt::NoFocus);
    const QString speaks = TextLookup::localizedText("Loading calendars on this computer");
    card->setAccessibleName(speaks);
    // Must follow setEnabled(false): that change runs render, which writes the blank title into
    // the header's accessible name.
    card->header()->setAccessibleName(speaks);
    card->header()->setAccessibleDescription(QString());
    // One element: its header and blank placeholder lines are not read on their own.
    DesignAccessibility::setConcealed(card->header(), true);
    return card;
}

} // namespace ostrel

#include "moc_CalendarSettingsSource.cpp"
