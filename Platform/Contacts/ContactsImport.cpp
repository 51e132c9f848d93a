#include "Platform/Contacts/ContactsImport.h"

#include "OstrelKit/Support/Log.h"
#include "OstrelKit/Support/ProgramModule.h"
#include "Platform/Contacts/ContactsModule.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <memory>
#include <variant>

namespace ostrel {
namespace {

struct LoadedContacts {
    const ContactsModule::Functions *functions = nullptr;
    QString error;
};

LoadedContacts loadContacts()
{
    // Kept for the life of the process: GLib's types and the bus connection stay registered.
    QString error;
    const auto entry = reinterpret_cast<ContactsModule::Entry>(
        ProgramModule::entry(ContactsModule::kEntry, ContactsModule::defaultPath(), true, &error));
    if (!entry)
        return {nullptr, QStringLiteral("the contacts module ") + error};
    return {entry(), {}};
}

// The module's replies come through GLib's main context, which only Qt's GLib event loop runs.
bool runsGLibLoop()
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

QString ContactsModule::defaultPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libostrel-contacts.so");
}

const ContactsModule::Functions *ContactsModule::functions(QString *error)
{
    static const LoadedContacts loaded = loadContacts();
    if (error)
        *error = loaded.error;
    return loaded.functions;
}

ContactsImport::Access ContactsImport::access()
{
    return Access::granted;
}

QCoro::Task<bool> ContactsImport::requestAccess()
{
    co_return true;
}

QCoro::Task<std::optional<QStringList>> ContactsImport::fetchNames()
{
    QString error;
    const ContactsModule::Functions *module = ContactsModule::functions(&error);
    if (!module) {
        qCWarning(Log::app()) << "contacts unavailable:" << error;
        co_return std::nullopt;
    }
    if (!runsGLibLoop()) {
        qCWarning(Log::app()) << "contacts unavailable: the event loop is not GLib's";
        co_return std::nullopt;
    }
    auto promise = std::make_shared<QPromise<ContactsModule::NamesRead>>();
    QFuture<ContactsModule::NamesRead> future = promise->future();
    promise->start();
    module->readNames([promise](ContactsModule::NamesRead read) {
        promise->addResult(std::move(read));
        promise->finish();
    });
    ContactsModule::NamesRead read = co_await future;
    switch (read.status) {
    case ContactsModule::NamesRead::Status::ok:
        co_return std::move(read.names);
    case ContactsModule::NamesRead::Status::unavailable:
        qCInfo(Log::app()) << "no address-book service:" << read.error;
        co_return std::nullopt;
    case ContactsModule::NamesRead::Status::failed:
        break;
    }
    throw ReadError(read.error.toStdString());
}

QCoro::Task<QStringList> ContactsImport::readVCardFile(QString path)
{
    QString error;
    const ContactsModule::Functions *module = ContactsModule::functions(&error);
    if (!module)
        throw ReadError(error.toStdString());
    auto future = QtConcurrent::run([module, path]() -> std::variant<QStringList, QString> {
        QFile file(path);
        if (!QFileInfo(path).isFile())
            return QStringLiteral("Not a file: ") + QFileInfo(path).fileName();
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString();
        if (file.size() > maxVCardFileBytes)
            return QStringLiteral("The file is larger than 32 MB.");
        // Read up to one byte past the bound: a file that grows meanwhile is refused all the same.
        const QByteArray text = file.read(maxVCardFileBytes + 1);
        if (text.size() > maxVCardFileBytes)
            return QStringLiteral("The file is larger than 32 MB.");
        return module->namesInVCards(text);
    });
    std::variant<QStringList, QString> read = co_await future;
    if (const QString *failure = std::get_if<QString>(&read))
        throw ReadError(failure->toStdString());
    co_return std::get<QStringList>(std::move(read));
}

} // namespace ostrel
