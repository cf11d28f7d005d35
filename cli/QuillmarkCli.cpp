#include "QuillmarkCli.h"

#include "BaseCounterClasses.h"
#include "CountFileUtils.h"
#include "ErrorUtils.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceScanUtils.h"

#include <QFileInfo>

#include <functional>
#include <map>

namespace {

const char CUsage[] =
    "Usage: quillmark [--data-folder DIR] COMMAND [OPTIONS] [ARGUMENTS]\n"
    "\n"
    "Counts the lines of source code of software projects.\n"
    "\n"
    "Commands:\n"
    "  count [--json] PATH...   count the source files of each PATH (a folder or a file)\n"
    "                           without storing anything\n"
    "\n"
    "Options:\n"
    "  --data-folder DIR        use DIR as the data folder (settings and database)\n"
    "  -h, --help               show this help and exit\n"
    "  --version                show the version and exit\n";

struct TUsageError
{
    QString Message;
};

class TOutput
{
public:
    explicit TOutput(FILE *AFile) : FFile(AFile) {}
    ~TOutput() { Flush(); }
    TOutput &operator<<(const QByteArray &AText) { FBuffer += AText; return Maybe(); }
    TOutput &operator<<(const char *AText) { FBuffer += AText; return Maybe(); }
    TOutput &operator<<(const QString &AText) { FBuffer += AText.toUtf8(); return Maybe(); }
    TOutput &operator<<(qint64 AValue) { FBuffer += QByteArray::number(AValue); return Maybe(); }
    void Flush()
    {
        std::fwrite(FBuffer.constData(), 1, size_t(FBuffer.size()), FFile);
        std::fflush(FFile);
        FBuffer.clear();
    }

private:
    TOutput &Maybe()
    {
        if (FBuffer.size() > (1 << 16))
            Flush();
        return *this;
    }
    FILE *FFile;
    QByteArray FBuffer;
};

QByteArray JsonString(const QString &AText)
{
    QByteArray Result = "\"";
    for (const char C : AText.toUtf8()) {
        switch (C) {
        case '"': Result += "\\\""; break;
        case '\\': Result += "\\\\"; break;
        case '\n': Result += "\\n"; break;
        case '\r': Result += "\\r"; break;
        case '\t': Result += "\\t"; break;
        default:
            if (static_cast<unsigned char>(C) < 0x20)
                Result += "\\u00" + QByteArray::number(int(C), 16).rightJustified(2, '0');
            else
                Result += C;
        }
    }
    return Result + '"';
}

QByteArray JsonNumber(double AValue)
{
    return QByteArray::number(AValue, 'g', QLocale::FloatingPointShortest);
}

QString GroupThousands(qint64 AValue)
{
    QString Digits = QString::number(AValue < 0 ? -AValue : AValue);
    for (qsizetype I = Digits.size() - 3; I > 0; I -= 3)
        Digits.insert(I, u',');
    return AValue < 0 ? u'-' + Digits : Digits;
}

struct TTotals
{
    qint64 FileNumber = 0, NominalLines = 0, SourceLines = 0, CommentLines = 0, ToDoLines = 0,
           BlankLines = 0, MixedLines = 0;
};

TTotals SumOf(const TSourceFileList &AFiles)
{
    TTotals T;
    T.FileNumber = AFiles.Count();
    for (int I = 0; I < AFiles.Count(); ++I) {
        const TSourceFile &F = *AFiles.Items(I);
        T.NominalLines += F.NominalLines();
        T.SourceLines += F.SourceLines();
        T.CommentLines += F.CommentLines();
        T.ToDoLines += F.ToDoLines();
        T.BlankLines += F.BlankLines();
        T.MixedLines += F.MixedLines();
    }
    return T;
}

void WriteCountJson(TOutput &AOut, const TSourceFileList &AFiles)
{
    AOut << "{\"files\": [";
    for (int I = 0; I < AFiles.Count(); ++I) {
        const TSourceFile &F = *AFiles.Items(I);
        const QString Time = DateTimeToText(F.FileLastWriteTime());
        AOut << (I ? ",\n  " : "\n  ") << "{\"FileName\": " << JsonString(F.FileName())
             << ", \"DisplayName\": " << JsonString(F.DisplayName())
             << ", \"LangIndex\": " << qint64(F.LangIndex())
             << ", \"LangName\": " << JsonString(F.LangName())
             << ", \"NominalLines\": " << qint64(F.NominalLines())
             << ", \"SourceLines\": " << qint64(F.SourceLines())
             << ", \"SourceLinesRatio\": " << JsonNumber(F.SourceLinesRatio())
             << ", \"CommentLines\": " << qint64(F.CommentLines())
             << ", \"CommentLinesRatio\": " << JsonNumber(F.CommentLinesRatio())
             << ", \"ToDoLines\": " << qint64(F.ToDoLines())
             << ", \"ToDoLinesRatio\": " << JsonNumber(F.ToDoLinesRatio())
             << ", \"BlankLines\": " << qint64(F.BlankLines())
             << ", \"BlankLinesRatio\": " << JsonNumber(F.BlankLinesRatio())
             << ", \"MixedLines\": " << qint64(F.MixedLines())
             << ", \"MixedLinesRatio\": " << JsonNumber(F.MixedLinesRatio())
             << ", \"FileMD5\": " << JsonString(F.FileMD5())
             << ", \"FileSize\": " << qint64(F.FileSize())
             << ", \"FileLastWriteTime\": " << (Time.isEmpty() ? QByteArray("null") : JsonString(Time))
             << ", \"DisplayOrder\": " << qint64(F.DisplayOrder()) << "}";
    }
    const TTotals T = SumOf(AFiles);
    AOut << (AFiles.Count() ? "\n" : "") << "], \"totals\": {\"FileNumber\": " << T.FileNumber
         << ", \"NominalLines\": " << T.NominalLines << ", \"SourceLines\": " << T.SourceLines
         << ", \"CommentLines\": " << T.CommentLines << ", \"ToDoLines\": " << T.ToDoLines
         << ", \"BlankLines\": " << T.BlankLines << ", \"MixedLines\": " << T.MixedLines << "}}\n";
}

// Rows of texts as aligned columns: the first two left-aligned, the numbers right-aligned.
void WriteTable(TOutput &AOut, const std::vector<QStringList> &ARows, int ALeftColumns)
{
    std::vector<qsizetype> Widths;
    for (const QStringList &Row : ARows) {
        Widths.resize(std::max(Widths.size(), size_t(Row.size())));
        for (qsizetype C = 0; C < Row.size(); ++C)
            Widths[size_t(C)] = std::max(Widths[size_t(C)], Row[C].size());
    }
    for (const QStringList &Row : ARows) {
        QString Line;
        for (qsizetype C = 0; C < Row.size(); ++C) {
            if (C)
                Line += QStringLiteral("  ");
            const int W = int(Widths[size_t(C)]);
            Line += C < ALeftColumns ? Row[C].leftJustified(W) : Row[C].rightJustified(W);
        }
        while (Line.endsWith(u' '))
            Line.chop(1);
        AOut << Line << "\n";
    }
}

void WriteCountTable(TOutput &AOut, const TSourceFileList &AFiles)
{
    std::vector<QStringList> Rows;
    Rows.push_back({QStringLiteral("File"), QStringLiteral("Language"), QStringLiteral("Lines"),
                    QStringLiteral("Code"), QStringLiteral("Comment"), QStringLiteral("TODO"),
                    QStringLiteral("Blank"), QStringLiteral("Mixed")});
    for (int I = 0; I < AFiles.Count(); ++I) {
        const TSourceFile &F = *AFiles.Items(I);
        Rows.push_back({F.DisplayName(), F.LangName(), GroupThousands(F.NominalLines()),
                        GroupThousands(F.SourceLines()), GroupThousands(F.CommentLines()),
                        GroupThousands(F.ToDoLines()), GroupThousands(F.BlankLines()),
                        GroupThousands(F.MixedLines())});
    }
    const TTotals T = SumOf(AFiles);
    Rows.push_back({QStringLiteral("Total: %1 file(s)").arg(GroupThousands(T.FileNumber)), QString(),
                    GroupThousands(T.NominalLines), GroupThousands(T.SourceLines),
                    GroupThousands(T.CommentLines), GroupThousands(T.ToDoLines),
                    GroupThousands(T.BlankLines), GroupThousands(T.MixedLines)});
    WriteTable(AOut, Rows, 2);
}

// Appends the records of one PATH: the files below a folder, or the file itself.
void CollectFiles(const QString &APath, const QStringList &AExts, TSourceFileList &AFiles)
{
    const QFileInfo Info(APath);
    if (!Info.exists())
        throw EQMKError(QStringLiteral("Cannot find \"%1\": no such file or directory").arg(APath));
    const int First = AFiles.Count();
    QString Base;
    if (Info.isDir()) {
        Base = APath;
        while (Base.size() > 1 && Base.endsWith(u'/'))
            Base.chop(1);
        ScanSourceFiles(Base, AExts, AFiles);
    } else {
        Base = Info.path();
        auto *File = new TSourceFile;
        File->SetFileName(Base + u'/' + Info.fileName());
        File->SetFileSize(int(std::min<qint64>(Info.size(), INT_MAX)));
        File->SetFileLastWriteTime(GetFileLastWriteTime(File->FileName()));
        AFiles.Add(File);
    }
    for (int I = First; I < AFiles.Count(); ++I)
        AFiles.Items(I)->SetDisplayName(AFiles.Items(I)->FileName().mid(Base.size()));
}

int CommandCount(const QStringList &AArgs, TOutput &AOut)
{
    bool Json = false;
    QStringList Paths;
    bool OptionsEnded = false;
    for (const QString &A : AArgs) {
        if (!OptionsEnded && A == u"--json")
            Json = true;
        else if (!OptionsEnded && A == u"--")
            OptionsEnded = true;
        else if (!OptionsEnded && A.startsWith(u'-') && A.size() > 1)
            throw TUsageError{QStringLiteral("count: unknown option %1").arg(A)};
        else
            Paths.append(A);
    }
    if (Paths.isEmpty())
        throw TUsageError{QStringLiteral("count: no PATH given")};

    TCounterRegistry Registry;
    Registry.AddStandardCounters();
    TSourceFileList Files;
    for (const QString &Path : Paths)
        CollectFiles(Path, Registry.GetExts(), Files);
    std::vector<TSourceFile *> Records;
    for (int I = 0; I < Files.Count(); ++I) {
        Records.push_back(Files.Items(I));
        Files.Items(I)->SetDisplayOrder(I + 1);
    }
    CountFiles(Registry, Records, AvailableCores());
    if (Json)
        WriteCountJson(AOut, Files);
    else
        WriteCountTable(AOut, Files);
    return 0;
}

using TCommand = std::function<int(const QStringList &, TOutput &)>;

const std::map<QString, TCommand> &Commands()
{
    static const std::map<QString, TCommand> CCommands = {
        {QStringLiteral("count"), CommandCount},
    };
    return CCommands;
}

} // namespace

int RunQuillmark(const QStringList &AArguments, FILE *AOut, FILE *AErr)
{
    TOutput Out(AOut);
    TOutput Err(AErr);
    try {
        qsizetype I = 1;
        for (; I < AArguments.size(); ++I) {
            const QString &A = AArguments[I];
            if (A == u"-h" || A == u"--help") {
                Out << CUsage;
                return 0;
            }
            if (A == u"--version") {
                Out << "quillmark " QMK_VERSION "\n";
                return 0;
            }
            if (A == u"--data-folder" || A.startsWith(u"--data-folder=")) {
                QString Folder = A.section(u'=', 1);
                if (A == u"--data-folder") {
                    if (++I == AArguments.size())
                        throw TUsageError{QStringLiteral("--data-folder needs a folder")};
                    Folder = AArguments[I];
                }
                if (Folder.isEmpty())
                    throw TUsageError{QStringLiteral("--data-folder needs a folder")};
                SetDataFolderOverride(QFileInfo(Folder).absoluteFilePath());
            } else if (A.startsWith(u'-')) {
                throw TUsageError{QStringLiteral("unknown option %1").arg(A)};
            } else {
                break;
            }
        }
        if (I == AArguments.size())
            throw TUsageError{QStringLiteral("no command given")};
        const auto Command = Commands().find(AArguments[I]);
        if (Command == Commands().end())
            throw TUsageError{QStringLiteral("unknown command %1").arg(AArguments[I])};
        const QStringList Rest = AArguments.mid(I + 1);
        if (Rest.contains(QStringLiteral("--help")) || Rest.contains(QStringLiteral("-h"))) {
            Out << CUsage;
            return 0;
        }
        return Command->second(Rest, Out);
    } catch (const TUsageError &E) {
        Err << "quillmark: " << E.Message << "\nTry 'quillmark --help'.\n";
        return 2;
    } catch (const EQMKError &E) {
        Out.Flush();
        Err << "quillmark: " << E.Message() << "\n";
        return 1;
    }
}
