#include "CliOutput.h"

#include "CountFileUtils.h"
#include "ErrorUtils.h"
#include "QMKManagerClasses.h"

#include <QDate>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <future>
#include <system_error>
#include <unistd.h>

void TOutput::Flush()
{
    if (FError == 0) {
        errno = 0;
        if (std::fwrite(FBuffer.constData(), 1, size_t(FBuffer.size()), FFile) != size_t(FBuffer.size())
            || std::fflush(FFile) != 0 || std::ferror(FFile))
            FError = errno != 0 ? errno : EIO;
    }
    FBuffer.resize(0); // keeps the memory: clearing would free it, and writing more take it again
}

int TOutput::Finish()
{
    Flush();
    return FError;
}

void ReserveStandardDescriptors()
{
    // Ascending order matters: with the lower numbers already held, open returns Fd itself. That
    // descriptor stays open, since closing it would free the number again.
    for (int Fd = 0; Fd <= 2; ++Fd)
        if (::fcntl(Fd, F_GETFD) < 0 && errno == EBADF) {
            const int Held = ::open("/dev/null", O_RDONLY); // the lowest free number: Fd
            if (Held >= 0 && Held != Fd)
                ::close(Held);
        }
}

TOutput &TOutput::Maybe()
{
    if (FBuffer.size() > (1 << 16))
        Flush();
    return *this;
}

TCliContext::TCliContext(FILE *AOut, FILE *AErr) : Out(AOut), Err(AErr) {}

// Defined here, where TQMKManager is complete, because unique_ptr needs that to delete it. Members
// go in reverse order: the manager first, then Err and Out, which flush what they hold.
TCliContext::~TCliContext() = default;

TQMKManager &TCliContext::Manager()
{
    if (!FManager) {
        // A step that fails must fail the command, not pass as done.
        try {
            FManager = std::make_unique<TQMKManager>(TDatabaseErrors::deRaise);
        } catch (const EStoreSettingError &E) {
            throw EQMKError(E.Message()
                            + QStringLiteral("\nMend the address there (empty for the database file), or name "
                                             "another server for one command with --database URL."));
        }
        FManager->Counters().AddStandardCounters();
    }
    return *FManager;
}

TQMKManager &TCliContext::ProjectManager()
{
    TQMKManager &M = Manager();
    if (M.Project().ID().isEmpty())
        throw EQMKError(QStringLiteral("There is no project yet: create one with \"quillmark project new NAME DIR\""));
    return M;
}

TCliArgs::TCliArgs(const QStringList &AArgs, const QStringList &AFlags, const QStringList &AValueOptions)
{
    bool OptionsEnded = false;
    for (qsizetype I = 0; I < AArgs.size(); ++I) {
        const QString &A = AArgs[I];
        // Words with a single dash count as positional too. After the first "--" everything does,
        // even a second "--".
        if (OptionsEnded || !A.startsWith(u"--") || A == u"-") {
            Positional.append(A);
        } else if (A == u"--") {
            OptionsEnded = true;
        } else {
            const QString Name = A.section(u'=', 0, 0);
            if (AFlags.contains(Name) && !A.contains(u'=')) {
                // Indexing inserts an empty list, which makes Has true while Value stays empty.
                FOptions[Name];
            } else if (AValueOptions.contains(Name)) {
                // Only the first equals sign divides: --comment=a=b gives "a=b". In the other form
                // the next argument is taken as it stands, even if it begins with dashes.
                if (A.contains(u'='))
                    FOptions[Name].append(A.section(u'=', 1));
                else if (I + 1 < AArgs.size())
                    FOptions[Name].append(AArgs[++I]);
                else
                    throw TUsageError{QStringLiteral("%1 needs a value").arg(Name)};
            } else {
                throw TUsageError{QStringLiteral("unknown option %1").arg(A)};
            }
        }
    }
}

void TCliArgs::ExpectPositional(qsizetype AMin, qsizetype AMax, const QString &AUsage) const
{
    if (Positional.size() < AMin || Positional.size() > AMax)
        throw TUsageError{QStringLiteral("usage: quillmark %1").arg(AUsage)};
}

namespace {

// The characters of AText from ARun on, escaped where JSON asks for it, in UTF-8.
void AppendEscaped(std::string &AOut, QStringView AText, qsizetype ARun)
{
    const auto Flush = [&](qsizetype AEnd) {
        if (AEnd > ARun) {
            const QByteArray Utf8 = AText.mid(ARun, AEnd - ARun).toUtf8();
            AOut.append(Utf8.constData(), size_t(Utf8.size()));
        }
    };
    for (qsizetype I = ARun; I < AText.size(); ++I) {
        const char16_t C = AText[I].unicode();
        if (C >= 0x20 && C != u'"' && C != u'\\')
            continue;
        Flush(I);
        ARun = I + 1;
        switch (C) {
        case u'"': AOut += "\\\""; break;
        case u'\\': AOut += "\\\\"; break;
        case u'\n': AOut += "\\n"; break;
        case u'\r': AOut += "\\r"; break;
        case u'\t': AOut += "\\t"; break;
        default: {
            char Escape[8];
            std::snprintf(Escape, sizeof(Escape), "\\u%04x", unsigned(C));
            AOut += Escape;
        }
        }
    }
    Flush(AText.size());
}

} // namespace

void AppendJsonString(std::string &AOut, QStringView AText)
{
    AOut += '"';
    // Plain ASCII, the usual case, a character a byte; the rest from the first other character on.
    const size_t At = AOut.size();
    AOut.resize(At + size_t(AText.size()));
    char *Out = AOut.data() + At;
    qsizetype I = 0;
    for (; I < AText.size(); ++I) {
        const char16_t C = AText[I].unicode();
        if (C < 0x20 || C >= 0x80 || C == u'"' || C == u'\\')
            break;
        Out[I] = char(C);
    }
    AOut.resize(At + size_t(I));
    if (I < AText.size())
        AppendEscaped(AOut, AText, I);
    AOut += '"';
}

QByteArray JsonString(const QString &AText)
{
    std::string Result;
    AppendJsonString(Result, AText);
    return QByteArray::fromStdString(Result);
}

QByteArray JsonNumber(double AValue)
{
    char Text[32];
    const auto End = std::to_chars(Text, Text + sizeof(Text), AValue).ptr; // shortest exact form
    return QByteArray(Text, End - Text);
}

QByteArray JsonDateTime(TDateTime AValue)
{
    const QString Text = DateTimeToText(AValue);
    return Text.isEmpty() ? QByteArray("null") : JsonString(Text);
}

std::string &TJsonObject::Key(const char *AKey)
{
    if (FText.size() > 1)
        FText += ", ";
    FText += '"';
    FText += AKey;
    FText += "\": ";
    return FText;
}

TJsonObject &TJsonObject::Add(const char *AKey, qint64 AValue)
{
    char Text[24];
    const auto End = std::to_chars(Text, Text + sizeof(Text), AValue).ptr;
    Key(AKey).append(Text, End - Text);
    return *this;
}

TJsonObject &TJsonObject::Add(const char *AKey, double AValue)
{
    char Text[32];
    const auto End = std::to_chars(Text, Text + sizeof(Text), AValue).ptr;
    Key(AKey).append(Text, End - Text);
    return *this;
}

TLineSums SumOf(const TSourceFileList &AFiles)
{
    TLineSums Sums;
    for (const auto &F : AFiles) {
        // The order must match the one TLineSums names, since callers read the sums by index. The
        // int counts are added into qint64, which leaves room for large totals.
        const int Counts[6] = {F->NominalLines(), F->SourceLines(), F->CommentLines(),
                               F->ToDoLines(),    F->BlankLines(),  F->MixedLines()};
        for (int I = 0; I < 6; ++I)
            Sums.Lines[I] += Counts[I];
    }
    return Sums;
}

QByteArray JsonArray(const std::vector<QByteArray> &AItems)
{
    QByteArray Result = "[";
    for (size_t I = 0; I < AItems.size(); ++I)
        Result += (I ? ",\n  " : "\n  ") + AItems[I];
    return Result + (AItems.empty() ? "]" : "\n]");
}

namespace {

std::string SourceFileJson(const TSourceFile &F)
{
    return TJsonObject()
        .Add("FileName", F.FileName())
        .Add("DisplayName", F.DisplayName())
        .Add("LangIndex", F.LangIndex())
        .Add("LangName", F.LangName())
        .Add("NominalLines", F.NominalLines())
        .Add("SourceLines", F.SourceLines())
        .Add("SourceLinesRatio", F.SourceLinesRatio())
        .Add("CommentLines", F.CommentLines())
        .Add("CommentLinesRatio", F.CommentLinesRatio())
        .Add("ToDoLines", F.ToDoLines())
        .Add("ToDoLinesRatio", F.ToDoLinesRatio())
        .Add("BlankLines", F.BlankLines())
        .Add("BlankLinesRatio", F.BlankLinesRatio())
        .Add("MixedLines", F.MixedLines())
        .Add("MixedLinesRatio", F.MixedLinesRatio())
        .Add("FileMD5", F.FileMD5())
        .Add("FileSize", F.FileSize())
        .Add("FileLastWriteTime", JsonDateTime(F.FileLastWriteTime()))
        .Add("DisplayOrder", F.DisplayOrder())
        .Finished();
}

} // namespace

void WriteSourceFilesJson(TOutput &AOut, const TSourceFileList &AFiles)
{
    // A block of files' objects made in two halves, the second on a thread of its own where there
    // are two cores: for a large tree they are a good part of a count's time.
    constexpr int CBlock = 2048;
    const bool TwoThreads = AvailableCores() > 1;
    std::string Halves[2];
    const auto Make = [&](std::string &AText, int AFrom, int ATo) {
        AText.clear();
        for (int I = AFrom; I < ATo; ++I) {
            AText += I ? ",\n  " : "\n  ";
            AText += SourceFileJson(*AFiles.Items(I));
        }
    };
    AOut << "[";
    for (int First = 0; First < AFiles.Count(); First += CBlock) {
        const int End = std::min(First + CBlock, AFiles.Count());
        const int Middle = TwoThreads ? First + (End - First) / 2 : End;
        std::future<void> Second; // its end is waited for however this block ends
        if (Middle < End) {
            try {
                Second = std::async(std::launch::async, Make, std::ref(Halves[1]), Middle, End);
            } catch (const std::system_error &) {
                // this thread makes both halves
            }
        }
        Make(Halves[0], First, Middle);
        if (Second.valid())
            Second.get();
        else
            Make(Halves[1], Middle, End);
        AOut << Halves[0] << Halves[1];
    }
    AOut << (AFiles.Count() ? "\n]" : "]");
}

TDateTime ParseDateOption(const QString &AText, const QString &AOption)
{
    if (AText.isEmpty())
        return 0;
    // Days that the calendar lacks, such as 2023-02-30, are refused as well. A valid date becomes
    // the start of that day.
    const QDate D = QDate::fromString(AText, QStringLiteral("yyyy-MM-dd"));
    if (!D.isValid())
        throw TUsageError{QStringLiteral("%1: \"%2\" is not a date of the form YYYY-MM-DD").arg(AOption, AText)};
    return EncodeDateTime(D.year(), D.month(), D.day(), 0, 0, 0);
}
