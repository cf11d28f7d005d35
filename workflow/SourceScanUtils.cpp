#include "SourceScanUtils.h"

#include "TextUtils.h"
#include "SourceFileDSClasses.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool NameLess(const std::string &A, const std::string &B)
{
    const auto Fold = [](unsigned char C) { return (C >= 'a' && C <= 'z') ? C - 32 : int(C); };
    const size_t N = std::min(A.size(), B.size());
    for (size_t I = 0; I < N; ++I) {
        const int FA = Fold(A[I]), FB = Fold(B[I]);
        if (FA != FB)
            return FA < FB;
    }
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B; // same name but for letter case: plain byte order
}

bool IsHidden(const char *AName) { return AName[0] == '.'; }

struct TDirEntry
{
    std::string Name;
    bool IsDirectory;
};

// The entries of a directory in scan order; empty when it cannot be listed.
std::vector<TDirEntry> ListDirectory(const QByteArray &APath)
{
    std::vector<TDirEntry> Entries;
    DIR *Dir = ::opendir(APath.constData());
    if (!Dir)
        return Entries;
    while (const dirent *E = ::readdir(Dir)) {
        if (IsHidden(E->d_name))
            continue; // also "." and ".."
        bool IsDirectory = E->d_type == DT_DIR;
        if (E->d_type == DT_UNKNOWN) {
            struct stat St;
            IsDirectory = ::fstatat(::dirfd(Dir), E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISDIR(St.st_mode);
        }
        Entries.push_back({E->d_name, IsDirectory});
    }
    ::closedir(Dir);
    std::sort(Entries.begin(), Entries.end(),
              [](const TDirEntry &A, const TDirEntry &B) { return NameLess(A.Name, B.Name); });
    return Entries;
}

void ScanDirectory(const QString &APath, const QStringList &AExts, TSourceFileList &AList)
{
    const QByteArray EncodedPath = QFile::encodeName(APath);
    std::vector<QString> SubDirectories;
    for (const TDirEntry &Entry : ListDirectory(EncodedPath)) {
        const QString Name = QFile::decodeName(Entry.Name.c_str());
        if (Entry.IsDirectory) {
            SubDirectories.push_back(Name);
            continue;
        }
        if (!MatchesExtension(Name, AExts))
            continue;
        const QByteArray FullPath = EncodedPath + '/' + QByteArray(Entry.Name.c_str());
        struct stat St;
        // A link counts as the file it points to; one that points nowhere is listed as it stands
        // (reading it then fails and names it); links to directories are not followed.
        if (::stat(FullPath.constData(), &St) != 0 && ::lstat(FullPath.constData(), &St) != 0)
            continue; // gone since the listing
        if (!S_ISREG(St.st_mode) && !S_ISLNK(St.st_mode))
            continue; // directory link, pipe, socket or device
        auto *File = new TSourceFile;
        File->SetFileName(APath + u'/' + Name);
        File->SetFileSize(int(std::min<off_t>(St.st_size, INT_MAX)));
        File->SetFileLastWriteTime(FileTimeToDateTime(St.st_mtime));
        AList.Add(File);
    }
    for (const QString &Name : SubDirectories)
        ScanDirectory(APath + u'/' + Name, AExts, AList);
}

} // namespace

void ScanSourceFiles(const QString &APath, const QStringList &AExts, TSourceFileList &AList)
{
    if (AExts.isEmpty() || TrimControl(APath).isEmpty())
        return;
    ScanDirectory(APath, AExts, AList);
}

bool IsSubDirectory(const QString &ADirectory, const QString &AName)
{
    if (AName == u"." || AName == u"..")
        return false;
    struct stat St;
    return ::lstat(QFile::encodeName(ADirectory + u'/' + AName).constData(), &St) == 0
        && S_ISDIR(St.st_mode);
}

bool MatchesExtension(QStringView AName, const QStringList &AExts)
{
    const QString Ext = ExtractFileExt(AName);
    return std::any_of(AExts.begin(), AExts.end(),
                       [&](const QString &E) { return SameTextAscii(E, Ext); });
}

TDateTime FileTimeToDateTime(qint64 ASecondsSinceEpoch)
{
    const time_t Time = time_t(ASecondsSinceEpoch);
    struct tm Local;
    if (!::localtime_r(&Time, &Local))
        return 0;
    // File times keep two-second steps: odd seconds go down to the even second below.
    return EncodeDateTime(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Local.tm_hour,
                          Local.tm_min, Local.tm_sec & ~1);
}

TDateTime GetFileLastWriteTime(const QString &AFileName)
{
    const QByteArray Path = QFile::encodeName(AFileName);
    struct stat St;
    if (::stat(Path.constData(), &St) != 0 && ::lstat(Path.constData(), &St) != 0)
        return 0;
    return FileTimeToDateTime(St.st_mtime);
}
