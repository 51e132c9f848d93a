#include "OstrelKit/Base/AtomicFile.h"
#include "OstrelKit/Base/URLError.h"
#include "OstrelKit/Import/ImportAssetStore.h"

#include "tests/support/TempFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

using namespace ostrel;

// Staged import assets are named by their content: a file changed after staging is refused, and
// only ids of the two expected shapes ever become path parts.
TEST(ImportStaging, StagesLoadsAndRefusesWhatDoesNotMatch)
{
    test::TempFolder folder;
    const QString draft = QStringLiteral("0F1E2D3C-4B5A-4968-8776-655443322110");
    const QByteArray bytes = "picture bytes";
    const QString id = ImportAssetStore::stage(bytes, draft);
    EXPECT_EQ(id, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ImportAssetStore::stage(bytes, draft), id);
    const QString file = ImportAssetStore::stagingDirectory() + "/" + draft.toLower() + "/" + id;
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(ImportAssetStore::load(draft, id), bytes);

    // Damaged at the same size: staging the bytes again mends the file.
    writeFileAtomically(file, QByteArray(bytes.size(), '\0'));
    EXPECT_EQ(ImportAssetStore::stage(bytes, draft), id);
    EXPECT_EQ(ImportAssetStore::load(draft, id), bytes);

    writeFileAtomically(file, "altered");
    try {
        ImportAssetStore::load(draft, id);
        ADD_FAILURE() << "an altered file was taken";
    } catch (const URLError &e) {
        EXPECT_EQ(e.code(), URLError::cannotDecodeContentData);
    }
    EXPECT_THROW(ImportAssetStore::load(draft, QString(64, QLatin1Char('a'))), StagedFileError);

    struct Refused {
        const char *draft;
        QString asset;
    };
    const std::vector<Refused> refused{
        {"0f1e2d3c-4b5a-4968-8776-655443322110", id.toUpper()},
        {"0f1e2d3c-4b5a-4968-8776-655443322110", id.left(63)},
        {"0f1e2d3c-4b5a-4968-8776-655443322110", "../" + id.left(61)},
        {"not-a-uuid", id},
        {"../0f1e2d3c-4b5a-4968-8776-655443322110", id},
        // A UUID with a tail: the tail must not become path parts.
        {"0f1e2d3c-4b5a-4968-8776-655443322110/..", id},
        {"0f1e2d3c-4b5a-4968-8776-655443322110/../../x", id},
        {"{0f1e2d3c-4b5a-4968-8776-655443322110}", id},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.draft);
        try {
            ImportAssetStore::filePath(QString::fromLatin1(r.draft), r.asset);
            ADD_FAILURE() << "accepted " << r.asset.toStdString();
        } catch (const URLError &e) {
            EXPECT_EQ(e.code(), URLError::badURL);
        }
    }

    ImportAssetStore::discardStaging(QStringLiteral("not-a-uuid"));
    EXPECT_TRUE(QFileInfo::exists(file));
    // Discarding never reaches above the draft's own folder: not the staging folder, not the
    // program's data beside it.
    const QString neighbour = QFileInfo(ImportAssetStore::stagingDirectory()).path() + QStringLiteral("/kept.json");
    writeFileAtomically(neighbour, "{}");
    ImportAssetStore::discardStaging(QStringLiteral("0f1e2d3c-4b5a-4968-8776-655443322110/.."));
    ImportAssetStore::discardStaging(QStringLiteral("0f1e2d3c-4b5a-4968-8776-655443322110/../.."));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    ImportAssetStore::discardStaging(draft);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).path()));
    EXPECT_TRUE(QFileInfo::exists(ImportAssetStore::stagingDirectory()));
}
