#pragma once

// What the palette's results panel shows, as plain values: the state view or the sections with
// their headers and rows, the footer and the panel's height.

#include "Ostrel/QuickOpen/QuickOpenPalette.h"
#include "OstrelKit/Strings/QuietStateContent.h"

namespace ostrel {

struct QuickOpenPanelSpec {
    enum class State { none, noType, loading, recentsText, searchText };
    struct Line {
        enum class Kind { header, row, note } kind = Kind::row;
        QString text;       // header and note text; the row's title
        QString detail;     // the row's detail line
        QString tooltip;
        QString symbol;
        QuickOpenItem item; // rows only
        bool active = false;
        friend bool operator==(const Line &, const Line &) = default;
    };

    State state = State::none;
    QuietStateContent content;
    QString symbol;
    bool showsRetry = false;
    bool showsClearSearch = false;
    bool showsChooseTypes = false;

    std::vector<Line> lines;
    bool showsFooter = false;
    bool showsClearRecents = false;
    QString footerText;

    int listHeight = 0;
    int panelHeight = 0;

    static constexpr int kFieldRowRevealed = 44;
    static constexpr int kFieldRowResting = 32;
    static constexpr int kFooterHeight = 30;
    static constexpr int kListMaxHeight = 290;
    static constexpr int kRowHeight = 44;

    // The field row's accessibility value for the type button and its help text.
    static QString typeButtonHelp(const QuickOpenTypeFilter &filter);
    static QString typeButtonValue(const QuickOpenTypeFilter &filter);

    static QuickOpenPanelSpec make(const QuickOpenPalette &palette, double availableHeight);
};

} // namespace ostrel
