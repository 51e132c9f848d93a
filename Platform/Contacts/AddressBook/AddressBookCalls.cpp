// The contacts module: the desktop's address books through libebook (see
// Platform/Contacts/ContactsModule.h).

// libebook (GLib) first: Qt's keyword macros clash with GLib's struct members.
#include <libebook/libebook.h>

#include "Platform/Contacts/ContactsModule.h"

#include <QtCore/QString>

#include <algorithm>
#include <vector>

namespace ostrel {
namespace {

using ContactsModule::NamesRead;

// The card's formatted name; else its structured name's given, middle and family names. Lists
// (groups of contacts) name no one.
QString nameOf(EContact *contact)
{
    if (e_contact_get(contact, E_CONTACT_IS_LIST))
        return {};
    const auto *full = static_cast<const char *>(e_contact_get_const(contact, E_CONTACT_FULL_NAME));
    QString name = QString::fromUtf8(full ? full : "");
    if (!name.trimmed().isEmpty())
        return name;
    auto *parts = static_cast<EContactName *>(e_contact_get(contact, E_CONTACT_NAME));
    if (!parts)
        return {};
    QStringList words;
    for (const char *part : {parts->given, parts->additional, parts->family})
        if (part && *part)
            words << QString::fromUtf8(part).trimmed();
    e_contact_name_free(parts);
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

// One read: the registry, then each enabled book in turn, connected and asked for every card,
// through the asynchronous calls so that the event loop runs meanwhile.
struct Read {
    ContactsModule::NamesDone done;
    ESourceRegistry *registry = nullptr;
    std::vector<ESource *> books;
    std::size_t next = 0;
    QStringList names;
};

void finish(Read *read, NamesRead::Status status, GError *error, const QString &context = {})
{
    NamesRead result;
    result.status = status;
    if (status == NamesRead::Status::ok)
        result.names = std::move(read->names);
    if (error) {
        result.error = context + QString::fromUtf8(error->message);
        g_error_free(error);
    }
    for (ESource *book : read->books)
        g_object_unref(book);
    if (read->registry)
        g_object_unref(read->registry);
    ContactsModule::NamesDone done = std::move(read->done);
    delete read;
    done(std::move(result));
}

QString bookContext(ESource *book)
{
    const char *name = e_source_get_display_name(book);
    return QStringLiteral("the address book \u201c") + QString::fromUtf8(name ? name : "") + QStringLiteral("\u201d: ");
}

void readNextBook(Read *read);

void contactsRead(GObject *client, GAsyncResult *result, gpointer data)
{
    auto *read = static_cast<Read *>(data);
    GSList *contacts = nullptr;
    GError *error = nullptr;
    const gboolean ok = e_book_client_get_contacts_finish(E_BOOK_CLIENT(client), result, &contacts, &error);
    ESource *book = read->books[read->next - 1];
    g_object_unref(client);
    if (!ok) {
        finish(read, NamesRead::Status::failed, error, bookContext(book));
        return;
    }
    for (GSList *at = contacts; at; at = at->next)
        if (QString name = nameOf(E_CONTACT(at->data)); !name.isEmpty())
            read->names << std::move(name);
    g_slist_free_full(contacts, g_object_unref);
    readNextBook(read);
}

void bookConnected(GObject *, GAsyncResult *result, gpointer data)
{
    auto *read = static_cast<Read *>(data);
    GError *error = nullptr;
    EClient *client = e_book_client_connect_finish(result, &error);
    if (!client) {
        finish(read, NamesRead::Status::failed, error, bookContext(read->books[read->next - 1]));
        return;
    }
    EBookQuery *query = e_book_query_any_field_contains("");
    char *sexp = e_book_query_to_string(query);
    e_book_query_unref(query);
    e_book_client_get_contacts(E_BOOK_CLIENT(client), sexp, nullptr, contactsRead, read);
    g_free(sexp);
}

void readNextBook(Read *read)
{
    if (read->next == read->books.size()) {
        finish(read, NamesRead::Status::ok, nullptr);
        return;
    }
    ESource *book = read->books[read->next++];
    // A book whose account is not connected (offline, or a local book that never says so)
    // answers from its own copy after this short wait.
    e_book_client_connect(book, 2, nullptr, bookConnected, read);
}

void registryReady(GObject *, GAsyncResult *result, gpointer data)
{
    auto *read = static_cast<Read *>(data);
    GError *error = nullptr;
    read->registry = e_source_registry_new_finish(result, &error);
    if (!read->registry) {
        finish(read, NamesRead::Status::unavailable, error);
        return;
    }
    // A registry made while no service owns its bus name lists nothing, not even the built-in
    // book that a running service always has.
    ESource *builtin = e_source_registry_ref_builtin_address_book(read->registry);
    if (!builtin) {
        finish(read, NamesRead::Status::unavailable, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no address-book service"));
        return;
    }
    g_object_unref(builtin);
    GList *enabled = e_source_registry_list_enabled(read->registry, E_SOURCE_EXTENSION_ADDRESS_BOOK);
    for (GList *at = enabled; at; at = at->next)
        read->books.push_back(E_SOURCE(at->data));
    g_list_free(enabled);
    std::stable_sort(read->books.begin(), read->books.end(), [](ESource *a, ESource *b) {
        const char *x = e_source_get_display_name(a);
        const char *y = e_source_get_display_name(b);
        return g_utf8_collate(x ? x : "", y ? y : "") < 0;
    });
    readNextBook(read);
}

void readNames(ContactsModule::NamesDone done)
{
    auto *read = new Read;
    read->done = std::move(done);
    e_source_registry_new(nullptr, registryReady, read);
}

bool isLine(const QByteArray &line, const char *text)
{
    return line.trimmed().compare(text, Qt::CaseInsensitive) == 0;
}

QStringList namesInVCards(const QByteArray &text)
{
    // Card by card: the parser reads one card at a time and a damaged card spoils only itself.
    QStringList names;
    QByteArray card;
    bool inCard = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = text.mid(start, end - start);
        start = end + 1;
        if (!inCard) {
            if (isLine(line, "BEGIN:VCARD")) {
                inCard = true;
                card = line + '\n';
            }
            continue;
        }
        card += line + '\n';
        if (!isLine(line, "END:VCARD"))
            continue;
        inCard = false;
        if (EContact *contact = e_contact_new_from_vcard(card.constData())) {
            if (QString name = nameOf(contact); !name.isEmpty())
                names << std::move(name);
            g_object_unref(contact);
        }
    }
    return names;
}

const ContactsModule::Functions contactsModuleFunctions{readNames, namesInVCards};

} // namespace
} // namespace ostrel

extern "C" __attribute__((visibility("default"))) const ostrel::ContactsModule::Functions *ostrelContactsFunctions()
{
    return &ostrel::contactsModuleFunctions;
}
