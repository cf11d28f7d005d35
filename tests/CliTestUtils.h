#pragma once

// Running the command-line program in tests: its exit status and both outputs, with the
// per-user data folder pointed into the test's temporary folder.

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>

struct TRun
{
    int ExitCode;
    QByteArray Out, Err;
};

// AWorkingDir empty: the test's own working folder.
inline TRun RunProgram(const QString &AProgram, const QStringList &AArguments, const QString &ATempDir,
                       const QString &AWorkingDir = QString())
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
    return {P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1, P.readAllStandardOutput(),
            P.readAllStandardError()};
}

// True for exit status 0; otherwise says why, so that QVERIFY(Ok(...)) explains a failure.
inline bool Ok(const TRun &ARun)
{
    if (ARun.ExitCode != 0)
        qWarning("exit %d: %s", ARun.ExitCode, ARun.Err.constData());
    return ARun.ExitCode == 0;
}
