#pragma once

#include "CustomDataSourceClasses.h"
#include "ProjectVersionDSClasses.h"

// The version lists of the reports. Column: 0 Name.
class TProjectVersionDataSource : public TListDataSource<TProjectVersionList>
{
public:
    explicit TProjectVersionDataSource(TProjectVersionList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
};

// The version comments. Columns: 0 CountTime (a date-time, local), 1 Name, 2 Comment.
class TVersionCommentsDataSource : public TListDataSource<TProjectVersionList>
{
public:
    explicit TVersionCommentsDataSource(TProjectVersionList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
};
