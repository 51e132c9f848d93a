#pragma once

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/ButtonStyles.h"
#include "Ostrel/Design/SpinnerClock.h"
#include "Ostrel/Design/Typography.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <variant>

namespace ostrel {

using ButtonLook = std::variant<InlineActionStyle, SubtleSolidButtonStyle, HeaderActionStyle, AppPrimaryButtonStyle, AppAlertButtonStyle>;

// Return and Enter press `button` as Space does (once, not on auto-repeat); true when the key
// was taken.
bool clickOnReturn(QAbstractButton &button, QKeyEvent *event);

// A button that draws only its focus ring (radius 6): what it shows comes from its children or
// its owner's painting. It takes Tab, and Return presses it as Space does.
class RingOnlyButton : public QAbstractButton {
public:
    explicit RingOnlyButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A button drawn by one of the design system's looks: fill, darkening and border from the look's
// style, then the label (icon, title or both) at the style's opacity. Hover, press and enable changes
// repaint at once; nothing animates. Disabled dimming happens once (see Environment).
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit StyledButton(QWidget *parent = nullptr);

    void setLook(const ButtonLook &look);
    const ButtonLook &look() const { return m_look; }
    void setDestructiveRole(bool destructive);
    bool destructiveRole() const { return m_destructive; }
    void setIconName(const QString &icon);
    QString iconName() const { return m_icon; }
    void setTitle(const QString &title);
    QString title() const { return m_title; }
    const QFont &titleFont() const { return m_titleFont; }
    double iconPointSize() const { return m_iconPointSize; }

    // The state the look is drawn for, read from the widget and its environment.
    ButtonState currentState() const;
    ButtonSpec currentSpec() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Colours of the label; the default takes the style's foreground or the label colour.
    virtual std::optional<QColor> labelColor(const ButtonSpec &spec) const;
    virtual std::optional<QColor> iconColor(const ButtonSpec &spec) const;
    virtual void paintLeading(QPainter &painter, const QRectF &rect, const QColor &color);
    virtual bool showsLeading() const { return !m_icon.isEmpty(); }
    // Called after the title changed (its size may depend on whether there is one).
    virtual void titleChanged() {}

    // The look's fill, darkening and border and the focus ring over the whole button, at the
    // look's opacity; the label is the caller's.
    void paintChrome(QPainter &painter, const ButtonSpec &spec);
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // Return and Enter press it as Space does.
    void keyPressEvent(QKeyEvent *event) override;

    QFont m_titleFont;
    double m_iconPointSize = 13.5;
    double m_titleInset = 9;
    double m_fixedHeight = 0;     // 0: from the content
    double m_minimumWidth = 0;
    bool m_expands = false;
    double m_iconOpacity = 1;
    std::optional<double> m_square;   // icon-only square side

private:
    ButtonLook m_look = SubtleSolidButtonStyle{};
    bool m_destructive = false;
    QString m_icon;
    QString m_title;
};

// The standard action of detail headers, sheets and rows: an icon and an optional title in one of
// the header looks, coloured by its tone; busy swaps the icon for a spinner and disables it.
struct DetailActionButtonSpec {
    bool active = true;          // inherited enabled, own enabled, not busy
    bool buttonEnabled = true;
    bool destructiveRole = false;
    bool headerPresented = false;
    bool showsSpinner = false;
    bool usesGradient = false;
    std::optional<DynamicColor> labelColor;
    std::optional<DynamicColor> iconColor;
    double horizontalPadding = 0;
    double minimumWidth = 30;
    std::optional<double> maximumWidth;   // none: unbounded
    double height = 30;
    double hitCornerRadius = 8;
};

struct DetailActionButtonInput {
    ActionTone tone = ActionTone::neutral;
    HeaderActionStyle style = HeaderActionStyle::subtleSolid;
    bool busy = false;
    bool enabled = true;
    bool isPresented = false;
    bool hasTitle = false;
    bool expands = false;
    bool hasGradient = false;
    double titleInsetH = 9;
    bool inheritedEnabled = true;
    bool appActive = true;
    bool increasedContrast = false;
};

DetailActionButtonSpec detailActionButtonSpec(const DetailActionButtonInput &input);

class DetailActionButton : public StyledButton {
    Q_OBJECT
public:
    DetailActionButton(const QString &icon, const QString &help, QWidget *parent = nullptr);

    void setTone(ActionTone tone);
    void setStyle(HeaderActionStyle style);
    void setBusy(bool busy);
    void setActionEnabled(bool enabled);
    void setPresented(bool presented);
    void setExpands(bool expands);
    void setIconGradient(bool gradient);
    void setIconOpacity(double opacity);
    void setIconPointSize(double size);
    void setTitleInset(double inset);
    // The calendar drawer's header action: neutral, subtle solid, a 13.5-point icon at full
    // opacity without gradient, its title 9 in.
    void useDrawerHeaderLook();

    bool busy() const { return m_input.busy; }
    ActionTone tone() const { return m_input.tone; }
    // The busy spinner turns only while the button is on screen.
    bool spinning() const { return m_spinner->isActive(); }
    DetailActionButtonSpec spec() const;

protected:
    std::optional<QColor> labelColor(const ButtonSpec &spec) const override;
    std::optional<QColor> iconColor(const ButtonSpec &spec) const override;
    void paintLeading(QPainter &painter, const QRectF &rect, const QColor &color) override;
    bool showsLeading() const override { return true; }
    void titleChanged() override { refresh(); }
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    DetailActionButtonInput m_input;
    bool m_showsSpinner = false;
    SpinnerClock *m_spinner = nullptr;
    int m_phase = 0;
};

// A small square icon button for rows and cards, in the inline look (radius 6, hover shown).
class RowActionButton : public StyledButton {
    Q_OBJECT
public:
    RowActionButton(const QString &icon, const QString &help, QWidget *parent = nullptr);
    void setTone(ActionTone tone);
    void setSide(double side);
    void setIconPointSize(double size);

protected:
    std::optional<QColor> iconColor(const ButtonSpec &spec) const override;

private:
    ActionTone m_tone = ActionTone::neutral;
};

// The clear button of a search field: the neutral cross, 24 points square, named "Clear search".
class SearchClearButton : public RowActionButton {
    Q_OBJECT
public:
    explicit SearchClearButton(QWidget *parent = nullptr);
};

// An icon alone in the inline action style (radius 6, a fill under the pointer), in a square of
// the icon's side plus `inset` on each side, the icon in a colour of the caller's.
class InlineIconButton : public StyledButton {
    Q_OBJECT
public:
    InlineIconButton(double iconSide, double inset, QWidget *parent = nullptr);
    void setSymbol(const QString &icon, const QColor &tint);
    QColor tint() const { return m_tint; }

protected:
    std::optional<QColor> iconColor(const ButtonSpec &spec) const override;

private:
    QColor m_tint;
};

} // namespace ostrel
