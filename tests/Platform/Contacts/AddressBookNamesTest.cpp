// libebook (GLib) first: Qt's keyword macros clash with GLib's struct members.
#include <libebook/libebook.h>

#include "OstrelKit/Base/Coro.h"
#include "Platform/Contacts/ContactsImport.h"
#include "tests/support/DBusSession.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

using namespace ostrel;

namespace {

// The address-book service of the desktop, started by D-Bus activation on a private session bus
// whose services see only temp folders. GLib keeps its bus connection for the life of the
// process, so the program has one such desktop for all its cases.
class AddressBookDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            qputenv(name, folder.toUtf8());
        }
        qputenv("GSETTINGS_BACKEND", "memory");
        m_bus = std::make_unique<test::DBusSession>(true);
    }
    void TearDown() override
    {
        if (registry)
            g_object_unref(registry);
        m_bus.reset();
    }

    static inline ESourceRegistry *registry = nullptr;

private:
    QTemporaryDir m_home;
    std::unique_ptr<test::DBusSession> m_bus;
};

const auto *desktop = ::testing::AddGlobalTestEnvironment(new AddressBookDesktop);

ESourceRegistry *registry()
{
    if (!AddressBookDesktop::registry) {
        GError *error = nullptr;
        AddressBookDesktop::registry = e_source_registry_new_sync(nullptr, &error);
        EXPECT_TRUE(AddressBookDesktop::registry) << (error ? error->message : "");
        g_clear_error(&error);
    }
    return AddressBookDesktop::registry;
}

// Cards made through the same library the program reads with.
void addCards(ESource *book, std::initializer_list<const char *> cards)
{
    GError *error = nullptr;
    // A book made here never says it is connected: wait a moment only, as the program does.
    EClient *client = e_book_client_connect_sync(book, 1, nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    GSList *contacts = nullptr;
    for (const char *card : cards)
        contacts = g_slist_append(contacts, e_contact_new_from_vcard(card));
    const gboolean added = e_book_client_add_contacts_sync(E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr,
                                                           nullptr, &error);
    g_slist_free_full(contacts, g_object_unref);
    g_object_unref(client);
    ASSERT_TRUE(added) << (error ? error->message : "");
}

ESource *newBook(const char *name, bool enabled)
{
    GError *error = nullptr;
    ESource *source = e_source_new(nullptr, nullptr, &error);
    e_source_set_display_name(source, name);
    e_source_set_parent(source, "local-stub");
    e_source_set_enabled(source, enabled);
    e_source_backend_set_backend_name(E_SOURCE_BACKEND(e_source_get_extension(source, E_SOURCE_EXTENSION_ADDRESS_BOOK)), "local");
    const gboolean committed = e_source_registry_commit_source_sync(registry(), source, nullptr, &error);
    EXPECT_TRUE(committed) << (error ? error->message : "");
    g_clear_error(&error);
    // The registry hears of the new book over the bus.
    const QByteArray uid = e_source_get_uid(source);
    g_object_unref(source);
    ESource *known = nullptr;
    for (int i = 0; i < 200 && !(known = e_source_registry_ref_source(registry(), uid.constData())); ++i)
        g_main_context_iteration(nullptr, TRUE);
    return known;
}

} // namespace

TEST(AddressBookNames, EveryEnabledBookIsReadAndCardsWithoutAPersonGiveNothing)
{
    ESource *personal = e_source_registry_ref_builtin_address_book(registry());
    ASSERT_TRUE(personal);
    // An address book without contacts is an empty list, not a failure.
    const std::optional<QStringList> empty = runTask(ContactsImport::fetchNames());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty()) << empty->join(QStringLiteral(", ")).toStdString();

    addCards(personal, {
                           "BEGIN:VCARD\nVERSION:3.0\nFN:Jane Doe\nN:Doe;Jane;;;\nEND:VCARD",
                           "BEGIN:VCARD\nVERSION:3.0\nFN:Jane Doe\nEMAIL:jane@work.example\nEND:VCARD",
                           "BEGIN:VCARD\nVERSION:3.0\nN:Smith;John;Quincy;;\nEND:VCARD",
                           "BEGIN:VCARD\nVERSION:3.0\nEMAIL:nobody@example.com\nEND:VCARD",
                           "BEGIN:VCARD\nVERSION:3.0\nFN:Design team\nX-EVOLUTION-LIST:TRUE\nEND:VCARD",
                       });
    ESource *work = newBook("Work", true);
    ESource *old = newBook("Old", false);
    ASSERT_TRUE(work && old);
    addCards(work, {"BEGIN:VCARD\nVERSION:3.0\nFN:Ann Lee\nEND:VCARD"});
    addCards(old, {"BEGIN:VCARD\nVERSION:3.0\nFN:Zed Gone\nEND:VCARD"});

    const std::optional<QStringList> names = runTask(ContactsImport::fetchNames());
    ASSERT_TRUE(names);
    // Two unlinked cards of one name give the name twice; a list, and a card naming no one, give
    // nothing; a disabled book is not read; books in the order of their names.
    ASSERT_EQ(names->size(), 4) << names->join(QStringLiteral(", ")).toStdString();
    QStringList personalNames = names->mid(0, 3);
    personalNames.sort();
    EXPECT_EQ(personalNames, (QStringList{QStringLiteral("Jane Doe"), QStringLiteral("Jane Doe"), QStringLiteral("John Quincy Smith")}));
    EXPECT_EQ(names->last(), QStringLiteral("Ann Lee"));
    for (ESource *book : {personal, work, old})
        g_object_unref(book);
}

TEST(AddressBookNames, VCardFilesReadCardByCard)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("people.vcf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A folded line, an escaped comma, a card without FN, a card cut off at the end.
    file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Maria Garc\r\n \xc3\xad" "a\r\nEND:VCARD\r\n"
               "begin:vcard\nVERSION:3.0\nFN:Doe\\, Jane\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nN:Ng;Kim;;;\nEND:VCARD\n"
               "BEGIN:VCARD\nVERSION:3.0\nFN:Never Ended\n");
    file.close();
    EXPECT_EQ(runTask(ContactsImport::readVCardFile(path)),
              (QStringList{QStringLiteral("Maria Garc\u00eda"), QStringLiteral("Doe, Jane"), QStringLiteral("Kim Ng")}));

    EXPECT_THROW(runTask(ContactsImport::readVCardFile(folder.filePath(QStringLiteral("missing.vcf")))), ContactsImport::ReadError);
    EXPECT_THROW(runTask(ContactsImport::readVCardFile(folder.path())), ContactsImport::ReadError);
    QFile huge(folder.filePath(QStringLiteral("huge.vcf")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(ContactsImport::maxVCardFileBytes + 1));
    huge.close();
    EXPECT_THROW(runTask(ContactsImport::readVCardFile(huge.fileName())), ContactsImport::ReadError);
}
