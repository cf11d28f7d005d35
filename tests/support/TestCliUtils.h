#pragma once

// Running the command line in tests: in this process, which is what most tests do, or as the
// real quillmark executable, for what only a process shows (exit statuses, the two streams, the
// environment, a terminal). Either way the result is the exit status and both outputs.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TRun
{
    int ExitCode;
    QByteArray Out, Err;
};

// Runs the command line in this process; AArguments without the program's name. AWorkingDir
// empty: the test's own working folder; else the working folder for the call only.
TRun RunCli(const QStringList &AArguments, const QString &AWorkingDir = QString());

// Starts the executable AProgram with XDG_DATA_HOME set to ATempDir/xdg, so that a run without
// a data folder never reaches the user's own; waits for it to end. AWorkingDir as above.
TRun RunProgram(const QString &AProgram, const QStringList &AArguments, const QString &ATempDir,
                const QString &AWorkingDir = QString());

// True for exit status 0; otherwise says why, so that QVERIFY(Ok(...)) explains a failure.
bool Ok(const TRun &ARun);
