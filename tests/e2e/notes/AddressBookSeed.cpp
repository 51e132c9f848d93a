// Cards put into the desktop's address book through the same library the program reads with.
// GLib's headers name struct members after Qt's keyword macros, which the forced printers header
// has defined by now.
#undef signals
#undef slots
#undef emit
#include <libebook/libebook.h>

#include <gtest/gtest.h>

TEST(VocabularySeed, Run)
{
    if (qEnvironmentVariableIsEmpty("OSTREL_VOCABULARY_SEED"))
        GTEST_SKIP() << "started by VocabularyEndToEnd only";
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    ESource *book = e_source_registry_ref_builtin_address_book(registry);
    ASSERT_TRUE(book);
    EClient *client = e_book_client_connect_sync(book, 1, nullptr, &error);
    ASSERT_TRUE(client) << (error ? error->message : "");
    GSList *contacts = nullptr;
    for (const char *card : {"BEGIN:VCARD\nVERSION:3.0\nFN:Priya Natarajan\nEND:VCARD", "BEGIN:VCARD\nVERSION:3.0\nN:Okafor;Chidi;;;\nEND:VCARD"})
        contacts = g_slist_append(contacts, e_contact_new_from_vcard(card));
    const gboolean added = e_book_client_add_contacts_sync(E_BOOK_CLIENT(client), contacts, E_BOOK_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
    g_slist_free_full(contacts, g_object_unref);
    EXPECT_TRUE(added) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(client);
    g_object_unref(book);
    g_object_unref(registry);
}
