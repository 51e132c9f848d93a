/*
 * Lays out and paints an archive row's text from strings and a lock flag set at construction. One
 * fitting step cuts the title and snippet to a given width, and both the height calculation and
 * the painter go through it, so a row measured at a width has room for the title lines drawn at
 * that width. The painter places the title and snippet from the top and the footer from the bottom
 * edge, so spare height ends up between them. Fonts are looked up again at each use, not stored.
 */
#include "Ostrel/Archive/ArchiveRowContent.h"

#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/ListCardDelegate.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

constexpr int kTitleLineLimit = 2;
constexpr double kSpacing = 6;
constexpr double kGap = 2;
constexpr double kLockSide = 9;
// A locked row gives up 9 + 8 = 17 units of title width, on the second line as well as the first.
constexpr double kLockSpacing = 8;

QFont titleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Medium)); }
QFont snippetFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)); }
QFont footerFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

} // namespace

ArchiveRowContent::ArchiveRowContent(const QString &title, const QString &snippet, const QString &kind, const QString &date,
                                     bool locked, QWidget *parent)
    : QWidget(parent), m_title(title), m_snippet(locked ? QString() : snippet.simplified()), m_kind(kind), m_date(date),
      m_locked(locked)
{
    // Mouse events go to the widget beneath, so clicks and row menus have to be handled by the
    // parent.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignored lets the layout choose a width without regard to the 240 in sizeHint(); the height
    // then follows from that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// At least 1, so the fitter gets a positive width before the first layout; a locked row 200 wide
// leaves 183.
double ArchiveRowContent::titleWidth(int width) const { return std::max(1.0, width - (m_locked ? kLockSide + kLockSpacing : 0)); }

ArchiveRowContent::Fitted ArchiveRowContent::fit(int width) const
{
    // Cut as the other lists' cards cut their texts.
    Fitted out;
    out.title = ListCardDelegate::fittedLines(m_title, titleFont(), titleWidth(width), kTitleLineLimit);
    // A title without lines still takes up one empty line, which keeps its share of the height.
    if (out.title.isEmpty())
        out.title << QString();
    for (QString &line : out.title)
        line = line.trimmed();
    out.snippet = ListCardDelegate::fittedLines(m_snippet, snippetFont(), std::max(1, width), 1).value(0).trimmed();
    return out;
}

int ArchiveRowContent::heightForWidth(int width) const
{
    // With line spacings of 17, 16 and 13, for example, a two-line title and a snippet need 34 +
    // 22 + 27 = 83, unless the standard card height is larger.
    const Fitted f = fit(width);
    double h = f.title.size() * QFontMetricsF(titleFont()).lineSpacing();
    if (!m_snippet.isEmpty())
        h += kSpacing + QFontMetricsF(snippetFont()).lineSpacing();
    h += kSpacing + kGap + kSpacing + QFontMetricsF(footerFont()).lineSpacing();
    // As tall as the other lists' cards.
    return int(std::ceil(std::max(h, UniformListCard::standardHeight())));
}

QSize ArchiveRowContent::sizeHint() const { return {240, heightForWidth(240)}; }

// Zero width lets the row shrink freely, while the height is the one its current width needs.
QSize ArchiveRowContent::minimumSizeHint() const { return {0, heightForWidth(std::max(1, width()))}; }

void ArchiveRowContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The height depends on font metrics, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        updateGeometry();
}

void ArchiveRowContent::paintEvent(QPaintEvent *)
{
    const Appearance appearance = Environment::appearance(this);
    const QColor label = SystemColors::color(SystemColor::label, appearance);
    QColor muted = label;
    // Scales the label's own alpha, so a label that is already translucent becomes fainter still.
    muted.setAlphaF(label.alphaF() * 0.72f);
    const Fitted f = fit(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QFontMetricsF titleMetrics(titleFont());
    p.setPen(label);
    double y = ListCardDelegate::paintLines(p, f.title, titleFont(), QPointF(0, 0));
    if (m_locked) {
        const QPixmap lock = Icons::pixmap(QStringLiteral("lock.fill"), int(kLockSide), ContrastForeground::color(this, true), true,
                                           devicePixelRatioF());
        // Centres the lock on the first title line: a line spacing of 17 puts its top at 4.
        const double top = (titleMetrics.lineSpacing() - kLockSide) / 2;
        p.drawPixmap(QRectF(width() - kLockSide, top, kLockSide, kLockSide), lock, QRectF(lock.rect()));
    }
    if (!f.snippet.isEmpty()) {
        p.setPen(muted);
        ListCardDelegate::paintLines(p, {f.snippet}, snippetFont(), QPointF(0, y + kSpacing));
    }
    // The footer sits at the bottom of the card; the date keeps its width before the kind gives way.
    const QFontMetricsF footer(footerFont());
    const double footerTop = height() - footer.lineSpacing();
    p.setFont(footerFont());
    p.setPen(muted);
    const double dateWidth = std::min<double>(width(), footer.horizontalAdvance(m_date));
    // The extra half unit keeps rounding from eliding a date that exactly fits its measured width.
    p.drawText(QRectF(width() - dateWidth, footerTop, dateWidth, footer.lineSpacing()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               footer.elidedText(m_date, Qt::ElideRight, dateWidth + 0.5));
    // At width 200 a date 60 wide leaves the kind 132; a date that fills the row leaves it 0, not
    // a negative width.
    const double kindWidth = std::max(0.0, width() - dateWidth - 8);
    p.drawText(QRectF(0, footerTop, kindWidth, footer.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               footer.elidedText(m_kind, Qt::ElideRight, kindWidth));
}

} // namespace ostrel

#include "moc_ArchiveRowContent.cpp"
