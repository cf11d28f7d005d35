#pragma once

#include "DateTimeUtils.h"
#include "IgnoreRulesClasses.h"
#include "RecordUtils.h"

#include <QString>
#include <QStringList>

class TQuery;

// A project: a name, the root directory of its sources, notes and what of it is not counted. An
// empty ID: never stored.
class TProject
{
    QMK_PROPERTY(QString, ID)
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(QString, Path)
    QMK_PROPERTY(QString, LastVersion)
    QMK_PROPERTY(int, LastFileNumber)
    QMK_PROPERTY(TDateTime, LastCountTime)
    QMK_PROPERTY(QString, Notes)
    QMK_PROPERTY(int, IsOpened)
    // Whether the count skips what Git's ignore files exclude; new projects do.
    QMK_PROPERTY(bool, UseIgnoreFiles)
    // Patterns of Git's ignore syntax, relative to Path, excluded after the ignore files.
    QMK_PROPERTY(QStringList, Excludes)

public:
    void Clone(const TProject &AProject) { *this = AProject; }
    void LoadData(const TQuery &AQuery);
    // What a scan of the project leaves out.
    TIgnoreOptions IgnoreOptions() const { return {FUseIgnoreFiles, FExcludes}; }
    // Excludes as stored: one pattern a line.
    QString ExcludesText() const { return FExcludes.join(u'\n'); }
};

class TProjectList : public TOwnedList<TProject>
{};
