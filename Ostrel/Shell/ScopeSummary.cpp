/*
 * Builds the filter chips and, below them, the result line with its clear button, all in the
 * constructor. Nothing here rebuilds them, so a click only runs the callback it was given, and the
 * chip stays until the owner acts. Chips read the current appearance whenever they paint, while
 * the result label holds its colour in its palette and is recoloured on each appearance change.
 */
#include "Ostrel/Shell/ScopeSummary.h"

#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace ostrel {

namespace {
// One filter: its title and a remove button, on the metadata chip's outline.
class FilterChip : public QWidget {
public:
    FilterChip(const SidebarFilterToken &token, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ostrel.filter.") + token.id);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 0, 0);
        row->setSpacing(4);
        auto *title = new QLabel(token.title, this);
        // Plain text keeps a title that contains markup characters from being rendered as rich
        // text.
        title->setTextFormat(Qt::PlainText);
        title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium)));
        row->addWidget(title);
        auto *remove = new RowActionButton(QStringLiteral("xmark"),
                                           Strings::TextLookup::localizedText("Remove filter: ") + token.title, this);
        remove->setSide(22);
        // The callback is copied because `token` refers to an element of the caller's list, which
        // need not outlive this constructor. An empty function is skipped, since calling one
        // throws.
        connect(remove, &QAbstractButton::clicked, this, [action = token.remove] {
            if (action)
                action();
        });
        row->addWidget(remove);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The metadata chip's chrome: its fill and its outline.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of half a point keeps the outline within the widget, where its outer half
        // would otherwise be clipped.
        paintMetaChip(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), metaChip(false, false), AppearanceMonitor::shared().current());
    }
};

// "Clear filter": the inline action in the caption style, medium.
class ClearFilterButton : public StyledButton {
public:
    explicit ClearFilterButton(QWidget *parent) : StyledButton(parent)
    {
        m_titleFont = Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Medium));
    }
};

void paintResultText(QLabel *label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ContrastForeground::color(label, false));
    label->setPalette(palette);
}
} // namespace

SidebarScopeSummary::SidebarScopeSummary(QString scope, QString result, std::vector<SidebarFilterToken> filters,
                                         std::optional<std::function<void()>> clear, bool showsResult, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ostrel.scopeSummary"));
    // With neither filters nor a result the bottom margin drops to 0 too, so an empty summary
    // leaves no gap.
    const bool showsAnything = !filters.empty() || showsResult;
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 0, 14, showsAnything ? 8 : 0);
    stack->setSpacing(8);
    if (!filters.empty()) {
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(chips, 8, 8, false);
        for (const SidebarFilterToken &token : filters) {
            flow->addWidget(new FilterChip(token, chips));
            ++m_chips;
        }
        stack->addWidget(chips);
    }
    if (showsResult) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        m_result = new QLabel(result, this);
        m_result->setTextFormat(Qt::PlainText);
        m_result->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        const QString searchIn = Strings::TextLookup::localizedText("Search in ") + scope;
        m_result->setToolTip(searchIn);
        // An accessible name replaces the label's own text for a screen reader, so the result has
        // to be repeated in it.
        m_result->setAccessibleName(searchIn + QStringLiteral(", ") + result);
        paintResultText(m_result);
        // The label is the connection's context object: the connection ends with it, and the
        // captured pointer is never used after that.
        connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_result, [label = m_result] { paintResultText(label); });
        line->addWidget(m_result);
        line->addStretch(1);
        // The clear button needs the result line, a `clear` value and at least one filter;
        // otherwise clearButton() stays null. If `clear` holds an empty function the button still
        // appears, but a click does nothing.
        if (clear && !filters.empty()) {
            m_clear = new ClearFilterButton(this);
            m_clear->setLook(InlineActionStyle{6, true});
            m_clear->setTitle(Strings::TextLookup::localizedText("Clear filter"));
            connect(m_clear, &QAbstractButton::clicked, this, [action = *clear] {
                if (action)
                    action();
            });
            line->addWidget(m_clear);
        }
        stack->addLayout(line);
    }
}

} // namespace ostrel

#include "moc_ScopeSummary.cpp"
