/*
 * Turns one record list into a Qt table model: subclasses supply the record count and the cell
 * values, this base the rows, headers and edit flags. A list change reaches RecordsNotify, which
 * reloads through DataChanged as a full model reset. BeginUpdate opens one long reset that the
 * last EndUpdate closes, and DataChanged does nothing in between.
 */
#include "CustomDataSourceClasses.h"

TcxCustomDataSource::TcxCustomDataSource(QObject *AParent) : QAbstractTableModel(AParent) {}

void TcxCustomDataSource::SetCaptions(const QStringList &ACaptions)
{
    beginResetModel();
    FCaptions = ACaptions;
    endResetModel();
}

void TcxCustomDataSource::SetColumnEditable(int AColumn, bool AEditable)
{
    if (AEditable)
        FEditableColumns.insert(AColumn);
    else
        FEditableColumns.remove(AColumn);
}

bool TcxCustomDataSource::IsCellEditable(int, int) const
{
    return true;
}

void TcxCustomDataSource::DataChanged()
{
    if (FUpdateCount > 0)
        return;
    beginResetModel();
    endResetModel();
}

// Calls nest: Begin, Begin, End, End takes FUpdateCount through 1, 2, 1, 0 and resets the model
// once, opened by the first call and closed by the last.
void TcxCustomDataSource::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        beginResetModel();
}

void TcxCustomDataSource::EndUpdate()
{
    // A surplus EndUpdate leaves the count at 0 and ends no reset that was never begun.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        endResetModel();
}

void TcxCustomDataSource::RecordsNotify(void *, TListNotification)
{
    DataChanged();
}

int TcxCustomDataSource::rowCount(const QModelIndex &AParent) const
{
    // The table is flat: a valid parent is a cell, and cells have no child rows.
    return AParent.isValid() ? 0 : GetRecordCount();
}

int TcxCustomDataSource::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : int(FCaptions.size());
}

QVariant TcxCustomDataSource::data(const QModelIndex &AIndex, int ARole) const
{
    // While an update is under way the list may already be shorter than the grid believes.
    if (!AIndex.isValid() || AIndex.row() >= GetRecordCount() || AIndex.column() >= columnCount())
        return QVariant();
    if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
        return GetValue(AIndex.row(), AIndex.column());
    return QVariant();
}

QVariant TcxCustomDataSource::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 && ASection < FCaptions.size())
        return FCaptions.at(ASection);
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
}

Qt::ItemFlags TcxCustomDataSource::flags(const QModelIndex &AIndex) const
{
    Qt::ItemFlags Result = QAbstractTableModel::flags(AIndex);
    // The row is checked before IsCellEditable, so an override is not asked about a record that is
    // already gone.
    if (AIndex.isValid() && FEditableColumns.contains(AIndex.column()) && AIndex.row() < GetRecordCount()
        && IsCellEditable(AIndex.row(), AIndex.column()))
        Result |= Qt::ItemIsEditable;
    return Result;
}

#include "moc_CustomDataSourceClasses.cpp"
