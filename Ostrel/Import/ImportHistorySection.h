#pragma once

// The import page's history: the account's past imports by day, where an open day shows its
// report by destination, loaded when it opens and again when its imports change. A request to
// show one import opens its day and scrolls the host to it. Days already shown keep their row
// (and the keyboard focus on it).

#include "Ostrel/Design/SettingsControls.h"
#include "OstrelKit/Import/ImportReceiptReport.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace ostrel {

class GuidedImportHistoryRow;
class ImportViewModel;

class ImportHistorySection : public SettingsSection {
public:
    // Opens one of a report's destinations.
    using OpenDestination = std::function<void(const ImportReceiptReport::Destination &, const ImportReceipt &)>;

    // `page`: the page the section is shown on, whose visibility decides whether it is drawn.
    ImportHistorySection(ImportViewModel &model, OpenDestination open, QWidget *page);

    // The host's scroll to one history day (the settings window's "import.history." anchor).
    void setRevealHistory(std::function<void(const QString &dayID)> reveal) { m_reveal = std::move(reveal); }
    // Drawn again from the model: `shown` by the page's spec; a request to show one import is
    // answered outside the first-run setup; `loadsData`: open days load their reports.
    void refresh(bool shown, bool onboarding, bool loadsData);
    // The model's history changed: drawn again and open days loaded, while shown.
    void historyChanged();
    // Open days load their report when their imports change (`all`: every open day, as when the
    // program comes back).
    void reloadOpenDays(bool all);
    // Another account: the days loaded for the last one are forgotten.
    void forgetLoadedDays() { m_loadedDays.clear(); }

private:
    struct DayView {
        QString id;
        QStringList receiptIDs;
        QWidget *item = nullptr;
        GuidedImportHistoryRow *row = nullptr;
        QWidget *report = nullptr;
        QString reportKey;
        QWidget *divider = nullptr;
    };
    // Answers a request to show one import of the history once its report is known.
    QCoro::Task<> revealRequested(QString id, bool loadsData);
    void rebuild();
    void refreshReport(DayView &view);
    // Opens or closes a day; `open` given, only when it is not so already.
    void toggleDay(const QString &dayID, std::optional<bool> open);

    QPointer<ImportViewModel> m_model;
    OpenDestination m_open;
    QWidget *m_page;
    std::function<void(const QString &)> m_reveal;
    QWidget *m_history = nullptr;
    QVBoxLayout *m_column = nullptr;
    std::vector<DayView> m_days;
    std::optional<QString> m_revealing;
    std::optional<QString> m_seenSelectedID;
    std::map<QString, QStringList> m_loadedDays; // day -> sorted ids its report was loaded for
};

} // namespace ostrel
