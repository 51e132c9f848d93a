/*
 * Lays out a feedback box whose colours come from the current appearance, and makes
 * self-recolouring link buttons, one of which serves as the box's retry link. The constructor
 * builds the children once but gives them no content; setContent fills them in, and it may be
 * called again at will. setContent and the two shared colour sources all end in recolor, so
 * content changes and appearance changes take the same path. The box runs no retry itself: it
 * passes the link's click on as a signal.
 */
#include "Ostrel/Design/AuthenticationFeedback.h"

#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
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

Appearance currentAppearance() { return AppearanceMonitor::shared().current(); }

// Colours the success icon; the link resolves accentColor instead, so the two need not be the same
// colour.
QColor accent(const Appearance &appearance) { return AppPrimaryColor::shared().pairColor().resolve(appearance); }

} // namespace

AuthenticationFeedback::AuthenticationFeedback(QWidget *parent) : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop);
    // One unit of top inset lowers the icon against the title's first line.
    m_icon->setContentsMargins(0, 1, 0, 0);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(5);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("feedback.title"));
    m_title->setFont(Typography::font(13, QFont::DemiBold));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("feedback.message"));
    m_message->setWordWrap(true);
    m_message->setFont(Typography::font(13));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_retry = makeAuthenticationLink(Strings::TextLookup::localizedText("Try again"), this);
    m_retry->setObjectName(QStringLiteral("feedback.retry"));
    column->addWidget(m_title);
    column->addWidget(m_message);
    column->addSpacing(3);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    // One signal drives the other directly; the checked flag that clicked carries is dropped.
    connect(m_retry, &QPushButton::clicked, this, &AuthenticationFeedback::retryRequested);
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, this, &AuthenticationFeedback::recolor);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, this, &AuthenticationFeedback::recolor);
}

void AuthenticationFeedback::setContent(const QString &title, const QString &message, bool isError, bool hasRetry)
{
    m_isError = isError;
    m_title->setText(title);
    m_message->setText(message);
    // A hidden link takes no room in the column, but the 3 units of spacing added above it stay.
    m_retry->setVisible(hasRetry);
    // Set again by every drawing of its form (each key typed): only a new text is a new name.
    if (const QString name = title + QStringLiteral(": ") + message; accessibleName() != name)
        setAccessibleName(name);
    // Must come after m_isError is stored, because recolor picks both the symbol and its colour
    // from it.
    recolor();
}

void AuthenticationFeedback::recolor()
{
    const Appearance appearance = currentAppearance();
    // An error's red is moved toward the label colour until it reads on the window's surfaces.
    m_iconColor = m_isError ? SystemAppearance::readableColor(appearance, DynamicColor::system(SystemColor::red)) : accent(appearance);
    // The colour is baked into the pixmap, so each change of colour or state needs a new one.
    m_icon->setPixmap(Icons::pixmap(m_isError ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("checkmark.circle.fill"),
                                    15, m_iconColor, false, devicePixelRatioF()));
    // Changes a copy of the label's palette, so its other roles keep their values.
    QPalette pal = m_message->palette();
    pal.setColor(QPalette::WindowText, SystemColors::color(SystemColor::secondaryLabel, appearance));
    m_message->setPalette(pal);
    // The plate's colour is not stored: paintEvent looks it up again, so a repaint is enough to
    // refresh it.
    update();
}

QString AuthenticationFeedback::title() const { return m_title->text(); }
QString AuthenticationFeedback::message() const { return m_message->text(); }

// QFrame's own painting is not called, so a frame style set on the box would not be drawn.
void AuthenticationFeedback::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, ColorMath::fadedBy(SystemColors::color(SystemColor::label, currentAppearance()), 0.035));
}

QPushButton *makeAuthenticationLink(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    // Return presses it as Space does (a plain push button outside a dialog leaves Return alone).
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Typography::font(13));
    // The accent has a light and a dark value, and the user may pick another: the link follows both;
    // in high contrast it takes the label colour, as accent text does.
    const auto tint = [button] {
        // The enabled colour is written as plain RGB; the disabled one needs the form with alpha,
        // or its fading would be lost.
        const QColor color = AppPrimaryColor::shared().accentColor().resolve(currentAppearance());
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; text-align: left; }"
                                             "QPushButton:disabled { color: %2; }"
                                             "QPushButton:focus { text-decoration: underline; }")
                                  .arg(color.name(), ColorMath::fadedBy(color, 0.45).name(QColor::HexArgb)));
    };
    // The signals report later changes only, so the first colour is set here.
    tint();
    // The button is the context object: the connection ends with it, so the captured pointer is
    // not used after its deletion. Each run replaces the button's whole style sheet, including one
    // a caller has set.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, button, tint);
    QObject::connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, button, tint);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

} // namespace ostrel

#include "moc_AuthenticationFeedback.cpp"
