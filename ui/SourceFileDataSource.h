#pragma once

#include "CustomDataSourceClasses.h"
#include "SourceFileDSClasses.h"

// The file table of the code line report. Columns: 0 DisplayName, 1 LangName, then for each line
// kind from nominal to mixed its count (an integer) and, from source lines on, its ratio (a
// double): 2 NominalLines, 3 SourceLines, 4 SourceLinesRatio, ... 11 MixedLines, 12 MixedLinesRatio.
class TSourceFileDataSource : public TListDataSource<TSourceFileList>
{
public:
    explicit TSourceFileDataSource(TSourceFileList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
};
