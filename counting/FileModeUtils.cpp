#include "FileModeUtils.h"

#include "FileDescriptorUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsSharedFolder(const QString &AFolder)
{
    struct stat St;
    return ::stat(QFile::encodeName(AFolder).constData(), &St) == 0 && S_ISDIR(St.st_mode) && (St.st_mode & S_ISGID)
        && (St.st_mode & S_IWGRP);
}

mode_t DataFileMode(const QString &AFileName)
{
    return IsSharedFolder(QFileInfo(AFileName).absolutePath()) ? 0660 : 0600;
}

bool MakeDataFolder(const QString &AFolder, mode_t AMode)
{
    const QString Folder = QDir::cleanPath(QFileInfo(AFolder).absoluteFilePath());
    if (QFileInfo(Folder).isDir())
        return true;
    if (!QDir().mkpath(QFileInfo(Folder).absolutePath()))
        return false;
    const QByteArray Path = QFile::encodeName(Folder);
    // Made with at most AMode's permissions; chmod then sets the bits the umask took away and the
    // setgid bit, which mkdir leaves to the parent.
    if (::mkdir(Path.constData(), AMode & 0777) != 0)
        return errno == EEXIST && QFileInfo(Folder).isDir(); // another program was quicker
    return ::chmod(Path.constData(), AMode) == 0;
}

bool CreateDataFile(const QString &AFileName)
{
    const QByteArray Path = QFile::encodeName(AFileName);
    TFileDescriptor Fd(::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (Fd.Get() < 0)
        return false;
    if (::fchmod(Fd.Get(), DataFileMode(AFileName)) == 0)
        return true;
    const int Error = errno;
    ::unlink(Path.constData());
    errno = Error;
    return false;
}

bool CopyDataFile(const QString &ASource, const QString &ATarget)
{
    QFile Source(ASource);
    if (!Source.open(QIODevice::ReadOnly) || QFileInfo::exists(ATarget))
        return false;
    // A temporary file is made for its owner alone; it gets the data file's mode while still empty.
    QTemporaryFile Copy(ATarget + QStringLiteral(".XXXXXX"));
    if (!Copy.open() || ::fchmod(Copy.handle(), DataFileMode(ATarget)) != 0)
        return false;
    QByteArray Buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 Read = Source.read(Buffer.data(), Buffer.size());
        if (Read < 0)
            return false;
        if (Read == 0)
            break;
        if (Copy.write(Buffer.constData(), Read) != Read)
            return false;
    }
    // The rename never replaces a file that appeared meanwhile.
    if (!Copy.flush() || ::fsync(Copy.handle()) != 0 || !Copy.rename(ATarget))
        return false;
    Copy.setAutoRemove(false);
    return true;
}
