/*
 * Ties the column list of each report to the records it shows. A list and its value function agree
 * only by position: the function is asked for column number N and must answer with what entry N of
 * the list captions. Rows of such values go with their columns into MakeReportTable, which pairs
 * each value with its column's format and works out the footer. The lists are built once, on first
 * use, and handed out by reference.
 */
#include "ReportColumnsUtils.h"

#include "DateTimeUtils.h"
#include "ProjectVersionDSClasses.h"
#include "SourceCompareDSClasses.h"
#include "SourceFileDSClasses.h"
#include "VersionIncrementalDSClasses.h"

namespace {

// The column lists copy these patterns when they are first asked for, so they must be asked for
// from running code and not from another file's static initializer, which may run before these are
// set.
const QString CCount = QStringLiteral(",0");
const QString CRatio = QStringLiteral(",0.00%");
// Two sections parted by a semicolon: TReportTable::PlainNumber takes the second for values below
// zero and the first for the rest, zero included.
const QString CChange = QStringLiteral("+,0;-,0");
const QString CIncrement = QStringLiteral("+0;-0");

} // namespace

const QList<TReportColumn> &CodeLineReportColumns()
{
    using K = TReportFooterKind;
    // CodeLineReportValue numbers its cases by this order, and VersionListColumns picks entries 2,
    // 3, 5, 7, 9 and 11 by position, so an entry put in or moved here must be followed in both.
    // The ratios are rfEmpty because percentages can't be added up: files with 5 of 10 and 0 of 90
    // lines stand at 50% and 0%, yet at 5% together.
    static const QList<TReportColumn> CColumns = {
        {QStringLiteral("colFileName"), QStringLiteral("File Name"), QString(), K::rfCount, QStringLiteral(",0 files")},
        {QStringLiteral("colLangName"), QStringLiteral("Source Type"), QString(), K::rfNone, QString()},
        {QStringLiteral("colNominalLines"), QStringLiteral("Nominal Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colSourceCodeLines"), QStringLiteral("Source Code Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colSourceCodeLinesRatio"), QStringLiteral("Source Code Lines (%)"), CRatio, K::rfEmpty,
         QString()},
        {QStringLiteral("colCommentLines"), QStringLiteral("Comment Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colCommentLinesRatio"), QStringLiteral("Comment Lines (%)"), CRatio, K::rfEmpty, QString()},
        {QStringLiteral("colToDoLines"), QStringLiteral("#TODO: Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colToDoLinesRatio"), QStringLiteral("#TODO: Lines (%)"), CRatio, K::rfEmpty, QString()},
        {QStringLiteral("colBlankLines"), QStringLiteral("Blank Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colBlankLinesRatio"), QStringLiteral("Blank Lines (%)"), CRatio, K::rfEmpty, QString()},
        {QStringLiteral("colMixedLines"), QStringLiteral("Mixed Lines"), CCount, K::rfSum, CCount},
        {QStringLiteral("colMixedLinesRatio"), QStringLiteral("Mixed Lines (%)"), CRatio, K::rfEmpty, QString()},
    };
    return CColumns;
}

const QList<TReportColumn> &VersionCompareReportColumns()
{
    using K = TReportFooterKind;
    // Counts and their changes alternate, in the order of the cases in VersionCompareReportValue.
    // Only the changes are summed, and their footer keeps the signed pattern; the counts have
    // rfNone, which leaves their footer cells blank.
    static const QList<TReportColumn> CColumns = {
        {QStringLiteral("colFileName"), QStringLiteral("File Name"), QString(), K::rfCount, QStringLiteral(",0 files")},
        {QStringLiteral("colNominalLines"), QStringLiteral("Nominal Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colNominalLinesCompare"), QStringLiteral("Nominal Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colSourceCodeLines"), QStringLiteral("Source Code Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colSourceCodeLinesCompare"), QStringLiteral("Source Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colCommentLines"), QStringLiteral("Comment Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colCommentLinesCompare"), QStringLiteral("Comment Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colTODOLines"), QStringLiteral("TODO Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colTODOLinesCompare"), QStringLiteral("TODO Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colBlankLines"), QStringLiteral("Blank Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colBlankLinesCompare"), QStringLiteral("Blank Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colMixedLines"), QStringLiteral("Mixed Lines"), CCount, K::rfNone, QString()},
        {QStringLiteral("colMixedLinesCompare"), QStringLiteral("Mixed Compare"), CChange, K::rfSum, CChange},
        {QStringLiteral("colCompareIsModified"), QStringLiteral("Modified"), QString(), K::rfNone, QString()},
    };
    return CColumns;
}

const QList<TReportColumn> &VersionCommentsColumns()
{
    using K = TReportFooterKind;
    // The time column has no Format, since CellText goes by the QDateTime type, but its footer is
    // a number of rows and so brings a pattern of its own. VersionListColumns takes all three
    // entries by index.
    static const QList<TReportColumn> CColumns = {
        {QStringLiteral("colCountTime"), QStringLiteral("Time"), QString(), K::rfCount,
         QStringLiteral(",0 Version(s)")},
        {QStringLiteral("colVersionName"), QStringLiteral("Version"), QString(), K::rfNone, QString()},
        {QStringLiteral("colVersionComments"), QStringLiteral("Comments"), QString(), K::rfNone, QString()},
    };
    return CColumns;
}

const QList<TReportColumn> &VersionIncrementalReportColumns()
{
    using K = TReportFooterKind;
    // Entry 7, the file number, is also taken by position in VersionListColumns. The row count is
    // the only footer here.
    static const QList<TReportColumn> CColumns = {
        {QStringLiteral("colName"), QStringLiteral("Version"), QString(), K::rfCount, QStringLiteral(",0 Version(s)")},
        {QStringLiteral("colNominalLines"), QStringLiteral("Nominal Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colSourceLines"), QStringLiteral("Source Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colCommentLines"), QStringLiteral("Comment Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colToDoLines"), QStringLiteral("#TODO: Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colBlankLines"), QStringLiteral("Blank Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colMixedLines"), QStringLiteral("Mixed Lines"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colFileNumber"), QStringLiteral("File Number"), CIncrement, K::rfNone, QString()},
        {QStringLiteral("colCountTime"), QStringLiteral("Count Time"), QString(), K::rfNone, QString()},
        {QStringLiteral("colComment"), QStringLiteral("Comments"), QString(), K::rfNone, QString()},
    };
    return CColumns;
}

const QList<TReportColumn> &VersionListColumns()
{
    // No grid of its own: the comments grid's columns around the totals, which are captioned as
    // the files report captions its sums and the increments their file number.
    const auto Total = [](TReportColumn AColumn) {
        // AColumn is a copy, so the shared lists keep their own formats and footers. CCount
        // matters for the file number, which arrives with the signed pattern CIncrement; clearing
        // the footer matters for the line counts, which arrive with rfSum.
        AColumn.Format = CCount;
        AColumn.Footer = TReportFooterKind::rfNone;
        AColumn.FooterFormat.clear();
        return AColumn;
    };
    const auto &Comments = VersionCommentsColumns();
    const auto &Files = CodeLineReportColumns();
    // The order here is the one VersionListValue counts by, and it differs from that of the
    // incremental report: the file number is column 2 here and column 7 there.
    static const QList<TReportColumn> CColumns = {
        Comments[0], // time, with the count of versions below
        Comments[1], // name
        Total(VersionIncrementalReportColumns()[7]), // file number
        Total(Files[2]), // nominal
        Total(Files[3]), // source code
        Total(Files[5]), // comment
        Total(Files[7]), // TODO
        Total(Files[9]), // blank
        Total(Files[11]), // mixed
        Comments[2], // comment
    };
    return CColumns;
}

// The type a getter returns decides how the cell is written: TReportTable::IsNumber knows int,
// 64-bit integers, their unsigned forms and floating types, and takes the rest for texts or dates.
// A count must therefore stay one of those types.
QVariant CodeLineReportValue(const TSourceFile &AFile, int AColumn)
{
    switch (AColumn) {
    case 0: return AFile.DisplayName();
    case 1: return AFile.LangName();
    case 2: return AFile.NominalLines();
    case 3: return AFile.SourceLines();
    case 4: return AFile.SourceLinesRatio();
    case 5: return AFile.CommentLines();
    case 6: return AFile.CommentLinesRatio();
    case 7: return AFile.ToDoLines();
    case 8: return AFile.ToDoLinesRatio();
    case 9: return AFile.BlankLines();
    case 10: return AFile.BlankLinesRatio();
    case 11: return AFile.MixedLines();
    case 12: return AFile.MixedLinesRatio();
    // An invalid QVariant shows as an empty cell and adds nothing to a sum.
    default: return QVariant();
    }
}

QVariant VersionCompareReportValue(const TSourceCompare &ARow, int AColumn)
{
    switch (AColumn) {
    case 0: return ARow.FileName();
    case 1: return ARow.NominalLines();
    case 2: return ARow.NominalCompare();
    case 3: return ARow.SourceLines();
    case 4: return ARow.SourceCompare();
    case 5: return ARow.CommentLines();
    case 6: return ARow.CommentCompare();
    case 7: return ARow.ToDoLines();
    case 8: return ARow.ToDoCompare();
    case 9: return ARow.BlankLines();
    case 10: return ARow.BlankCompare();
    case 11: return ARow.MixedLines();
    case 12: return ARow.MixedCompare();
    // Given as text because a bool in a QVariant would be written as "true" or "false".
    case 13: return ARow.IsModified() ? QStringLiteral("Yes") : QStringLiteral("No");
    default: return QVariant();
    }
}

QVariant VersionCommentsValue(const TProjectVersion &AVersion, int AColumn)
{
    switch (AColumn) {
    // The raw time is not passed on, as one never set must leave the cell empty.
    case 0: return DateTimeOrEmpty(AVersion.CountTime());
    case 1: return AVersion.Name();
    case 2: return AVersion.Comment();
    default: return QVariant();
    }
}

QVariant VersionIncrementalReportValue(const TVersionIncremental &ARow, int AColumn)
{
    switch (AColumn) {
    case 0: return ARow.Name();
    case 1: return ARow.NominalLines();
    case 2: return ARow.SourceLines();
    case 3: return ARow.CommentLines();
    case 4: return ARow.ToDoLines();
    case 5: return ARow.BlankLines();
    case 6: return ARow.MixedLines();
    case 7: return ARow.FileNumber();
    case 8: return DateTimeOrEmpty(ARow.CountTime());
    case 9: return ARow.Comment();
    default: return QVariant();
    }
}

QVariant VersionListValue(const TProjectVersion &AVersion, int AColumn)
{
    // These are a version's totals, which go with the unsigned formats that VersionListColumns
    // sets, and not the changes that VersionIncrementalReportValue returns.
    switch (AColumn) {
    case 0: return DateTimeOrEmpty(AVersion.CountTime());
    case 1: return AVersion.Name();
    case 2: return AVersion.FileNumber();
    case 3: return AVersion.NominalLines();
    case 4: return AVersion.SourceLines();
    case 5: return AVersion.CommentLines();
    case 6: return AVersion.ToDoLines();
    case 7: return AVersion.BlankLines();
    case 8: return AVersion.MixedLines();
    case 9: return AVersion.Comment();
    default: return QVariant();
    }
}

TReportTable MakeReportTable(const QList<TReportColumn> &AColumns, const QList<QVariantList> &ARows,
                             const QHash<int, QVariant> &AFooterValues)
{
    // Rows are filled by going through the columns, not the values, so each row ends up with one
    // cell per column. With three columns, a row of two values gets an empty third cell, and a row
    // of four loses its last value.
    TReportTable Table;
    bool HasFooter = false;
    for (const TReportColumn &C : AColumns) {
        Table.Captions << C.Caption;
        HasFooter = HasFooter || C.Footer != TReportFooterKind::rfNone;
    }
    for (const QVariantList &Values : ARows) {
        QList<TReportCell> Cells;
        for (qsizetype I = 0; I < AColumns.size(); ++I)
            Cells.append({I < Values.size() ? Values[I] : QVariant(), AColumns[I].Format});
        Table.Rows.append(Cells);
    }
    // An empty Footer is the sign by which the writers leave the footer row out, so it must stay
    // empty here and not be filled with blank cells.
    if (!HasFooter)
        return Table;
    for (qsizetype I = 0; I < AColumns.size(); ++I) {
        const TReportColumn &C = AColumns[I];
        TReportCell Cell;
        switch (C.Footer) {
        // Counts rows and not values, so a row with nothing in this column counts too; no rows
        // give 0.
        case TReportFooterKind::rfCount: Cell = {int(ARows.size()), C.FooterFormat}; break;
        case TReportFooterKind::rfSum: {
            // As the grid sums: over doubles, so that no count overflows.
            double Sum = 0;
            // Values missing from a short row are passed over, and a value that can't be read as a
            // number counts as 0. Rows of 120, -20 and 5 give 105. Doubles hold whole numbers
            // exactly up to 2^53.
            for (const QVariantList &Values : ARows)
                if (I < Values.size())
                    Sum += Values[I].toDouble();
            Cell = {Sum, C.FooterFormat};
            break;
        }
        // The value is of the column's own kind, hence Format and not FooterFormat. When
        // AFooterValues has no entry for this column number, the lookup gives an invalid QVariant
        // and the cell stays blank.
        case TReportFooterKind::rfEmpty: Cell = {AFooterValues.value(int(I)), C.Format}; break;
        case TReportFooterKind::rfNone: break;
        }
        // Appended for rfNone too, as a blank cell: the footer is matched to the columns by index,
        // and a skipped cell would shift all that follow it.
        Table.Footer.append(Cell);
    }
    return Table;
}

QVariant DateTimeOrEmpty(TDateTime AValue)
{
    // An invalid QDateTime put into a QVariant makes a QVariant that is itself valid, so a test
    // for an empty cell would miss it. The validity is therefore checked here, before wrapping.
    const QDateTime Value = DateTimeToQDateTime(AValue);
    return Value.isValid() ? QVariant(Value) : QVariant();
}
