#pragma once

#include "RecordUtils.h"
#include "ReportColumnsUtils.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

// The model behind a grid: the record count and the value of each cell of one record list.
// Values are raw (integers, doubles, date-times, texts); the grid's columns format them.
// Every change of the list reloads the grid; between BeginUpdate and EndUpdate the changes are
// collected and the grid reloads once.
class TcxCustomDataSource : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TcxCustomDataSource(QObject *AParent = nullptr);

    virtual int GetRecordCount() const = 0;
    // The value of column AColumn (numbered as the grid created its columns); empty for others.
    virtual QVariant GetValue(int ARecordIndex, int AColumn) const = 0;
    // Whether a cell of an editable column may be edited; a source may keep single cells read-only.
    virtual bool IsCellEditable(int ARecordIndex, int AColumn) const;

    // The column captions of the grid; their number is the column count.
    void SetCaptions(const QStringList &ACaptions);
    void SetColumnEditable(int AColumn, bool AEditable);
    // Makes the grid reload the record count and all values.
    void DataChanged();
    void BeginUpdate();
    void EndUpdate();

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;

protected:
    virtual void RecordsNotify(void *APointer, TListNotification AAction);

private:
    QStringList FCaptions;
    QSet<int> FEditableColumns;
    int FUpdateCount = 0;
};

// A data source over one owned record list; it listens to the list and never owns it.
template <typename TList> class TListDataSource : public TcxCustomDataSource
{
public:
    explicit TListDataSource(TList &ARecords, QObject *AParent = nullptr)
        : TcxCustomDataSource(AParent), FRecords(ARecords)
    {
        FRecords.OnNotify = [this](void *APointer, TListNotification AAction) { RecordsNotify(APointer, AAction); };
    }
    ~TListDataSource() override { FRecords.OnNotify = nullptr; }

    int GetRecordCount() const override { return FRecords.Count(); }

protected:
    TList &FRecords;
};
