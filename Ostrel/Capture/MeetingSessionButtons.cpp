#include "Ostrel/Capture/MeetingSessionButtons.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel::capture {

namespace {

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *sessionIconLabel(const QString &symbol, int side, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(Icons::pixmap(symbol, side, color, false, parent->devicePixelRatioF()));
    icon->setFixedSize(side, side);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

MeetingSessionActionButton::MeetingSessionActionButton(const QString &title, const QString &symbol, Options options,
                                                       std::function<void()> perform, QWidget *parent)
    : StyledButton(parent), m_symbol(symbol), m_options(options)
{
    setLook(SubtleSolidButtonStyle{options.primary, false, options.accented, false, false});
    setAccessibleName(title);
    // The label is laid out by child views so that a long title wraps instead of being cut.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(7);
    row->addStretch(1);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(12, 12);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = new QLabel(title, this);
    m_text->setWordWrap(true);
    m_text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setSizePolicy(options.expanded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [perform = std::move(perform)] {
        if (perform)
            perform();
    });
    refresh();
}

QColor MeetingSessionActionButton::iconColor(const Options &options, bool enabled, const Appearance &appearance)
{
    if (options.primary && enabled)
        return Qt::white;
    if (options.intent == Intent::stopCapture && enabled)
        return SystemColors::color(SystemColor::red, appearance);
    QColor label = SystemColors::color(SystemColor::label, appearance);
    label.setAlphaF(label.alphaF() * 0.85);
    return label;
}

QColor MeetingSessionActionButton::currentIconColor() const
{
    return iconColor(m_options, isEnabled(), Environment::appearance(this));
}

void MeetingSessionActionButton::refresh()
{
    m_icon->setPixmap(Icons::pixmap(m_symbol, 12, currentIconColor(), false, devicePixelRatioF()));
    const ButtonSpec spec = currentSpec();
    setTextColor(m_text, spec.foreground.value_or(SystemColors::color(SystemColor::label, Environment::appearance(this))));
}

QSize MeetingSessionActionButton::sizeHint() const
{
    QSize size = layout()->sizeHint();
    size.setHeight(std::max(30, size.height()));
    return size;
}

QSize MeetingSessionActionButton::minimumSizeHint() const
{
    QSize size = layout()->minimumSize();
    size.setHeight(std::max(30, size.height()));
    return size;
}

int MeetingSessionActionButton::heightForWidth(int width) const { return std::max(30, layout()->totalHeightForWidth(width)); }

void MeetingSessionActionButton::changeEvent(QEvent *event)
{
    StyledButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        refresh();
}

void MeetingSessionActionButton::showEvent(QShowEvent *event)
{
    StyledButton::showEvent(event);
    refresh();
}

MeetingPopoverTextButton::MeetingPopoverTextButton(const QString &title, const QString &symbol, bool destructive,
                                                   std::function<void()> perform, QWidget *parent)
    : StyledButton(parent)
{
    setLook(InlineActionStyle{6, true});
    setDestructiveRole(destructive);
    setTitle(title);
    setAccessibleName(title);
    if (!symbol.isEmpty())
        setIconName(symbol);
    m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal));
    m_iconPointSize = 11;
    m_titleInset = 6;
    m_fixedHeight = 26;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [perform = std::move(perform)] {
        if (perform)
            perform();
    });
}

std::optional<QColor> MeetingPopoverTextButton::labelColor(const ButtonSpec &) const
{
    const Appearance appearance = Environment::appearance(this);
    if (destructiveRole())
        return ColorTokens::readableSystemRed().resolve(appearance);
    QColor muted = SystemColors::color(SystemColor::label, appearance);
    muted.setAlphaF(muted.alphaF() * (appearance.highContrast ? 0.85 : 0.65));
    return muted;
}

QStringList MeetingSessionHeaderButton::secondLine(const MeetingSessionStatus &status)
{
    QStringList parts;
    if (!(status.kind == MeetingSessionStatus::Kind::capture && !status.paused))
        parts << status.label;
    if (status.elapsed)
        parts << *status.elapsed;
    return parts;
}

MeetingSessionHeaderButton::MeetingSessionHeaderButton(const MeetingSessionStatus &status, std::function<void()> perform,
                                                       QWidget *parent)
    : QAbstractButton(parent)
{
    namespace S = ostrel::Strings;
    setObjectName(QStringLiteral("ostrel.meeting.status.open"));
    setToolTip(S::App::openMeeting());
    setAccessibleName(status.title + QStringLiteral(", ") + S::App::openMeeting());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    const Appearance appearance = Environment::appearance(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *title = new QLabel(status.title, this);
    title->setObjectName(QStringLiteral("sessionTitle"));
    title->setWordWrap(true);
    title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    first->addWidget(title, 0, Qt::AlignTop);
    first->addWidget(sessionIconLabel(QStringLiteral("arrow.up.right"), 11, SystemColors::color(SystemColor::label, appearance), this),
                     0, Qt::AlignTop);
    first->addStretch(1);
    column->addLayout(first);
    const QStringList parts = secondLine(status);
    if (!parts.isEmpty()) {
        auto *second = new QHBoxLayout;
        second->setSpacing(8);
        const Typography::FontSpec caption = Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal);
        for (int i = 0; i < parts.size(); ++i) {
            auto *text = new QLabel(parts[i], this);
            const bool time = status.elapsed && i == parts.size() - 1;
            text->setObjectName(time ? QStringLiteral("sessionElapsed") : QStringLiteral("sessionLabel"));
            Typography::FontSpec font = caption;
            font.monospaced = time; // digits of one width, so the time does not jiggle
            text->setFont(Typography::font(font));
            setTextColor(text, ColorTokens::mutedForeground().resolve(appearance));
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            second->addWidget(text);
        }
        second->addStretch(1);
        column->addLayout(second);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [perform = std::move(perform)] {
        if (perform)
            perform();
    });
}

bool MeetingSessionHeaderButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void MeetingSessionHeaderButton::keyPressEvent(QKeyEvent *event)
{
    if (clickOnReturn(*this, event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void MeetingSessionHeaderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QColor fill = SystemColors::color(SystemColor::label, Environment::appearance(this));
        fill.setAlphaF(isDown() ? 0.1 : 0.06);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fill);
    }
    if (hasFocus())
        FocusRing::paint(painter, this, QRectF(rect()), 6);
}

} // namespace ostrel::capture

#include "moc_MeetingSessionButtons.cpp"
