/*
 * Picks the file name that an export writes to.
 */
#include "ExportFileUtils.h"

#include <QFileInfo>

QString ExportFileName(const QString &AChosen, const QString &AChosenExt, const QStringList &AKnownExts)
{
    for (const QString &Ext : AKnownExts)
        if (AChosen.endsWith(Ext, Qt::CaseInsensitive))
            return AChosen;
    const qsizetype Dot = AChosen.lastIndexOf(u'.');
    const qsizetype Slash = AChosen.lastIndexOf(u'/');
    // A dot before the last slash belongs to a folder: "a.b/c" gets AChosenExt appended.
    return (Dot > Slash ? AChosen.left(Dot) : AChosen) + AChosenExt;
}
