/*
 * A link-styled button that opens the export guide of the chosen import source in the user's
 * browser. setSource drives everything: it looks up the address and derives the text, accessible
 * name and visibility from it, so a source without a guide leaves the button hidden. sizeHint and
 * paintEvent share the same room constants and icon size, which keeps the drawn label within the
 * size asked for.
 */
#include "Ostrel/Import/GuidedImportGuideLink.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>

#include <cmath>

namespace ostrel {

namespace {
// Between the arrow and the title, as a label sets them.
constexpr int kIconSpacing = 6;
// Beside the label, so the focus ring drawn around it clears the arrow and the last letter.
constexpr int kLeadingRoom = 3;
constexpr int kTrailingRoom = 6;
} // namespace

GuidedImportGuideLink::GuidedImportGuideLink(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("import.access.guide"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    DesignAccessibility::setRole(this, QAccessible::Link);
    // Reads the address at the time of the click, so this one connection serves whichever source
    // is set later.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_address)
            QDesktopServices::openUrl(*m_address);
    });
    // The link colour is looked up on each paint, so a change of appearance needs only a repaint.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
    // Hidden until setSource finds an address.
    setVisible(false);
}

std::optional<QUrl> GuidedImportGuideLink::address(GuidedImportSource source)
{
    const char *page = nullptr;
    switch (source) {
    case GuidedImportSource::notion: page = "https://www.notion.com/help/export-your-content"; break;
    case GuidedImportSource::bear: page = "https://bear.app/faq/how-to-export-notes/"; break;
    case GuidedImportSource::obsidian: page = "https://help.obsidian.md/manage-vaults"; break;
    case GuidedImportSource::evernote:
        page = "https://help.evernote.com/hc/en-us/articles/209005557-Export-notes-and-notebooks-as-ENEX-or-HTML";
        break;
    case GuidedImportSource::todoist:
        page = "https://todoist.com/help/articles/import-or-export-a-project-as-a-csv-file-in-todoist-YC8YvN";
        break;
    // A source not named above has no guide, and the null page turns into an empty result.
    default: break;
    }
    if (!page)
        return std::nullopt;
    // Strict parsing rejects a malformed address instead of repairing it, and only https passes; a
    // mistyped entry above therefore hides the link.
    const QUrl url(QString::fromLatin1(page), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return std::nullopt;
    return url;
}

QString GuidedImportGuideLink::title(GuidedImportSource source)
{
    return Strings::TextLookup::localizedText("View %1\u2019s guide").arg(Strings::App::importSourceTitle(source));
}

void GuidedImportGuideLink::setSource(std::optional<GuidedImportSource> source)
{
    // The address comes first because the text and the visibility both depend on it.
    m_address = source ? address(*source) : std::nullopt;
    setText(source && m_address ? title(*source) : QString());
    setAccessibleName(text());
    setVisible(m_address.has_value());
    // The size policy is fixed, so the layout has to be told when a longer or shorter title
    // changes the hint.
    updateGeometry();
    update();
}

int GuidedImportGuideLink::iconSide() const
{
    // The symbol at the size of the text beside it.
    return QFontInfo(font()).pixelSize();
}

QSize GuidedImportGuideLink::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The taller of text and arrow sets the height, so neither is cut.
    const int line = std::max(metrics.height(), iconSide());
    // With a 13 pixel arrow and a title 100 wide this gives 3 + 6 + 13 + 6 + 100 + 1 = 129.
    return {kLeadingRoom + kTrailingRoom + iconSide() + kIconSpacing + metrics.horizontalAdvance(text()) + 1, line + 2 * padding};
}

void GuidedImportGuideLink::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor link = SystemColors::color(SystemColor::link, Environment::appearance(this));
    // The plain button style: dimmed while pressed or disabled, no fill of its own.
    if (isDown() || !isEnabled())
        link.setAlphaF(link.alphaF() * (isDown() ? 0.6f : 0.4f));
    // Takes off the same room that sizeHint added; the two have to change together.
    const QRect content = rect().adjusted(kLeadingRoom, padding, -kTrailingRoom, -padding);
    const int side = iconSide();
    // Drawn in the colour already dimmed above, so arrow and title fade as one.
    const QPixmap arrow = Icons::pixmap(QStringLiteral("arrow.up.right"), side, link, false, devicePixelRatioF());
    p.drawPixmap(QPoint(content.left(), content.top() + (content.height() - side) / 2), arrow);
    p.setPen(link);
    p.setFont(font());
    p.drawText(content.adjusted(side + kIconSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    FocusRing::paintIfFocused(p, this, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

} // namespace ostrel

#include "moc_GuidedImportGuideLink.cpp"
