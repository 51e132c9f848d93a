#include "Ostrel/Notes/NoteConflictBanner.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

// The banner's close mark: a small xmark, the whole 24-point square clickable.
class BannerCloseButton : public RowActionButton {
public:
    explicit BannerCloseButton(QWidget *parent) : RowActionButton(QStringLiteral("xmark"), Strings::Common::close(), parent)
    {
        m_iconPointSize = 10;
        setSide(24);
    }
};

// "Open the copy": a plain button, its title in the body style at medium weight.
class BannerTextButton : public StyledButton {
public:
    explicit BannerTextButton(QWidget *parent) : StyledButton(parent)
    {
        setLook(InlineActionStyle{6, false});
        m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium));
        m_titleInset = 0;
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    std::optional<QColor> labelColor(const ButtonSpec &) const override
    {
        return SystemColors::color(SystemColor::label, AppearanceMonitor::shared().current());
    }
};

QColor legibleOrange(const Appearance &appearance)
{
    return SystemAppearance::readableColor(appearance, DynamicColor([](const Appearance &a) {
        return SystemColors::color(SystemColor::orange, a);
    }));
}

} // namespace

NoteConflictBanner::NoteConflictBanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.notes.conflict"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_message = new QLabel(Strings::Notes::thisNoteChangedOnAnother(), this);
    m_message->setObjectName(QStringLiteral("ostrel.notes.conflictMessage"));
    m_message->setWordWrap(true);
    m_message->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    texts->addWidget(m_message);
    m_openCopy = new BannerTextButton(this);
    m_openCopy->setObjectName(QStringLiteral("ostrel.notes.openCopy"));
    m_openCopy->setTitle(Strings::Notes::openTheCopy());
    m_openCopy->setAccessibleName(Strings::Notes::openTheCopy());
    texts->addWidget(m_openCopy, 0, Qt::AlignLeft);
    row->addLayout(texts, 1);
    m_close = new BannerCloseButton(this);
    m_close->setObjectName(QStringLiteral("ostrel.notes.conflictClose"));
    row->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_openCopy, &QAbstractButton::clicked, this, &NoteConflictBanner::openCopyRequested);
    connect(m_close, &QAbstractButton::clicked, this, &NoteConflictBanner::closeRequested);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &NoteConflictBanner::refreshColors);
    refreshColors();
}

void NoteConflictBanner::refreshColors()
{
    const Appearance a = AppearanceMonitor::shared().current();
    m_icon->setPixmap(Icons::pixmap(QStringLiteral("arrow.trianglehead.branch"), 12, legibleOrange(a), false, devicePixelRatioF()));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
    m_message->setPalette(palette);
    update();
}

void NoteConflictBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance a = AppearanceMonitor::shared().current();
    // The border lies inside the shape.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, SystemColors::color(SystemColor::control, a));
    QColor border = legibleOrange(a);
    border.setAlphaF(0.55);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace ostrel

#include "moc_NoteConflictBanner.cpp"
