/*
 * RunCli hands the command line two in-memory streams and switches the process's working folder
 * around the call, while RunProgram collects the same three results from a child process. A failed
 * set-up or a child that does not end in time aborts through qFatal, so a returned TRun comes from
 * a run that ended. The working folder belongs to the whole process, so calls to RunCli must not
 * overlap.
 */
#include "TestCliUtils.h"

#include "QuillmarkCli.h"

#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

// An output stream in memory; its text is read once the stream is closed.
class TMemoryStream
{
public:
    TMemoryStream() : FFile(open_memstream(&FText, &FSize))
    {
        if (!FFile)
            qFatal("cannot open a stream in memory");
    }
    ~TMemoryStream()
    {
        // Closing flushes and may move the buffer, so FText is final, and can be freed, only after
        // it.
        Close();
        std::free(FText);
    }
    TMemoryStream(const TMemoryStream &) = delete;
    TMemoryStream &operator=(const TMemoryStream &) = delete;

    FILE *File() const { return FFile; }
    QByteArray Text()
    {
        Close();
        return QByteArray(FText, qsizetype(FSize));
    }

private:
    void Close()
    {
        if (FFile)
            std::fclose(FFile);
        // Null marks the stream as closed, so the destructor's Close after Text does not close it
        // twice.
        FFile = nullptr;
    }
    char *FText = nullptr;
    size_t FSize = 0;
    // Stays last: members initialise in declaration order, so the null and zero above cannot
    // overwrite what open_memstream stores.
    FILE *FFile;
};

// The working folder for the time of one call.
class TWorkingFolder
{
public:
    explicit TWorkingFolder(const QString &AFolder) : FPrevious(QDir::currentPath())
    {
        if (!AFolder.isEmpty() && !QDir::setCurrent(AFolder))
            qFatal("cannot change to %s", qPrintable(AFolder));
    }
    ~TWorkingFolder() { QDir::setCurrent(FPrevious); }
    TWorkingFolder(const TWorkingFolder &) = delete;
    TWorkingFolder &operator=(const TWorkingFolder &) = delete;

private:
    QString FPrevious;
};

} // namespace

TRun RunCli(const QStringList &AArguments, const QString &AWorkingDir)
{
    TMemoryStream Out, Err;
    int ExitCode;
    {
        const TWorkingFolder Folder(AWorkingDir);
        ExitCode = RunQuillmark(QStringList{QStringLiteral("quillmark")} + AArguments, Out.File(), Err.File());
    }
    return {ExitCode, Out.Text(), Err.Text()};
}

TRun RunProgram(const QString &AProgram, const QStringList &AArguments, const QString &ATempDir,
                const QString &AWorkingDir)
{
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("XDG_DATA_HOME"), QDir(ATempDir).filePath(QStringLiteral("xdg")));
    P.setProcessEnvironment(Env);
    if (!AWorkingDir.isEmpty())
        P.setWorkingDirectory(AWorkingDir);
    P.start(AProgram, AArguments);
    if (!P.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(AProgram));
    // A crashed child gives -1, as its exitCode is not valid.
    return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1, P.readAllStandardOutput(),
            P.readAllStandardError()};
}

bool Ok(const TRun &ARun)
{
    if (ARun.ExitCode != 0)
        qWarning("exit %d: %s", ARun.ExitCode, ARun.Err.constData());
    return ARun.ExitCode == 0;
}
