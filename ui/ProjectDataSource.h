#pragma once

#include "CustomDataSourceClasses.h"
#include "ProjectDSClasses.h"

// The project explorer's grid: 0 IsOpened, 1 Name, 2 Path, 3 LastVersion, 4 LastFileNumber,
// 5 LastCountTime, 6 Notes.
class TProjectDataSource : public TListDataSource<TProjectList>
{
    Q_OBJECT

public:
    explicit TProjectDataSource(TProjectList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
};
