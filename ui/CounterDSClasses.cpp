/*
 * Feeds the counter rows to the grid: cells are read through GetValue, and RecordChanged announces
 * a row altered outside the model.
 */
#include "CounterDSClasses.h"

void TCounter::Clone(const TCounter &ASource)
{
    FName = ASource.FName;
    FExts = ASource.FExts;
    FToDos = ASource.FToDos;
    FHasLineComments = ASource.FHasLineComments;
}

TCounterDataSource::TCounterDataSource(TCounterList &ARecords, QObject *AParent)
    : TListDataSource<TCounterList>(ARecords, AParent)
{}

QVariant TCounterDataSource::GetValue(int ARecordIndex, int AColumn) const
{
    if (ARecordIndex < 0 || ARecordIndex >= FRecords.Count())
        return QVariant();
    const TCounter *Counter = FRecords.Items(ARecordIndex);
    switch (AColumn) {
    case 0: return Counter->Name();
    case 1: return Counter->Exts();
    case 2: return Counter->ToDos();
    default: return QVariant();
    }
}

bool TCounterDataSource::IsCellEditable(int ARecordIndex, int AColumn) const
{
    // The row is looked up only for column 2; other columns are editable whatever the row.
    return AColumn != 2 || FRecords.Items(ARecordIndex)->HasLineComments();
}

void TCounterDataSource::RecordChanged(int ARecordIndex)
{
    // Without columns the last index below would be -1.
    if (ARecordIndex < 0 || ARecordIndex >= rowCount() || columnCount() == 0)
        return;
    // With three columns this covers cells 0 to 2 of the one row.
    Q_EMIT dataChanged(index(ARecordIndex, 0), index(ARecordIndex, columnCount() - 1));
}
