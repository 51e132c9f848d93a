// ostrel-share: hands one picture, link or piece of text to Ostrel, starting it when needed.
//
//   ostrel-share [--title TITLE] FILE|URL...
//   some-program | ostrel-share

#include "OstrelKit/Base/InfoDictionary.h"
#include "OstrelKit/Base/Paths.h"
#include "OstrelKit/Support/AppIdentity.h"
#include "OstrelShare/ShareHandOff.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <unistd.h>

using namespace ostrel;

namespace {

// Where the running app listens for later launches (the app's single-instance socket).
QString instanceSocket()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = Paths::privateTempFolder();
    return QDir(QDir(runtime).filePath(AppIdentity::bundleIdentifier())).filePath(QStringLiteral("instance"));
}

bool startApp()
{
    // The app installed beside this helper, else the one on the search path.
    const QString sibling = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ostrel"));
    const QString program = QFileInfo(sibling).isExecutable() ? sibling : QStringLiteral("ostrel");
    return QProcess::startDetached(program, {});
}

int fail(const QString &message)
{
    std::fprintf(stderr, "ostrel-share: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ostrel-share"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shares a picture, a link or text (on standard input) with Ostrel."));
    parser.addHelpOption();
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("A title for the shared link or picture."),
                                   QStringLiteral("title"));
    parser.addOption(title);
    parser.addPositionalArgument(QStringLiteral("item"), QStringLiteral("A file or an address; without one, text is read from standard input."),
                                 QStringLiteral("[FILE|URL...]"));
    parser.process(app);

    share::ShareInput input;
    input.items = parser.positionalArguments();
    if (parser.isSet(title))
        input.title = parser.value(title);
    QFile standardInput;
    if (input.items.isEmpty()) {
        if (::isatty(STDIN_FILENO))
            return fail(QStringLiteral("give a file or an address, or pipe text in."));
        standardInput.open(stdin, QIODevice::ReadOnly);
        input.standardInput = &standardInput;
    }
    const QString scheme = share::shareURLScheme(InfoDictionary::string(QString::fromLatin1(InfoDictionary::kURLScheme)));
    try {
        const share::HandOff handOff = share::prepareHandOff(input, scheme, Paths::sharedInboxFolder());
        QString refusal;
        const bool answered = share::deliverToApp(handOff.url, instanceSocket(), startApp, 20000, &refusal);
        if (!answered || !refusal.isEmpty()) {
            // The copy was for this capture alone; the program has dropped its own part of it.
            if (!handOff.inboxFile.isEmpty())
                QFile::remove(handOff.inboxFile);
            return fail(answered ? refusal : QStringLiteral("Ostrel did not answer; nothing was shared."));
        }
        return 0;
    } catch (const share::ShareError &error) {
        return fail(QString::fromStdString(error.what()));
    }
}
