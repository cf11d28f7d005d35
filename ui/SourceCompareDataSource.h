#pragma once

#include "CustomDataSourceClasses.h"
#include "SourceCompareDSClasses.h"

// The comparison table of two versions. Columns: 0 FileName, then for each line kind from nominal
// to mixed the current version's count and its change against the history version (integers):
// 1 NominalLines, 2 NominalCompare, ... 11 MixedLines, 12 MixedCompare; 13 "Yes" when the
// file's content changed, else "No".
class TSourceCompareDataSource : public TListDataSource<TSourceCompareList>
{
public:
    explicit TSourceCompareDataSource(TSourceCompareList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
    // The file name's header is left-aligned, the others centred.
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
};
