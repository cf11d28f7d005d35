/*
 * Turns a project of the list into the cell values of a grid, chosen by column number.
 */
#include "ProjectDataSource.h"

TProjectDataSource::TProjectDataSource(TProjectList &ARecords, QObject *AParent)
    : TListDataSource<TProjectList>(ARecords, AParent)
{}

QVariant TProjectDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    const TProject *Project = FRecords.Items(ARecordIndex);
    // The numbers must match the order of the grid's columns; one outside 0 to 6 gives an invalid
    // QVariant.
    switch (AColumn) {
    case 0: return Project->IsOpened();
    case 1: return Project->Name();
    case 2: return Project->Path();
    case 3: return Project->LastVersion();
    case 4: return Project->LastFileNumber();
    case 5: return DateTimeOrEmpty(Project->LastCountTime());
    case 6: return Project->Notes();
    default: return QVariant();
    }
}

#include "moc_ProjectDataSource.cpp"
