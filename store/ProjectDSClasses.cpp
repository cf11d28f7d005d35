/*
 * Fills a project from one stored row, finding each value by its column name.
 */
#include "ProjectDSClasses.h"

#include "MainDM.h"

void TProject::LoadData(const TQuery &AQuery)
{
    FID = AQuery.AsString("ID");
    FName = AQuery.AsString("Name");
    FPath = AQuery.AsString("Path");
    FLastVersion = AQuery.AsString("LastVersion");
    FLastFileNumber = AQuery.AsInteger("LastFileNumber");
    FLastCountTime = AQuery.AsDateTime("LastCountTime");
    FNotes = AQuery.AsString("Notes");
    FIsOpened = AQuery.AsInteger("IsOpened");
    FUseIgnoreFiles = AQuery.AsInteger("UseIgnoreFiles") != 0;
    // Empty lines are dropped: an empty text gives no pattern, where a plain split would give one
    // empty pattern.
    FExcludes = AQuery.AsString("Excludes").split(u'\n', Qt::SkipEmptyParts);
}
