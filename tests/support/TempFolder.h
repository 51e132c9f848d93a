#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

namespace ostrel::test {

// A temp folder that goes away with the test; also points the program's support, config,
// private temp and shared folders below it while it lives.
class TempFolder {
public:
    explicit TempFolder(bool redirectAppFolders = true);
    ~TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_redirected;
};

// For a test program's main: the XDG config, data and cache folders in a temp folder for the
// program's life, so that no test writes into the home of whoever runs it.
class PrivateHome {
public:
    PrivateHome();
    PrivateHome(const PrivateHome &) = delete;
    PrivateHome &operator=(const PrivateHome &) = delete;

private:
    QTemporaryDir m_dir;
};

} // namespace ostrel::test
