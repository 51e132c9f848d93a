/*
 * Builds a fixed-width dialog with the window icon, the name and a version line, and brings the
 * same dialog back on later calls. One static guarded pointer is the state that show() and panel()
 * share: show() fills it when it is null and then raises the dialog, while panel() only reads it
 * and so returns null before the first show().
 */
#include "Ostrel/App/AboutWindow.h"

#include "Ostrel/Design/AppearanceMonitor.h"
#include "Ostrel/Design/Environment.h"
#include "Ostrel/Design/SystemColors.h"
#include "Ostrel/Design/Typography.h"
#include "OstrelKit/Strings/Strings.h"
#include "OstrelKit/Support/AppIdentity.h"

#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <QPointer>
#include "OstrelKit/Strings/TextLookup.h"

namespace ostrel::app::AboutWindow {

namespace {
// The pointer turns null by itself if the dialog is destroyed, so the next show() builds a new one
// instead of touching a dead object.
QPointer<QDialog> &held()
{
    static QPointer<QDialog> dialog;
    return dialog;
}

QDialog *make()
{
    auto *dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("ostrel.about"));
    dialog->setWindowTitle(Strings::TextLookup::localizedText("About Ostrel"));
    // Closing only hides the dialog, which is what lets show() reuse it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(40, 36, 40, 32);
    layout->setSpacing(0);
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        auto *image = new QLabel(dialog);
        image->setPixmap(icon.pixmap(88, 88));
        image->setAlignment(Qt::AlignHCenter);
        layout->addWidget(image);
        layout->addSpacing(14);
    }
    auto *name = new QLabel(QStringLiteral("Ostrel"), dialog);
    name->setFont(Typography::font(19, QFont::Bold));
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    layout->addSpacing(6);
    auto *version = new QLabel(AppVersion::displayText(), dialog);
    version->setObjectName(QStringLiteral("ostrel.about.version"));
    version->setFont(Typography::font(Typography::contrastFont(ContrastTextStyle::body, QFont::Normal)));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(version);
    // A plain card on the text background, its texts in the label colour, in every appearance.
    const auto paint = [dialog] {
        const Appearance appearance = Environment::appearance(dialog);
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, SystemColors::color(SystemColor::textBackground, appearance));
        palette.setColor(QPalette::WindowText, SystemColors::color(SystemColor::label, appearance));
        dialog->setPalette(palette);
    };
    dialog->setAutoFillBackground(true);
    paint();
    // The dialog is the connection's context object, so the lambda's captured pointer is not used
    // once the dialog is gone.
    QObject::connect(&AppearanceMonitor::shared(), &AppearanceMonitor::changed, dialog, paint);
    dialog->setFixedWidth(300);
    // The width is fixed first so that the height is worked out for 300 pixels, of which the two
    // side margins of 40 leave 220 for the labels.
    dialog->adjustSize();
    return dialog;
}
} // namespace

void show()
{
    if (!held())
        held() = make();
    held()->show();
    held()->raise();
    held()->activateWindow();
}

QWidget *panel() { return held(); }

} // namespace ostrel::app::AboutWindow
