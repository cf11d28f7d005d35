#pragma once

#include "ReportColumnsUtils.h"
#include "ReportTableClasses.h"

#include <QString>

#include <functional>

class QAction;
class QWidget;
class TGridView;
class TProjectVersionList;

// Footer summaries, numbered in the order they are added.
void AddCountFooter(TGridView *AView, const QString &AFormat, int AColumn);
void AddSumFooter(TGridView *AView, const QString &AFormat, int AColumn);
// A footer cell the section fills itself.
void AddEmptyFooter(TGridView *AView, int AColumn);

// The columns of a report, added to a view that has none yet, in column-number order; only their
// names: the captions come with SetReportCaptions, when the section sets its captions.
void AddReportColumns(TGridView *AView, const QList<TReportColumn> &AColumns);
// The captions and display formats of the report's columns, and its footers in column order
// (count and sum footers with their formats, an empty one where the section writes the value).
void SetReportCaptions(TGridView *AView, const QList<TReportColumn> &AColumns);

// Column widths kept in the settings file: one key per column name in section ASection;
// a missing or non-integer value counts as 64. One read or one write of the file.
void LoadColumnWidths(const QString &ASection, TGridView *AView);
void SaveColumnWidths(const QString &ASection, TGridView *AView);

// Asks for the file of an export: a save dialog with the filter (such as
// "Excel Files(*.xls)|*.xls") and the default name. AExt, then AOtherExts (with dots) are the
// extensions of the filter's entries in their order; the chosen name is completed by
// ExportFileName with the chosen entry's. An existing file is replaced only after the user
// agreed. Empty when cancelled or refused.
QString SelectExportFile(const QString &AFilter, const QString &AExt, const QString &ADefaultFileName,
                         const QStringList &AOtherExts = {});

// The grid as it is shown: visible columns in their screen order, rows in their current order,
// the footer summaries.
TReportTable GridToReportTable(TGridView *AView);

// Each asks for the file, writes it, and offers to open it; a failure is told and nothing else.
void ExportGridToExcelFile(TGridView *AView, const QString &ADefaultFileName);
void ExportGridToHtmlFile(TGridView *AView, const QString &ADefaultFileName);
void ExportGridToTextFile(TGridView *AView, const QString &ADefaultFileName);
void ExportGridToCsvFile(TGridView *AView, const QString &ADefaultFileName);
// A picture of the chart widget as shown, at its size: PNG, SVG or BMP by the chosen file's
// extension; a name without one of these gets the extension of the type chosen in the dialog.
void ExportChartToImageFile(QWidget *AChart, const QString &ADefaultFileName);

// The four export commands of a report grid, with their captions, owned by AOwner; each exports
// AGrid under the default file name AFileName gives at that moment.
struct TGridExportActions
{
    QAction *Excel;
    QAction *HTML;
    QAction *TXT;
    QAction *CSV;
};
TGridExportActions CreateGridExportActions(QWidget *AOwner, TGridView *AGrid,
                                           const std::function<QString()> &AFileName);

// The list position of AView's first selected row, or -1 when no row is selected or it lies
// outside AList (none yet counts as empty).
int SelectedIndexIn(const TGridView *AView, const TProjectVersionList *AList);
// The ID of the version of AView's first selected row; empty when none is selected.
QString SelectedVersionID(const TGridView *AView, const TProjectVersionList *AList);
// AList becomes a copy of the manager's versions, newest first, in one reload of AView. The focus
// stays on its row; with AKeepSelected it follows the selected version to its new row when the
// version is still there.
void ReloadVersionList(TGridView *AView, TProjectVersionList &AList, bool AKeepSelected = false);
