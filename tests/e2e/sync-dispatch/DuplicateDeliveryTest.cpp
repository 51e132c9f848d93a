// A write whose answer is lost after the service stored it is applied once: the network layer
// resends it with the same Idempotency-Key, and the service answers the first answer again.

#include "OstrelKit/Models/NoteOut.h"
#include "tests/support/ServerTestBed.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::test;

TEST(DuplicateDelivery, DroppedAnswerAfterStoringIsAppliedOnce)
{
    ServerTestBed bed;
    const QString id = QStringLiteral("3f2a7a8c-6a51-4d0e-9b8f-0c1d2e3f4a5b");
    const NoteOut created = runTask(ServerClient().createNote(id));

    bed.service.injectFault("PATCH", "/api/notes/" + id, QJsonObject{{"drop_after", true}});
    FieldDictionary fields = FieldDictionary::object();
    fields["title"] = "Once";
    const NoteOut patched = runTask(ServerClient().patchNote(id, fields, created.updatedAtRaw));
    EXPECT_EQ(patched.title, "Once");

    // Two sends reached the service with one key; the second was answered from the first.
    QStringList keys;
    for (const QJsonValue &value : bed.service.receivedRequests()) {
        const QJsonObject request = value.toObject();
        if (request.value("method").toString() == "PATCH")
            keys << request.value("headers").toObject().value("idempotency-key").toString();
    }
    ASSERT_EQ(keys.size(), 2) << "the network layer did not resend the dropped request";
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_FALSE(keys[0].isEmpty());

    // A later edit against the version the client was answered goes through: the note changed once.
    fields["title"] = "Twice";
    EXPECT_NO_THROW(runTask(ServerClient().patchNote(id, fields, patched.updatedAtRaw)));
}
