#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A report as a grid shows it, ready to be written to a file: the column captions, one row per
// record in the shown order, and the footer summaries. Cells keep their raw values (integers,
// doubles, QDateTime, texts) with the display pattern of their column, so that a spreadsheet
// gets numbers and a text file gets the text the grid shows.
struct TReportCell
{
    QVariant Value; // invalid for an empty cell
    QString Format; // number pattern (",0", ",0.00%", "+,0;-,0", ",0 files"); empty for none
};

struct TReportTable
{
    QStringList Captions;
    QList<QList<TReportCell>> Rows;
    QList<TReportCell> Footer; // one cell per column, or empty when there is no footer row

    // The text of a cell as the grid shows it.
    static QString CellText(const TReportCell &ACell);
    // Whether a cell value is written as a number (right-aligned, with its column's pattern).
    static bool IsNumber(const QVariant &AValue);
    // A number as a program reads it back: its pattern's decimals, "." as the decimal mark, a
    // leading "-" when negative, and nothing else (no separators, signs or words of the pattern).
    static QString PlainNumber(const QVariant &AValue, const QString &APattern);
};

// Writers of the exported files. Each writes the whole file or fails with the reason.
bool WriteHtmlFile(const TReportTable &ATable, const QString &ATitle, const QString &AFileName,
                   QString *AError = nullptr);
bool WriteTextFile(const TReportTable &ATable, const QString &AFileName, QString *AError = nullptr);
// Comma-separated values (RFC 4180) in UTF-8: the captions, then the rows; no footer, whose
// summaries would read as one more record. Numbers stand bare and texts quoted, so that a
// spreadsheet that takes quoted fields as text keeps a name such as "007" as it is.
bool WriteCsvFile(const TReportTable &ATable, const QString &AFileName, QString *AError = nullptr);
// A text field of a CSV record: quoted, with its quotes doubled.
QString CsvField(const QString &AText);
