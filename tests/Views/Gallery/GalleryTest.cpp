/*
 * Builds pages of widgets in fixed states and saves a picture of each in every appearance, for a
 * person to compare. The page builders return a widget without a parent, and the test owns it,
 * shows it, grabs it and drops it before the next one is built. The appearance override and the
 * application palette have to be set before a builder runs, since some colours are resolved while
 * a page is being built. The nudge and the menu have renderers of their own that return an image
 * in place of a widget. main prepares the environment first, because Qt reads parts of it when the
 * application object is created.
 */
#include "tests/support/TempFolder.h"
#include "Platform/Compositor/DesktopCompositor.h"
#include "Ostrel/Design/ActionButtons.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/CommandMenu.h"
#include "Ostrel/Design/ContactSupportSheet.h"
#include "Ostrel/Design/DelayedProgressView.h"
#include "Ostrel/Design/DesignSystem.h"
#include "Ostrel/Design/Dialogs.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/FollowUpEmail.h"
#include "Ostrel/Design/Layouts.h"
#include "Ostrel/Design/ListNavigation.h"
#include "Ostrel/Design/ListSelection.h"
#include "Ostrel/Design/LoginWelcomeWordmark.h"
#include "Ostrel/Design/MediaPreviewOverlay.h"
#include "Ostrel/DesignMedia/PdfPreview.h"
#include "Ostrel/Design/RowChrome.h"
#include "Ostrel/Design/SelectableMarkdownText.h"
#include "Ostrel/Design/SmallViews.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/Recording/RecordNudge.h"

#include <QCoro/QCoroTask>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace ostrel::test {

namespace {

// The environment variable wins over the folder compiled in as a macro. qgetenv gives an empty
// array for a variable that is not set, so unset and empty are treated alike and both fall back to
// the macro.
QString outputDir()
{
    const QByteArray overridden = qgetenv("OSTREL_GALLERY_DIR");
    return overridden.isEmpty() ? QStringLiteral(OSTREL_GALLERY_DIR) : QString::fromUtf8(overridden);
}

// The label belongs to the given parent from the start, so callers only have to place it in a
// layout.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::DemiBold)));
    return label;
}

// A titled section of the page: a caption over a row of widgets.
QWidget *section(const QString &title, const std::vector<QWidget *> &widgets, QWidget *parent, bool vertical = false)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(caption(title, box));
    // The two layout classes are siblings, so the conditional needs one branch cast to their
    // common base before it has a type. The row has no owner until addLayout() below hands it to
    // the box.
    QBoxLayout *row = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout) : new QHBoxLayout;
    row->setSpacing(10);
    for (QWidget *w : widgets) {
        // The widgets usually arrive without a parent, and the row is not yet installed on a
        // widget that could adopt them. Setting the parent here gives each one an owner at once,
        // so the whole section is freed along with the page.
        w->setParent(box);
        // An empty alignment lets a widget fill the width of a vertical section. In a horizontal
        // row, centring keeps each widget at its own height, so small and tall controls line up on
        // their middles.
        row->addWidget(w, 0, vertical ? Qt::Alignment() : Qt::AlignVCenter);
    }
    // The stretch takes the spare width of a horizontal row, which keeps the widgets together at
    // the left instead of spreading them over the page.
    if (!vertical)
        row->addStretch(1);
    layout->addLayout(row);
    return box;
}

// Makes a button without a parent; section() adopts it later. An empty title gives a button that
// shows no text, and the icon name then goes to the constructor in its place: for "ellipsis" with
// no title the constructor gets "ellipsis" twice, while setTitle() gets the empty string.
DetailActionButton *detail(const QString &icon, const QString &title, HeaderActionStyle style, ActionTone tone = ActionTone::neutral)
{
    auto *b = new DetailActionButton(icon, title.isEmpty() ? icon : title);
    b->setTitle(title);
    b->setStyle(style);
    b->setTone(tone);
    return b;
}

// Shows the controls side by side in their states. Nobody hovers, presses or drags while the
// picture is taken, so each state is set directly on the widget. The widgets are created without a
// parent and reach the page through section(), so one that is left out of a section would have no
// owner.
QWidget *controlsPage()
{
    auto *page = new QWidget;
    // The fill takes its colour from the palette at the time of painting, so it follows the
    // palette that the test assigns after the page has been built.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    std::vector<QWidget *> header;
    for (auto [style, name] : std::vector<std::pair<HeaderActionStyle, QString>>{{HeaderActionStyle::glass, "Glass"},
                                                                                 {HeaderActionStyle::borderless, "Borderless"},
                                                                                 {HeaderActionStyle::subtleSolid, "Subtle"},
                                                                                 {HeaderActionStyle::appPrimary, "App primary"},
                                                                                 {HeaderActionStyle::primary, "Primary"}})
        header.push_back(detail(QStringLiteral("plus"), name, style));
    // The same helper with an empty title puts an icon-only button beside the titled ones.
    header.push_back(detail(QStringLiteral("ellipsis"), QString(), HeaderActionStyle::subtleSolid));
    auto *gradient = detail(QStringLiteral("sparkles"), QStringLiteral("Retitle"), HeaderActionStyle::subtleSolid);
    gradient->setIconGradient(true);
    header.push_back(gradient);
    layout->addWidget(section(QStringLiteral("Header actions"), header, page));

    std::vector<QWidget *> tones;
    for (auto [tone, name] : std::vector<std::pair<ActionTone, QString>>{{ActionTone::neutral, "Neutral"},
                                                                         {ActionTone::active, "Active"},
                                                                         {ActionTone::destructive, "Delete"},
                                                                         {ActionTone::success, "Done"}})
        tones.push_back(detail(QStringLiteral("checkmark"), name, HeaderActionStyle::subtleSolid, tone));
    // The busy, disabled and presented buttons are each built normally and then switched, so they
    // differ from their neighbours by that one state as well as by icon and title.
    auto *busy = detail(QStringLiteral("arrow.clockwise"), QStringLiteral("Syncing"), HeaderActionStyle::subtleSolid);
    busy->setBusy(true);
    tones.push_back(busy);
    auto *disabled = detail(QStringLiteral("trash"), QStringLiteral("Disabled"), HeaderActionStyle::primary);
    disabled->setActionEnabled(false);
    tones.push_back(disabled);
    auto *presented = detail(QStringLiteral("tag"), QStringLiteral("Presented"), HeaderActionStyle::subtleSolid);
    presented->setPresented(true);
    tones.push_back(presented);
    layout->addWidget(section(QStringLiteral("Tones and states"), tones, page));

    std::vector<QWidget *> small;
    for (auto [icon, tone] : std::vector<std::pair<QString, ActionTone>>{{"pencil", ActionTone::neutral},
                                                                         {"pin", ActionTone::active},
                                                                         {"trash", ActionTone::destructive}}) {
        auto *r = new RowActionButton(icon, icon);
        r->setTone(tone);
        small.push_back(r);
    }
    auto *pressed = new RowActionButton(QStringLiteral("star"), QStringLiteral("Pressed"));
    // Keeps the button drawn as pressed without any mouse event, and it stays that way until the
    // grab.
    pressed->setDown(true);
    small.push_back(pressed);
    auto *writing = new WritingToolsMenu({});
    small.push_back(writing);
    auto *menu = new DetailCommandMenu(QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("Sort"));
    menu->setTitle(QStringLiteral("Sort"));
    small.push_back(menu);
    // With a grace period of zero the indicators are due at once, and the test's wait before the
    // grab is enough for them to appear. A longer period here would need a longer wait there. The
    // two differ only in their second argument.
    small.push_back(new DelayedProgressView(std::chrono::milliseconds(0), true));
    small.push_back(new DelayedProgressView(std::chrono::milliseconds(0), false));
    layout->addWidget(section(QStringLiteral("Row actions, menus, progress"), small, page));

    std::vector<QWidget *> dialogButtons;
    auto *cancel = new DialogActionButton(QStringLiteral("Cancel"), ButtonRole::cancel);
    auto *primary = new DialogActionButton(QStringLiteral("Save"), ButtonRole::none);
    // Emphasis is set apart from the role: this button has no special role and is still the
    // primary one, while its neighbours differ by role alone.
    primary->setPrimary(true);
    auto *destructive = new DialogActionButton(QStringLiteral("Delete"), ButtonRole::destructive);
    dialogButtons = {cancel, primary, destructive};
    layout->addWidget(section(QStringLiteral("Dialog buttons"), dialogButtons, page));

    auto *empty = new AppTextField;
    empty->lineEdit()->setPlaceholderText(QStringLiteral("Search notes"));
    auto *filled = new AppTextField;
    filled->lineEdit()->setText(QStringLiteral("Quarterly planning"));
    auto *off = new AppTextField;
    off->lineEdit()->setText(QStringLiteral("Disabled"));
    off->setEnabled(false);
    // One width for all three, so the empty, filled and disabled fields can be compared without
    // their content changing the size.
    for (AppTextField *f : {empty, filled, off})
        f->setFixedWidth(200);
    layout->addWidget(section(QStringLiteral("Fields"), {empty, filled, off}, page));

    std::vector<QWidget *> rows;
    // Builds one row and lets the caller put it into a state. The parameter is auto because every
    // lambda passed in has its own type. The label is a child of the row, so it goes wherever the
    // row goes.
    auto row = [](const QString &text, auto configure) {
        auto *r = new RowPillWidget(RowPillWidget::Kind::listCard);
        auto *l = new QHBoxLayout(r);
        auto *label = new QLabel(text, r);
        label->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::rowTitle, QFont::Normal)));
        l->addWidget(label);
        configure(r);
        r->setFixedWidth(460);
        return r;
    };
    rows.push_back(row(QStringLiteral("Plain row"), [](RowPillWidget *) {}));
    rows.push_back(row(QStringLiteral("Selected row"), [](RowPillWidget *r) { r->setSelected(true); }));
    // Same selection as the row before, plus a colour identity. The identity travels as a dynamic
    // property and is stored as an int, so whoever reads it has to convert it back to the enum.
    rows.push_back(row(QStringLiteral("Selected row in a page with a colour"), [](RowPillWidget *r) {
        r->setSelected(true);
        r->setProperty(Environment::appColorIdentity, int(AppColorIdentity::notes));
    }));
    // Hover and drop target are given as dynamic properties on the row itself, since no pointer or
    // drag exists here to cause them.
    rows.push_back(row(QStringLiteral("Hovered row"), [](RowPillWidget *r) { r->setProperty(Environment::rowPointerHovered, true); }));
    rows.push_back(row(QStringLiteral("Drop target"), [](RowPillWidget *r) { r->setProperty(Environment::rowDropTargeted, true); }));
    rows.push_back(row(QStringLiteral("Flashing row with a divider"), [](RowPillWidget *r) {
        r->setHighlight(RowPill::Highlight{true, 0.6});
        r->setDivider(true);
    }));
    auto *load = new LoadMoreRow(QStringLiteral("Show more meetings"));
    load->setFixedWidth(460);
    rows.push_back(load);
    // The same row with the same text once more, now loading, so that the two states stand
    // directly under each other.
    auto *loading = new LoadMoreRow(QStringLiteral("Show more meetings"));
    loading->setLoading(true);
    loading->setFixedWidth(460);
    rows.push_back(loading);
    layout->addWidget(section(QStringLiteral("Rows"), rows, page, true));

    auto *header2 = new OrganizerSectionHeader(QStringLiteral("Lists"));
    header2->addTrailing(new RowActionButton(QStringLiteral("plus"), QStringLiteral("Add list")));
    header2->setFixedWidth(300);
    auto *chips = new QWidget;
    // The layout is installed on the chips widget, and its fixed width of 260 below gives the six
    // labels an edge to wrap at. Without a fixed width the section's row would decide how much
    // room the labels get.
    auto *flow = new FlowLayout(chips, 8, 4);
    for (const char *text : {"Today", "High priority", "Work", "Every Monday", "Errands", "Reading list"})
        flow->addWidget(new QLabel(QString::fromLatin1(text), chips));
    chips->setFixedWidth(260);
    auto *meter = new InputLevelMeter(QStringLiteral("Microphone"), 22, 80);
    meter->setLevel(0.5f);
    meter->setFixedWidth(300);
    layout->addWidget(section(QStringLiteral("Organizer header, flow layout, level meter"), {header2, chips, meter}, page));

    std::vector<QWidget *> popover;
    popover.push_back(new PopoverRowButton(QStringLiteral("Account settings"), {}, {}));
    popover.push_back(new PopoverRowButton(QStringLiteral("Sign out"), {}, {}, true));
    for (QWidget *w : popover)
        w->setFixedWidth(200);
    layout->addWidget(section(QStringLiteral("Popover rows"), popover, page));
    // Spare height collects below the last section, so the sections keep their natural heights.
    layout->addStretch(1);
    return page;
}

// Paints text colours on surface colours, one strip for each surface. Everything is resolved for
// the given appearance and most of it ends up as pixels, so the page cannot follow a later change
// of appearance and has to be built anew for each.
QWidget *colorsPage(const Appearance &a)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(4);
    const std::vector<std::pair<QString, DynamicColor>> surfaces = {
        {"textBackground", DynamicColor::system(SystemColor::textBackground)},
        {"windowBackground", DynamicColor::system(SystemColor::windowBackground)},
        {"insetSurface", ColorTokens::insetSurface()},
        {"raisedControlSurface", ColorTokens::raisedControlSurface()},
        {"sidebarSurface", ColorTokens::sidebarSurface()},
        {"railSurface", ColorTokens::railSurface()},
        {"elevatedTextBackground", ColorTokens::elevatedTextBackground()},
    };
    const std::vector<std::pair<QString, DynamicColor>> texts = {
        {"label", DynamicColor::system(SystemColor::label)},
        {"secondaryLabel", SystemAppearance::secondaryLabel()},
        {"quietForeground", ColorTokens::quietForeground()},
        {"mutedForeground", ColorTokens::mutedForeground()},
        {"readableLinkColor", ColorTokens::readableLinkColor()},
        {"readableSystemRed", ColorTokens::readableSystemRed()},
        {"readableSystemGreen", ColorTokens::readableSystemGreen()},
        {"noteIndicator", ColorTokens::noteIndicatorColor()},
    };
    // The row counter carries on past the loop: the seven surfaces take grid rows 0 to 6 and the
    // list colours then land in row 7. Adding a surface moves the swatches down by itself.
    int r = 0;
    for (const auto &[sname, surface] : surfaces) {
        auto *cell = new QLabel(page);
        // The width follows from the columns: 8 of inset, 150 for the surface name and eight text
        // colours of 75 each make 758, which just fits into 760. A ninth text colour would be cut
        // off unless the pixmap grows by 75.
        QPixmap pm(760, 30);
        // The surface is flattened onto the window background first, and the text colours are then
        // flattened onto that result. The order matters for colours with transparency, as the text
        // has to mix with the ground it really stands on.
        const QColor ground = compositeOver(surface.resolve(a), SystemColors::color(SystemColor::windowBackground, a));
        pm.fill(ground);
        QPainter p(&pm);
        p.setFont(Typography::font(12));
        int x = 8;
        p.setPen(compositeOver(DynamicColor::system(SystemColor::label).resolve(a), ground));
        p.drawText(QRect(x, 0, 150, 30), Qt::AlignVCenter, sname);
        x += 150;
        for (const auto &[tname, text] : texts) {
            p.setPen(compositeOver(text.resolve(a), ground));
            // Names are cut to ten characters to fit the 75 pixel column. "readableSystemRed" and
            // "readableSystemGreen" both become "readableSy", so those two are told apart by their
            // colour and their order in the list.
            p.drawText(QRect(x, 0, 75, 30), Qt::AlignVCenter, tname.left(10));
            x += 75;
        }
        // The painter has to let go of the pixmap before the label takes it over.
        p.end();
        cell->setPixmap(pm);
        grid->addWidget(cell, r++, 0);
    }
    std::vector<QWidget *> swatches;
    // Four values are colours with a leading hash. The last two come without one, and the final
    // one has only three characters, so the picture also shows what ListColorPaint makes of such
    // input.
    for (const char *hex : {"#E0B000", "#3366FF", "#22AA55", "#CC3344", "7f7f7f", "bad"}) {
        auto *s = new QLabel(QString::fromLatin1(hex), page);
        // Works on a copy of the palette and hands it back, which changes only the text role. A
        // role set on the label itself survives when the test later assigns a palette to the page.
        QPalette pal = s->palette();
        pal.setColor(QPalette::WindowText, ListColorPaint::color(QString::fromLatin1(hex)).resolve(a));
        s->setPalette(pal);
        s->setFont(Typography::font(14, QFont::DemiBold));
        swatches.push_back(s);
    }
    grid->addWidget(section(QStringLiteral("List colours"), swatches, page), r++, 0);
    return page;
}

QWidget *sharedViewsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);
    auto *markdown = new SelectableMarkdownText;
    markdown->setFlags(MarkdownRenderer::Flags{false, true, false, false});
    // A link that starts with "https" counts as external and everything else as in-app, so the
    // brief's link in the text below is drawn as an external one.
    markdown->setLinkKind([](const QString &link) -> std::optional<MarkdownRenderer::LinkKind> {
        return link.startsWith(QStringLiteral("https")) ? MarkdownRenderer::LinkKind::external : MarkdownRenderer::LinkKind::inApp;
    });
    // One text holds headings, emphasis, inline code, a link, a nested list, a numbered list, two
    // quotes and a fenced block, so that a single picture covers them all.
    markdown->setMarkdown(QStringLiteral(
        "# Weekly review\nWe agreed on **three** goals and one _stretch_ goal; see `plan.md` and "
        "[the brief](https://example.com/brief).\n\n## Actions\n- Draft the outline\n- Book the room\n  - Large one\n"
        "1. First\n2. Second\n\n> Tip: keep the agenda short.\n\n> Note: the room is shared.\n\n```\nlet x = 1\nlet y = 2\n```\n"));
    markdown->setFixedWidth(420);
    // The height is asked for at the same 420 the width was fixed to, and only after the text is
    // set. Measured earlier, it would be the height of an empty view.
    markdown->setFixedHeight(markdown->heightForWidth(420));
    layout->addWidget(markdown, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    // The handler opens nothing and answers false for every address. openEmail() on the next line
    // goes ahead with that, so the picture shows the sheet after an attempt that did not succeed.
    auto *support = new ContactSupportSheet(QStringLiteral("Importing notes"), [](const QUrl &) { return false; });
    support->openEmail();
    column->addWidget(support);
    auto *dialog = new AppDialogPresentation(QStringLiteral("Delete this note?"), true, true);
    // Takes away the dialog's window type and hints, so it is laid out and grabbed as an ordinary
    // part of the page.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setMessageText(QStringLiteral("The note moves to the archive. You can restore it for 30 days."));
    dialog->addAction(QStringLiteral("Delete"), ButtonRole::destructive, [] {});
    dialog->addAction(QStringLiteral("Archive"), ButtonRole::none, [] {});
    column->addWidget(dialog);
    column->addStretch(1);
    // Until this call the column belongs to nothing, and neither do the sheet and the dialog in
    // it. Adding it to the page's layout makes the page their parent, and so their owner.
    layout->addLayout(column);
    return page;
}

QWidget *moreViewsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(24);

    auto *left = new QVBoxLayout;
    left->addWidget(caption(QStringLiteral("Welcome wordmark"), page));
    left->addWidget(new LoginWelcomeWordmark(page));
    left->addWidget(caption(QStringLiteral("Selection summary"), page));
    auto *summary = new ListSelectionSummary(page);
    Command open;
    open.title = QStringLiteral("Open all");
    open.id = QStringLiteral("open");
    open.icon = QStringLiteral("doc.text");
    // Each further command starts as a copy, so whatever is not overwritten carries over:
    // exportAll sets no icon and keeps the "doc.text" of the first one.
    Command remove = open;
    remove.title = QStringLiteral("Delete");
    remove.id = QStringLiteral("delete");
    remove.icon = QStringLiteral("trash");
    Command exportAll = open;
    exportAll.title = QStringLiteral("Export as Markdown");
    exportAll.id = QStringLiteral("export");
    summary->setContent(QStringLiteral("3 notes selected"), QStringLiteral("doc.on.doc"), {open, remove}, {exportAll}, false);
    summary->setFixedSize(300, 360);
    left->addWidget(summary);
    left->addStretch(1);
    layout->addLayout(left);

    FollowUpEmailModel::Services services;
    // Stands in for the request with a draft that is ready at once. It is a coroutine because of
    // co_return, but never suspends on anything. It captures nothing, so it depends on no local of
    // this function.
    services.requestDraft = [](QString, QString) -> QCoro::Task<FollowupDraft> {
        FollowupDraft draft;
        draft.subject = QStringLiteral("Follow-up: launch plan");
        draft.bodyMD = QStringLiteral("Hi all,\n\nThanks for the time today. Next steps:\n- Ada drafts the brief\n- Bob books the room");
        co_return draft;
    };
    services.copyText = [](const QString &) {};
    services.openURL = [](const QUrl &) { return false; };
    // The model and the sheet are both children of the page and go away with it. One of the
    // recipients is deliberately not an address, to show how the sheet draws it.
    auto *model = new FollowUpEmailModel(QStringLiteral("M1"), {QStringLiteral("ada@example.com"), QStringLiteral("not an address")},
                                         services, page);
    auto *sheet = new FollowUpEmailSheet(model, page);
    // Runs the event loop until load() has finished, so the draft is in the model before the page
    // is returned.
    QCoro::waitFor(model->load());
    // The list is changed directly on the member, which signals nothing by itself. The changed()
    // emitted on the next line is what tells listeners to read it again.
    model->recipients << QStringLiteral("not an address");
    emit model->changed();
    layout->addWidget(sheet, 0, Qt::AlignTop);
    return page;
}

// Three panes of 500 by 600 stand side by side without margins or spacing, which gives the fixed
// page size of 1500 by 600. A further pane needs a wider page.
QWidget *mediaPreviewPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->setFixedSize(1500, 600);
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An image, a failed load and a PDF card, each over the dimmed window.
    QImage picture(800, 500, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 800, 500);
        gradient.setColorAt(0, QColor(0x2E, 0x6F, 0xD8));
        gradient.setColorAt(1, QColor(0xE8, 0x8A, 0x3C));
        painter.fillRect(picture.rect(), gradient);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The format is named because a memory buffer has no file name whose suffix could tell it.
        picture.save(&buffer, "PNG");
    }
    // Each pane has its own host and its own model, and the model is a child of the host. The
    // overlay is attached before open() is called, so it is already there when the content
    // changes.
    auto overlayPane = [page, layout](const QString &src) {
        auto *host = new QWidget(page);
        host->setFixedSize(500, 600);
        auto *model = new MediaPreviewModel(host);
        new MediaPreviewOverlay(host, *model);
        model->open(src, QString());
        layout->addWidget(host);
        return host;
    };
    // The picture travels inside the address as base64, so this pane needs neither a file nor a
    // network. The next pane points at a file that does not exist, to get the failed load.
    overlayPane(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    overlayPane(QStringLiteral("file:///nothing.png"));
    QByteArray pdfBytes;
    {
        QBuffer buffer(&pdfBytes);
        buffer.open(QIODevice::WriteOnly);
        // The order of these declarations matters: locals are destroyed in reverse, so the painter
        // ends first, the writer goes next and the buffer last. Only after the block do the bytes
        // form a finished document.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont(Typography::family(), 24));
        // Positions count in the writer's own units, 1200 to an inch by default, so (200, 400)
        // lies a sixth of an inch across and a third of an inch down. The second value is the
        // baseline of the text.
        painter.drawText(200, 400, QStringLiteral("Quarterly report"));
        writer.newPage();
        painter.drawText(200, 400, QStringLiteral("Page two"));
    }
    auto *pdfHost = new QWidget(page);
    pdfHost->setFixedSize(500, 600);
    // This card is placed directly on its host without an overlay, so the dark ground is painted
    // here.
    pdfHost->setStyleSheet(QStringLiteral("background: rgb(40, 40, 40);"));
    const auto pdf = MediaPreviewModel::makeContent(pdfBytes, MediaKind::pdf, QStringLiteral("report.pdf"));
    // makeContent() may yield nothing or another kind of content, so both are checked before the
    // variant is read. Otherwise the pane simply stays dark.
    if (pdf && std::holds_alternative<PreviewPdf>(*pdf)) {
        auto *card = new PdfPreview(std::get<PreviewPdf>(*pdf).document, pdfHost);
        // Leaves 48 on every side of the pane: 48 + 404 + 48 is 500 across, and 48 + 504 + 48 is
        // 600 down.
        card->setGeometry(48, 48, 404, 504);
    }
    layout->addWidget(pdfHost);
    // Lets the event loop run for a moment, so work the previews have queued can go ahead before
    // the page is shown.
    QTest::qWait(50);
    return page;
}

// The nudge lives only as long as this call. The grab copies its panel into an image, which is why
// the picture can be returned after the panel is gone.
QImage renderRecordNudge()
{
    app::RecordNudge nudge;
    NotificationCardContent notice;
    notice.headline = QStringLiteral("Meeting ended");
    notice.context = QStringLiteral("Weekly sync");
    notice.detail = QStringLiteral("Stops and summarizes automatically");
    notice.primaryLabel = QStringLiteral("Stop and Summarize");
    notice.secondary = {QStringLiteral("Keep going")};
    notice.symbol = QStringLiteral("hourglass");
    nudge.show(notice, [] {}, [] {}, nullptr, 30);
    QTest::qWait(50);
    return nudge.panel()->grab().toImage();
}

// Draws a menu with a heading, a checked entry, a submenu, a subtitle, a separator, a disabled
// entry and a coloured icon. The entries are copies of the first with some fields replaced; the
// disabled one, for instance, keeps the pencil icon and the id of "Rename".
QImage renderMenu()
{
    QMenu *menu = nullptr;
    Command rename;
    rename.title = QStringLiteral("Rename");
    rename.id = QStringLiteral("rename");
    rename.icon = QStringLiteral("pencil");
    Command pin = rename;
    pin.title = QStringLiteral("Pinned");
    pin.id = QStringLiteral("pin");
    pin.checked = true;
    pin.icon = QStringLiteral("pin");
    Command move = rename;
    move.title = QStringLiteral("Move to");
    move.id = QStringLiteral("move");
    move.icon = QStringLiteral("folder");
    move.children = {rename};
    Command share = rename;
    share.title = QStringLiteral("Share");
    share.subtitle = QStringLiteral("Copy a link");
    share.id = QStringLiteral("share");
    share.icon = QStringLiteral("square.and.arrow.up");
    Command remove = rename;
    remove.title = QStringLiteral("Delete");
    remove.id = QStringLiteral("delete");
    remove.icon = QStringLiteral("trash");
    // Resolved to a fixed colour here, from the appearance the shared monitor reports now. The
    // override must therefore be in place before this function is called.
    remove.iconColor = SystemColors::color(SystemColor::red, AppearanceMonitor::shared().current());
    Command disabled = rename;
    disabled.title = QStringLiteral("Export (offline)");
    disabled.enabled = false;
    int tag = 0;
    menu = CommandMenus::makeMenu({Command::heading(QStringLiteral("Note")), rename, pin, move, share, Command::separatorLine(), disabled, remove},
                                  {}, [](const QStringList &) {}, tag);
    // The menu is never popped up, so nothing else would give it its final size before the grab.
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    // The menu has no other owner here. The image is a separate copy and stays valid.
    delete menu;
    return image;
}

} // namespace

// Writes one picture per view and appearance; a person looks at them (scripts/gallery).
TEST(Gallery, RendersEveryViewInEveryAppearance)
{
    QDir dir(outputDir());
    // Creates the folder itself together with any missing parents, and also succeeds when it
    // already exists.
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    AppearanceMonitor &monitor = AppearanceMonitor::shared();
    QImage previous;
    for (const Appearance &appearance : Appearance::all()) {
        // The monitor and the application palette are switched together and before any builder
        // runs, so colours resolved during building and colours taken from the palette belong to
        // the same appearance.
        monitor.setOverride(appearance);
        qApp->setPalette(DesignSystem::palette(appearance));
        // The builders are stored as functions and not as finished widgets, so each page is built
        // only when its turn comes. The lambda refers to the loop's appearance, which outlives
        // this list.
        const std::vector<std::pair<QString, std::function<QWidget *()>>> pages = {
            {QStringLiteral("controls"), controlsPage},
            {QStringLiteral("colors"), [&] { return colorsPage(appearance); }},
            {QStringLiteral("shared-views"), sharedViewsPage},
            {QStringLiteral("more-views"), moreViewsPage},
            {QStringLiteral("media-preview"), mediaPreviewPage},
        };
        for (const auto &[name, make] : pages) {
            std::unique_ptr<QWidget> page(make());
            page->setPalette(DesignSystem::palette(appearance));
            page->adjustSize();
            page->show();
            QTest::qWait(120);   // spinners pass their (zero) grace
            const QImage image = page->grab().toImage();
            const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(name, appearance.name()));
            ASSERT_TRUE(image.save(path)) << path.toStdString();
            EXPECT_GT(image.width(), 300);
            if (name == QStringLiteral("controls")) {
                // Compares each controls page with the one of the appearance before it. The first
                // is compared with a null image and so passes; after that only neighbours are
                // compared, not the first with the third.
                EXPECT_NE(image, previous) << "appearances draw alike";
                previous = image;
            }
        }
        ASSERT_TRUE(renderRecordNudge().save(dir.filePath(QStringLiteral("record-nudge-%1.png").arg(appearance.name()))));
        // As a screen without a compositor shows it.
        DesktopCompositor::overrideForTesting(false);
        ASSERT_TRUE(renderRecordNudge().save(dir.filePath(QStringLiteral("record-nudge-opaque-%1.png").arg(appearance.name()))));
        // Clears the override again, so the menu below and the first nudge of the next appearance
        // are not drawn as if the compositor were absent.
        DesktopCompositor::overrideForTesting(std::nullopt);
        const QImage menu = renderMenu();
        ASSERT_TRUE(menu.save(dir.filePath(QStringLiteral("command-menu-%1.png").arg(appearance.name()))));
        // The same menu where a context menu opens: over the sidebar, whose grey it must not melt into.
        QImage overSidebar(menu.width() + 48, menu.height() + 48, QImage::Format_ARGB32_Premultiplied);
        overSidebar.fill(compositeOver(ColorTokens::sidebarSurface().resolve(appearance),
                                       SystemColors::color(SystemColor::windowBackground, appearance)));
        // The temporary painter ends with this statement, so the image is free to be saved next.
        // The offset of 24 centres the menu, as the canvas is 48 larger in both directions.
        QPainter(&overSidebar).drawImage(24, 24, menu);
        ASSERT_TRUE(overSidebar.save(dir.filePath(QStringLiteral("command-menu-over-sidebar-%1.png").arg(appearance.name()))));
    }
    // The monitor is shared by the whole process, so a leftover override would reach the tests
    // that run later.
    monitor.setOverride(std::nullopt);
    std::cout << "gallery: " << dir.absolutePath().toStdString() << '\n';
}

} // namespace ostrel::test

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is created, which is when the platform is chosen. With
    // "offscreen" the widgets are drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and so destroyed after it: what it sets up is in place for
    // the application's whole life.
    ostrel::test::PrivateHome home;
    // Points the session bus at a socket that does not exist, so the pictures do not depend on the
    // services of the desktop they are made on. It must precede the first bus connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    QApplication app(argc, argv);
    ostrel::DesignSystem::install(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
