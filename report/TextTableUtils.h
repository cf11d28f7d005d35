#pragma once

#include "ReportColumnsUtils.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// One cell of a plain-text table: its text and the side it keeps to.
struct TTextCell
{
    QString Text;
    bool AlignRight = false;
};

// Lines of cells as aligned columns: each column as wide as its widest text, two blanks between
// columns, no blanks at the end of a line. Every line, an empty one too, ends in "\n".
QString AlignColumns(const QList<QList<TTextCell>> &ALines);

// A report as a plain-text table to be read in a terminal: the captions, one line per row, then the
// footer row (see MakeReportTable). Cells read as the grid shows them, in their column's Format.
// A column with a Format holds numbers and keeps to the right, its caption and footer too; the
// others keep to the left. A line break in a text becomes a blank, so that a row stays one line.
QString TextTable(const QList<TReportColumn> &AColumns, const QList<QVariantList> &ARows,
                  const QHash<int, QVariant> &AFooterValues = {});
