/*
 * Draws the choice of import sources as a grid of buttons and passes a click or a file drop on to
 * the owner's callbacks. The row geometry comes from one function, which the height calculation,
 * the placing of the buttons and the painting of the separators share, so the lines fall into the
 * gaps between cells. Placing the buttons also records whether the grid is compact, and painting
 * relies on that record, so it must run after each change of width or caption. The glyph painter
 * prefers an installed application's icon, looked up once and cached, and falls back to a symbol.
 */
#include "Ostrel/Import/GuidedImportSourcePicker.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppSurfaces.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/Spacing.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Import/GuidedImportPlan.h"
#include "OstrelKit/Strings/AppTexts.h"
#include "OstrelKit/Strings/Catalogue.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace ostrel {

namespace {

// The text column, the least row height and the painting all count with this side;
// GuidedImportSourceGlyph writes the same 48 out in its own size.
constexpr int kGlyph = 48;
// The source card's own measures, off the spacing scale: 10 between glyph, texts and chevron,
// 18 at the sides and 10 above and below.
constexpr int kSpacing = 10;
constexpr int kChevron = 11;
constexpr int kPadX = 18;
constexpr int kPadY = 10;
constexpr int kTextSpacing = Spacing::xxSmall;  // between title and caption
// An exclusive bound: 440 gives two columns, 439 gives one. rows() and arrange() both test it, and
// must agree, because arrange() indexes the result of rows() by its own row count.
constexpr int kCompactBelow = 440;
// Shared by measuring and drawing, so a text wraps at the same words in both and fits the height
// computed for it.
constexpr int kSourceTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont sourceTitleFont() { return GuidedImportSourceButton::titleFont(); }
QFont sourceCaptionFont() { return GuidedImportSourceButton::captionFont(); }
// The picker paints its background with the same radius written out as 10; change both together,
// or a corner cell's fill no longer follows the group's outline.
constexpr double kGroupRadius = 10;

// The Icon key of a desktop entry's main group, empty when it has none.
QString desktopEntryIcon(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A desktop entry may carry further groups, such as its actions, with Icon keys of their own.
    // Each group header switches this flag, so only keys of the main group count.
    bool inEntry = false;
    while (!file.atEnd()) {
        // readLine keeps the line break; without trimming, the comparison with the group header
        // would fail.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The first match wins. "Icon=notion" gives "notion"; a localised key such as "Icon[de]="
        // does not match and is passed over.
        if (inEntry && line.startsWith(QLatin1String("Icon=")))
            return line.mid(5).trimmed();
    }
    return {};
}

QColor pickerSeparatorColor(const QWidget *w) { return SystemColors::color(SystemColor::separator, Environment::appearance(w)); }

} // namespace

QString GuidedImportSourceGlyph::symbol(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::notes: return QStringLiteral("note.text");
    case GuidedImportSource::reminders:
    case GuidedImportSource::todoist: return QStringLiteral("checklist");
    case GuidedImportSource::notion: return QStringLiteral("square.stack.3d.up");
    case GuidedImportSource::bear:
    case GuidedImportSource::obsidian: return QStringLiteral("book");
    case GuidedImportSource::evernote: return QStringLiteral("archivebox");
    case GuidedImportSource::files: return QStringLiteral("tray.and.arrow.up");
    }
    // Reached only by a value outside the listed cases. The switch has no default, so a compiler
    // can warn when a new source lacks a symbol.
    return {};
}

GuidedImportAppIcons &GuidedImportAppIcons::shared()
{
    // Built on first use and kept until the program ends, so all glyphs and buttons share one
    // cache. The map has no lock: keep calls on the GUI thread, where painting happens.
    static GuidedImportAppIcons icons;
    return icons;
}

QStringList GuidedImportAppIcons::desktopIds(GuidedImportSource source)
{
    switch (source) {
    // Order matters in these lists: icon() tries the names from first to last and stops at the
    // first that yields an icon.
    case GuidedImportSource::notion: return {QStringLiteral("notion-app"), QStringLiteral("notion")};
    case GuidedImportSource::obsidian: return {QStringLiteral("md.obsidian.Obsidian"), QStringLiteral("obsidian")};
    case GuidedImportSource::evernote: return {QStringLiteral("evernote")};
    case GuidedImportSource::todoist: return {QStringLiteral("com.todoist.Todoist"), QStringLiteral("todoist")};
    // Apple's Notes and Reminders and Bear have no Linux application; files have no application.
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders:
    case GuidedImportSource::bear:
    case GuidedImportSource::files: return {};
    }
    return {};
}

// Goes from source to desktop entry, from entry to icon name and from name to icon. A name that
// fails at one of these steps gives way to the next; when all fail, the result is nullopt.
std::optional<QIcon> GuidedImportAppIcons::icon(GuidedImportSource source)
{
    // A stored nullopt is a hit too, so a source without an application does not search the disk
    // again at each repaint.
    if (const auto known = m_looked.find(source); known != m_looked.end())
        return known->second;
    std::optional<QIcon> found;
    for (const QString &id : desktopIds(source)) {
        const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id + QStringLiteral(".desktop"));
        if (entry.isEmpty())
            continue;
        const QString name = desktopEntryIcon(entry);
        if (name.isEmpty())
            continue;
        // The Icon key holds either an absolute path or a theme name. The path is checked for
        // existence first, because a QIcon made from a missing file does not report itself as null
        // and would end the search with nothing to draw.
        const QIcon icon = QFileInfo(name).isAbsolute() ? (QFileInfo::exists(name) ? QIcon(name) : QIcon()) : QIcon::fromTheme(name);
        if (!icon.isNull()) {
            found = icon;
            break;
        }
    }
    // Stored after the loop, so success and failure are both remembered.
    m_looked.emplace(source, found);
    return found;
}

int GuidedImportSourceGlyph::pictureSide(GuidedImportSource source)
{
    switch (source) {
    case GuidedImportSource::todoist: return 24;
    case GuidedImportSource::evernote: return 40;
    default: return 32;
    }
}

void GuidedImportSourceGlyph::paint(QPainter &painter, const QRect &frame, GuidedImportSource source, const QColor &symbolColor, double dpr,
                                    GuidedImportAppIcons &icons)
{
    // Taken from a QRectF, since the integer centre is rounded: a 48-point frame at 0 has its
    // centre at 24, while QRect::center() gives 23.
    const QPointF centre = QRectF(frame).center();
    if (const std::optional<QIcon> app = icons.icon(source)) {
        // In its own colours, fitted into its square without changing its shape.
        const int side = pictureSide(source);
        QPixmap picture = app->pixmap(QSize(side, side), dpr);
        // An icon that is not null can still fail to deliver a picture; the symbol below is then
        // drawn instead.
        if (!picture.isNull()) {
            picture.setDevicePixelRatio(dpr);
            // The size in points, which is why the ratio is set first: 64 pixels at a ratio of 2
            // count as 32 points.
            QSizeF size = picture.deviceIndependentSize();
            // Fits the longer side to the square and also enlarges small pictures: with a side of
            // 32, 48 by 24 becomes 32 by 16, and 16 by 16 becomes 32 by 32.
            size.scale(side, side, Qt::KeepAspectRatio);
            const QRectF target(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The target is in points, but the source rectangle counts the pixmap's own pixels, so
            // the whole picture is picture.rect() whatever the ratio.
            painter.drawPixmap(target, picture, QRectF(picture.rect()));
            painter.restore();
            return;
        }
    }
    const QPixmap glyph = Icons::pixmap(symbol(source), 28, symbolColor, false, dpr);
    const QSizeF size = glyph.deviceIndependentSize();
    painter.drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), glyph);
}

GuidedImportSourceGlyph::GuidedImportSourceGlyph(GuidedImportSource source, QWidget *parent) : QWidget(parent), m_source(source)
{
    setFixedSize(48, 48);
    // The source's name always stands beside it.
    DesignAccessibility::setDecorative(this);
}

void GuidedImportSourceGlyph::setSource(GuidedImportSource source)
{
    // exchange stores the new source and returns the old one, so setting the same source again
    // costs no repaint.
    if (std::exchange(m_source, source) != source)
        update();
}

void GuidedImportSourceGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor secondary = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), Environment::appearance(this));
    paint(p, rect(), m_source, secondary, devicePixelRatioF());
}

GuidedImportSourceButton::GuidedImportSourceButton(GuidedImportSource source, QString caption, QWidget *parent)
    : QPushButton(Strings::App::importSourceTitle(source), parent), m_caption(std::move(caption)), m_source(source)
{
    setObjectName(QStringLiteral("ostrel.import.source.") + GuidedImportSources::rawValue(source));
    // Makes Qt send the HoverEnter and HoverLeave events that event() turns into m_hovered.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The button's own text is only the title, so the caption is added here for screen readers.
    // setCaption() has to rebuild the name in the same form.
    setAccessibleName(text() + QStringLiteral(", ") + m_caption);
}

void GuidedImportSourceButton::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    setAccessibleName(text() + QStringLiteral(", ") + m_caption);
    // A longer caption may wrap onto more lines and change heightForWidth(), so the new text needs
    // a layout pass as well as a repaint.
    updateGeometry();
    update();
}

QFont GuidedImportSourceButton::titleFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)); }

QFont GuidedImportSourceButton::captionFont() { return Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)); }

void GuidedImportSourceButton::setGroupCorners(FocusRing::Corners corners)
{
    if (corners == m_corners)
        return;
    m_corners = corners;
    update();
}

void GuidedImportSourceButton::setOnboarding(bool onboarding)
{
    if (onboarding == m_onboarding)
        return;
    m_onboarding = onboarding;
    // The setting only enters heightForWidth(), so the layout is told and no repaint is asked for.
    updateGeometry();
}

int GuidedImportSourceButton::textWidth(int width) const
{
    // What is left for the texts after both side paddings, the glyph, two gaps and the chevron. A
    // cell 219 wide leaves 219 - 36 - 48 - 20 - 11 = 104. The floor of 1 keeps the measuring
    // rectangle valid in a very narrow cell.
    return std::max(1, width - 2 * kPadX - kGlyph - 2 * kSpacing - kChevron);
}

// Measures both texts wrapped to the column; the 10000 is merely a bound tall enough not to limit
// them. Short texts leave the least height in charge: 66 + 20 = 86, or 48 + 20 = 68 in onboarding.
// Taller texts push the cell beyond it.
int GuidedImportSourceButton::heightForWidth(int width) const
{
    const int column = textWidth(width);
    const int title = QFontMetrics(sourceTitleFont()).boundingRect(QRect(0, 0, column, 10000), kSourceTextFlags, text()).height();
    const int caption = QFontMetrics(sourceCaptionFont()).boundingRect(QRect(0, 0, column, 10000), kSourceTextFlags, m_caption).height();
    const int content = std::max({m_onboarding ? 48 : 66, kGlyph, title + kTextSpacing + caption});
    return content + 2 * kPadY;
}

QSize GuidedImportSourceButton::sizeHint() const
{
    // The wider of the two texts, each on one line, so a cell at its hinted width needs no
    // wrapping.
    const int words = std::max(QFontMetrics(sourceTitleFont()).horizontalAdvance(text()), QFontMetrics(sourceCaptionFont()).horizontalAdvance(m_caption));
    const int width = 2 * kPadX + kGlyph + 2 * kSpacing + kChevron + words;
    return {width, heightForWidth(width)};
}

QSize GuidedImportSourceButton::minimumSizeHint() const
{
    // Keeps 60 for the text column, which makes 36 + 48 + 20 + 11 + 60 = 175. The texts wrap at
    // this width, and the height is computed to match.
    const int width = 2 * kPadX + kGlyph + 2 * kSpacing + kChevron + 60;
    return {width, heightForWidth(width)};
}

bool GuidedImportSourceButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        update();
    }
    // The base class still gets the hover events, as well as all others.
    return QPushButton::event(event);
}

// Draws the whole cell without the base class. It repeats the column and text measuring of
// heightForWidth(), so a change to one belongs in the other too. A cell can be taller than its own
// texts need, since a row takes the height of its tallest cell; glyph, text block and chevron are
// therefore each centred vertically.
void GuidedImportSourceButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    ButtonState state;
    state.enabled = isEnabled();
    state.pressed = isDown();
    state.hovered = m_hovered;
    state.appearance = Environment::appearance(this);
    const ButtonSpec spec = ButtonStyles::inlineAction(InlineActionStyle{0, true}, state);
    // Square inside the group, rounded where the cell meets the group's corners.
    p.fillPath(FocusRing::cornerPath(QRectF(rect()), kGroupRadius, m_corners), spec.fill);
    if (spec.border) {
        p.setPen(QPen(*spec.border, spec.borderWidth));
        p.setBrush(Qt::NoBrush);
        // Moved in by half a unit so that a border 1 wide lies wholly inside the cell, with the
        // radius reduced by the same half to stay concentric.
        p.drawPath(FocusRing::cornerPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kGroupRadius - 0.5, m_corners));
    }
    // Applies to everything drawn from here on, glyph and chevron included, until the focus ring
    // sets it back to 1.
    p.setOpacity(spec.labelOpacity);
    QColor ink = SystemColors::color(SystemColor::label, state.appearance);
    const QColor secondary = SystemAppearance::resolvedColor(SystemAppearance::secondaryTextColor(), state.appearance);
    const QRect content = rect().adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const int glyphTop = content.top() + (content.height() - kGlyph) / 2;
    GuidedImportSourceGlyph::paint(p, QRect(content.left(), glyphTop, kGlyph, kGlyph), m_source, secondary, devicePixelRatioF());

    // Takes the full cell width, not the width of content: textWidth() subtracts the paddings
    // itself.
    const int column = textWidth(width());
    const QFontMetrics titleMetrics(sourceTitleFont());
    const QFontMetrics captionMetrics(sourceCaptionFont());
    const QRect titleBox = titleMetrics.boundingRect(QRect(0, 0, column, 10000), kSourceTextFlags, text());
    const QRect captionBox = captionMetrics.boundingRect(QRect(0, 0, column, 10000), kSourceTextFlags, m_caption);
    const int textHeight = titleBox.height() + kTextSpacing + captionBox.height();
    const int left = content.left() + kGlyph + kSpacing;
    int top = content.top() + (content.height() - textHeight) / 2;
    p.setFont(sourceTitleFont());
    p.setPen(ink);
    p.drawText(QRect(left, top, column, titleBox.height()), kSourceTextFlags, text());
    top += titleBox.height() + kTextSpacing;
    p.setFont(sourceCaptionFont());
    p.setPen(secondary);
    p.drawText(QRect(left, top, column, captionBox.height()), kSourceTextFlags, m_caption);
    const QPixmap chevron = Icons::pixmap(QStringLiteral("chevron.right"), kChevron, secondary, false, devicePixelRatioF());
    // QRect::right() is the last column inside the rectangle, so 1 is added to get the edge the
    // chevron ends at.
    p.drawPixmap(QPoint(content.right() + 1 - kChevron, content.top() + (content.height() - kChevron) / 2), chevron);
    if (hasFocus()) {
        // The ring stays at full strength even when the label is dimmed.
        p.setOpacity(1);
        FocusRing::paint(p, this, QRectF(rect()), kGroupRadius, m_corners);
    }
}

GuidedImportSourcePicker::GuidedImportSourcePicker(std::vector<GuidedImportSource> sources, Choose choose, QWidget *parent)
    : QWidget(parent)
{
    // Its height follows its width (one column or two): a fixed height would hold it to the
    // two-column height in a narrow page.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const GuidedImportSource source : sources) {
        auto *button = new GuidedImportSourceButton(source, methodCaption(source, {}), this);
        // Each button's handler keeps its own copy of the callback and of its source. An empty
        // callback makes a click do nothing.
        connect(button, &QPushButton::clicked, this, [choose, source] {
            if (choose)
                choose(source);
        });
        m_buttons.push_back(button);
    }
}

QString GuidedImportSourcePicker::methodCaption(GuidedImportSource source, const QHash<QString, bool> &connectionAvailability)
{
    namespace S = Strings::App;
    switch (source) {
    case GuidedImportSource::notes:
    case GuidedImportSource::reminders: return S::fromThisMac();
    case GuidedImportSource::notion:
    case GuidedImportSource::todoist:
        // A source missing from the map counts as not connectable and gets the export caption.
        return connectionAvailability.value(GuidedImportSources::rawValue(source), false) ? S::connectAccount() : S::exportFile();
    // Bear has no Linux version: here it is read only from its TextBundle exports.
    case GuidedImportSource::bear: return S::textBundleExport();
    case GuidedImportSource::obsidian: return S::vaultFolder();
    case GuidedImportSource::evernote:
    case GuidedImportSource::files: return S::exportFile();
    }
    return {};
}

void GuidedImportSourcePicker::setConnectionAvailability(const QHash<QString, bool> &availability)
{
    // Compared with the last map received, so an unchanged one causes no new layout.
    if (availability == m_availability)
        return;
    m_availability = availability;
    for (GuidedImportSourceButton *button : m_buttons)
        button->setCaption(methodCaption(button->source(), availability));
    updateGeometry();
    // Called directly because new captions can change the row heights while the picker keeps its
    // size, and then no resize event would place the buttons.
    arrange();
}

void GuidedImportSourcePicker::setOnboarding(bool onboarding)
{
    for (GuidedImportSourceButton *button : m_buttons)
        button->setOnboarding(onboarding);
    updateGeometry();
    arrange();
}

// Works out the rows from top to bottom, each as high as its tallest cell. Three buttons of height
// 86 at width 440 give (0, 86) and (87, 86), 173 in all; at 439 they give three rows at 0, 87 and
// 174, 260 in all.
std::vector<std::pair<int, int>> GuidedImportSourcePicker::rows(int width) const
{
    const std::size_t columns = width < kCompactBelow ? 1 : 2;
    std::vector<std::pair<int, int>> result;
    int top = 0;
    for (std::size_t start = 0; start < m_buttons.size(); start += columns) {
        const std::size_t end = std::min(m_buttons.size(), start + columns);
        // A lone last cell spans the row; the others share it.
        const int cellWidth = end - start == 1 ? width : (width - 1) / 2;
        int height = 0;
        for (std::size_t i = start; i < end; ++i)
            height = std::max(height, m_buttons[i]->heightForWidth(cellWidth));
        // Leaves one unit free above every row but the first; paintEvent() draws the separator
        // there, at top - 1.
        if (start > 0)
            top += 1;
        result.emplace_back(top, height);
        top += height;
    }
    return result;
}

int GuidedImportSourcePicker::heightForWidth(int width) const
{
    const auto laid = rows(width);
    // The last row's top already includes all rows and gaps above it, so its bottom is the total
    // height. A picker without sources is 0 high.
    return laid.empty() ? 0 : laid.back().first + laid.back().second;
}

QSize GuidedImportSourcePicker::sizeHint() const
{
    int cell = 0;
    for (const GuidedImportSourceButton *button : m_buttons)
        cell = std::max(cell, button->sizeHint().width());
    // Two of the widest cells and the line between them, but never below the bound for two
    // columns, so the height that goes with it is that of the two-column grid.
    const int width = std::max(kCompactBelow, 2 * cell + 1);
    return {width, heightForWidth(width)};
}

QSize GuidedImportSourcePicker::minimumSizeHint() const
{
    int cell = 0;
    for (const GuidedImportSourceButton *button : m_buttons)
        cell = std::max(cell, button->minimumSizeHint().width());
    // At least one column wide, and as low as the grid gets (two columns of one-line captions):
    // the height at the width it is given comes from heightForWidth. The one-column height here
    // would hold a wide page taller than its two columns and scroll it for nothing.
    return {cell, sizeHint().height()};
}

void GuidedImportSourcePicker::resizeEvent(QResizeEvent *)
{
    arrange();
}

// Gives each button its place and tells it which of the group's corners it touches. Both depend on
// the current width and captions.
void GuidedImportSourcePicker::arrange()
{
    // Kept for paintEvent() and columns(), which read this flag instead of testing the width
    // again.
    m_compact = width() < kCompactBelow;
    const std::size_t columns = m_compact ? 1 : 2;
    const auto laid = rows(width());
    for (std::size_t start = 0, row = 0; start < m_buttons.size(); start += columns, ++row) {
        const std::size_t end = std::min(m_buttons.size(), start + columns);
        const auto [top, height] = laid[row];
        const bool first = start == 0;
        const bool last = end == m_buttons.size();
        if (end - start == 1) {
            m_buttons[start]->setGeometry(0, top, width(), height);
            // The corners run top left, top right, bottom left, bottom right, as the two halves of
            // a pair below show. A lone cell under full rows gets only the bottom two; a single
            // button alone in the grid gets all four.
            m_buttons[start]->setGroupCorners({first, first, last, last});
            continue;
        }
        m_buttons[start]->setGroupCorners({first, false, last, false});
        m_buttons[start + 1]->setGroupCorners({false, first, false, last});
        // One unit stays free between the cells, and the right one takes the rounding: at 440 the
        // left is 219 wide and the right 220. rows() measured both at 219, so the height also
        // suffices for the wider one.
        const int split = (width() - 1) / 2;
        m_buttons[start]->setGeometry(0, top, split, height);
        m_buttons[start + 1]->setGeometry(split + 1, top, width() - split - 1, height);
    }
    update();
}

void GuidedImportSourcePicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    AppSurfaces::paintFill(p, shape, this, AppSurfaceRole::settingsGroup, std::nullopt);
    const QColor separator = pickerSeparatorColor(this);
    const std::size_t columns = m_compact ? 1 : 2;
    const auto laid = rows(width());
    // Off for the separators, so that lines one unit thick stay sharp; the rounded outlines below
    // need it on again.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t start = 0, row = 0; start < m_buttons.size(); start += columns, ++row) {
        const auto [top, height] = laid[row];
        // Lies in the gap rows() left above this row, drawn in from both sides.
        if (row > 0)
            p.fillRect(QRect(Spacing::large, top - 1, width() - 2 * Spacing::large, 1), separator);
        // The same halving as the split in arrange(), so the line falls between the cells: at 440
        // it is at 219, after a left cell covering 0 to 218. A lone cell has no such line.
        if (std::min(m_buttons.size(), start + columns) - start == 2)
            p.fillRect(QRect((width() - 1) / 2, top, 1, height), separator);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(separator, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    if (m_dropTargeted) {
        // An inner stroke: the 2-point pen runs 1 point inside the edge.
        p.setPen(QPen(AppPrimaryColor::shared().pairColor().resolve(Environment::appearance(this)), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

namespace {
// Keeps the order of the drop and leaves out addresses that are not local files, so a mixed drop
// yields just its local part. Missing data or data without URLs gives an empty list.
QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}
} // namespace

void GuidedImportSourcePicker::setFileDrop(std::function<bool()> takes, std::function<void(const QStringList &)> drop)
{
    m_takesDrop = std::move(takes);
    m_drop = std::move(drop);
    // Both callbacks are needed. With one of them empty, Qt sends the picker no drag events at
    // all.
    setAcceptDrops(m_takesDrop && m_drop);
}

void GuidedImportSourcePicker::setDropTargeted(bool targeted)
{
    if (std::exchange(m_dropTargeted, targeted) != targeted)
        update();
}

void GuidedImportSourcePicker::dragEnterEvent(QDragEnterEvent *event)
{
    // Only file locations, and only while a drop would be taken (no draft, nothing under way, signed in).
    if (!m_takesDrop || !m_takesDrop() || droppedPaths(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Besides showing the outline, this records that the drag was accepted, which dragMoveEvent()
    // relies on.
    setDropTargeted(true);
}

void GuidedImportSourcePicker::dragMoveEvent(QDragMoveEvent *event)
{
    // Repeats the answer given when the drag entered, without asking the callback or reading the
    // paths at every movement.
    if (m_dropTargeted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void GuidedImportSourcePicker::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void GuidedImportSourcePicker::dropEvent(QDropEvent *event)
{
    // Cleared before the checks, because a drop is not followed by a leave event and the outline
    // would otherwise stay after a refused drop.
    setDropTargeted(false);
    const QStringList paths = droppedPaths(event->mimeData());
    // Asked again, since the answer may have changed between the drag entering and the drop.
    if (paths.isEmpty() || !m_takesDrop || !m_takesDrop() || !m_drop) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_drop(paths);
}

} // namespace ostrel

#include "moc_GuidedImportSourcePicker.cpp"
