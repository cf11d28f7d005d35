#pragma once

#include <QString>
#include <QStringList>

// The file an export writes, from the name chosen in its save dialog and the type chosen there
// (AChosenExt, with its dot): a name ending in one of AKnownExts, the types the export writes
// (with dots, any letter case), keeps its extension; in any other name, AChosenExt replaces what
// follows the last dot of the file's name, or is appended when there is none.
QString ExportFileName(const QString &AChosen, const QString &AChosenExt, const QStringList &AKnownExts);
