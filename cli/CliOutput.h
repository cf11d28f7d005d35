#pragma once

#include "DateTimeUtils.h"
#include "ErrorUtils.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TQMKManager;
class TSourceFile;
class TSourceFileList;

// Wrong usage of the command line: the message and exit status 2.
struct TUsageError
{
    QString Message;
};

// Buffered output to a stream. A write that fails is remembered, and what follows it dropped:
// Finish tells the command of it.
class TOutput
{
public:
    explicit TOutput(FILE *AFile) : FFile(AFile) {}
    ~TOutput() { Flush(); }
    TOutput &operator<<(const QByteArray &AText)
    {
        FBuffer += AText;
        return Maybe();
    }
    TOutput &operator<<(const char *AText)
    {
        FBuffer += AText;
        return Maybe();
    }
    TOutput &operator<<(const std::string &AText)
    {
        FBuffer.append(AText.data(), qsizetype(AText.size()));
        return Maybe();
    }
    TOutput &operator<<(const QString &AText)
    {
        FBuffer += AText.toUtf8();
        return Maybe();
    }
    TOutput &operator<<(qint64 AValue)
    {
        FBuffer += QByteArray::number(AValue);
        return Maybe();
    }
    void Flush();
    // Flushes; the error number of the first write that failed (the stream's own when it has no
    // number), 0 when everything was written.
    int Finish();
    FILE *File() const { return FFile; }

private:
    TOutput &Maybe();
    FILE *FFile;
    QByteArray FBuffer;
    int FError = 0;
};

// For a program started with standard input, output or error closed: holds each such descriptor
// on /dev/null opened for reading, so that no file the command opens takes its number (output
// meant for the stream would land in that file); writing to it fails, and the failure is told.
void ReserveStandardDescriptors();

// What a command works with: its output streams and the manager, opened when first needed.
class TCliContext
{
public:
    TCliContext(FILE *AOut, FILE *AErr);
    ~TCliContext();
    TOutput Out, Err;
    TQMKManager &Manager();
    // The manager with a current project; raises when there is none.
    TQMKManager &ProjectManager();

private:
    std::unique_ptr<TQMKManager> FManager;
};

// Runs AStep; a database error it raises becomes "AWhat: the cause", naming the failed step.
template <typename TStep> void NamedStep(const QString &AWhat, TStep &&AStep)
{
    try {
        AStep();
    } catch (const EQMKError &E) {
        throw EQMKError(QStringLiteral("%1: %2").arg(AWhat, E.Message()));
    }
}

// The options and arguments of one command: flags, options with a value ("--name X" or
// "--name=X"), and the positional arguments; "--" ends the options.
class TCliArgs
{
public:
    TCliArgs(const QStringList &AArgs, const QStringList &AFlags, const QStringList &AValueOptions = {});
    bool Has(const QString &AOption) const { return FOptions.contains(AOption); }
    // The last value given; Values: every value, in order, of an option that may be repeated.
    QString Value(const QString &AOption) const
    {
        const QStringList Given = Values(AOption);
        return Given.isEmpty() ? QString() : Given.constLast();
    }
    QStringList Values(const QString &AOption) const { return FOptions.value(AOption); }
    QStringList Positional;

    // Raises a usage error unless there are between AMin and AMax positional arguments.
    void ExpectPositional(qsizetype AMin, qsizetype AMax, const QString &AUsage) const;

private:
    QHash<QString, QStringList> FOptions;
};

// The record of a list whose ID is AKey, else the one whose Name is AKey. None, or a name that
// several records share, is an error; AMissing is the message for none ("%1": the key).
template <typename TList>
auto &FindByIDOrName(const TList &AList, const QString &AKey, const QString &AMissing, const QString &AKind)
{
    std::vector<decltype(AList.Items(0))> Named;
    for (const auto &Item : AList) {
        if (Item->ID() == AKey)
            return *Item;
        if (Item->Name() == AKey)
            Named.push_back(Item.get());
    }
    if (Named.empty())
        throw EQMKError(AMissing.arg(AKey));
    if (Named.size() > 1) {
        QStringList IDs;
        for (const auto *Item : Named)
            IDs.append(Item->ID());
        throw EQMKError(QStringLiteral("Several %1 are named \"%2\"; give one of their IDs: %3")
                            .arg(AKind, AKey, IDs.join(QStringLiteral(", "))));
    }
    return *Named.front();
}

// JSON values written in a fixed key order.
void AppendJsonString(std::string &AOut, QStringView AText);
QByteArray JsonString(const QString &AText);
QByteArray JsonNumber(double AValue);
QByteArray JsonDateTime(TDateTime AValue); // "YYYY-MM-DD HH:MM:SS", or null for 0
class TJsonObject
{
public:
    TJsonObject() { FText.reserve(512); }
    TJsonObject &Add(const char *AKey, const QByteArray &ARawValue)
    {
        Key(AKey).append(ARawValue.constData(), size_t(ARawValue.size()));
        return *this;
    }
    TJsonObject &Add(const char *AKey, const QString &AText)
    {
        AppendJsonString(Key(AKey), AText);
        return *this;
    }
    TJsonObject &Add(const char *AKey, int AValue) { return Add(AKey, qint64(AValue)); }
    TJsonObject &Add(const char *AKey, qint64 AValue);
    TJsonObject &Add(const char *AKey, double AValue);
    TJsonObject &Add(const char *AKey, bool AValue)
    {
        Key(AKey) += AValue ? "true" : "false";
        return *this;
    }
    // The finished object; the builder is spent.
    QByteArray Text() { return QByteArray::fromStdString(Finished()); }
    std::string Finished()
    {
        FText += '}';
        return std::move(FText);
    }

private:
    // A standard string, whose appends of a few characters cost less than a QByteArray's.
    std::string &Key(const char *AKey);
    std::string FText = "{";
};
// The six line counts summed over files: nominal, source, comment, TODO, blank, mixed.
struct TLineSums
{
    qint64 Lines[6] = {};
};
TLineSums SumOf(const TSourceFileList &AFiles);

QByteArray JsonArray(const std::vector<QByteArray> &AItems);
// The files as a JSON array of objects, one a line, each with the record's fields.
void WriteSourceFilesJson(TOutput &AOut, const TSourceFileList &AFiles);

// A date given on the command line as YYYY-MM-DD; 0 for an empty text.
TDateTime ParseDateOption(const QString &AText, const QString &AOption);
