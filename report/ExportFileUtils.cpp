#include "ExportFileUtils.h"

QString ExportFileName(const QString &AChosen, const QString &AChosenExt, const QStringList &AKnownExts)
{
    for (const QString &Ext : AKnownExts)
        if (AChosen.endsWith(Ext, Qt::CaseInsensitive))
            return AChosen;
    return AChosen + AChosenExt;
}
