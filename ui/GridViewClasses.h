#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QSortFilterProxyModel;
class QTableView;
class TcxCustomDataSource;
class TGridFooterBar;
class TGridLineStyle;

struct TGridColumn
{
    QString Name; // component name, the key of its width in the settings file
    QString Caption;
    QString DisplayFormat; // a number pattern (",0", ",0.00%", ...); empty shows values as they are
    int Width = 64; // design width; the columns share the grid's width in these proportions
};

enum class TFooterKind { fkCount, fkSum, fkNone };

struct TGridFooter
{
    TFooterKind Kind;
    QString Format;
    int Column;
    QString Text;
    QVariant Value; // the number summed or counted, or the text a section wrote
};

// A read-only grid of one data source in the program's look: light blue grid lines and
// selection (also when unfocused), alternating grey rows, whole-row selection, columns sharing
// the grid's width, and an optional footer row of summaries aligned with the columns.
class TGridView : public QWidget
{
    Q_OBJECT

public:
    explicit TGridView(QWidget *AParent = nullptr);

    QTableView *Table() const { return FTable; }

    // Columns get numbers in the order they are added; the data source answers by those numbers.
    int AddColumn(const QString &AName, const QString &ACaption, const QString &ADisplayFormat = QString());
    int ColumnCount() const { return int(FColumns.size()); }
    QStringList Captions() const;
    const TGridColumn &Column(int AColumn) const { return FColumns.at(size_t(AColumn)); }
    void SetColumnCaption(int AColumn, const QString &ACaption);
    void SetColumnDisplayFormat(int AColumn, const QString &AFormat);
    // The user may edit the column's cells; a finished edit is reported by CellEdited.
    void SetColumnEditable(int AColumn, bool AEditable);
    int ColumnWidth(int AColumn) const { return Column(AColumn).Width; }
    void SetColumnWidth(int AColumn, int AWidth);

    // Not owned; the grid shows it from now on.
    void SetDataSource(TcxCustomDataSource *ADataSource);
    TcxCustomDataSource *DataSource() const { return FDataSource; }
    // Long captions wrap, and the header grows to show them whole.
    void SetHeaderWrapping(bool AWrap);
    // Sorting by a click on a column header.
    void SetSortingEnabled(bool AEnabled);
    // Report grids draw their lines in a paler blue than the selection; the project explorer and
    // the settings grid draw them in the selection's colour.
    void SetGridLineColor(const QColor &AColor);
    static QColor SelectionColor();

    void SetFooterVisible(bool AVisible);
    int AddFooter(TFooterKind AKind, const QString &AFormat, int AColumn);
    int FooterCount() const { return int(FFooters.size()); }
    const TGridFooter &Footer(int AIndex) const { return FFooters.at(size_t(AIndex)); }
    void SetFooterText(int AIndex, const QString &AText);

    // Brackets around bulk changes of the list: the grid reloads once, at the end.
    void BeginUpdate();
    void EndUpdate();
    // Inside the brackets: when the grid reloads, the focus goes to the row of record ARecordIndex
    // (a position in the changed list) rather than staying on its row.
    void FocusRecordAfterUpdate(int ARecordIndex) { FRecordAfterReset = ARecordIndex; }

    // Rows as shown (in the current order); record indexes are positions in the list.
    int RowCount() const;
    int RecordIndexOfRow(int ARow) const;
    // The row showing the record; -1 for none.
    int RowOfRecord(int ARecordIndex) const;
    int FocusedRow() const;
    void FocusRow(int ARow);
    // The record of the first selected row, -1 when none is selected.
    int SelectedRecordIndex() const;
    QVariant Value(int ARow, int AColumn) const;
    // A cell's text as the grid shows it.
    QString DisplayText(int ARow, int AColumn) const;
    QString FormatValue(const QVariant &AValue, int AColumn) const;

Q_SIGNALS:
    void FocusedRecordChanged();
    void CellDoubleClicked(int ARecordIndex, int AColumn);
    void CellEdited(int ARecordIndex, int AColumn, const QString &AText);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void AttachModel();
    void FitColumns();
    void FitHeaderHeight();
    void SectionResized(int ASection, int AOldSize, int ANewSize);
    void UpdateFooters();
    void AboutToReset();
    void AfterReset();
    void CurrentRowChanged();
    void SelectionChanged();

    QTableView *FTable;
    TGridLineStyle *FGridLineStyle;
    TGridFooterBar *FFooterBar;
    QSortFilterProxyModel *FProxy = nullptr;
    TcxCustomDataSource *FDataSource = nullptr;
    std::vector<TGridColumn> FColumns;
    std::vector<TGridFooter> FFooters;
    bool FFitting = false;
    bool FWrapHeader = false;
    int FRowBeforeReset = -1;
    int FRecordAfterReset = -1;
    // The focus moved to a row not selected yet: the signal waits for the selection.
    bool FFocusPending = false;

    friend class TGridFooterBar;
    friend class TGridDelegate;
};

// Brackets a bulk change of a grid's list; the bracket closes even when the change fails.
class TGridUpdate
{
public:
    explicit TGridUpdate(TGridView *AGrid) : FGrid(AGrid) { FGrid->BeginUpdate(); }
    ~TGridUpdate() { FGrid->EndUpdate(); }
    TGridUpdate(const TGridUpdate &) = delete;
    TGridUpdate &operator=(const TGridUpdate &) = delete;

private:
    TGridView *FGrid;
};
