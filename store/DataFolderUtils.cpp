#include "DataFolderUtils.h"

#include "FileModeUtils.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

QString FolderWriteError(const QString &AFolder)
{
    QByteArray Name = QFile::encodeName(AFolder) + "/.qmk-write-XXXXXX";
    const int Fd = ::mkostemp(Name.data(), O_CLOEXEC);
    if (Fd < 0)
        return SystemReason(errno);
    ::close(Fd);
    ::unlink(Name.constData());
    return QString();
}

QString FolderNotWritable(const QString &AFolder)
{
    const QString Error = FolderWriteError(AFolder);
    return Error.isEmpty() ? Error : QStringLiteral("the folder \"%1\" cannot be written: %2").arg(AFolder, Error);
}

QString MakeWritableFolder(const QString &AFolder)
{
    // Folder by folder, for the system's reason when one cannot be made. The data folder itself is
    // its owner's alone; the folders above it get the umask's modes.
    const QByteArray Path = QFile::encodeName(AFolder);
    for (qsizetype End = 1; End <= Path.size(); ++End) {
        if (End < Path.size() && Path[End] != '/')
            continue;
        const bool Last = End == Path.size();
        if (::mkdir(Path.left(End).constData(), Last ? CPrivateFolderMode : 0777) == 0) {
            if (Last && ::chmod(Path.constData(), CPrivateFolderMode) != 0)
                return QStringLiteral("the folder \"%1\" cannot be created: %2").arg(AFolder, SystemReason(errno));
        } else if (errno != EEXIST)
            return QStringLiteral("the folder \"%1\" cannot be created: %2").arg(AFolder, SystemReason(errno));
    }
    struct stat St;
    const int Error = ::stat(Path.constData(), &St) != 0 ? errno : S_ISDIR(St.st_mode) ? 0 : ENOTDIR;
    if (Error != 0)
        return QStringLiteral("the folder \"%1\" cannot be created: %2").arg(AFolder, SystemReason(Error));
    return FolderNotWritable(AFolder);
}
