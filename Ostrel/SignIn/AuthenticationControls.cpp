/*
 * Builds the parts that sign-in screens share: provider logos drawn from SVG resources, the terms
 * checkbox with its linked text, the text field and the scrolling page column. The agreement turns
 * the Markdown links of a localized sentence into rich text once, at construction, and recolours
 * the label whenever the appearance or the accent colour changes. The page column is paired with
 * an event filter that keeps its side margins in step with the size of the window it is shown in.
 */
#include "Ostrel/SignIn/AuthenticationControls.h"
#include "Ostrel/Design/ContrastForeground.h"
#include "Ostrel/Design/LinkTextLabel.h"

#include "Ostrel/Design/FocusRing.h"
#include "Ostrel/Design/AppPrimaryColor.h"
#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/ColorMath.h"
#include "Ostrel/Design/DynamicColor.h"
#include "Ostrel/Design/FieldChrome.h"
#include "Ostrel/Design/Icons.h"
#include "Ostrel/Design/SystemAppearance.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "Ostrel/SignIn/OnboardingLayoutSpec.h"
#include "OstrelKit/Strings/TextLookup.h"

#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtSvg/QSvgRenderer>
#include <QtCore/QTimerEvent>
#include <QtGui/QDesktopServices>
#include <QtGui/QTextDocumentFragment>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace ostrel {

namespace {

Appearance currentAppearance() { return AppearanceMonitor::shared().current(); }

QColor accent(const Appearance &appearance) { return AppPrimaryColor::shared().pairColor().resolve(appearance); }

} // namespace

// --- feedback ------------------------------------------------------------------------------------

QString AuthenticationProviderIcon::resourceName(const QString &provider, bool dark)
{
    // Google's picture comes in two versions, so dark gives "AuthWelcome-google-dark"; "microsoft"
    // gives "AuthWelcome-microsoft" for both schemes.
    if (provider == QLatin1String("google"))
        return QStringLiteral("AuthWelcome-google-") + (dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return QStringLiteral("AuthWelcome-") + provider;
}

QIcon AuthenticationProviderIcon::icon(const QString &provider, bool dark)
{
    // Identifiers come from the service: only a plain name becomes a resource path.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9-]+$"));
    // Checked before the path is put together: an empty identifier, or one with a slash, a dot or
    // a capital letter, ends here with a null icon.
    if (!plain.match(provider).hasMatch())
        return {};
    const QString path = QStringLiteral(":/auth/") + resourceName(provider, dark) + QStringLiteral(".svg");
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QIcon icon;
    // Draws the logo at 20 and at 40 pixels, so that the icon has a sharp picture for a
    // double-density screen too.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(kSize * scale, kSize * scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the picture without stretching it and centres what is left over: at scale 1 a 24 by
        // 12 picture becomes 20 by 10, with 5 pixels free above and below.
        const QSizeF size = QSizeF(renderer.defaultSize()).scaled(QSizeF(pixmap.size()), Qt::KeepAspectRatio);
        const QRectF frame(QPointF((pixmap.width() - size.width()) / 2, (pixmap.height() - size.height()) / 2), size);
        if (provider == QLatin1String("google")) {
            QPainterPath clip;
            // The corner radius grows with the scale, so both pictures show the same rounding once
            // displayed.
            clip.addRoundedRect(QRectF(pixmap.rect()), 3.0 * scale, 3.0 * scale);
            p.setClipPath(clip);
        }
        renderer.render(&p, frame);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// --- terms ---------------------------------------------------------------------------------------

AuthenticationLegalAgreement::AuthenticationLegalAgreement(std::function<bool(const QUrl &)> openPolicy, QWidget *parent)
    : QWidget(parent), m_openPolicy(std::move(openPolicy))
{
    // An empty callback is replaced here, so the link handler further down can call m_openPolicy
    // without checking it.
    if (!m_openPolicy)
        m_openPolicy = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_box = new QCheckBox(this);
    m_box->setObjectName(QStringLiteral("onboarding.auth.agreement"));
    // The catalogue's Markdown links become rich-text links; anything else stays plain text.
    const QString source = Strings::TextLookup::localizedText(
        "I agree to the [beta terms](https://ostrel.app/terms/). See our [privacy notice](https://ostrel.app/privacy/).");
    // Group 1 holds the link's words and group 2 its address. The pattern accepts https alone, so
    // a link with another scheme stays in the sentence as it was written.
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]+)\]\((https://[^)\s]+)\))"));
    QString html;
    qsizetype at = 0;
    auto it = link.globalMatch(source);
    while (it.hasNext()) {
        const auto m = it.next();
        // The text before a link, its words and its address are escaped separately, so a "<" or
        // "&" in a translation shows as itself. The variable at marks the end of the last link,
        // and the rest of the sentence is added after the loop.
        html += source.mid(at, m.capturedStart() - at).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(m.captured(2).toHtmlEscaped(), m.captured(1).toHtmlEscaped());
        at = m.capturedEnd();
    }
    html += source.mid(at).toHtmlEscaped();
    // Tab reaches each link, a screen reader hears it by its words, and Return opens it.
    m_text = new LinkTextLabel(html, this);
    m_text->setObjectName(QStringLiteral("onboarding.auth.agreementLinks"));
    m_text->setWordWrap(true);
    m_text->setFont(Typography::font(13));
    // The words in the contrast foreground, the links in the accent.
    const auto tintLinks = [this] {
        QPalette p = m_text->palette();
        p.setColor(QPalette::Link, accent(currentAppearance()));
        p.setColor(QPalette::WindowText, ContrastForeground::color(m_text, false));
        m_text->setPalette(p);
    };
    tintLinks();
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, m_text, tintLinks);
    connect(&AppPrimaryColor::shared(), &AppPrimaryColor::selectionChanged, m_text, tintLinks);
    // The box has no caption of its own, so a screen reader gets the whole sentence from here with
    // the markup removed.
    m_box->setAccessibleName(QTextDocumentFragment::fromHtml(html).toPlainText());
    row->addWidget(m_box, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    connect(m_text, &QLabel::linkActivated, this, [this](const QString &href) { m_openPolicy(QUrl(href)); });
    connect(m_box, &QCheckBox::toggled, this, &AuthenticationLegalAgreement::acceptedChanged);
}

void AuthenticationLegalAgreement::setAccepted(bool accepted)
{
    // The change goes through the box, whose toggled signal emits acceptedChanged; setting the
    // value it already has emits nothing.
    if (m_box->isChecked() != accepted)
        m_box->setChecked(accepted);
}

AppTextField *makeAuthenticationField(QWidget *parent)
{
    auto *field = new AppTextField(parent);
    field->setHorizontalPadding(AuthenticationFieldSurface::kHorizontalPadding);
    field->setMinimumFieldHeight(AuthenticationFieldSurface::kMinimumHeight);
    return field;
}

namespace {

// Keeps a page's side margins at the setup frame's for the window's width, and 24 points under it.
class FrameMargins final : public QObject {
public:
    // The page is the parent, so the filter lives exactly as long as the page it watches. The page
    // may join its final window later, which is why the Show event looks the window up again.
    FrameMargins(QWidget *page, QLayout *layout, int top) : QObject(page), m_page(page), m_layout(layout), m_top(top)
    {
        page->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && event->type() == QEvent::Show) {
            // A page can be shown in a different window than before. The filter then moves over,
            // so that resizes of the former window no longer count; the QPointer covers a window
            // that has been deleted.
            if (m_window != m_page->window()) {
                if (m_window)
                    m_window->removeEventFilter(this);
                m_window = m_page->window();
                m_window->installEventFilter(this);
            }
            apply();
        } else if (watched == m_window && event->type() == QEvent::Resize) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        const int side = OnboardingLayoutSpec::make(0, m_page->window()->size()).sideMargin;
        const QMargins margins(side, m_top, side, 24);
        // Writing only on a change spares a new layout pass when a resize leaves the side margin
        // as it was.
        if (m_layout->contentsMargins() != margins)
            m_layout->setContentsMargins(margins);
    }

    QWidget *m_page;
    QLayout *m_layout;
    QPointer<QObject> m_window;
    int m_top;
};

} // namespace

AuthenticationColumn addAuthenticationColumn(QWidget *owner, QBoxLayout *outer, int topMargin)
{
    auto *scroll = new QScrollArea(owner);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls inside; the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    // The window's surface shows through, as it does in the setup bar's strip above the area.
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns background filling on for its widget, so this has to come after
    // that call.
    page->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(page);
    new FrameMargins(page, centre, topMargin);
    auto *content = new QWidget(page);
    content->setMaximumWidth(400);
    content->setMinimumWidth(320);
    // The stretches 1, 4 and 1 give the content two thirds of the width between the margins: 540
    // gives 360. From 600 on the maximum of 400 holds and the sides take the rest; the minimum of
    // 320 holds below 480.
    centre->addStretch(1);
    centre->addWidget(content, 4);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    return {content, column, scroll};
}

} // namespace ostrel

#include "moc_AuthenticationControls.cpp"
