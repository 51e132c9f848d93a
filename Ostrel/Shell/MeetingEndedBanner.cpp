/*
 * Shows a rounded strip with a warning icon, two lines of text and a button that calls the given
 * callback. The constructor builds the parts, and refreshColors gives them their fonts and
 * colours, at the start and again whenever appearance or contrast changes. paintEvent draws the
 * background from the same warning colour as the icon. The button follows the user's accent colour
 * by itself and needs only a repaint.
 */
#include "Ostrel/Shell/MeetingEndedBanner.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppContrast.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
// The button's label in the accent pair of the user's colour choice.
class BannerAccentButton : public StyledButton {
public:
    using StyledButton::StyledButton;

protected:
    // Resolved anew at each call, so nothing has to be stored or pushed into the button when the
    // accent or the appearance changes.
    std::optional<QColor> labelColor(const ButtonSpec &) const override
    {
        return AppPrimaryColor::shared().pairColor().resolve(AppearanceMonitor::shared().current());
    }
};
} // namespace

MeetingEndedBanner::MeetingEndedBanner(std::function<void()> keepRecording, QWidget *parent)
    : QWidget(parent), m_keepRecording(std::move(keepRecording))
{
    setObjectName(QStringLiteral("ostrel.meetingEndedBanner"));
    // The banner may get narrower than its size hint but not wider, and its height stays fixed, so
    // a layout does not stretch it across the window.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new QLabel(Strings::TextLookup::localizedText("Meeting ended"), this);
    title->setObjectName(QStringLiteral("ostrel.meetingEndedBanner.title"));
    m_title = title;
    auto *body = new QLabel(Strings::TextLookup::localizedText("Stopping soon. Your notes are next."), this);
    m_body = body;
    body->setObjectName(QStringLiteral("ostrel.meetingEndedBanner.body"));
    texts->addWidget(title);
    texts->addWidget(body);
    row->addLayout(texts);
    m_button = new BannerAccentButton(this);
    m_button->setObjectName(QStringLiteral("ostrel.meetingEndedBanner.keepGoing"));
    m_button->setTitle(Strings::TextLookup::localizedText("Keep going"));
    m_button->setAccessibleName(m_button->title());
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // An empty callback leaves the click without effect. The banner does not hide itself here;
        // that is up to its owner.
        if (m_keepRecording)
            m_keepRecording();
    });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingEndedBanner::refreshColors);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, m_button, qOverload<>(&QWidget::update));
    // The interface contrast makes the texts heavier while the banner shows.
    observeContrastChanges(this, [this](const AppContrast *) { refreshColors(); });
    // The labels have no icon or chosen fonts until this first call, which needs all three of them
    // created.
    refreshColors();
}

QColor MeetingEndedBanner::warningColor(const Appearance &appearance)
{
    // The orange is handed over as a function of the appearance, not as one fixed colour, so it
    // can be looked up for whichever appearance it is resolved in.
    return SystemAppearance::readableColor(appearance, DynamicColor([](const Appearance &a) {
        return SystemColors::color(SystemColor::orange, a);
    }));
}

void MeetingEndedBanner::refreshColors()
{
    const Appearance a = AppearanceMonitor::shared().current();
    const double contrast = ContrastForeground::effectiveAmount(this);
    m_title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::DemiBold, std::nullopt, std::nullopt, contrast)));
    m_body->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal, std::nullopt, std::nullopt, contrast)));
    // The colour is baked into the pixmap, so the icon has to be rendered again on each refresh,
    // at the device's pixel ratio to stay sharp.
    m_icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.circle.fill"), 16, warningColor(a), false, devicePixelRatioF()));
    QPalette palette = this->palette();
    // Set on the banner and inherited by the title, which has no palette of its own.
    palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, a));
    setPalette(palette);
    // The explanation is secondary text: the contrast foreground, not the title's label colour.
    QPalette bodyPalette = m_body->palette();
    // The body's own palette entry takes precedence over the one inherited from the banner, so
    // later changes of the banner's palette leave it alone.
    bodyPalette.setColor(QPalette::WindowText, ContrastForeground::color(m_body, false));
    m_body->setPalette(bodyPalette);
    // The labels follow their new fonts and palettes, but the painted background reads the warning
    // colour only in paintEvent.
    update();
}

void MeetingEndedBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor warning = warningColor(AppearanceMonitor::shared().current());
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel border on whole pixels: a banner 200 wide gets a
    // path 199 wide, and the pen's outer half reaches the edge without being cut.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QColor fill = warning;
    // Fill and border share one hue and differ only in strength, 12 and 40 percent, so the surface
    // behind the banner shows through both.
    fill.setAlphaF(0.12);
    painter.fillPath(shape, fill);
    QColor border = warning;
    border.setAlphaF(0.4);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace ostrel

#include "moc_MeetingEndedBanner.cpp"
