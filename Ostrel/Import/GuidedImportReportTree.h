#pragma once

// The report of one import, grouped by where its items went: one section per group (a disclosure
// header with the group's icon, title and count, an open button, then its items), each item a row
// that opens it when it is still there. The tree reads the receipt and calls its host; which
// groups are closed is kept by the host when it gives a place for that, else by the tree.

#include "OstrelKit/Import/ImportReceiptReport.h"

#include <QtCore/QSet>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace ostrel {

class RowActionButton;

// One imported item: its kind's icon for a task, its title over what became of it, and an arrow
// when it can be opened. Only then is it a button.
class GuidedImportReportEntryRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit GuidedImportReportEntryRow(ImportReceipt::Entry entry, QWidget *parent = nullptr);
    const ImportReceipt::Entry &entry() const { return m_entry; }
    bool openable() const { return m_openable; }
    // "Task" or "Note", the shown title, and the status when there is one.
    QString spokenLabel() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kPadding = 12;
    static constexpr double kHoverRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return m_openable && rect().contains(pos); }

private:
    struct Geometry {
        QRect icon, title, status, arrow;
        QStringList titleLines;
        int height = 0;
    };
    Geometry geometryFor(int width) const;

    ImportReceipt::Entry m_entry;
    QString m_title;
    std::optional<QString> m_status;
    bool m_openable = false;
    bool m_hovered = false;
};

// A group's disclosure header: chevron, the kind's icon, the title and the count of its items.
class GuidedImportReportSectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    GuidedImportReportSectionHeader(QString title, QString count, bool tasks, QWidget *parent = nullptr);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    const QString &count() const { return m_count; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void expansionRequested(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_count;
    bool m_tasks;
    bool m_expanded = false;
    bool m_hovered = false;
};

class GuidedImportReportTree : public QWidget {
    Q_OBJECT
public:
    using OpenGroup = std::function<void(const ImportReceiptReport::ReportGroup &)>;
    using OpenItem = std::function<void(const ImportReceipt::Entry &)>;
    // The host's place for the closed groups: read it, and write a new set back.
    struct CollapsedBinding {
        std::function<QSet<QString>()> get;
        std::function<void(QSet<QString>)> set;
    };

    GuidedImportReportTree(ImportReceipt receipt, OpenGroup openGroup, OpenItem openItem,
                           std::optional<CollapsedBinding> collapsed = std::nullopt, QWidget *parent = nullptr);

    QSet<QString> collapsedGroups() const;
    // The sections again from the collapsed set (after the host's set changed).
    void syncExpansion();

    static constexpr int kSectionSpacing = 16;
    static constexpr int kEntryIndent = 28;

private:
    void setGroupExpanded(const QString &id, bool expanded);

    struct Section {
        ImportReceiptReport::ReportGroup group;
        GuidedImportReportSectionHeader *header;
        QWidget *entries;
    };
    ImportReceipt m_receipt;
    OpenGroup m_openGroup;
    OpenItem m_openItem;
    std::optional<CollapsedBinding> m_binding;
    QSet<QString> m_localCollapsed;
    std::vector<Section> m_sections;
};

} // namespace ostrel
