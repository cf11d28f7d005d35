/*
 * Lays a report out as lines of padded text. TextTable gets cells and footer from MakeReportTable,
 * turns them into text and passes the lines to AlignColumns. That goes through them twice, first
 * for the widths and then to pad.
 */
#include "TextTableUtils.h"

#include "ReportTableClasses.h"

QString AlignColumns(const QList<QList<TTextCell>> &ALines)
{
    QList<qsizetype> Widths;
    for (const auto &Line : ALines) {
        // Lines may differ in length; a column first met in a longer line starts at width 0.
        if (Widths.size() < Line.size())
            Widths.resize(Line.size(), 0);
        for (qsizetype C = 0; C < Line.size(); ++C)
            Widths[C] = qMax(Widths[C], Line[C].Text.size());
    }
    QString Text;
    for (const auto &Line : ALines) {
        QString Out;
        for (qsizetype C = 0; C < Line.size(); ++C) {
            if (C > 0)
                Out += QStringLiteral("  ");
            Out += Line[C].AlignRight ? Line[C].Text.rightJustified(Widths[C]) : Line[C].Text.leftJustified(Widths[C]);
        }
        // Removes the padding of a left-aligned last column, and of empty cells before the end.
        while (Out.endsWith(u' '))
            Out.chop(1);
        Text += Out + u'\n';
    }
    return Text;
}

QString TextTable(const QList<TReportColumn> &AColumns, const QList<QVariantList> &ARows,
                  const QHash<int, QVariant> &AFooterValues)
{
    const TReportTable Table = MakeReportTable(AColumns, ARows, AFooterValues);
    const auto Cell = [&AColumns](qsizetype AColumn, QString AText) {
        // The side comes from the column and not from the value, so a caption lines up with its
        // numbers. A "\r\n" becomes two blanks.
        return TTextCell{AText.replace(u'\n', u' ').replace(u'\r', u' '), !AColumns[AColumn].Format.isEmpty()};
    };
    const auto Line = [&](const QList<TReportCell> &ACells) {
        QList<TTextCell> Cells;
        for (qsizetype C = 0; C < ACells.size(); ++C)
            Cells.append(Cell(C, TReportTable::CellText(ACells[C])));
        return Cells;
    };
    QList<QList<TTextCell>> Lines;
    Lines.reserve(Table.Rows.size() + 2);
    QList<TTextCell> Header;
    for (qsizetype C = 0; C < AColumns.size(); ++C)
        Header.append(Cell(C, AColumns[C].Caption));
    Lines << Header;
    for (const auto &Row : Table.Rows)
        Lines << Line(Row);
    if (!Table.Footer.isEmpty())
        Lines << Line(Table.Footer);
    return AlignColumns(Lines);
}
