#pragma once

// The building blocks every settings page is made of: the page column and its sections, the
// rounded groups with their rows and dividers, a row of action buttons that falls back to a
// column when it does not fit, and the settings button look.

#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <optional>

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace ostrel {

// A page: sections stacked 28 points apart, full width, content at the leading edge.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget *parent = nullptr);
    void add(QWidget *section);

private:
    QVBoxLayout *m_layout;
};

// A section: an optional heading (15-point medium, marked as a header), then its content 12 apart.
// Only an absent title removes the heading; an empty one still makes the element.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(std::optional<QString> title, QWidget *parent = nullptr);
    void add(QWidget *content);
    QLabel *heading() const { return m_heading; }
    // The space between the heading and each part below it (12 unless a section gives its own).
    void setSpacing(int spacing);

protected:
    void changeEvent(QEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QLabel *m_heading = nullptr;
};

// The rounded card of related settings: the settings-group surface, radius 10, a 1-point
// separator stroke inside its edge.
class SettingsGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroup(QWidget *parent = nullptr);
    void add(QWidget *content);
    // A free-form stack padded 16 on every side, 12 between its views.
    QWidget *addContent();
    QWidget *addDivider();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
};

// A row: optional icon (22 wide), the title over an optional wrapping caption, at least 12 points
// of space, the trailing control at its own width. 16/12 padding, at least 58 high.
class SettingsGroupRow : public QWidget {
    Q_OBJECT
public:
    SettingsGroupRow(const QString &title, std::optional<QString> caption, std::optional<QString> icon, QWidget *control,
                     QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *captionLabel() const { return m_caption; }
    QWidget *control() const { return m_control; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    QLabel *m_title;
    QLabel *m_caption = nullptr;
    QLabel *m_icon = nullptr;
    std::optional<QString> m_iconName;
    QWidget *m_control;
};

// A separator line inset 16 left and right.
class SettingsGroupDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingsGroupDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Action buttons side by side 10 apart at their natural widths; one under the other when the
// width offered is too small for that.
class SettingsActions : public QWidget {
    Q_OBJECT
public:
    explicit SettingsActions(QWidget *parent = nullptr);
    void add(QWidget *button);
    bool vertical() const;
    // One button under the other, each centred, 12 apart, whatever the width (the setup's footer).
    void setStacked(bool stacked);
    // The buttons at the trailing edge instead of the leading one; set before adding any.
    void setTrailing();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);
    QBoxLayout *m_layout;
    bool m_stacked = false;
    bool m_trailing = false;
};

// A settings button: label padded 10/6, at least `minimumWidth` and 30 high, drawn as the subtle
// solid surface; a destructive one has a red title kept readable (5:1). It takes keyboard focus
// (Tab reaches it; Space and Return press it while enabled) and shows its ring while focused.
class SettingsButton : public QPushButton {
    Q_OBJECT
public:
    SettingsButton(const QString &title, bool destructive = false, double minimumWidth = 0, QWidget *parent = nullptr);
    bool destructive() const { return m_destructive; }
    // The prominent look of a step's action: the accent fill under a white label, no hover change.
    void setPrimary(bool primary);
    bool primary() const { return m_primary; }
    // A symbol drawn 11 points high before the title, 6 points apart; empty draws none.
    void setLeadingSymbol(const QString &symbol);
    QString leadingSymbol() const { return m_trailing ? QString() : m_symbol; }
    // The same symbol after the title (a link out: "arrow.up.right").
    void setTrailingSymbol(const QString &symbol);
    QString trailingSymbol() const { return m_trailing ? m_symbol : QString(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool m_destructive;
    double m_minimumWidth;
    bool m_primary = false;
    bool m_hovered = false;
    QString m_symbol;
    bool m_trailing = false;
};

// A switch as the settings rows use it.
class SettingsSwitch : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSwitch(bool on = false, QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    // Changes the state without emitting toggled (a model pushing its value).
    void setOn(bool on);
    QSize sizeHint() const override { return {38, 22}; }

signals:
    // The user flipped it.
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void flip();
    bool m_on;
};

// The common look of a settings page, applied once to its whole content: body text at regular
// weight, the accent pair colour as the tint (no high-contrast substitution; re-tinted when the
// accent changes), and the full width offered with the content at the leading edge. Buttons and
// switches of the page are SettingsButton and SettingsSwitch.
void applySettingsControlStyle(QWidget *page);

// A text painted by the contrast foreground: the secondary text colour, following the appearance.
void paintContrastForegroundText(QLabel *label);

} // namespace ostrel
