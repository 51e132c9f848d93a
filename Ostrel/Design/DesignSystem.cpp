#include "Ostrel/Design/DesignSystem.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/OverlayScrollers.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Base/UserDefaults.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>

namespace ostrel::DesignSystem {

namespace {

constexpr char kMenuSubtitleProperty[] = "ostrel.menuSubtitle";
// Fusion outlines check boxes, radio buttons, text fields, framed panels and menus in a darker
// shade of the window colour, which on a dark window is all but black: on dark palettes they lost
// their edges (radio buttons showed as black discs). There the outline is drawn again between the
// text and base colours.
//
// In the two high-contrast appearances every control's edge must read at 3:1 against what it sits
// on (the non-text contrast bar), light or dark: Fusion's outline was 2:1 on white and vanished on
// black, and push buttons, filled with the control background that equals the window there, lost
// their shape. There the outline is the separator colour of the appearance, as the design's own
// controls draw their borders under increased contrast.
class ControlsStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    using QProxyStyle::polish;
    // A label that names no text format shows its text as written: most show outside strings
    // (titles, names, addresses), which must never be read as markup that draws or loads
    // anything. A label that wants markup asks for rich text.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const Appearance appearance = widget ? Environment::appearance(widget) : AppearanceMonitor::shared().current();
        if (appearance.highContrast && drawHighContrastOutline(element, option, painter, appearance))
            return;
        // Menus too: a dark menu over the dark sidebar showed no edge at all.
        const bool menu = element == PE_PanelMenu || element == PE_FrameMenu;
        const bool outlined = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton || element == PE_Frame || menu
            || (element == PE_FrameLineEdit && !(option->state & State_HasFocus));
        if (!outlined || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        const QColor text = option->palette.color(QPalette::Text);
        const QColor base = option->palette.color(QPalette::Base);
        const float t = 0.45f;
        const QColor outline = QColor::fromRgbF(base.redF() + (text.redF() - base.redF()) * t,
                                                base.greenF() + (text.greenF() - base.greenF()) * t,
                                                base.blueF() + (text.blueF() - base.blueF()) * t);
        strokeOutline(element, option->rect, painter, outline, element == PE_FrameLineEdit);
    }

    // A context menu sets its line height (styleContextMenu): every item but a separator gets it.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size, const QWidget *widget) const override
    {
        QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuItem && hasCheckColumn(widget))
            out.setWidth(out.width() + checkColumnWidth);
        if (type == CT_MenuItem) {
            const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            // The menu reserves the subtitle's width as the item's shortcut column; the subtitle,
            // drawn smaller under the title, fits in it.
            if (item && subtitledAction(*item, widget, false))
                out.setHeight(out.height() + QFontMetrics(subtitleFont()).height() + subtitleGap);
        }
        if (type == CT_MenuItem && widget) {
            const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
            const QVariant line = widget->property("ostrelMenuLineHeight");
            if (item && item->menuItemType != QStyleOptionMenuItem::Separator && line.isValid())
                out.setHeight(std::max(out.height(), line.toInt()));
        }
        return out;
    }

    // A rule (a line-shaped frame) is the platform's divider: one point of the separator colour
    // over what lies beneath. Fusion drew a plain one in the text colour: black in light, white in dark.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem tinted = *item;
                tinted.icon = inkedMaskIcon(*item, painter, widget);
                if (const QAction *action = subtitledAction(*item, widget, true))
                    drawTwoLineMenuItem(tinted, action->property(kMenuSubtitleProperty).toString(), painter, widget);
                else if (hasCheckColumn(widget))
                    drawMenuItemWithCheckColumn(tinted, painter, widget);
                else
                    QProxyStyle::drawControl(element, &tinted, painter, widget);
                return;
            }
        }
        const auto *frame = element == CE_ShapedFrame ? qstyleoption_cast<const QStyleOptionFrame *>(option) : nullptr;
        if (!frame || (frame->frameShape != QFrame::HLine && frame->frameShape != QFrame::VLine)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const Appearance appearance = widget ? Environment::appearance(widget) : AppearanceMonitor::shared().current();
        const QRect r = option->rect;
        const QRect line = frame->frameShape == QFrame::HLine ? QRect(r.left(), r.top() + r.height() / 2, r.width(), 1)
                                                              : QRect(r.left() + r.width() / 2, r.top(), 1, r.height());
        painter->fillRect(line, SystemColors::color(SystemColor::separator, appearance));
    }

    // The scroll bar's thumb: on high-contrast black Fusion drew it black on a black groove.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ScrollBar)
            return;
        const Appearance appearance = widget ? Environment::appearance(widget) : AppearanceMonitor::shared().current();
        if (!appearance.highContrast)
            return;
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        if (slider.isEmpty())
            return;
        painter->save();
        painter->setPen(compositeOver(SystemColors::color(SystemColor::separator, appearance), option->palette.color(QPalette::Window)));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(slider.adjusted(0, 0, -1, -1));
        painter->restore();
    }

private:
    // Fusion draws a checked item's icon in place of its check mark, so a checked command with an
    // icon looked like any other. A menu that holds one (CommandMenus marks it) gets a column of
    // its own for the marks, leading the icon column.
    static constexpr int checkColumnWidth = 16;

    // A mask icon takes the item's text colour; Fusion drew its black pixels as they are, which
    // vanished on a dark menu.
    QIcon inkedMaskIcon(const QStyleOptionMenuItem &item, QPainter *painter, const QWidget *widget) const
    {
        if (item.icon.isNull() || !item.icon.isMask())
            return item.icon;
        const bool enabled = item.state & State_Enabled;
        const bool selected = item.state & State_Selected;
        const int size = proxy()->pixelMetric(PM_SmallIconSize, &item, widget);
        QPixmap pixmap = item.icon.pixmap(QSize(size, size), painter->device()->devicePixelRatio(), QIcon::Normal,
                                          item.checked ? QIcon::On : QIcon::Off);
        {
            QPainter ink(&pixmap);
            ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ink.fillRect(QRect(QPoint(), pixmap.size()),
                         item.palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                            selected && enabled ? QPalette::HighlightedText : QPalette::Text));
        }
        QIcon icon;
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled, QIcon::Selected})
            icon.addPixmap(pixmap, mode, item.checked ? QIcon::On : QIcon::Off);
        return icon;
    }

    // A command's subtitle, where menus have no native one: a second line in the small menu font
    // under the title (CommandMenuItem sets it on its action).
    static constexpr int subtitleGap = 1;
    static QFont subtitleFont() { return Typography::font(11.5); }

    static const QAction *subtitledAction(const QStyleOptionMenuItem &item, const QWidget *widget, bool byPosition)
    {
        const auto *menu = qobject_cast<const QMenu *>(widget);
        if (!menu || item.menuItemType == QStyleOptionMenuItem::Separator)
            return nullptr;
        if (byPosition) {
            const QAction *action = menu->actionAt(item.rect.center());
            return action && action->property(kMenuSubtitleProperty).isValid() ? action : nullptr;
        }
        // Sizing comes before the items have places: the item is found by its text.
        for (const QAction *action : menu->actions())
            if (action->property(kMenuSubtitleProperty).isValid() && action->text() == item.text)
                return action;
        return nullptr;
    }

    // The row's highlight over both lines, its check, icon and title in the upper part as in a
    // one-line row, the subtitle under the title.
    void drawTwoLineMenuItem(const QStyleOptionMenuItem &item, const QString &subtitle, QPainter *painter, const QWidget *widget) const
    {
        const QFontMetrics metrics(subtitleFont());
        const int second = metrics.height() + subtitleGap;
        const bool selected = (item.state & State_Selected) && (item.state & State_Enabled);
        if (selected) {
            QStyleOptionMenuItem highlight = item;
            highlight.text.clear();
            highlight.icon = QIcon();
            highlight.checkType = QStyleOptionMenuItem::NotCheckable;
            highlight.checked = false;
            highlight.menuItemType = QStyleOptionMenuItem::Normal;
            QProxyStyle::drawControl(CE_MenuItem, &highlight, painter, widget);
        }
        QStyleOptionMenuItem top = item;
        top.text = item.text.section(QLatin1Char('\t'), 0, 0);
        top.reservedShortcutWidth = 0;
        top.rect.setHeight(item.rect.height() - second);
        top.state &= ~State_Selected;
        if (selected)
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                top.palette.setColor(role, item.palette.color(QPalette::HighlightedText));
        if (hasCheckColumn(widget))
            drawMenuItemWithCheckColumn(top, painter, widget);
        else
            QProxyStyle::drawControl(CE_MenuItem, &top, painter, widget);
        QStyleOptionMenuItem below = top;
        below.rect = QRect(item.rect.left(), item.rect.bottom() + 1 - second - subtitleGap, item.rect.width(), metrics.height());
        below.text = subtitle;
        below.font = subtitleFont();
        below.fontMetrics = metrics;
        below.icon = QIcon();
        below.checkType = QStyleOptionMenuItem::NotCheckable;
        below.checked = false;
        below.menuItemType = QStyleOptionMenuItem::Normal;
        // The text column where the title's row has it.
        below.maxIconWidth = std::max({int(top.rect.height() * 0.79), item.maxIconWidth, 21}) + (hasCheckColumn(widget) ? checkColumnWidth : 0);
        QProxyStyle::drawControl(CE_MenuItem, &below, painter, widget);
    }

    static bool hasCheckColumn(const QWidget *widget)
    {
        return widget && widget->property("ostrelMenuCheckColumn").toBool();
    }

    void drawMenuItemWithCheckColumn(const QStyleOptionMenuItem &item, QPainter *painter, const QWidget *widget) const
    {
        if (item.menuItemType == QStyleOptionMenuItem::Separator) {
            QProxyStyle::drawControl(CE_MenuItem, &item, painter, widget);
            return;
        }
        // Fusion's icon column: as tall as most of the row, at least 21, and its 4-pixel offset.
        const int iconColumn = std::max({int(item.rect.height() * 0.79), item.maxIconWidth, 21});
        const int offset = 4;
        QStyleOptionMenuItem rest = item;
        rest.icon = QIcon();
        rest.checkType = QStyleOptionMenuItem::NotCheckable;
        rest.checked = false;
        rest.state &= ~(State_On | State_Off);
        rest.maxIconWidth = iconColumn + checkColumnWidth;
        QProxyStyle::drawControl(CE_MenuItem, &rest, painter, widget);

        const bool enabled = item.state & State_Enabled;
        const bool selected = item.state & State_Selected;
        if (item.checked) {
            const QRect column = visualRect(item.direction, item.rect,
                                            QRect(item.rect.left() + offset, item.rect.top(), checkColumnWidth, item.rect.height()));
            const QColor ink = item.palette.color(selected && enabled ? QPalette::HighlightedText : QPalette::Text);
            const QPointF c = QRectF(column).center();
            QPainterPath tick;
            tick.moveTo(c + QPointF(-4.5, 0.5));
            tick.lineTo(c + QPointF(-1.5, 3.5));
            tick.lineTo(c + QPointF(4.5, -3.5));
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
            painter->restore();
        }
        if (!item.icon.isNull()) {
            const int size = proxy()->pixelMetric(PM_SmallIconSize, &item, widget);
            const QIcon::Mode mode = !enabled ? QIcon::Disabled : (selected ? QIcon::Active : QIcon::Normal);
            const QPixmap pixmap = item.icon.pixmap(QSize(size, size), painter->device()->devicePixelRatio(), mode,
                                                    item.checked ? QIcon::On : QIcon::Off);
            const QRect column = visualRect(item.direction, item.rect,
                                            QRect(item.rect.left() + offset + checkColumnWidth, item.rect.top(), iconColumn,
                                                  item.rect.height()));
            QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
            target.moveCenter(column.center());
            painter->drawPixmap(target, pixmap);
        }
    }

    static bool drawHighContrastOutline(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                        const Appearance &appearance)
    {
        const bool menu = element == PE_PanelMenu || element == PE_FrameMenu;
        const bool field = element == PE_FrameLineEdit;
        const bool button = element == PE_PanelButtonCommand;
        if (!(menu || field || button || element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton || element == PE_Frame))
            return false;
        // Fields and frames hold text on the base colour; the rest sit on the window.
        const QColor beneath = option->palette.color(field || element == PE_Frame ? QPalette::Base : QPalette::Window);
        const QColor outline = compositeOver(SystemColors::color(SystemColor::separator, appearance), beneath);
        strokeOutline(element, option->rect, painter, outline, field || button);
        return true;
    }

    // A control's edge in `colour`: menus and frames square on the pixel grid, the rest at the base
    // style's own half-pixel placement, a radio round and `rounded` ones with its 2-pixel corners.
    static void strokeOutline(PrimitiveElement element, const QRect &bounds, QPainter *painter, const QColor &colour, bool rounded)
    {
        const QRect rect = bounds.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setPen(colour);
        painter->setBrush(Qt::NoBrush);
        if (element == PE_Frame || element == PE_PanelMenu || element == PE_FrameMenu) {
            painter->drawRect(rect);
        } else {
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->translate(0.5, 0.5);
            if (element == PE_IndicatorRadioButton)
                painter->drawEllipse(rect);
            else if (rounded)
                painter->drawRoundedRect(rect, 2, 2);
            else
                painter->drawRect(rect);
        }
        painter->restore();
    }
};
} // namespace

void styleContextMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->setFont(Typography::font(13));
    menu->setMinimumWidth(240);
    // Design points are logical pixels.
    menu->setProperty("ostrelMenuLineHeight", 24);
    for (QAction *action : menu->actions())
        styleContextMenu(action->menu());
}

QStyle *makeStyle()
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    return fusion ? new ControlsStyle(fusion) : nullptr;
}

QPalette palette(const Appearance &a)
{
    auto sys = [&](SystemColor n) { return SystemColors::color(n, a); };
    const QColor base = sys(SystemColor::textBackground);
    const QColor window = sys(SystemColor::windowBackground);
    auto solid = [&](const QColor &c, const QColor &over) { return compositeOver(c, over); };
    const QColor text = solid(sys(SystemColor::label), base);
    const QColor muted = solid(SystemAppearance::secondaryLabel().resolve(a), base);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, solid(sys(SystemColor::label), window));
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, ColorTokens::insetSurface().resolve(a));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, solid(ColorTokens::raisedControlSurface().resolve(a), window));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, sys(SystemColor::red));
    p.setColor(QPalette::Highlight, solid(sys(SystemColor::selectedTextBackground), base));
    p.setColor(QPalette::HighlightedText, sys(SystemColor::selectedText));
    p.setColor(QPalette::Link, ColorTokens::readableLinkColor().resolve(a));
    p.setColor(QPalette::LinkVisited, ColorTokens::readableLinkColor().resolve(a));
    p.setColor(QPalette::ToolTipBase, ColorTokens::elevatedTextBackground().resolve(a));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Mid, solid(sys(SystemColor::separator), base));
    p.setColor(QPalette::Dark, solid(SystemAppearance::outlineLabel().resolve(a), base));
    p.setColor(QPalette::Light, base);
    p.setColor(QPalette::Midlight, solid(sys(SystemColor::separator), base));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, 60));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor disabled = p.color(role);
        disabled = mixColors(disabled, 0.55, p.color(QPalette::Base));
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}

void applyPalette(QApplication &app)
{
    app.setPalette(palette(AppearanceMonitor::shared().current()));
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->styleSheet().isEmpty())
            continue;
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        w->update();
}

void install(QApplication &app)
{
    Typography::installFonts();
    DesignAccessibility::install();
    QFont font = Typography::font(13);
    app.setFont(font);
    if (QStyle *style = makeStyle())
        app.setStyle(style);
    SystemAppearance::apply(SystemAppearance::storedMode(UserDefaults::standard()));
    OverlayScrollers::install();
    auto repaint = [&app] { applyPalette(app); };
    repaint();
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, &app, repaint);
    QObject::connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, &app, repaint);
}

} // namespace ostrel::DesignSystem
