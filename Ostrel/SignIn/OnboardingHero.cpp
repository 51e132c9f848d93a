/*
 * Paints an illustration for an onboarding step from a list of items and moves the items into
 * place once. onboardingHeroScene turns a step and a width into items in paint order; paintEvent
 * places each one at its entrance state for the elapsed time and hands it to a draw function
 * working in the item's own coordinates. The widget's clock drives this: restart sets it to zero,
 * and the frame timer asks for repaints until resting finds the longest entrance over. The scene
 * is rebuilt on each call and not stored, so painting and the resting check both follow the
 * current step and canvas width.
 */
#include "Ostrel/SignIn/OnboardingHero.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QEasingCurve>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

using Kind = OnboardingArtItem::Kind;

const QColor kWhite(255, 255, 255);
const QColor kInk(56, 52, 71);
const QColor kMuted(121, 114, 133);
const QColor kSoft(115, 109, 126);
const QColor kLine(230, 228, 237);
const QColor kToday(99, 118, 205);
const QColor kRowFill(242, 241, 248);

// The heights follow from what the draw functions place: the last mark's bottom plus a margin
// equal to the top one. Tasks end at 132, plus 19 is 151; notes at 106, plus 19 is 125; the agenda
// at 213, plus 18 is 231; the beta card at 118, plus 25 is 143. Moving a row means changing its
// height here too.
constexpr double kTasksHeight = 151;
constexpr double kNotesHeight = 125;
constexpr double kAgendaHeight = 231;
constexpr double kBetaHeight = 143;

// Builds an item with the shadow on. The event rows, badge, caption and brand mark are built
// directly in the scene instead, with it off.
OnboardingArtItem card(Kind kind, QRectF frame, double rotation, QColor fill, double radius, ArtEntrance entrance)
{
    return {kind, frame, rotation, fill, radius, true, entrance};
}

// Texts drawn from numbers go through the catalogue as keys; with no entry they show as written.
QString numberText(int n, int width = 1)
{
    // Width pads with leading zeros: (5, 2) gives "05", (2026) gives "2026". The temporary byte
    // array lives until the end of the full expression, so the pointer is valid throughout the
    // lookup.
    return Strings::TextLookup::localizedText(QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')).toUtf8().constData());
}

// Leaves its font and pen set on the painter, which is why shapes drawn afterwards set their own
// pen first.
void drawText(QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color, int flags = Qt::AlignLeft | Qt::AlignVCenter)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, flags | Qt::TextSingleLine, text);
}

void drawIcon(QPainter &p, const QString &symbol, const QRectF &r, const QColor &color)
{
    // The shorter side decides, so the icon stays square and centred: a 14 by 15 rectangle gives
    // 14.
    const int side = int(std::lround(std::min(r.width(), r.height())));
    const QPixmap icon = Icons::pixmap(symbol, side, color, false, p.device() ? p.device()->devicePixelRatioF() : 1.0);
    // The target is in logical units and the source is the pixmap's full pixel rectangle, so a
    // denser pixmap is fitted into the same square. A null pixmap draws nothing.
    if (!icon.isNull())
        p.drawPixmap(QRectF(r.center().x() - side / 2.0, r.center().y() - side / 2.0, side, side), icon, QRectF(icon.rect()));
}

void capsule(QPainter &p, double x, double y, double w, double h, const QColor &fill)
{
    // Without this, the pen left by an earlier text would outline the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(x, y, w, h), h / 2, h / 2);
}

// A soft drop shadow in rings of falling strength: the colour (74, 58, 89) at 16 %, 17.5 blur, 12 down.
void drawShadow(QPainter &p, const QRectF &r, double radius)
{
    constexpr int rings = 9;
    constexpr double blur = 17.5;
    p.setPen(Qt::NoPen);
    // From the largest ring inwards, growing from 8.75 outside the card down to about 6.8 inside
    // it. The alphas rise from about 0.004 to 0.036 and add up to 0.178; painted over one another
    // they cover about 16 % in the middle, fading to almost nothing at the rim.
    for (int i = rings; i >= 1; --i) {
        const double grow = blur * i / rings - blur / 2;
        QColor c(74, 58, 89);
        c.setAlphaF(0.16 * 2.0 / rings * (1.0 - double(i - 1) / rings));
        p.setBrush(c);
        const QRectF ring = r.translated(0, 12).adjusted(-grow, -grow, grow, grow);
        // The inner rings have a negative grow, which could take a small corner radius below zero.
        const double rr = std::max(0.0, radius + grow);
        p.drawRoundedRect(ring, rr, rr);
    }
}

void drawHeader(QPainter &p, const QString &symbol, const QString &label, double y)
{
    drawIcon(p, symbol, QRectF(22, y, 15, 15), kMuted);
    drawText(p, QRectF(43, y, 140, 15), label, Typography::font(12), kMuted);
}

void drawTasks(QPainter &p)
{
    drawHeader(p, QStringLiteral("checklist"), QStringLiteral("Tasks"), 19);
    drawText(p, QRectF(22, 47, 161, 17), QStringLiteral("This week"), Typography::font(13, QFont::DemiBold), kInk);
    double y = 76;
    for (const char *item : {"Review project notes", "Plan next week"}) {
        drawIcon(p, QStringLiteral("checkmark"), QRectF(22, y, 14, 15), kSoft);
        drawText(p, QRectF(43, y, 140, 15), QString::fromUtf8(item), Typography::font(12), kSoft);
        y += 27;
    }
    // After the two rows y is 130, so the line lies at 128 to 132.
    capsule(p, 22, y - 2, 92, 4, kLine);
}

void drawNotes(QPainter &p)
{
    drawHeader(p, QStringLiteral("note.text"), QStringLiteral("Notes"), 19);
    drawText(p, QRectF(22, 47, 161, 17), QStringLiteral("Project ideas"), Typography::font(13, QFont::DemiBold), kInk);
    double y = 74;
    for (double length : {145.0, 145.0, 92.0}) {
        capsule(p, 22, y, length, 4, kLine);
        y += 14;
    }
}

// The circle is sized apart from the cell and may be wider: in the date card it is 24 in a cell of
// 21.6, reaching 1.2 over each side. It is painted before the number, which then shows in white on
// it.
void drawWeekCell(QPainter &p, const QRectF &cell, int day, bool today, double circle)
{
    if (today) {
        p.setPen(Qt::NoPen);
        p.setBrush(kToday);
        p.drawEllipse(QRectF(cell.center().x() - circle / 2, cell.center().y() - circle / 2, circle, circle));
    }
    drawText(p, cell, numberText(day), Typography::font(12), today ? kWhite : kMuted, Qt::AlignCenter);
}

void drawDate(QPainter &p)
{
    const OnboardingDateCardRows rows = onboardingDateCardRows();
    drawText(p, rows.weekday, QStringLiteral("THURSDAY"), Typography::font(12, QFont::DemiBold), QColor(155, 80, 89));
    QFont day = Typography::font(38, QFont::Medium);
    day.setLetterSpacing(QFont::AbsoluteSpacing, -1.9);
    drawText(p, rows.day, numberText(5, 2), day, kInk);
    // Five days, 3 to 7, share the strip: 108 / 5 = 21.6 each. The 5 is the middle one, so its
    // circle is centred at 70, half of the card's 140.
    const double cell = rows.strip.width() / 5;
    for (int d = 3; d <= 7; ++d)
        drawWeekCell(p, QRectF(rows.strip.left() + cell * (d - 3), rows.strip.top(), cell, rows.strip.height()), d, d == 5, 24);
}

void drawAgenda(QPainter &p, double width)
{
    const double inner = width - 36;
    drawText(p, QRectF(18, 18, inner, 17), QStringLiteral("November"), Typography::font(13, QFont::DemiBold), kInk);
    drawText(p, QRectF(18, 18, inner, 17), numberText(2026), Typography::font(12), kSoft, Qt::AlignRight | Qt::AlignVCenter);
    // Seven columns with six gaps of 5 fill the inner width: for a card of 280, inner is 244 and a
    // cell is 214 / 7, about 30.6.
    const double cell = (inner - 5 * 6) / 7;
    const char *weekdays[] = {"S", "M", "T", "W", "T", "F", "S"};
    for (int i = 0; i < 7; ++i) {
        const QRectF weekday(18 + i * (cell + 5), 47, cell, 25);
        drawText(p, weekday, QString::fromLatin1(weekdays[i]), Typography::font(12), kSoft, Qt::AlignCenter);
        const QRectF date = weekday.translated(0, 30);
        // 1 November 2026 is a Sunday, so the dates start under the first S and the 5 falls on a
        // Thursday, as the date card says. The month, year, marked day and weekday have to change
        // together.
        if (i + 1 == 5) {
            drawWeekCell(p, date, 5, true, 25);
        } else {
            drawText(p, date, numberText(i + 1), Typography::font(12), kInk, Qt::AlignCenter);
        }
    }
    drawIcon(p, QStringLiteral("calendar"), QRectF(18, 198, 15, 15), QColor(85, 115, 95));
    drawText(p, QRectF(38, 198, inner - 20, 15), QStringLiteral("Meetings and events"), Typography::font(12), QColor(85, 115, 95));
}

void drawEventRow(QPainter &p, const QRectF &r, bool first)
{
    p.setPen(Qt::NoPen);
    p.setBrush(first ? QColor(135, 152, 204) : QColor(174, 142, 192));
    p.drawEllipse(QRectF(9, r.height() / 2 - 3, 6, 6));
    // Title and time share one rectangle, aligned to opposite edges; it starts at 24, past the
    // dot, and leaves 9 free on the right.
    drawText(p, QRectF(24, 9, r.width() - 33, 15), first ? QStringLiteral("Design catch-up") : QStringLiteral("Weekly planning"),
             Typography::font(12, QFont::Medium), kInk);
    drawText(p, QRectF(24, 9, r.width() - 33, 15), first ? QStringLiteral("10:00 AM") : QStringLiteral("2:00 PM"), Typography::font(12), kSoft,
             Qt::AlignRight | Qt::AlignVCenter);
}

void drawTile(QPainter &p, const QRectF &r, const QString &symbol, const QString &label)
{
    drawIcon(p, symbol, QRectF(0, 27, r.width(), 39), QColor(105, 126, 189));
    drawText(p, QRectF(0, 83, r.width(), 15), label, Typography::font(12), kInk, Qt::AlignHCenter | Qt::AlignVCenter);
}

void drawBeta(QPainter &p)
{
    drawIcon(p, QStringLiteral("sparkles"), QRectF(25, 25, 28, 28), QColor(105, 126, 189));
    drawText(p, QRectF(25, 68, 240, 27), QStringLiteral("Free beta"), Typography::font(22, QFont::Medium), kInk);
    drawText(p, QRectF(25, 103, 240, 15), QStringLiteral("No payment details needed."), Typography::font(12), kMuted);
}

// The brand mark: a violet tile with an open ring and a spark, our own drawing.
void drawBrand(QPainter &p, const QRectF &r)
{
    // Keeps the 115 to 135 proportion inside any rectangle: the height limits the side when the
    // rectangle is wider than that.
    const double side = std::min(r.width(), r.height() * 115.0 / 135.0);
    const QRectF tile(r.center().x() - side / 2, r.center().y() - side * 135.0 / 115.0 / 2, side, side * 135.0 / 115.0);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, QColor(135, 152, 204));
    fill.setColorAt(1, QColor(99, 84, 160));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, side * 0.28, side * 0.28);
    QPen ring(kWhite, side * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(tile.center().x() - side * 0.26, tile.center().y() - side * 0.26, side * 0.52, side * 0.52);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The ring
    // runs from 60 to 360 degrees, leaving its gap at the upper right, where the spark is drawn.
    p.drawArc(circle, 60 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(QPointF(circle.right() - side * 0.02, circle.top() + side * 0.06), side * 0.07, side * 0.07);
}

} // namespace

// The block is 15 + 4 + 44 + 12 + 14 = 89 in an inner height of 94, so top is 16 + 2.5 = 18.5. The
// weekday starts at 18.5, the day at 37.5 and the strip at 93.5, ending at 107.5 with 18.5 left
// below. The card's 126 and 140 repeat the date item's frame in onboardingHeroScene and must match
// it.
OnboardingDateCardRows onboardingDateCardRows()
{
    // The weekday, 4 below it the day number, 12 below that the week strip: centred as a block in
    // the card inside its 16 padding.
    constexpr double card = 126, padding = 16, weekday = 15, day = 44, strip = 14;
    constexpr double block = weekday + 4 + day + 12 + strip;
    const double top = padding + (card - 2 * padding - block) / 2;
    const double width = 140 - 2 * padding;
    OnboardingDateCardRows rows;
    rows.weekday = QRectF(padding, top, width, weekday);
    rows.day = QRectF(padding, rows.weekday.bottom() + 4, width, day);
    rows.strip = QRectF(padding, rows.day.bottom() + 12, width, strip);
    return rows;
}

// Mixes the starting values with the resting ones by an eased share k: with k at 0.5, an x of 18
// gives a dx of 9. Reduced motion returns the default State, the one paintEvent also uses for
// items without an entrance.
ArtEntrance::State ArtEntrance::at(double elapsed, bool reduceMotion) const
{
    if (reduceMotion)
        return {};
    // Before the delay t stays 0. With a delay of 0.1 and a duration of 0.6, 0.4 s gives 0.5. A
    // zero duration jumps to the end at the delay, avoiding a division by zero.
    double t = duration > 0 ? std::clamp((elapsed - delay) / duration, 0.0, 1.0) : (elapsed >= delay ? 1.0 : 0.0);
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1, 1));
        return c;
    }();
    // The end is set exactly, so the offsets and the extra angle become zero with no remainder
    // from the curve.
    const double k = t >= 1 ? 1.0 : curve.valueForProgress(t);
    State s;
    s.opacity = startingOpacity + (1 - startingOpacity) * k;
    s.scale = scale + (1 - scale) * k;
    s.angle = angle * (1 - k);
    s.dx = x * (1 - k);
    s.dy = y * (1 - k);
    return s;
}

// The order of the list is the paint order, later items on top. An agenda card must come directly
// before its event rows, because paintEvent places a row by the last item that was not a row.
// Steps other than 2 to 5 get the tasks, notes and date cards.
std::vector<OnboardingArtItem> onboardingHeroScene(int step, double w)
{
    std::vector<OnboardingArtItem> items;
    // Two tiles with a gap of 16: a w of 300 gives 142 each, the second starting at 158. Their
    // differing heights both end at 161.
    const double c = (w - 16) / 2;
    switch (step) {
    case 2: {
        const double width = std::min(w - 24, 280.0);
        items.push_back(card(Kind::agenda, QRectF(12, 0, width, kAgendaHeight), -4, kWhite, 14, {0.65, 0, 1, 0, 16, 4, 0}));
        // The event rows sit in the card, in its own coordinates.
        items.push_back({Kind::eventRow, QRectF(18, 114, width - 36, 33), 0, kRowFill, 7, false, ArtEntrance{0.45, 0.15, 1, 0, 6, 0, 0}});
        // The second row starts 0.08 s after the first. Both rows are as wide as drawAgenda's
        // inner width and lie between the dates, ending at 102, and the footer, starting at 198.
        items.push_back({Kind::eventRow, QRectF(18, 155, width - 36, 33), 0, kRowFill, 7, false, ArtEntrance{0.45, 0.23, 1, 0, 6, 0, 0}});
        break;
    }
    case 3:
        items.push_back(card(Kind::voice, QRectF(0, 15, c, 146), -5, kWhite, 13, {0.6, 0, 1, 0, 18, -5, 0}));
        items.push_back(card(Kind::speaker, QRectF(c + 16, 41, c, 120), 5, kWhite, 13, {0.6, 0.08, 1, 0, 18, -5, 0}));
        // A radius of half the side makes the 31 square a circle, centred between the two tiles.
        items.push_back({Kind::badge, QRectF(w / 2 - 15.5, 95.5 - 15.5, 31, 31), 0, QColor(169, 183, 223), 15.5, false, std::nullopt});
        items.push_back({Kind::caption, QRectF(0, 194, w, 16), 0, std::nullopt, 0, false, std::nullopt});
        break;
    case 4:
        items.push_back(card(Kind::beta, QRectF(22, 35, w - 32, kBetaHeight), -4, kWhite, 15, {0.6, 0, 1, 0, 18, -5, 0}));
        break;
    case 5:
        items.push_back({Kind::brand, QRectF(70, 35, 115, 135), 0, std::nullopt, 0, false, ArtEntrance{0.7, 0, 0.85, 0, 0, 0, 0.4}});
        break;
    default:
        items.push_back(card(Kind::tasks, QRectF(62, 53, 205, kTasksHeight), 7, QColor(247, 246, 251), 12, {0.65, 0.07, 1, 0, 18, -5, 0}));
        items.push_back(card(Kind::notes, QRectF(11, 25, 205, kNotesHeight), -7, kWhite, 12, {0.65, 0, 1, 0, 18, -5, 0}));
        items.push_back(card(Kind::date, QRectF(w - 140, 89, 140, 126), 7, kWhite, 12, {0.65, 0.1, 1, 15, 15, 8, 0}));
        break;
    }
    return items;
}

OnboardingHero::OnboardingHero(int step, QWidget *parent) : QWidget(parent), m_step(step)
{
    setObjectName(QStringLiteral("onboarding.hero-art"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decorative: nothing of it reaches assistive technology.
    DesignAccessibility::setDecorative(this);
    setFocusPolicy(Qt::NoFocus);
    m_frames.setInterval(16);
    // The repaint is requested before the check, so the tick that stops the timer still brings a
    // last frame, painted with the entrances complete.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        if (resting())
            m_frames.stop();
    });
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, qOverload<>(&QWidget::update));
}

void OnboardingHero::setStep(int step)
{
    // Setting the same step again must not replay the entrance.
    if (step == m_step)
        return;
    m_step = step;
    restart();
}

void OnboardingHero::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only an invalid clock starts the entrance here, so hiding and showing the widget again does
    // not replay it. Qt marks a widget visible before sending this event, so restart can start the
    // timer.
    if (!m_clock.isValid())
        restart();
}

void OnboardingHero::restart()
{
    m_clock.start();
    // With reduced motion the single update below is enough, since the items are painted at rest
    // at once.
    if (!reduceMotion() && isVisible())
        m_frames.start();
    update();
}

bool OnboardingHero::reduceMotion() const { return Environment::appearance(this).reduceMotion; }

double OnboardingHero::elapsed() const { return m_clock.isValid() ? double(m_clock.elapsed()) / 1000.0 : 0.0; }

// Takes the latest end among the current scene's entrances. Items without one do not count, and a
// scene with none would rest immediately.
bool OnboardingHero::resting() const
{
    if (reduceMotion())
        return true;
    double end = 0;
    for (const OnboardingArtItem &item : onboardingHeroScene(m_step, canvas().width()))
        if (item.entrance)
            end = std::max(end, item.entrance->end());
    return elapsed() >= end;
}

void OnboardingHero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Scene coordinates start this far inside the widget, so a turned card at x 0 and its shadow
    // can reach into negative coordinates without being cut off at once.
    p.translate(bleed, bleed);
    const double w = canvas().width();
    const double t = elapsed();
    const bool still = reduceMotion();
    const bool dark = Environment::appearance(this).dark;
    QTransform cardTransform;
    double cardOpacity = 1;
    bool first = true;
    for (const OnboardingArtItem &item : onboardingHeroScene(m_step, w)) {
        const ArtEntrance::State s = item.entrance ? item.entrance->at(t, still) : ArtEntrance::State{};
        const QRectF r = item.frame;
        p.save();
        if (item.kind == Kind::eventRow) {
            // Inside the agenda card: its turn and place, then the row's own entrance.
            p.setTransform(cardTransform);
            p.setOpacity(cardOpacity * s.opacity);
            p.translate(r.topLeft() + QPointF(s.dx, s.dy));
        } else {
            p.setOpacity(s.opacity);
            // Moving to the centre, turning and scaling there, then stepping back by half the size
            // keeps the centre fixed and puts the origin at the item's top left, where the draw
            // functions expect it.
            p.translate(r.center() + QPointF(s.dx, s.dy));
            p.rotate(item.rotation + s.angle);
            p.scale(s.scale, s.scale);
            p.translate(-r.width() / 2, -r.height() / 2);
            cardTransform = p.transform();
            cardOpacity = s.opacity;
        }
        const QRectF local(0, 0, r.width(), r.height());
        if (item.shadow)
            drawShadow(p, local, item.radius);
        if (item.fill) {
            p.setPen(Qt::NoPen);
            p.setBrush(*item.fill);
            p.drawRoundedRect(local, item.radius, item.radius);
        }
        switch (item.kind) {
        case Kind::tasks:
            drawTasks(p);
            break;
        case Kind::notes:
            drawNotes(p);
            break;
        case Kind::date:
            drawDate(p);
            break;
        case Kind::agenda:
            drawAgenda(p, r.width());
            break;
        case Kind::eventRow:
            drawEventRow(p, local, first);
            first = false;
            break;
        case Kind::voice:
            drawTile(p, local, QStringLiteral("mic"), QStringLiteral("Your voice"));
            break;
        case Kind::speaker:
            drawTile(p, local, QStringLiteral("speaker.wave.2"), QStringLiteral("Call audio"));
            break;
        case Kind::badge:
            drawIcon(p, QStringLiteral("checkmark"), local.adjusted(8, 8, -8, -8), QColor(37, 55, 93));
            break;
        case Kind::caption:
            // The caption has no fill of its own and stands on whatever is behind the widget, so
            // its colour follows the appearance; the cards bring light fills and keep fixed ink.
            drawText(p, local, QStringLiteral("Microphone and call audio"), Typography::font(12), dark ? QColor(197, 186, 206) : QColor(105, 98, 115),
                     Qt::AlignHCenter | Qt::AlignVCenter);
            break;
        case Kind::beta:
            drawBeta(p);
            break;
        case Kind::brand:
            drawBrand(p, local);
            break;
        }
        p.restore();
    }
}

} // namespace ostrel

#include "moc_OnboardingHero.cpp"
