#include "CliOutput.h"

#include "ErrorUtils.h"
#include "QMKManagerClasses.h"

#include <QDate>
#include <QLocale>

void TOutput::Flush()
{
    std::fwrite(FBuffer.constData(), 1, size_t(FBuffer.size()), FFile);
    std::fflush(FFile);
    FBuffer.clear();
}

TOutput &TOutput::Maybe()
{
    if (FBuffer.size() > (1 << 16))
        Flush();
    return *this;
}

TCliContext::TCliContext(FILE *AOut, FILE *AErr) : Out(AOut), Err(AErr) {}

TCliContext::~TCliContext() = default;

TQMKManager &TCliContext::Manager()
{
    if (!FManager) {
        FManager = std::make_unique<TQMKManager>();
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
        if (OptionsEnded || !A.startsWith(u"--") || A == u"-") {
            Positional.append(A);
        } else if (A == u"--") {
            OptionsEnded = true;
        } else {
            const QString Name = A.section(u'=', 0, 0);
            if (AFlags.contains(Name) && !A.contains(u'=')) {
                FOptions.insert(Name, QString());
            } else if (AValueOptions.contains(Name)) {
                if (A.contains(u'='))
                    FOptions.insert(Name, A.section(u'=', 1));
                else if (I + 1 < AArgs.size())
                    FOptions.insert(Name, AArgs[++I]);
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

QByteArray JsonDateTime(TDateTime AValue)
{
    const QString Text = DateTimeToText(AValue);
    return Text.isEmpty() ? QByteArray("null") : JsonString(Text);
}

TJsonObject &TJsonObject::Add(const char *AKey, const QByteArray &ARawValue)
{
    if (FText.size() > 1)
        FText += ", ";
    FText += '"';
    FText += AKey;
    FText += "\": ";
    FText += ARawValue;
    return *this;
}

QByteArray JsonArray(const std::vector<QByteArray> &AItems)
{
    QByteArray Result = "[";
    for (size_t I = 0; I < AItems.size(); ++I)
        Result += (I ? ",\n  " : "\n  ") + AItems[I];
    return Result + (AItems.empty() ? "]" : "\n]");
}

QByteArray SourceFileJson(const TSourceFile &F)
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
        .Text();
}

void WriteTable(TOutput &AOut, const std::vector<QStringList> &ARows, const std::vector<bool> &AAlignLeft)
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
            const bool Left = size_t(C) < AAlignLeft.size() && AAlignLeft[size_t(C)];
            Line += Left ? Row[C].leftJustified(W) : Row[C].rightJustified(W);
        }
        while (Line.endsWith(u' '))
            Line.chop(1);
        AOut << Line << "\n";
    }
}

TDateTime ParseDateOption(const QString &AText, const QString &AOption)
{
    if (AText.isEmpty())
        return 0;
    const QDate D = QDate::fromString(AText, QStringLiteral("yyyy-MM-dd"));
    if (!D.isValid())
        throw TUsageError{QStringLiteral("%1: \"%2\" is not a date of the form YYYY-MM-DD").arg(AOption, AText)};
    return EncodeDateTime(D.year(), D.month(), D.day(), 0, 0, 0);
}
