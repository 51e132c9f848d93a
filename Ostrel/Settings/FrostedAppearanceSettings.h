#pragma once

// The "Colors and background" pane of the Appearance page: the accent colour dropdown, whether a
// picture lies behind the window's frosted surfaces, which one (chosen in a sheet of photos, park
// scenes, solid colours and the user's own picture), and how strongly the surfaces cover it.
// Every choice goes straight to the stored settings; the pane keeps only its sheet and a running
// import.

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Appearance/FrostedAppearance.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtGui/QImage>

#include <functional>

class QLabel;
class QSlider;

namespace ostrel {

class FrostedSettings;
class MiddleTruncatedLabel;
class QuietActionButton;

// One colour of the accent palette: a 24-point circle, a ring and a checkmark when chosen.
class AccentSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    AccentSwatchButton(AppPrimaryColor::Choice choice, QWidget *parent = nullptr);
    AppPrimaryColor::Choice choice() const { return m_choice; }
    void setSelected(bool selected);
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppPrimaryColor::Choice m_choice;
    bool m_selected = false;
    bool m_highlighted = false;
};

// The accent colour row's control: a swatch of the current colour and a chevron; pressing it opens
// a palette of the five colours below it. Arrow keys move a ring around the palette (wrapping),
// Return, Space or Enter choose the ringed colour, Escape closes; focus comes back to the button.
class AccentColorDropdown : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccentColorDropdown(AppPrimaryColor &model, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QFrame *palette() const { return m_palette; }
    bool showing() const { return m_palette && m_palette->isVisible(); }
    std::optional<AppPrimaryColor::Choice> highlightedChoice() const { return m_highlighted; }
    bool keyboardNavigating() const { return m_navigating; }
    // The palette's key handling; true when the key was taken.
    bool handleKey(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void close();
    void showSelection();
    void choose(AppPrimaryColor::Choice choice);
    void moveHighlight(int step);
    void renderPalette();

    AppPrimaryColor &m_model;
    QPointer<QFrame> m_palette;
    std::vector<AccentSwatchButton *> m_swatches;
    std::optional<AppPrimaryColor::Choice> m_highlighted;
    bool m_navigating = false;
};

// One tile of the background chooser: the picture (or colour) over its name, a checkmark, a
// label-coloured outline and a faint wash when chosen.
class BackgroundChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    BackgroundChoiceButton(FrostedAppearance::Background choice, bool compact, QWidget *parent = nullptr);
    FrostedAppearance::Background choice() const { return m_choice; }
    void setSelected(bool selected);
    bool selected() const { return m_selected; }
    // The picture of the user's own background (the custom tile only).
    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        update();
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FrostedAppearance::Background m_choice;
    bool m_compact;
    bool m_selected = false;
    QImage m_picture;
    // A built-in background's picture at the tile's size.
    QImage m_builtIn;
};

class FrostedAppearanceSettings : public QWidget {
    Q_OBJECT
public:
    // Chooses a picture file; an empty text when the person cancelled. Tests hand their own.
    using ImagePicker = std::function<QString(QWidget *parent)>;

    explicit FrostedAppearanceSettings(FrostedSettings &settings, QWidget *parent = nullptr);

    void setImagePicker(ImagePicker picker) { m_picker = std::move(picker); }
    // The chooser sheet (opened by "Change…").
    void openChooser();
    QDialog *chooser() const { return m_chooser; }
    AccentColorDropdown *accentDropdown() const { return m_accent; }
    QSlider *opacitySlider() const { return m_opacity; }
    MiddleTruncatedLabel *currentName() const { return m_currentName; }
    MiddleTruncatedLabel *customCaption() const { return m_customCaption; }
    QLabel *failureText() const { return m_failure; }
    bool importing() const { return m_importing; }
    // What the chooser's buttons do.
    void chooseBackground(FrostedAppearance::Background background);
    void useCustomImage();
    void removeCustomImage();
    // Prepares and stores a picked file off the main thread; `done` runs here once it is settled.
    void importImage(const QString &path, std::function<void()> done = {});

    // Whether the appearance draws solid surfaces whatever the choice (reduce transparency or
    // increased contrast).
    static bool forcesSolidBackground(const QWidget *widget);
    // The thumbnail of a background for the current settings: a picture, else a plain colour
    // (returned as a 1x1 image), else a null image.
    static QImage thumbnail(FrostedAppearance::Background background, const QString &customImage);

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void buildChooser();
    void renderChooser();

    FrostedSettings &m_settings;
    ImagePicker m_picker;
    AccentColorDropdown *m_accent = nullptr;
    SettingsSwitch *m_enabled = nullptr;
    QWidget *m_currentDivider = nullptr;
    QWidget *m_currentRow = nullptr;
    QLabel *m_currentThumb = nullptr;
    MiddleTruncatedLabel *m_currentName = nullptr;
    QWidget *m_visibilityDivider = nullptr;
    QWidget *m_visibility = nullptr;
    QSlider *m_opacity = nullptr;
    QLabel *m_solidNote = nullptr;
    QPointer<QDialog> m_chooser;
    std::vector<BackgroundChoiceButton *> m_tiles;
    QuietActionButton *m_choose = nullptr;
    QAbstractButton *m_useCustom = nullptr;
    QuietActionButton *m_remove = nullptr;
    MiddleTruncatedLabel *m_customCaption = nullptr;
    QLabel *m_failure = nullptr;
    QLabel *m_unavailable = nullptr;
    QWidget *m_chooserList = nullptr;
    bool m_importing = false;
    std::optional<QString> m_importFailure;
};

} // namespace ostrel
