/*
 * Connects grids with the settings file, the export writers and the version list. An export takes
 * its file from SelectExportFile, passes through ExportTo to a writer, and ends with the offer to
 * open the result; the grid writers get a snapshot made by GridToReportTable. Report columns are
 * set up in two steps, AddReportColumns before SetReportCaptions, because the second addresses the
 * columns by number. The version helpers go from a selected row to an ID, which lets a selection
 * survive a reload that moves rows.
 */
#include "GridUtils.h"

#include "ChartUtils.h"
#include "DialogUtils.h"
#include "ExcelExportUtils.h"
#include "ExportFileUtils.h"
#include "FileDialogUtils.h"
#include "GridViewClasses.h"
#include "IniFile.h"
#include "PictureUtils.h"
#include "QMKManagerClasses.h"
#include "SettingsUtils.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QTableView>
#include <QWidget>

#include <functional>

namespace {
const int CDefaultColumnWidth = 64;
const QString CExportFailure = QStringLiteral("Failure exporting to the read-only/opening file");

// Writes the file unless it is read-only, then offers to open it; a failure shows AFailure.
void ExportTo(const QString &AFilter, const QString &AExt, const QString &ADefaultFileName, const QString &AFailure,
              const std::function<bool(const QString &)> &AWrite, const QStringList &AOtherExts = {})
{
    const QString FileName = SelectExportFile(AFilter, AExt, ADefaultFileName, AOtherExts);
    if (FileName.isEmpty())
        return;
    // The file is replaced as a whole, which would get past a read-only flag.
    const QFileInfo Target(FileName);
    // A new file name skips the writable test. The order of the conditions matters: AWrite does
    // not run for an existing file that cannot be written, and both kinds of failure end in the
    // same message.
    if ((Target.exists() && !Target.isWritable()) || !AWrite(FileName)) {
        ShowInfoDialog(AFailure);
        return;
    }
    if (ShowOpenFileConfirmDialog())
        OpenLinkOrTell(FileName);
}

} // namespace

void AddCountFooter(TGridView *AView, const QString &AFormat, int AColumn)
{
    AView->AddFooter(TFooterKind::fkCount, AFormat, AColumn);
}

void AddSumFooter(TGridView *AView, const QString &AFormat, int AColumn)
{
    AView->AddFooter(TFooterKind::fkSum, AFormat, AColumn);
}

// The text set for such a footer lasts until the next reload, when the view clears it; the section
// then has to set it again.
void AddEmptyFooter(TGridView *AView, int AColumn)
{
    AView->AddFooter(TFooterKind::fkNone, QString(), AColumn);
}

void AddReportColumns(TGridView *AView, const QList<TReportColumn> &AColumns)
{
    // The caption stays empty here, and SetReportCaptions fills it in by position, so the same
    // list in the same order has to be given to both.
    for (const TReportColumn &C : AColumns)
        AView->AddColumn(C.Name, QString());
}

void SetReportCaptions(TGridView *AView, const QList<TReportColumn> &AColumns)
{
    // Stops at the shorter of the two lists, because the view's setters throw on a column number
    // that is out of range. Meant to run once for a view: the captions are replaced, but the
    // footers are appended each time.
    for (int Column = 0; Column < AColumns.size() && Column < AView->ColumnCount(); ++Column) {
        const TReportColumn &C = AColumns[Column];
        AView->SetColumnCaption(Column, C.Caption);
        AView->SetColumnDisplayFormat(Column, C.Format);
        switch (C.Footer) {
        case TReportFooterKind::rfCount: AddCountFooter(AView, C.FooterFormat, Column); break;
        case TReportFooterKind::rfSum: AddSumFooter(AView, C.FooterFormat, Column); break;
        case TReportFooterKind::rfEmpty: AddEmptyFooter(AView, Column); break;
        case TReportFooterKind::rfNone: break;
        }
    }
}

void LoadColumnWidths(const QString &ASection, TGridView *AView)
{
    const QByteArray Text = IniLoad(GetSettingsFileName());
    for (int Column = 0; Column < AView->ColumnCount(); ++Column) {
        bool Ok = false;
        const int Width = IniLookup(Text, ASection, AView->Column(Column).Name, QString()).toInt(&Ok);
        // The width acts as a share and not as pixels, since the view fits its columns to the
        // visible width: two columns with 64 and 128 get one third and two thirds of it.
        AView->SetColumnWidth(Column, Ok ? Width : CDefaultColumnWidth);
    }
}

void SaveColumnWidths(const QString &ASection, TGridView *AView)
{
    TIniValues Values;
    for (int Column = 0; Column < AView->ColumnCount(); ++Column)
        Values.emplace_back(AView->Column(Column).Name, QString::number(AView->ColumnWidth(Column)));
    WriteIniStrings(ASection, Values);
}

QString SelectExportFile(const QString &AFilter, const QString &AExt, const QString &ADefaultFileName,
                         const QStringList &AOtherExts)
{
    int Filter = 0;
    // The dialog is given no default extension, so a name typed without one comes back as typed
    // and is completed below.
    QString FileName = SelectSaveFileName(AFilter, QString(), ADefaultFileName, &Filter);
    if (FileName.isEmpty())
        return QString();
    const QStringList Exts = QStringList{AExt} + AOtherExts;
    // Filter is a position in Exts: for the chart export entry 1 gives ".svg". A position outside
    // the list falls back to AExt.
    FileName = ExportFileName(FileName, Exts.value(Filter, AExt), Exts);
    // Tested after the name has been completed, because the completed name is the one that will be
    // written. The dialog itself does not ask about replacing a file.
    if (QFileInfo::exists(FileName)
        && !ShowConfirmDialog(QStringLiteral("File [%1] exists. Overwrite?").arg(QFileInfo(FileName).fileName()),
                              QStringLiteral("&Yes"), QStringLiteral("&No")))
        return QString();
    return FileName;
}

TReportTable GridToReportTable(TGridView *AView)
{
    TReportTable Table;
    QList<int> Columns;
    const QHeaderView *Header = AView->Table()->horizontalHeader();
    for (int Visual = 0; Visual < Header->count(); ++Visual) {
        // Walking the visual positions gives the order on the screen: when column 2 was dragged to
        // the front, Columns starts with 2. The captions, cells and footer below all follow this
        // one list and so stay aligned.
        const int Column = Header->logicalIndex(Visual);
        if (!Header->isSectionHidden(Column) && Column < AView->ColumnCount()) {
            Columns << Column;
            Table.Captions << AView->Column(Column).Caption;
        }
    }
    for (int Row = 0; Row < AView->RowCount(); ++Row) {
        QList<TReportCell> Cells;
        // The raw value travels with its display format, which leaves the formatting to the
        // writer.
        for (int Column : Columns)
            Cells.append({AView->Value(Row, Column), AView->Column(Column).DisplayFormat});
        Table.Rows.append(Cells);
    }
    if (AView->FooterCount() > 0) {
        for (int Column : Columns) {
            // A column without a footer still adds an empty cell, so that the footer has as many
            // cells as a row. Of several footers with a value in one column, the last is exported.
            TReportCell Cell;
            for (int I = 0; I < AView->FooterCount(); ++I)
                if (AView->Footer(I).Column == Column && AView->Footer(I).Value.isValid())
                    Cell = {AView->Footer(I).Value, AView->Footer(I).Format};
            Table.Footer.append(Cell);
        }
    }
    return Table;
}

void ExportGridToExcelFile(TGridView *AView, const QString &ADefaultFileName)
{
    // The grid is read inside the lambda, thus only after a file has been chosen and found
    // writable.
    ExportTo(QStringLiteral("Excel Files(*.xls)|*.xls"), QStringLiteral(".xls"), ADefaultFileName, CExportFailure,
             [AView, ADefaultFileName](const QString &AFileName) {
                 return WriteExcelFile(GridToReportTable(AView), ADefaultFileName, AFileName);
             });
}

void ExportGridToHtmlFile(TGridView *AView, const QString &ADefaultFileName)
{
    ExportTo(QStringLiteral("HTML Files(*.html)|*.html"), QStringLiteral(".html"), ADefaultFileName, CExportFailure,
             [AView, ADefaultFileName](const QString &AFileName) {
                 return WriteHtmlFile(GridToReportTable(AView), ADefaultFileName, AFileName);
             });
}

void ExportGridToTextFile(TGridView *AView, const QString &ADefaultFileName)
{
    ExportTo(QStringLiteral("Plain Text Files(*.txt)|*.txt"), QStringLiteral(".txt"), ADefaultFileName, CExportFailure,
             [AView](const QString &AFileName) { return WriteTextFile(GridToReportTable(AView), AFileName); });
}

void ExportGridToCsvFile(TGridView *AView, const QString &ADefaultFileName)
{
    ExportTo(QStringLiteral("CSV Files(*.csv)|*.csv"), QStringLiteral(".csv"), ADefaultFileName, CExportFailure,
             [AView](const QString &AFileName) { return WriteCsvFile(GridToReportTable(AView), AFileName); });
}

void ExportChartToImageFile(QWidget *AChart, const QString &ADefaultFileName)
{
    // The order of these entries must match ".png" followed by the list of other extensions, since
    // the chosen entry's index selects the extension.
    ExportTo(QStringLiteral("PNG Images(*.png)|*.png|SVG Images(*.svg)|*.svg|Bitmap Files(*.bmp)|*.bmp"),
             QStringLiteral(".png"), ADefaultFileName, QStringLiteral("Failure exporting to the read-only file"),
             [AChart](const QString &AFileName) { return WriteWidgetImage(AChart, AFileName); },
             {QStringLiteral(".svg"), QStringLiteral(".bmp")});
}

TGridExportActions CreateGridExportActions(QWidget *AOwner, TGridView *AGrid, const std::function<QString()> &AFileName)
{
    const auto Make = [&](const QString &ACaption, void (*AExport)(TGridView *, const QString &)) {
        auto *Action = new QAction(PictureIcon(TPicture::ppExport), ACaption, AOwner);
        // The lambda keeps copies, as the parameters of Make are gone when the action fires. The
        // file name is asked for at that moment, so it can follow the current state. With AOwner
        // as context the connection ends when AOwner is destroyed.
        QObject::connect(Action, &QAction::triggered, AOwner,
                         [AGrid, AFileName, AExport] { RunCommand([&] { AExport(AGrid, AFileName()); }); });
        return Action;
    };
    return {Make(QStringLiteral("Export to E&xcel..."), ExportGridToExcelFile),
            Make(QStringLiteral("Export to &HTML..."), ExportGridToHtmlFile),
            Make(QStringLiteral("Export to Plain &Text..."), ExportGridToTextFile),
            Make(QStringLiteral("Export to &CSV..."), ExportGridToCsvFile)};
}

int SelectedIndexIn(const TGridView *AView, const TProjectVersionList *AList)
{
    const int Index = AView->SelectedRecordIndex();
    // The range test keeps a row that has no counterpart in AList from being used as an index into
    // it.
    return AList && Index >= 0 && Index < AList->Count() ? Index : -1;
}

QString SelectedVersionID(const TGridView *AView, const TProjectVersionList *AList)
{
    const int Index = SelectedIndexIn(AView, AList);
    return Index >= 0 ? AList->Items(Index)->ID() : QString();
}

void ReloadVersionList(TGridView *AView, TProjectVersionList &AList, bool AKeepSelected)
{
    // Read before the list is replaced: a position may stand for another version afterwards, while
    // the ID still finds the same one.
    const QString Selected = AKeepSelected ? SelectedVersionID(AView, &AList) : QString();
    TGridUpdate Update(AView);
    AList.Clone(QMKManager().ProjectVersionList());
    // The ID is looked up in the new list, whose position the view needs. This happens while
    // Update is still in scope, so the record is known before the reload it applies to ends.
    if (!Selected.isEmpty())
        AView->FocusRecordAfterUpdate(AList.IndexOfID(Selected));
}
