#pragma once

// The source choice of a guided import: a rounded group of source buttons in two columns, one
// column while the picker is narrower than 440 points.

#include "Ostrel/Design/FocusRing.h"
#include "OstrelKit/Import/GuidedImportSource.h"

#include <QtCore/QHash>
#include <QtGui/QIcon>
#include <QtWidgets/QPushButton>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QPainter;

namespace ostrel {

class GuidedImportSourceButton : public QPushButton {
    Q_OBJECT
public:
    GuidedImportSourceButton(GuidedImportSource source, QString caption, QWidget *parent = nullptr);
    GuidedImportSource source() const { return m_source; }
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // Inside the first-run setup the label is at least 48 high, elsewhere 66.
    void setOnboarding(bool onboarding);
    // The corners this cell shares with the picker's rounded group: its hover fill and focus ring
    // follow them.
    void setGroupCorners(FocusRing::Corners corners);
    FocusRing::Corners groupCorners() const { return m_corners; }
    static QFont titleFont();
    static QFont captionFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int textWidth(int width) const;
    QString m_caption;
    GuidedImportSource m_source;
    bool m_onboarding = false;
    bool m_hovered = false;
    FocusRing::Corners m_corners;
};

// The installed application's own icon of a source, from its desktop entry. Each source is looked
// up once per run, found or not: an application installed later shows after the next start.
class GuidedImportAppIcons {
public:
    static GuidedImportAppIcons &shared();
    std::optional<QIcon> icon(GuidedImportSource source);
    // The desktop entry names the source's application goes by on Linux; none for sources
    // without a Linux application.
    static QStringList desktopIds(GuidedImportSource source);

private:
    std::map<GuidedImportSource, std::optional<QIcon>> m_looked;
};

// The 48-point picture of a source: the installed application's icon when there is one, else its
// symbol at 28 points in the secondary foreground.
class GuidedImportSourceGlyph : public QWidget {
    Q_OBJECT
public:
    explicit GuidedImportSourceGlyph(GuidedImportSource source, QWidget *parent = nullptr);
    static QString symbol(GuidedImportSource source);
    // The side of the square an application icon is fitted into, inside the 48-point frame.
    static int pictureSide(GuidedImportSource source);
    // Paints the picture of `source` centred in the 48-point `frame`.
    static void paint(QPainter &painter, const QRect &frame, GuidedImportSource source, const QColor &symbolColor, double dpr,
                      GuidedImportAppIcons &icons = GuidedImportAppIcons::shared());
    GuidedImportSource source() const { return m_source; }
    void setSource(GuidedImportSource source);
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GuidedImportSource m_source;
};

class GuidedImportSourcePicker : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(GuidedImportSource)>;
    GuidedImportSourcePicker(std::vector<GuidedImportSource> sources, Choose choose, QWidget *parent = nullptr);
    // The caption under a source's title: how it is reached.
    static QString methodCaption(GuidedImportSource source, const QHash<QString, bool> &connectionAvailability);
    void setConnectionAvailability(const QHash<QString, bool> &availability);
    void setOnboarding(bool onboarding);
    // Files and folders let go over the grid: `takes` says whether one would be taken now, `drop`
    // gets the local paths in drop order. Without them the grid takes no drops.
    void setFileDrop(std::function<bool()> takes, std::function<void(const QStringList &paths)> drop);
    // A drag of files is over the grid and would be taken: the accent outline shows.
    bool dropTargeted() const { return m_dropTargeted; }
    bool compact() const { return m_compact; }
    int columns() const { return m_compact ? 1 : 2; }
    const std::vector<GuidedImportSourceButton *> &buttons() const { return m_buttons; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setDropTargeted(bool targeted);
    // Each row's top and height at `width`, for the columns that width gives.
    std::vector<std::pair<int, int>> rows(int width) const;
    void arrange();
    std::vector<GuidedImportSourceButton *> m_buttons;
    QHash<QString, bool> m_availability;
    bool m_compact = false;
    bool m_dropTargeted = false;
    std::function<bool()> m_takesDrop;
    std::function<void(const QStringList &)> m_drop;
};

} // namespace ostrel
