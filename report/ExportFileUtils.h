#pragma once

#include <QString>
#include <QStringList>

// The file an export writes, from the name chosen in its save dialog and the type chosen there
// (AChosenExt, with its dot): a name ending in one of AKnownExts, the types the export writes
// (with dots, any letter case), keeps its extension; any other name, with no extension or another
// one, gets AChosenExt appended. A dot of the name itself ("1.0", a version's name) stays.
QString ExportFileName(const QString &AChosen, const QString &AChosenExt, const QStringList &AKnownExts);
