/*
 * Draws a settings section from one settings value: a title, a rounded group of permission rows
 * and a note below. The constructor makes the title, the group and the note once; rebuild then
 * refills the group and renews the text and colour of the two labels. Both a new value and a
 * change of appearance lead to rebuild, because label colours and icon tints are fixed at the
 * moment they are set. The group's own background reads the appearance at each paint instead.
 */
#include "Ostrel/TranscriptViews/MeetingPermissionsSection.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorTokens.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::transcript {
namespace {

// Changes WindowText, the role a label's text is drawn in, on a copy of the label's palette, so
// its other colours stay. The colour is a fixed value: a label that outlives a rebuild has to be
// inked again.
void inkLabel(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The rounded group the rows stand in.
class PermissionsGroup : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The half-pixel inset keeps the outline inside the widget: a pen 1 wide is centred on its
    // path. In a group 200 wide the path runs from 0.5 to 199.5, so the line covers 0 to 1 and 199
    // to 200; on the bare rect its outer half would be cut off.
    void paintEvent(QPaintEvent *) override
    {
        const Appearance a = AppearanceMonitor::shared().current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(SystemColors::color(SystemColor::separator, a), 1));
        painter.setBrush(SystemColors::color(SystemColor::controlBackground, a));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// A plain horizontal frame line is drawn in WindowText, so the separator colour goes into that
// role. It is read once here; a new appearance gets new dividers through rebuild.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::separator, AppearanceMonitor::shared().current()));
    line->setPalette(palette);
    return line;
}

} // namespace

MeetingPermissionsSection::MeetingPermissionsSection(QWidget *parent) : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setFont(Typography::font(13, QFont::DemiBold));
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    stack->addWidget(m_title);
    m_group = new PermissionsGroup(this);
    m_rows = new QVBoxLayout(m_group);
    // With the 10 each row adds above and below itself, the first row's text starts 14 below the
    // group's edge.
    m_rows->setContentsMargins(12, 4, 12, 4);
    m_rows->setSpacing(0);
    stack->addWidget(m_group);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("ostrel.settings.permissions-note"));
    m_note->setWordWrap(true);
    m_note->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
    stack->addWidget(m_note);
    // Comes after the labels and the group exist, since rebuild uses them all. The call that
    // follows fills the section from the default settings value until setSettings brings another.
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &MeetingPermissionsSection::rebuild);
    rebuild();
}

void MeetingPermissionsSection::setSettings(live::MeetingPermissionsSettings settings)
{
    m_settings = std::move(settings);
    rebuild();
}

QString MeetingPermissionsSection::speakerNamesHelp()
{
    return Strings::TextLookup::localizedText("Speaker names are read from your call program's window through the desktop's accessibility service. "
              "Turn on assistive technologies in your desktop's accessibility settings, then restart the call program.");
}

// Empties the group and fills it again from m_settings; nothing of the old rows is reused, so no
// state may be kept in them.
void MeetingPermissionsSection::rebuild()
{
    const Appearance a = AppearanceMonitor::shared().current();
    m_title->setText(m_settings.title());
    inkLabel(m_title, SystemColors::color(SystemColor::label, a));
    // A button may be rebuilding the section from its own click: its row goes later.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // The layout gives up the item but not the widget in it, so each is disposed of
        // separately. Rows, dividers and the help are all added as widgets, and a row's inner
        // layouts go with the row.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deletion waits for the event loop, so a clicked button still exists while its signal
            // returns. Hidden and without a parent, the old row is already out of the group when
            // the new ones come in.
            widget->deleteLater();
        }
        delete item;
    }
    const auto rows = m_settings.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const live::PermissionRowSpec &spec = rows[i];
        // Dividers stand between rows only: three rows get two, before the rows numbered 1 and 2.
        if (i > 0)
            m_rows->addWidget(divider(m_group));
        auto *row = new QWidget(m_group);
        // The number is the row's position from 0, so it shifts when a row before it comes or
        // goes.
        row->setObjectName(QStringLiteral("ostrel.settings.permission-row.%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(spec.title, row);
        title->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Medium)));
        inkLabel(title, SystemColors::color(SystemColor::label, a));
        auto *description = new QLabel(spec.description, row);
        description->setWordWrap(true);
        description->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        inkLabel(description, SystemColors::color(SystemColor::secondaryLabel, a));
        texts->addWidget(title);
        texts->addWidget(description);
        // The texts take the spare width, which pushes the status and the button to the right
        // edge.
        line->addLayout(texts, 1);

        auto *status = new QWidget(row);
        if (!spec.statusIdentifier.isEmpty())
            status->setObjectName(spec.statusIdentifier);
        // The container carries the status as its name, so the state can be read without the icon.
        status->setAccessibleName(spec.status);
        auto *statusLine = new QHBoxLayout(status);
        statusLine->setContentsMargins(0, 0, 0, 0);
        statusLine->setSpacing(6);
        if (spec.icon != live::PermissionRowSpec::Icon::none) {
            const bool check = spec.icon == live::PermissionRowSpec::Icon::check;
            // An icon that is neither none nor check gets the red tint and the exclamation mark.
            const QColor tint = (check ? ColorTokens::readableSystemGreen() : ColorTokens::readableSystemRed()).resolve(a);
            auto *icon = new QLabel(status);
            icon->setObjectName(check ? QStringLiteral("checkmark.circle") : QStringLiteral("exclamationmark.circle"));
            // The object name doubles as the icon's name, so changing one changes the other.
            icon->setPixmap(Icons::pixmap(icon->objectName(), 14, tint, false, devicePixelRatioF()));
            statusLine->addWidget(icon);
        }
        auto *text = new QLabel(spec.status, status);
        text->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        inkLabel(text, SystemColors::color(SystemColor::secondaryLabel, a));
        statusLine->addWidget(text);
        line->addWidget(status);
        if (spec.button) {
            auto *button = new QPushButton(spec.button->title, row);
            button->setAccessibleName(spec.button->accessibilityLabel);
            if (!spec.button->identifier.isEmpty())
                button->setObjectName(spec.button->identifier);
            // The action is copied into the connection: spec refers into the local rows, which are
            // gone once rebuild returns. The copy also stays whole when the action itself calls
            // setSettings and m_settings is replaced. An empty action makes the click do nothing.
            connect(button, &QPushButton::clicked, this, [action = spec.button->action] {
                if (action)
                    action();
            });
            line->addWidget(button);
        }
        m_rows->addWidget(row);
    }
    if (m_settings.showsAccessibilityHelp()) {
        m_rows->addWidget(divider(m_group));
        auto *help = new QLabel(speakerNamesHelp(), m_group);
        help->setObjectName(QStringLiteral("ostrel.settings.speaker-names-help"));
        help->setWordWrap(true);
        help->setContentsMargins(0, 10, 0, 10);
        help->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::caption, QFont::Normal)));
        inkLabel(help, SystemColors::color(SystemColor::secondaryLabel, a));
        m_rows->addWidget(help);
    }
    const auto note = m_settings.note();
    // Without a note the label is hidden and takes no room in the stack; its text is cleared too,
    // so an old note does not linger.
    m_note->setVisible(note.has_value());
    m_note->setText(note.value_or(QString()));
    inkLabel(m_note, SystemColors::color(SystemColor::secondaryLabel, a));
}

} // namespace ostrel::transcript
