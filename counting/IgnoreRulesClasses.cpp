#include "IgnoreRulesClasses.h"

#include "FileDescriptorUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The outcome of matching from one position. The two aborts tell the callers that no other split
// of the text can match either, which keeps patterns with many stars linear in practice.
enum class TWild { Match, NoMatch, AbortAll, AbortToDoubleStar };

// The byte at AIndex, 0 past the end: patterns and paths hold no NUL, so 0 marks the end.
unsigned char At(std::string_view S, size_t AIndex)
{
    return AIndex < S.size() ? static_cast<unsigned char>(S[AIndex]) : 0;
}

bool IsWildcard(unsigned char C)
{
    return C == '*' || C == '?' || C == '[' || C == '\\';
}

// The POSIX classes of a bracket, for ASCII only; false in AKnown for an unknown name.
bool InClass(std::string_view AName, unsigned char C, bool &AKnown)
{
    AKnown = true;
    const bool Upper = C >= 'A' && C <= 'Z', Lower = C >= 'a' && C <= 'z', Digit = C >= '0' && C <= '9';
    const bool Print = C >= 0x20 && C <= 0x7e;
    if (AName == "alnum")
        return Upper || Lower || Digit;
    if (AName == "alpha")
        return Upper || Lower;
    if (AName == "blank")
        return C == ' ' || C == '\t';
    if (AName == "cntrl")
        return C < 0x20 || C == 0x7f;
    if (AName == "digit")
        return Digit;
    if (AName == "graph")
        return Print && C != ' ';
    if (AName == "lower")
        return Lower;
    if (AName == "print")
        return Print;
    if (AName == "punct")
        return Print && C != ' ' && !Upper && !Lower && !Digit;
    if (AName == "space")
        return C == ' ' || C == '\t' || C == '\n' || C == '\r'; // as git has it: no \v, \f
    if (AName == "upper")
        return Upper;
    if (AName == "xdigit")
        return Digit || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
    AKnown = false;
    return false;
}

// A bracket expression starting at P[AIndex] == '[' against the byte C; AIndex is left on its
// closing "]". A "]" right after "[" or "[!" is a member, "-" between two members makes a range,
// "\" quotes; an unclosed bracket or an unknown class matches nothing anywhere.
TWild MatchBracket(std::string_view P, size_t &AIndex, unsigned char C)
{
    unsigned char PC = At(P, ++AIndex);
    if (PC == '^')
        PC = '!';
    const bool Negated = PC == '!';
    if (Negated)
        PC = At(P, ++AIndex);
    unsigned char Prev = 0;
    bool Matched = false;
    for (bool First = true;; First = false) {
        if (!First) {
            Prev = PC;
            PC = At(P, ++AIndex);
            if (PC == ']')
                break;
        }
        if (!PC)
            return TWild::AbortAll;
        if (PC == '\\') {
            PC = At(P, ++AIndex);
            if (!PC)
                return TWild::AbortAll;
            Matched = Matched || C == PC;
        } else if (PC == '-' && Prev && At(P, AIndex + 1) && At(P, AIndex + 1) != ']') {
            PC = At(P, ++AIndex);
            if (PC == '\\') {
                PC = At(P, ++AIndex);
                if (!PC)
                    return TWild::AbortAll;
            }
            Matched = Matched || (C >= Prev && C <= PC);
            PC = 0; // the end of a range starts no other
        } else if (PC == '[' && At(P, AIndex + 1) == ':') {
            const size_t NameStart = AIndex + 2;
            size_t End = NameStart;
            while (At(P, End) && At(P, End) != ']')
                ++End;
            if (!At(P, End))
                return TWild::AbortAll;
            if (End == NameStart || P[End - 1] != ':') {
                // no ":]": the "[" is an ordinary member
                Matched = Matched || C == '[';
                continue;
            }
            bool Known = false;
            Matched = InClass(P.substr(NameStart, End - 1 - NameStart), C, Known) || Matched;
            if (!Known)
                return TWild::AbortAll;
            AIndex = End;
            PC = 0;
        } else {
            Matched = Matched || C == PC;
        }
    }
    return Matched != Negated && C != '/' ? TWild::Match : TWild::NoMatch;
}

// Every star nests one call deeper. A pattern of more stars than this matches nothing, rather than
// running a worker thread out of stack.
constexpr int CMaxStarDepth = 2000;

TWild Wild(std::string_view P, size_t Pi, std::string_view T, size_t Ti, int ADepth = 0)
{
    if (ADepth > CMaxStarDepth)
        return TWild::AbortAll;
    for (; Pi < P.size(); ++Pi, ++Ti) {
        const unsigned char PC = At(P, Pi), TC = At(T, Ti);
        if (!TC && PC != '*')
            return TWild::AbortAll;
        switch (PC) {
        case '\\':
            // a "\" at the very end matches nothing
            if (TC != At(P, ++Pi))
                return TWild::NoMatch;
            continue;
        case '?':
            if (TC == '/')
                return TWild::NoMatch;
            continue;
        case '[': {
            const TWild R = MatchBracket(P, Pi, TC);
            if (R != TWild::Match)
                return R;
            continue;
        }
        case '*': {
            const size_t First = Pi++;
            bool MatchSlash = false;
            if (At(P, Pi) == '*') {
                while (At(P, Pi) == '*')
                    ++Pi;
                // Only "**" as a whole component crosses folders: "a/**/b", "**/b", "a/**".
                const unsigned char Next = At(P, Pi);
                if ((First == 0 || P[First - 1] == '/')
                    && (!Next || Next == '/' || (Next == '\\' && At(P, Pi + 1) == '/'))) {
                    // "a/**/b" matches "a/b" too: no folder at all for the "**"
                    if (Next == '/' && Wild(P, Pi + 1, T, Ti, ADepth + 1) == TWild::Match)
                        return TWild::Match;
                    MatchSlash = true;
                }
            }
            if (Pi == P.size())
                return MatchSlash || T.find('/', Ti) == std::string_view::npos ? TWild::Match : TWild::NoMatch;
            if (!MatchSlash && P[Pi] == '/') {
                // "*/" takes the rest of this component
                const size_t Slash = T.find('/', Ti);
                if (Slash == std::string_view::npos)
                    return TWild::NoMatch;
                Ti = Slash;
                continue;
            }
            for (unsigned char C = At(T, Ti); C; C = At(T, ++Ti)) {
                // Before a literal the star can only end where that literal is.
                const unsigned char Want = At(P, Pi);
                if (!IsWildcard(Want)) {
                    while ((C = At(T, Ti)) && (MatchSlash || C != '/') && C != Want)
                        ++Ti;
                    if (C != Want)
                        return MatchSlash ? TWild::AbortAll : TWild::AbortToDoubleStar;
                }
                const TWild R = Wild(P, Pi, T, Ti, ADepth + 1);
                if (R != TWild::NoMatch) {
                    if (!MatchSlash || R != TWild::AbortToDoubleStar)
                        return R;
                } else if (!MatchSlash && C == '/') {
                    return TWild::AbortToDoubleStar;
                }
            }
            return TWild::AbortAll;
        }
        default:
            if (TC != PC)
                return TWild::NoMatch;
            continue;
        }
    }
    return Ti < T.size() ? TWild::NoMatch : TWild::Match;
}

// Spaces at the end of a line are dropped unless quoted by "\".
std::string_view TrimTrailingSpaces(std::string_view ALine)
{
    size_t FirstSpace = std::string_view::npos;
    for (size_t I = 0; I < ALine.size(); ++I) {
        if (ALine[I] == ' ') {
            FirstSpace = std::min(FirstSpace, I);
            continue;
        }
        if (ALine[I] == '\\' && ++I == ALine.size())
            return ALine; // a "\" at the end quotes nothing: the line stays as it is
        FirstSpace = std::string_view::npos;
    }
    return ALine.substr(0, FirstSpace);
}

int OpenFolderAt(int ADirFd, const char *AName)
{
    return ::openat(ADirFd, AName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The content of a regular file, empty when there is none or it cannot be read. Ignore files in
// the tree are not followed when links, as git does not; a pipe of that name must not block us.
std::string ReadFileAt(int ADirFd, const char *AName, bool AFollowLink)
{
    const TFileDescriptor Fd(
        ::openat(ADirFd, AName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (AFollowLink ? 0 : O_NOFOLLOW)));
    struct stat St;
    if (Fd.Get() < 0 || ::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode))
        return {};
    std::string Text;
    char Buffer[16384];
    for (;;) {
        const ssize_t N = ::read(Fd.Get(), Buffer, sizeof Buffer);
        if (N < 0)
            return {};
        if (N == 0)
            break;
        Text.append(Buffer, size_t(N));
    }
    return Text;
}

std::string TrimmedLine(std::string AText)
{
    while (!AText.empty() && (AText.back() == '\n' || AText.back() == '\r' || AText.back() == ' '))
        AText.pop_back();
    return AText;
}

// The info/exclude of the work tree whose root is ADirFd: in its ".git" folder, or for a ".git"
// file ("gitdir: PATH", as linked work trees and submodules have) in the folder it names, or in
// the common folder that one names in turn.
std::string ReadWorkTreeExclude(int ADirFd)
{
    struct stat St;
    if (::fstatat(ADirFd, ".git", &St, 0) != 0)
        return {};
    if (S_ISDIR(St.st_mode))
        return ReadFileAt(ADirFd, ".git/info/exclude", true);
    const std::string Link = TrimmedLine(ReadFileAt(ADirFd, ".git", true));
    if (!Link.starts_with("gitdir: "))
        return {};
    const TFileDescriptor GitDir(OpenFolderAt(ADirFd, Link.c_str() + 8));
    const std::string Common = TrimmedLine(ReadFileAt(GitDir.Get(), "commondir", true));
    if (Common.empty())
        return ReadFileAt(GitDir.Get(), "info/exclude", true);
    const TFileDescriptor CommonDir(OpenFolderAt(GitDir.Get(), Common.c_str()));
    return ReadFileAt(CommonDir.Get(), "info/exclude", true);
}

bool HoldsGit(int ADirFd)
{
    struct stat St;
    return ::fstatat(ADirFd, ".git", &St, 0) == 0;
}

// The ignore files of the folders below an open folder, the root of the paths asked about.
class TFolderIgnoreReader : public IIgnoreFileReader
{
public:
    explicit TFolderIgnoreReader(int ARootFd) : FRootFd(ARootFd) {}

    std::string ReadIgnoreFile(std::string_view AFolder, std::string_view AName) override
    {
        const std::string Name(AName);
        if (AFolder.empty())
            return ReadFileAt(FRootFd, Name.c_str(), false);
        const TFileDescriptor Folder(OpenFolderAt(FRootFd, std::string(AFolder).c_str()));
        return ReadFileAt(Folder.Get(), Name.c_str(), false);
    }

private:
    int FRootFd;
};

} // namespace

bool WildMatch(std::string_view APattern, std::string_view AText)
{
    return Wild(APattern, 0, AText, 0) == TWild::Match;
}

TIgnoreRuleList::TIgnoreRuleList(std::string ABase) : FBase(std::move(ABase)) {}

void TIgnoreRuleList::AddText(std::string_view AText)
{
    if (AText.starts_with("\xEF\xBB\xBF"))
        AText.remove_prefix(3); // a byte-order mark is not part of the first pattern
    size_t Start = 0;
    while (Start < AText.size()) {
        size_t End = AText.find('\n', Start);
        if (End == std::string_view::npos)
            End = AText.size();
        std::string_view Line = AText.substr(Start, End - Start);
        Start = End + 1;
        if (Line.ends_with('\r'))
            Line.remove_suffix(1);
        if (!Line.empty() && Line[0] != '#')
            AddLine(Line);
    }
}

void TIgnoreRuleList::AddLine(std::string_view ALine)
{
    std::string_view P = ALine.substr(0, ALine.find('\0'));
    P = TrimTrailingSpaces(P);
    TRule Rule;
    if (P.starts_with('!')) {
        Rule.Negative = true;
        P.remove_prefix(1);
    }
    if (P.ends_with('/')) {
        Rule.DirectoryOnly = true;
        P.remove_suffix(1);
    }
    Rule.BaseName = P.find('/') == std::string_view::npos;
    if (!Rule.BaseName && P.starts_with('/'))
        P.remove_prefix(1); // anchored anyway, as any pattern with a "/" in it
    if (P.empty())
        return; // matches nothing
    Rule.Literal = std::min(P.find_first_of("*?[\\"), P.size());
    Rule.EndsWith = Rule.BaseName && P[0] == '*' && P.find_first_of("*?[\\", 1) == std::string_view::npos;
    Rule.Pattern = std::string(P);
    FRules.push_back(std::move(Rule));
}

bool TIgnoreRuleList::Matches(const TRule &ARule, std::string_view APath, std::string_view ABaseName) const
{
    const std::string_view P = ARule.Pattern;
    if (ARule.BaseName) {
        if (ARule.Literal == P.size())
            return ABaseName == P;
        if (ARule.EndsWith)
            return ABaseName.ends_with(P.substr(1));
        return WildMatch(P, ABaseName);
    }
    // Relative to the file's folder; the literal start is compared as it stands, so a "**" right
    // after it counts as a whole component, as in git.
    if (APath.size() <= FBase.size() || !APath.starts_with(FBase))
        return false;
    const std::string_view Name = APath.substr(FBase.size());
    if (Name.size() < ARule.Literal || Name.substr(0, ARule.Literal) != P.substr(0, ARule.Literal))
        return false;
    return WildMatch(P.substr(ARule.Literal), Name.substr(ARule.Literal));
}

TIgnoreRuleList::TVerdict TIgnoreRuleList::Match(std::string_view APath, bool AIsDirectory) const
{
    const size_t Slash = APath.rfind('/');
    const std::string_view BaseName = Slash == std::string_view::npos ? APath : APath.substr(Slash + 1);
    for (auto It = FRules.rbegin(); It != FRules.rend(); ++It) {
        if (It->DirectoryOnly && !AIsDirectory)
            continue;
        if (Matches(*It, APath, BaseName))
            return It->Negative ? TVerdict::vdIncluded : TVerdict::vdExcluded;
    }
    return TVerdict::vdNone;
}

struct TIgnoreRules::TLevel
{
    TIgnoreRuleList Rules;
    // The info/exclude of a work tree that starts here; the levels above it do not apply below.
    std::unique_ptr<TIgnoreRuleList> WorkTreeExclude;
};

TIgnoreRules::TIgnoreRules(const QString &AFolder, const TIgnoreOptions &AOptions)
    : FUseIgnoreFiles(AOptions.UseIgnoreFiles)
{
    if (FUseIgnoreFiles)
        FindWorkTree(AFolder);
    SetExcludes(AOptions.Excludes);
}

TIgnoreRules::TIgnoreRules(std::string_view ACountedFolder, const TIgnoreOptions &AOptions,
                           std::string_view AWorkTreeExclude, IIgnoreFileReader &AReader)
    : FUseIgnoreFiles(AOptions.UseIgnoreFiles), FReader(&AReader)
{
    if (FUseIgnoreFiles) {
        FRootExclude = std::make_unique<TIgnoreRuleList>();
        FRootExclude->AddText(AWorkTreeExclude);
        EnterCountedFolder(ACountedFolder, AReader);
    }
    SetExcludes(AOptions.Excludes);
}

void TIgnoreRules::SetExcludes(const QStringList &AExcludes)
{
    auto Excludes = std::make_unique<TIgnoreRuleList>(FPrefix);
    for (const QString &Pattern : AExcludes)
        Excludes->AddText(Pattern.toUtf8().toStdString());
    if (!Excludes->IsEmpty())
        FExcludes = std::move(Excludes);
    FActive = FUseIgnoreFiles || FExcludes;
}

TIgnoreRules::~TIgnoreRules() = default;

// Paths are taken from the root of the work tree holding the counted folder (the counted folder
// itself outside one). The ignore files of the folders from that root down to the counted folder
// are read here, and each of those folders is checked against the rules above it.
void TIgnoreRules::FindWorkTree(const QString &AFolder)
{
    const QString Folder = QFileInfo(AFolder).canonicalFilePath();
    if (Folder.isEmpty())
        return; // missing: nothing to scan
    QDir Dir(Folder);
    while (!Dir.exists(QStringLiteral(".git")))
        if (!Dir.cdUp())
            return; // outside any work tree
    const QString Root = Dir.path();
    std::string Counted;
    for (const QString &Part : Folder.mid(Root.size()).split(u'/', Qt::SkipEmptyParts))
        Counted += QFile::encodeName(Part).toStdString() + '/';
    const TFileDescriptor Fd(::open(QFile::encodeName(Root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FRootExclude = std::make_unique<TIgnoreRuleList>();
    FRootExclude->AddText(ReadWorkTreeExclude(Fd.Get()));
    TFolderIgnoreReader Reader(Fd.Get());
    EnterCountedFolder(Counted, Reader);
}

void TIgnoreRules::EnterCountedFolder(std::string_view ACountedFolder, IIgnoreFileReader &AReader)
{
    std::string Path;
    for (size_t Start = 0; Start < ACountedFolder.size();) {
        const size_t Slash = ACountedFolder.find('/', Start);
        PushLevel(Path, AReader.ReadIgnoreFile(Path, ".gitignore"), AReader.ReadIgnoreFile(Path, ".ignore"));
        Path += ACountedFolder.substr(Start, Slash - Start);
        if (IsExcludedFromRoot(Path, true, false)) {
            FFolderExcluded = true;
            return;
        }
        Path += '/';
        Start = Slash + 1;
    }
    FPrefix = Path;
}

void TIgnoreRules::PushFolder(int ADirFd, std::string APath, const TIgnoreFolderFiles &AFiles)
{
    const bool WorkTree = !APath.empty() && AFiles.Git && HoldsGit(ADirFd);
    PushLevel(APath, AFiles.GitIgnore ? ReadFileAt(ADirFd, ".gitignore", false) : std::string(),
              AFiles.Ignore ? ReadFileAt(ADirFd, ".ignore", false) : std::string());
    if (WorkTree) {
        FLevels.back().WorkTreeExclude = std::make_unique<TIgnoreRuleList>(APath);
        FLevels.back().WorkTreeExclude->AddText(ReadWorkTreeExclude(ADirFd));
    }
}

void TIgnoreRules::PushLevel(std::string APath, std::string_view AGitIgnore, std::string_view AIgnore)
{
    TLevel Level{TIgnoreRuleList(std::move(APath)), nullptr};
    // .ignore after .gitignore: its rules win
    Level.Rules.AddText(AGitIgnore);
    Level.Rules.AddText(AIgnore);
    FLevels.push_back(std::move(Level));
}

void TIgnoreRules::EnterFolder(int ADirFd, std::string_view ARelPath, const TIgnoreFolderFiles &AFiles)
{
    if (FUseIgnoreFiles)
        PushFolder(ADirFd, FPrefix + std::string(ARelPath), AFiles);
}

void TIgnoreRules::EnterFolder(std::string_view ARelPath, const TIgnoreFolderFiles &AFiles)
{
    if (!FUseIgnoreFiles)
        return;
    std::string Path = FPrefix + std::string(ARelPath);
    const std::string GitIgnore = AFiles.GitIgnore ? FReader->ReadIgnoreFile(Path, ".gitignore") : std::string();
    const std::string Ignore = AFiles.Ignore ? FReader->ReadIgnoreFile(Path, ".ignore") : std::string();
    PushLevel(std::move(Path), GitIgnore, Ignore);
}

void TIgnoreRules::LeaveFolder()
{
    if (FUseIgnoreFiles && !FLevels.empty())
        FLevels.pop_back();
}

bool TIgnoreRules::IsExcluded(std::string_view ARelPath, bool AIsDirectory)
{
    FPath.assign(FPrefix).append(ARelPath);
    return IsExcludedFromRoot(FPath, AIsDirectory, true);
}

bool TIgnoreRules::IsExcludedFromRoot(const std::string &APath, bool AIsDirectory, bool AWithExcludes) const
{
    using TVerdict = TIgnoreRuleList::TVerdict;
    TVerdict Verdict = AWithExcludes && FExcludes ? FExcludes->Match(APath, AIsDirectory) : TVerdict::vdNone;
    const TIgnoreRuleList *Lowest = FRootExclude.get();
    for (size_t I = FLevels.size(); Verdict == TVerdict::vdNone && I-- > 0;) {
        Verdict = FLevels[I].Rules.Match(APath, AIsDirectory);
        if (FLevels[I].WorkTreeExclude) {
            Lowest = FLevels[I].WorkTreeExclude.get();
            break;
        }
    }
    if (Verdict == TVerdict::vdNone && Lowest)
        Verdict = Lowest->Match(APath, AIsDirectory);
    return Verdict == TVerdict::vdExcluded;
}

bool IsPathExcluded(const QString &AFolder, const QString &ARelPath, bool AIsDirectory, const TIgnoreOptions &AOptions)
{
    TIgnoreRules Rules(AFolder, AOptions);
    if (!Rules.IsActive())
        return false;
    if (Rules.IsFolderExcluded())
        return true;
    const QStringList Parts = ARelPath.split(u'/', Qt::SkipEmptyParts);
    if (Parts.isEmpty())
        return false;
    TFileDescriptor Fd(::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Rules.EnterFolder(Fd.Get(), {});
    std::string Path;
    for (qsizetype I = 0; I + 1 < Parts.size(); ++I) {
        const QByteArray Name = QFile::encodeName(Parts[I]);
        Path += Name.toStdString();
        if (Rules.IsExcluded(Path, true))
            return true;
        Path += '/';
        Fd.Reset(OpenFolderAt(Fd.Get(), Name.constData()));
        Rules.EnterFolder(Fd.Get(), Path);
    }
    return Rules.IsExcluded(Path + QFile::encodeName(Parts.last()).toStdString(), AIsDirectory);
}
