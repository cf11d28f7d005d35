#include "DatabaseCommands.h"

#include "BackupUtils.h"
#include "CliOutput.h"

int CommandBackup(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {});
    Args.ExpectPositional(0, 1, QStringLiteral("backup [FILE]"));
    const QString FileName = Args.Positional.isEmpty() ? DefaultBackupFileName() + QStringLiteral(".bak")
                                                       : Args.Positional[0];
    QString Error;
    if (!BackupDatabase(FileName, &Error)) {
        AContext.Err << CBackupFailed << " (" << Error << ")\n";
        return 1;
    }
    AContext.Out << CBackupSucceeded << " (" << FileName << ")\n";
    return 0;
}

int CommandRestore(const QStringList &AArgs, TCliContext &AContext)
{
    const TCliArgs Args(AArgs, {});
    Args.ExpectPositional(1, 1, QStringLiteral("restore FILE"));
    QString Error;
    if (!RestoreDatabase(Args.Positional[0], &Error)) {
        AContext.Err << CRestoreFailed << " (" << Error << ")\n";
        return 1;
    }
    AContext.Out << CRestoreSucceeded << "\n";
    return 0;
}
