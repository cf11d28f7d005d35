#pragma once

#include "CustomDataSourceClasses.h"
#include "RecordUtils.h"

#include <QString>

// One counter's row in the settings dialog: its language, and its extensions and TODO markers
// each as one text.
class TCounter
{
    QMK_PROPERTY(QString, Name)
    QMK_PROPERTY(QString, Exts)
    QMK_PROPERTY(QString, ToDos)
    // Languages without line comments have no TODO lines, so no markers to edit.
    QMK_PROPERTY(bool, HasLineComments)

public:
    void Clone(const TCounter &ASource);
};

class TCounterList : public TOwnedList<TCounter>
{};

// Columns: 0 Name, 1 Exts, 2 ToDos (read-only for languages without line comments). Edits reach
// the list through the page, never through the model.
class TCounterDataSource : public TListDataSource<TCounterList>
{
public:
    explicit TCounterDataSource(TCounterList &ARecords, QObject *AParent = nullptr);

    QVariant GetValue(int ARecordIndex, int AColumn) const override;
    bool IsCellEditable(int ARecordIndex, int AColumn) const override;
    // Redraws one record whose fields changed. Unlike DataChanged it keeps an open cell editor,
    // so it is safe while the grid is committing an edit.
    void RecordChanged(int ARecordIndex);
};
