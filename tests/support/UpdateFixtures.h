#pragma once

// Signed update feeds and archives for the updater's tests: a fresh Ed25519 key per fixture,
// zip archives built in memory with chosen names and modes.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <openssl/evp.h>
#include <zip.h>

#include <sys/stat.h>
#include <vector>

namespace ostrel::test {

class UpdateKey {
public:
    UpdateKey()
    {
        EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    ~UpdateKey() { EVP_PKEY_free(m_key); }
    UpdateKey(const UpdateKey &) = delete;
    UpdateKey &operator=(const UpdateKey &) = delete;

    QByteArray publicKey() const
    {
        QByteArray out(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(out.data()), &size);
        return out;
    }
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray out(64, '\0');
        size_t size = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(out.data()), &size,
                       reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()));
        EVP_MD_CTX_free(context);
        return out;
    }

private:
    EVP_PKEY *m_key = nullptr;
};

struct ZipEntry {
    QByteArray name;
    QByteArray content;
    mode_t mode = S_IFREG | 0644;
};

inline QByteArray makeZip(const std::vector<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const ZipEntry &entry : entries) {
        zip_int64_t index;
        if (entry.name.endsWith('/')) {
            index = zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t *source = zip_source_buffer(archive, entry.content.constData(), zip_uint64_t(entry.content.size()), 0);
            index = zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
        }
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(entry.mode) << 16);
    }
    zip_close(archive);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    QByteArray out(size, '\0');
    zip_source_read(target, out.data(), zip_uint64_t(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

// A feed document listing one archive, with its detached signature text.
struct SignedFeed {
    QByteArray feed;
    QByteArray signature;
};

inline SignedFeed makeFeed(const UpdateKey &key, const QString &version, const QString &url, const QByteArray &archive)
{
    SignedFeed out;
    out.feed = QStringLiteral(R"({"format":1,"items":[{"version":"%1","url":"%2","length":%3,"signature":"%4"}]})")
                   .arg(version, url, QString::number(archive.size()), QString::fromLatin1(key.sign(archive).toBase64()))
                   .toUtf8();
    out.signature = key.sign(out.feed).toBase64();
    return out;
}

} // namespace ostrel::test
