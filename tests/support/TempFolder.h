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

} // namespace ostrel::test
