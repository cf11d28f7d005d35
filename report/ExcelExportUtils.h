#pragma once

#include "ReportTableClasses.h"

// Writes the table as an Excel 97-2003 workbook (.xls: a BIFF8 workbook stream inside an OLE2
// compound file) with one sheet ASheetName: the captions as the first row, the rows, the footer as
// the last row. Numbers are numeric cells with their column's pattern as a number format,
// date-times are date cells, texts are Unicode text cells.
bool WriteExcelFile(const TReportTable &ATable, const QString &ASheetName, const QString &AFileName,
                    QString *AError = nullptr);

// The spreadsheet number format for a display pattern: ",0" -> "#,##0", ",0.00%" ->
// "#,##0.00\"%\"" (the value is a percentage already), "+,0;-,0" -> "+#,##0;-#,##0",
// ",0 files" -> "#,##0\" files\"".
QString ExcelNumberFormat(const QString &APattern);
