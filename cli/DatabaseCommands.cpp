#include "DatabaseCommands.h"

#include "BackupUtils.h"
#include "CliOutput.h"
#include "DatabaseUrlUtils.h"
#include "MainDM.h"
#include "QMKManagerClasses.h"

#include <QFileInfo>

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

int CommandStore(const QStringList &AArgs, TCliContext &AContext)
{
    const QString Usage = QStringLiteral("store copy --to URL|FILE");
    const TCliArgs Args(AArgs, {}, {QStringLiteral("--to")});
    Args.ExpectPositional(1, 1, Usage);
    if (Args.Positional[0] != u"copy")
        throw TUsageError{QStringLiteral("usage: quillmark %1").arg(Usage)};
    const QString Target = Args.Value(QStringLiteral("--to"));
    if (Target.isEmpty())
        throw TUsageError{QStringLiteral("store copy needs --to URL|FILE")};
    TMainDataModule &Source = AContext.Manager().DataModule();
    const int Rows = CopyStore(Source, IsServerAddress(Target) ? Target : QFileInfo(Target).absoluteFilePath());
    const QString Shown = IsServerAddress(Target) ? TDatabaseUrl::Parse(Target).Redacted() : Target;
    AContext.Out << QStringLiteral("Copied %1 %2 from %3 to %4.\n")
                        .arg(Rows)
                        .arg(Rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                        .arg(Source.StoreName(), Shown);
    return 0;
}
