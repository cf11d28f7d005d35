#include "SourceScanUtils.h"

#include "ErrorUtils.h"
#include "FileNameUtils.h"
#include "SourceFileDSClasses.h"
#include "TextUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsHidden(const char *AName)
{
    return AName[0] == '.';
}

struct TDirEntry
{
    std::string Name;
    bool IsDirectory;
};

// A directory stream, closed however the listing ends.
struct TDirCloser
{
    void operator()(DIR *ADir) const { ::closedir(ADir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

[[noreturn]] void RaiseListError(const QString &APath, int AError)
{
    throw EQMKError(
        QStringLiteral("Cannot list folder \"%1\": %2").arg(APath, QString::fromLocal8Bit(std::strerror(AError))));
}

[[noreturn]] void RaiseReadError(const QString &APath, int AError)
{
    throw EQMKError(
        QStringLiteral("Cannot read the folder \"%1\": %2").arg(APath, QString::fromLocal8Bit(std::strerror(AError))));
}

// A folder that is not there or may not be read is left out, as the user arranged; any other
// failure (no descriptors left, an I/O error, a path too long to open) would silently drop files
// that are there, so it fails the scan.
bool IsMissingOrDenied(int AError)
{
    return AError == ENOENT || AError == ENOTDIR || AError == EACCES || AError == EPERM || AError == ELOOP;
}

// Where the walk is: the folder's path as the caller gave it, and relative to the counted folder
// ("" or ending in "/") for the ignore rules, which are left out when there are none. The counted
// folder itself must be listed; a folder below it that went away or may not be read is left out.
struct TScanFolder
{
    QString Path;
    std::string RelPath;
    bool Required = false;
};

// Appends the matching files of AFolder to AList and returns the names of its subdirectories to
// descend into. The directory is closed on return, so that a deep tree does not hold one open per
// level. Its ignore files are taken in (ARules then holds them until LeaveFolder).
std::vector<std::string> ListDirectory(const TScanFolder &AFolder, const TExtMatcher &AExts, TIgnoreRules *ARules,
                                       bool &AEntered, TSourceFileList &AList, const TFoundFile &AFound)
{
    const QString &Path = AFolder.Path;
    const TDirHandle Dir(::opendir(FileNameBytes(Path).constData()));
    if (!Dir) {
        const int Error = errno;
        if (AFolder.Required)
            RaiseReadError(Path, Error);
        if (IsMissingOrDenied(Error))
            return {}; // cannot be listed: contributes nothing
        RaiseListError(Path, Error);
    }
    const int Fd = ::dirfd(Dir.get());
    TIgnoreFolderFiles RuleFiles = TIgnoreFolderFiles::NoneSeen();
    std::vector<TDirEntry> Entries;
    for (;;) {
        errno = 0;
        const dirent *E = ::readdir(Dir.get());
        if (!E) {
            if (errno != 0)
                RaiseListError(Path, errno);
            break;
        }
        if (IsHidden(E->d_name)) {
            RuleFiles.Note(E->d_name); // the rules then open only what is there
            continue; // also "." and ".."
        }
        bool IsDirectory = E->d_type == DT_DIR;
        if (E->d_type == DT_UNKNOWN) {
            struct stat St;
            IsDirectory = ::fstatat(Fd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode);
        }
        Entries.push_back({E->d_name, IsDirectory});
    }
    std::sort(Entries.begin(), Entries.end(),
              [](const TDirEntry &A, const TDirEntry &B) { return SourceNameLess(A.Name, B.Name); });
    if (ARules) {
        ARules->EnterFolder(Fd, AFolder.RelPath, RuleFiles);
        AEntered = true;
    }

    // A file is matched against the rules only when it would be taken: the others cost nothing.
    std::string RelPath = AFolder.RelPath;
    const auto Excluded = [&](const TDirEntry &AEntry) {
        if (!ARules)
            return false;
        RelPath.resize(AFolder.RelPath.size());
        RelPath += AEntry.Name;
        return ARules->IsExcluded(RelPath, AEntry.IsDirectory);
    };
    std::vector<std::string> SubDirectories;
    for (const TDirEntry &Entry : Entries) {
        if (Entry.IsDirectory) {
            if (!Excluded(Entry))
                SubDirectories.push_back(Entry.Name);
            continue;
        }
        if (!AExts.Matches(Entry.Name))
            continue;
        struct stat St;
        // A link counts as the file it points to; one that points nowhere is listed as it stands
        // (reading it then fails and names it); links to directories are not followed.
        if (::fstatat(Fd, Entry.Name.c_str(), &St, 0) != 0
            && ::fstatat(Fd, Entry.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing
        if (!S_ISREG(St.st_mode) && !S_ISLNK(St.st_mode))
            continue; // directory link, pipe, socket or device
        if (Excluded(Entry))
            continue;
        auto File = std::make_unique<TSourceFile>();
        File->SetFileName(Path + u'/' + FileNameToText(Entry.Name));
        File->SetFileSize(int(std::min<off_t>(St.st_size, INT_MAX)));
        File->SetFileLastWriteTime(FileTimeToDateTime(St.st_mtime));
        if (S_ISREG(St.st_mode))
            File->SetFoundState(TFileState::Of(St));
        TSourceFile &Added = *File;
        AList.Add(std::move(File));
        if (AFound)
            AFound(Added);
    }
    return SubDirectories;
}

void ScanDirectory(const TScanFolder &AFolder, const TExtMatcher &AExts, TIgnoreRules *ARules, TSourceFileList &AList,
                   const TFoundFile &AFound)
{
    bool Entered = false;
    for (const std::string &Name : ListDirectory(AFolder, AExts, ARules, Entered, AList, AFound))
        ScanDirectory(
            {AFolder.Path + u'/' + FileNameToText(Name), ARules ? AFolder.RelPath + Name + '/' : std::string()}, AExts,
            ARules, AList, AFound);
    if (Entered)
        ARules->LeaveFolder();
}

} // namespace

void ScanSourceFiles(const QString &APath, const QStringList &AExts, TSourceFileList &AList,
                     const TIgnoreOptions &AIgnore, const TFoundFile &AFound)
{
    if (TrimControl(APath).isEmpty())
        return;
    // Before the rules, which take a missing folder for one with nothing in it.
    CheckFolderReadable(APath);
    if (AExts.isEmpty())
        return;
    TIgnoreRules Rules(APath, AIgnore);
    if (Rules.IsFolderExcluded())
        return;
    ScanDirectory({APath, {}, true}, TExtMatcher(AExts), Rules.IsActive() ? &Rules : nullptr, AList, AFound);
}

void CheckFolderReadable(const QString &APath)
{
    const QByteArray Path = FileNameBytes(APath);
    struct stat St;
    int Error = 0;
    if (::stat(Path.constData(), &St) != 0)
        Error = errno;
    else if (!S_ISDIR(St.st_mode))
        Error = ENOTDIR;
    else if (::access(Path.constData(), R_OK | X_OK) != 0) // listed, and its entries looked at
        Error = errno;
    if (Error != 0)
        RaiseReadError(APath, Error);
}

bool SourceNameLess(const std::string &A, const std::string &B)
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

TExtMatcher::TExtMatcher(const QStringList &AExts)
{
    for (const QString &Ext : AExts)
        FExts.push_back(Upper(Ext.toUtf8().toStdString()));
}

bool TExtMatcher::Matches(std::string_view AName) const
{
    const size_t Dot = AName.rfind('.');
    const std::string Ext = Upper(std::string(Dot == std::string_view::npos ? std::string_view() : AName.substr(Dot)));
    return std::find(FExts.begin(), FExts.end(), Ext) != FExts.end();
}

std::string TExtMatcher::Upper(std::string S)
{
    for (char &C : S)
        if (C >= 'a' && C <= 'z')
            C = char(C - 32);
    return S;
}

bool IsSubDirectory(const QString &ADirectory, const QString &AName)
{
    if (AName == u"." || AName == u"..")
        return false;
    struct stat St;
    return ::lstat(FileNameBytes(ADirectory + u'/' + AName).constData(), &St) == 0 && S_ISDIR(St.st_mode);
}

bool MatchesExtension(QStringView AName, const QStringList &AExts)
{
    const QString Ext = ExtractFileExt(AName);
    return std::any_of(AExts.begin(), AExts.end(), [&](const QString &E) { return SameTextAscii(E, Ext); });
}

TDateTime GetFileLastWriteTime(const QString &AFileName)
{
    const QByteArray Path = FileNameBytes(AFileName);
    struct stat St;
    if (::stat(Path.constData(), &St) != 0 && ::lstat(Path.constData(), &St) != 0)
        return 0;
    return FileTimeToDateTime(St.st_mtime);
}
