/*
 * Edits a working copy of a task list in a dialog and hands the result out through the saved
 * signal. Typing and clicks change m_draft and then call refresh(), which derives the tile, the
 * marked icon, the ringed swatch and the Save button's state from the draft and the current
 * appearance. The buttons never decide what is chosen; they show what refresh() tells them.
 * Buttons and choices are paired by index, so both must keep one order. The Save button and Return
 * both end in save(), while Cancel rejects the dialog and emits nothing.
 */
#include "Ostrel/Tasks/ListEditorSheet.h"

#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/DesignAccessibility.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Tasks/TaskListColor.h"

#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {

QLabel *sectionLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
    return label;
}

// A plain button: a filled circle of 22 points in a 36-point square, clickable inside the
// 36-point circle, the chosen one ringed inside that square; no button surface behind it.
class ColorSwatchButton final : public QAbstractButton {
public:
    explicit ColorSwatchButton(QWidget *parent) : QAbstractButton(parent)
    {
        // The painting below counts on this size: the fill's 7-point margin is (36 - 22) / 2.
        setFixedSize(36, 36);
        // One of six, read by its selection as the chosen colour (not a toggle of its own).
        DesignAccessibility::setSelected(this, false);
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab; a click chooses the colour and leaves the keyboard where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    void setSwatch(const QColor &fill, bool chosen, const QColor &ring, double ringWidth)
    {
        // The colours are stored on every call, because a new appearance can change them while the
        // choice stays the same.
        m_fill = fill;
        m_ring = ring;
        m_ringWidth = ringWidth;
        // refresh() calls this for every swatch at each typed letter, so assistive technology is
        // told only when the choice really changes.
        if (chosen != m_chosen) {
            m_chosen = chosen;
            DesignAccessibility::setSelected(this, chosen);
            DesignAccessibility::announceChecked(this);
        }
        update();
    }
    bool chosen() const { return m_chosen; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    bool hitButton(const QPoint &pos) const override
    {
        // Measures from the pixel's middle to the centre at (18, 18). Pixel (5, 5) is 12.5 away on
        // both axes, 312.5 in squares against a limit of 324, so it hits; pixel (4, 4) gives 364.5
        // and misses.
        const QPointF offset = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
        return offset.x() * offset.x() + offset.y() * offset.y() <= 18.0 * 18.0;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawEllipse(QRectF(7, 7, 22, 22));
        if (m_chosen) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(m_ring, m_ringWidth));
            // A pen straddles its path, so half its width is taken off each side to keep the ring
            // from being clipped. A ring 3 wide then covers points 0 to 3, just up to where the
            // focus ring's gap begins.
            const double inset = m_ringWidth / 2;
            painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        }
        // In the gap between the fill and the chosen ring, so that both show.
        const QRectF gap = QRectF(rect()).adjusted(3, 3, -3, -3);
        FocusRing::paintIfFocused(painter, this, gap, gap.width() / 2);
    }

private:
    QColor m_fill;
    QColor m_ring;
    double m_ringWidth = 2;
    bool m_chosen = false;
};

// One icon of the grid on the subtle solid surface; the chosen one is drawn presented, in the
// list's colour, with an outline over it.
class IconChoiceButton final : public StyledButton {
public:
    explicit IconChoiceButton(const QString &symbol, QWidget *parent) : StyledButton(parent)
    {
        setIconName(symbol);
        m_iconPointSize = 16;
        m_titleInset = 0;
        // One of twelve, read by its selection as the chosen icon.
        DesignAccessibility::setSelected(this, false);
    }
    // Takes the whole visible state at once. The outline's colour and width are kept even for an
    // icon that is not chosen, where paintEvent() leaves them unused.
    void setChoice(bool chosen, const QColor &icon, const QColor &outline, double outlineWidth)
    {
        SubtleSolidButtonStyle look;
        look.isPresented = chosen;
        setLook(look);
        // Guarded as in the swatch: a redraw without a new choice must not be announced.
        if (chosen != m_chosen) {
            m_chosen = chosen;
            DesignAccessibility::setSelected(this, chosen);
            DesignAccessibility::announceChecked(this);
        }
        m_icon = icon;
        m_outline = outline;
        m_outlineWidth = outlineWidth;
        update();
    }
    // The height never falls below 40, and a taller base hint wins.
    QSize sizeHint() const override { return {StyledButton::sizeHint().width(), std::max(40, StyledButton::sizeHint().height())}; }

protected:
    // Ignores the button state in the spec, so the icon's colour comes from refresh() alone.
    std::optional<QColor> iconColor(const ButtonSpec &) const override { return m_icon; }
    void paintEvent(QPaintEvent *event) override
    {
        // The base paints first; otherwise its surface would cover the outline.
        StyledButton::paintEvent(event);
        if (!m_chosen)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = m_outlineWidth / 2;
        QPainterPath outline;
        // The corner radius shrinks with the inset so that the stroke's outer edge keeps a radius
        // of 8: an outline 2 wide is inset by 1 and drawn at radius 7.
        outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8 - inset, 8 - inset);
        painter.strokePath(outline, QPen(m_outline, m_outlineWidth));
    }

private:
    QColor m_icon;
    QColor m_outline;
    double m_outlineWidth = 1;
    bool m_chosen = false;
};

} // namespace

const std::vector<QString> &ListEditorSheet::iconChoices()
{
    // Built once and kept, so the returned reference stays valid. The order here is both the order
    // in the grid and the index into m_icons.
    static const std::vector<QString> icons = {
        QStringLiteral("list.bullet"), QStringLiteral("star"),  QStringLiteral("flag"), QStringLiteral("briefcase"),
        QStringLiteral("house"),       QStringLiteral("person"), QStringLiteral("book"), QStringLiteral("cart"),
        QStringLiteral("heart"),       QStringLiteral("graduationcap"), QStringLiteral("hammer"), QStringLiteral("leaf"),
    };
    return icons;
}

std::vector<std::optional<QString>> ListEditorSheet::colorChoices()
{
    return TaskListColors::pickerOptions();
}

bool ListEditorSheet::canSave(const ListDraft &draft)
{
    // Trims only for the test: a name of spaces fails, while a name with spaces around it passes
    // and keeps them in the draft.
    return !draft.name.trimmed().isEmpty();
}

// The draft is moved into m_draft, so the body must read the member and not the emptied parameter.
ListEditorSheet::ListEditorSheet(ListDraft draft, QWidget *parent)
    : QDialog(parent)
    , m_draft(std::move(draft))
    , m_appearance(AppearanceMonitor::shared().current())
{
    setObjectName(QStringLiteral("tasks.list-editor"));
    // Tests whether an id is present, not its value, so an id of 0 still counts as an existing
    // list. The heading below reads this title back, so it has to be set first.
    setWindowTitle(m_draft.id ? Strings::Tasks::editList() : Strings::Tasks::newList());
    setFixedWidth(380);
    keepSheetToContent(this);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    m_tile = new QLabel(this);
    m_tile->setObjectName(QStringLiteral("tasks.list-editor.tile"));
    m_tile->setFixedSize(40, 40);
    m_tile->setAlignment(Qt::AlignCenter);
    // The title beside it says what the sheet is; the tile only pictures the list.
    DesignAccessibility::setDecorative(m_tile);
    header->addWidget(m_tile);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("tasks.list-editor.title"));
    title->setFont(Typography::font(19, QFont::Bold));
    DesignAccessibility::setRole(title, QAccessible::Heading);
    header->addWidget(title, 1);
    column->addLayout(header);

    auto *nameBox = new QVBoxLayout;
    nameBox->addWidget(sectionLabel(Strings::App::name(), this));
    // The application's field with its focus outline, at the large control size.
    auto *field = new AppTextField(this);
    field->setObjectName(QStringLiteral("tasks.list-editor.name.field"));
    field->setShowsFocusOutline(true);
    m_name = field->lineEdit();
    m_name->setText(m_draft.name);
    m_name->setObjectName(QStringLiteral("tasks.list-editor.name"));
    field->setControlSize(ControlSize::large);
    m_name->setPlaceholderText(Strings::App::listName());
    m_name->setAccessibleName(Strings::App::listName());
    // textEdited reports the user's edits but not setText(), so filling the field from code does
    // not write to the draft.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_draft.name = text;
        refresh();
    });
    nameBox->addWidget(field);
    column->addLayout(nameBox);

    auto *iconBox = new QVBoxLayout;
    iconBox->addWidget(sectionLabel(Strings::App::icon(), this));
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    for (std::size_t i = 0; i < iconChoices().size(); ++i) {
        const QString symbol = iconChoices()[i];
        auto *button = new IconChoiceButton(symbol, this);
        button->setObjectName(QStringLiteral("tasks.list-editor.icon.") + symbol);
        button->setToolTip(Strings::App::listIconLabel(symbol));
        button->setAccessibleName(Strings::App::listIconLabel(symbol));
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The symbol is captured by value because the click comes long after the loop's variable
        // is gone.
        connect(button, &QAbstractButton::clicked, this, [this, symbol] {
            m_draft.icon = symbol;
            refresh();
        });
        // Six to a row: index 7, the cart, lands in row 1, column 1.
        grid->addWidget(button, int(i / 6), int(i % 6));
        m_icons.push_back(button);
    }
    iconBox->addLayout(grid);
    column->addLayout(iconBox);

    auto *colorBox = new QVBoxLayout;
    colorBox->addWidget(sectionLabel(Strings::App::color(), this));
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(12);
    const std::vector<std::optional<QString>> colors = colorChoices();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const std::optional<QString> value = colors[i];
        auto *button = new ColorSwatchButton(this);
        button->setObjectName(QStringLiteral("tasks.list-editor.color.%1").arg(i));
        // The name is looked up by position, so it fits only while the names follow the order of
        // colorChoices().
        button->setToolTip(Strings::App::listColorName(int(i)));
        button->setAccessibleName(Strings::App::listColorName(int(i)));
        // The optional is copied as it is, so an entry without a value clears the draft's colour.
        connect(button, &QAbstractButton::clicked, this, [this, value] {
            m_draft.color = value;
            refresh();
        });
        swatches->addWidget(button);
        m_colors.push_back(button);
    }
    // Takes up the spare width, which keeps the swatches together at the leading edge.
    swatches->addStretch(1);
    colorBox->addLayout(swatches);
    column->addLayout(colorBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto *cancel = new DialogActionButton(Strings::Common::cancel(), ButtonRole::cancel, this);
    cancel->setObjectName(QStringLiteral("tasks.list-editor.cancel"));
    cancel->setAction([this] { reject(); });
    buttons->addWidget(cancel);
    // The filled accent button; Return reaches it through the sheet (see keyPressEvent).
    m_save = new DialogActionButton(m_draft.id ? Strings::Common::save() : Strings::Tasks::create(), ButtonRole::none, this);
    m_save->setObjectName(QStringLiteral("tasks.list-editor.save"));
    m_save->setPrimary(true);
    m_save->setDefaultAction(false);
    m_save->setAction([this] { save(); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // The first pass has to wait until here, since it uses the tile, both button lists and m_save.
    refresh();
    // A switch of light, dark or contrast while the sheet is open redraws it in the new look.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this,
            [this] { setAppearance(AppearanceMonitor::shared().current()); });
}

// Changes only the look; the draft stays, so a half-typed name survives a switch of appearance.
void ListEditorSheet::setAppearance(const Appearance &appearance)
{
    m_appearance = appearance;
    refresh();
}

// The timer has the name field as its context, so if the field is destroyed before the next turn,
// the call is dropped.
void ListEditorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // On the next turn, so the name can be typed at once.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
}

void ListEditorSheet::save()
{
    // Checked here too, because Return calls this directly and a disabled button would not stop
    // it.
    if (!canSave(m_draft))
        return;
    // Emitted before accept(), so a directly connected receiver has the draft before the dialog
    // reports that it finished.
    Q_EMIT saved(m_draft);
    accept();
}

void ListEditorSheet::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        save();
        // Accepted even when save() refused, so Return on a blank name does nothing and goes no
        // further. Keys not handled here go to QDialog, where Escape rejects the sheet.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Can be called at any time after construction, and repeated calls give the same result. It does
// not write the name back to the field, which would move the cursor while the user types.
void ListEditorSheet::refresh()
{
    const QColor tint = ListColorPaint::color(m_draft.color).resolve(m_appearance);
    const QColor label = SystemColors::color(SystemColor::label, m_appearance);
    // The text background behind the whole sheet, labels in the label colour.
    QPalette surface = palette();
    // Starting from the current palette, only these two roles change; the others keep their
    // colours.
    surface.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, m_appearance));
    surface.setColor(QPalette::WindowText, label);
    setPalette(surface);
    QColor wash = tint;
    wash.setAlphaF(0.1f);
    // HexArgb keeps the alpha in the style sheet; the plain form of name() would drop it and paint
    // a solid tile.
    m_tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(wash.name(QColor::HexArgb)));
    m_tile->setPixmap(Icons::pixmap(m_draft.icon, 16, tint, false, devicePixelRatioF()));

    const QColor secondary = SystemAppearance::secondaryTextColor().resolve(m_appearance);
    QColor outline = SystemColors::color(SystemColor::label, m_appearance);
    outline.setAlphaF(0.5f);
    const double outlineWidth = m_appearance.increasedContrast ? 2 : 1;
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        // An icon outside the twelve marks no button, yet the tile shows it and the draft keeps it
        // until another is clicked.
        const bool chosen = iconChoices()[i] == m_draft.icon;
        // The cast relies on the constructor filling m_icons with IconChoiceButton objects;
        // m_colors depends on its own type in the same way.
        static_cast<IconChoiceButton *>(m_icons[i])->setChoice(chosen, chosen ? tint : secondary, outline, outlineWidth);
    }
    const std::vector<std::optional<QString>> colors = colorChoices();
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        // Two empty optionals compare equal, so a draft without a colour marks the entry without
        // one, if the options hold it. A colour that is not among the options rings no swatch.
        const bool chosen = colors[i] == m_draft.color;
        static_cast<ColorSwatchButton *>(m_colors[i])->setSwatch(ListColorPaint::color(colors[i]).resolve(m_appearance), chosen,
                                                                 label, m_appearance.increasedContrast ? 3 : 2);
    }
    // Runs after each edit, so the first visible letter enables the button and deleting the last
    // one disables it.
    m_save->setEnabled(canSave(m_draft));
}

} // namespace ostrel

#include "moc_ListEditorSheet.cpp"
