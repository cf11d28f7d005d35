#pragma once

#include "DateTimeUtils.h"
#include "ReportTableClasses.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class TProjectVersion;
class TSourceCompare;
class TSourceFile;
class TVersionIncremental;

// What the footer shows under a column.
enum class TReportFooterKind {
    rfNone, // no footer cell
    rfCount, // the number of rows, in FooterFormat
    rfSum, // the total of the column, in FooterFormat
    rfEmpty, // a cell the report fills itself (in the column's Format when it is a number)
};

// One column of a report grid. The desktop grids and the command line's exported files take
// their columns from here, so both show the same captions, order and formats.
struct TReportColumn
{
    QString Name; // component name (also the key of its width in the settings file)
    QString Caption;
    QString Format; // display pattern of the values; empty for texts and date-times
    TReportFooterKind Footer = TReportFooterKind::rfNone;
    QString FooterFormat;
};

// The columns in column-number order; the footers, where a report has several, are added in
// this same order.
const QList<TReportColumn> &CodeLineReportColumns(); // files of one version, 13 columns
const QList<TReportColumn> &VersionCompareReportColumns(); // two versions file by file, 14 columns
const QList<TReportColumn> &VersionCommentsColumns(); // time, name and comment of versions
const QList<TReportColumn> &VersionIncrementalReportColumns(); // changes from version to version
// The versions with their totals, as the command line lists them: time, name, file number, the
// six line counts and the comment.
const QList<TReportColumn> &VersionListColumns();

// The raw value of one column of a record, by the column numbers above: integers, doubles,
// QDateTime (empty for a time never set), texts; an empty QVariant for another column number.
// A stored date-time as a cell value: empty for a time never set.
QVariant DateTimeOrEmpty(TDateTime AValue);

QVariant CodeLineReportValue(const TSourceFile &AFile, int AColumn);
QVariant VersionCompareReportValue(const TSourceCompare &ARow, int AColumn);
QVariant VersionCommentsValue(const TProjectVersion &AVersion, int AColumn);
QVariant VersionIncrementalReportValue(const TVersionIncremental &ARow, int AColumn);
QVariant VersionListValue(const TProjectVersion &AVersion, int AColumn);

// A report table of the columns' captions and formats over rows of raw values. The count and sum
// footers are computed from the rows; an rfEmpty footer takes its value from AFooterValues (by
// column number), when given. No footer row when no column has a footer.
TReportTable MakeReportTable(const QList<TReportColumn> &AColumns, const QList<QVariantList> &ARows,
                             const QHash<int, QVariant> &AFooterValues = {});
