#pragma once

// The archive section: archived meetings and notes and deleted notes under two tabs, a preview
// of the selected item with restore, open and permanent delete.

#include "Ostrel/Archive/ArchiveModel.h"
#include "Ostrel/Window/AppNavigation.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ostrel {

class SessionScrollMarker;

class SidebarTabBar;

class ArchivePage : public QWidget {
    Q_OBJECT
public:
    // `sidebarCollapsed` is the host's flag for the sidebar; none keeps one of the page's own.
    ArchivePage(std::unique_ptr<ArchiveModel> model, QWidget *parent = nullptr,
                app::AppNavigation::CollapsedBinding sidebarCollapsed = {});
    // The program's page: the service, the read cache, the save and operation queues.
    static ArchivePage *make(std::function<void(QString)> openMeeting, std::function<void(QString, bool deleted)> openNote,
                             app::AppNavigation::CollapsedBinding sidebarCollapsed = {}, QWidget *parent = nullptr);

    ArchiveModel &model() { return *m_model; }

    QWidget *sidebar() const { return m_sidebar; }
    QWidget *detail() const { return m_detail; }
    app::AppNavigation *navigation() const { return m_navigation; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void renderList();
    void renderDetail();
    void showRowMenu(const ArchiveItem &item, const QPoint &at);
    void askToDelete(const ArchiveItem &item);

    std::unique_ptr<ArchiveModel> m_model;
    app::AppNavigation *m_navigation = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    SidebarTabBar *m_tabs = nullptr;
    QWidget *m_notice = nullptr;
    QScrollArea *m_listScroll = nullptr;
    // Each item's document keeps its own scroll place ("archive:document:" and the item's id).
    SessionScrollMarker *m_documentScroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QVBoxLayout *m_document = nullptr;
    QStringList m_listSignature;
    // The tab whose scroll position the list shows ("archive:list:" and the tab), and whether
    // that position is still to be put back once the tab has rows to show.
    QString m_listContext;
    bool m_listRestorePending = false;
    bool m_placingList = false;
};

} // namespace ostrel
