#include "platform/SystemFolders.h"

#include <QDir>
#include <QStringList>

#ifdef Q_OS_WIN
#include <shlobj.h>
#endif

namespace kestro {

namespace {

#ifdef Q_OS_WIN
QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::toNativeSeparators(QString::fromWCharArray(path)) + QDir::separator();
    CoTaskMemFree(path);
    return folder;
}

// Even an administrator, who may write there, gets settings of their own.
QStringList systemPrefixes() {
    QStringList prefixes;
    for (const QString& folder :
         {knownFolder(FOLDERID_ProgramFiles), knownFolder(FOLDERID_ProgramFilesX86)}) {
        if (folder.size() > 1)
            prefixes.append(folder);
    }
    return prefixes;
}

constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
// Even root, who may write there, keeps the settings in the user's folder.
QStringList systemPrefixes() {
    return {"/usr/", "/opt/", "/bin/", "/sbin/"};
}

constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif

}  // namespace

bool IsSystemFolder(const QString& folder) {
    for (const QString& prefix : systemPrefixes()) {
        if (folder.startsWith(prefix, kCase))
            return true;
    }
    return false;
}

}  // namespace kestro
