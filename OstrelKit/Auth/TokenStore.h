#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>
#include <stdexcept>

namespace ostrel {

namespace TokenStore {

// The persisted refresh session. Holds a credential: never log it.
struct Stored {
    QString refreshToken;
    std::optional<QString> refreshRequestID;
    std::optional<QString> userID;
    std::optional<QString> serverURL;

    friend bool operator==(const Stored &, const Stored &) = default;

    // JSON object with exactly these key names; absent fields are left out.
    QByteArray encode() const;
    // Throws TokenStore::Error when "refreshToken" is missing or not text, or the bytes are not
    // a JSON object.
    static Stored decode(const QByteArray &bytes);
};

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace TokenStore

// How the authentication client holds its session store.
class SessionTokenStorage {
public:
    virtual ~SessionTokenStorage() = default;
    // Nothing when no session is stored; throws when one cannot be read.
    virtual std::optional<TokenStore::Stored> load() = 0;
    virtual void save(const TokenStore::Stored &stored) = 0;
    // A missing file is success.
    virtual void clear() = 0;
};

namespace TokenStore {

// The session in one file ("auth.json" in the support folder), written atomically with mode
// 0600 from its first byte. Failures are reported (tokenRead / tokenWrite) and thrown.
class FileStorage final : public SessionTokenStorage {
public:
    explicit FileStorage(QString path) : m_path(std::move(path)) {}
    // "<support folder>/auth.json".
    static QString standardPath();

    std::optional<Stored> load() override;
    void save(const Stored &stored) override;
    void clear() override;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace TokenStore
} // namespace ostrel
