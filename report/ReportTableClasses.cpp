/*
 * Turns a finished report table into an HTML, plain-text or CSV file. Each writer builds its whole
 * document in memory, encodes it as UTF-8 and leaves the saving to WriteAll. IsNumber tells
 * numbers from other cells by the type of the value. HTML and text then show a cell through
 * CellText, as the grid does, while CSV writes numbers through PlainNumber so that a program can
 * read them back.
 */
#include "ReportTableClasses.h"

#include "DisplayFormatUtils.h"
#include "TextTableUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

bool WriteAll(const QString &AFileName, const QByteArray &AData, QString *AError)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(), so
    // a failed open, a short write or a failed commit leaves an earlier file of that name as it
    // was.
    QSaveFile File(AFileName);
    if (File.open(QIODevice::WriteOnly) && File.write(AData) == AData.size() && File.commit())
        return true;
    if (AError)
        *AError = File.errorString();
    return false;
}

} // namespace

bool TReportTable::IsNumber(const QVariant &AValue)
{
    // Goes by type and not by content: the string "007" stays a text, and a bool or an empty value
    // is no number either.
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

QString TReportTable::CellText(const TReportCell &ACell)
{
    if (!ACell.Value.isValid())
        return QString();
    // Without AM/PM in the pattern, hh runs from 00 to 23.
    if (ACell.Value.typeId() == QMetaType::QDateTime)
        return ACell.Value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (IsNumber(ACell.Value) && !ACell.Format.isEmpty())
        return FormatNumber(ACell.Value.toDouble(), ACell.Format);
    return ACell.Value.toString();
}

QString TReportTable::PlainNumber(const QVariant &AValue, const QString &APattern)
{
    if (APattern.isEmpty()) {
        // The shortest form that reads back as the same double, so 0.1 gives "0.1" and not a long
        // tail of digits.
        if (AValue.typeId() == QMetaType::Double || AValue.typeId() == QMetaType::Float)
            return QString::number(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
        return AValue.toString();
    }
    const double Value = AValue.toDouble();
    // The section the value is shown with gives the decimals.
    const qsizetype Semicolon = APattern.indexOf(u';');
    // With "+,0;-,0", 12 takes "+,0" and -12 takes "-,0"; a pattern without a semicolon serves
    // both.
    const QString Section = Semicolon < 0 ? APattern
        : Value < 0                       ? APattern.mid(Semicolon + 1)
                                          : APattern.left(Semicolon);
    // Formatted without its sign, which is decided on the rounded digits: at two decimals, -0.004
    // becomes "0.00" and stays unsigned, while -0.5 becomes "0.50" and then gets its minus.
    QString Number = QString::number(std::fabs(Value), 'f', ParseNumberPattern(Section).Decimals);
    // A negative value that rounds to zero has no sign, as on the screen.
    if (Value < 0 && std::any_of(Number.begin(), Number.end(), [](QChar C) { return C >= u'1' && C <= u'9'; }))
        Number.prepend(u'-');
    return Number;
}

bool WriteHtmlFile(const TReportTable &ATable, const QString &ATitle, const QString &AFileName, QString *AError)
{
    QString Html;
    // The title is the only argument, and arg() would put it in place of a further "%1" in this
    // text too.
    Html += QStringLiteral(
                "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                "<style>\ntable { border-collapse: collapse; font-family: Tahoma, sans-serif; font-size: 9pt; }\n"
                "th, td { border: 1px solid #dfdfff; padding: 2px 6px; }\n"
                "th { background: #d7d7ff; }\ntr.odd td { background: #f2f2f2; }\n"
                "td.number { text-align: right; }\ntfoot td { font-weight: bold; background: #eeeeee; }\n"
                "</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>")
                .arg(ATitle.toHtmlEscaped());
    for (const QString &Caption : ATable.Captions)
        Html += QStringLiteral("<th>%1</th>").arg(Caption.toHtmlEscaped());
    Html += QStringLiteral("</tr>\n</thead>\n");
    const auto Row = [](const QList<TReportCell> &ACells, const QString &AClass) {
        QString Line = AClass.isEmpty() ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"%1\">").arg(AClass);
        for (const TReportCell &Cell : ACells)
            Line += (TReportTable::IsNumber(Cell.Value) ? QStringLiteral("<td class=\"number\">")
                                                        : QStringLiteral("<td>"))
                + TReportTable::CellText(Cell).toHtmlEscaped() + QStringLiteral("</td>");
        return Line + QStringLiteral("</tr>\n");
    };
    Html += QStringLiteral("<tbody>\n");
    for (qsizetype I = 0; I < ATable.Rows.size(); ++I)
        Html += Row(ATable.Rows[I], I % 2 ? QStringLiteral("odd") : QString());
    Html += QStringLiteral("</tbody>\n");
    if (!ATable.Footer.isEmpty())
        Html += QStringLiteral("<tfoot>\n") + Row(ATable.Footer, QString()) + QStringLiteral("</tfoot>\n");
    Html += QStringLiteral("</table>\n</body>\n</html>\n");
    return WriteAll(AFileName, Html.toUtf8(), AError);
}

// Aligned columns; each cell keeps to its own side: numbers right, texts (the captions too) left.
bool WriteTextFile(const TReportTable &ATable, const QString &AFileName, QString *AError)
{
    const auto Line = [&ATable](const QList<TReportCell> &ACells) {
        QList<TTextCell> Cells;
        // The captions set the number of columns: a shorter row is filled up with empty cells, and
        // cells beyond the captions are left out.
        for (qsizetype C = 0; C < ATable.Captions.size(); ++C) {
            const TReportCell Cell = C < ACells.size() ? ACells[C] : TReportCell();
            Cells.append({TReportTable::CellText(Cell), TReportTable::IsNumber(Cell.Value)});
        }
        return Cells;
    };
    QList<QList<TTextCell>> Lines;
    QList<TTextCell> Header;
    for (const QString &Caption : ATable.Captions)
        Header.append({Caption, false});
    Lines << Header;
    for (const auto &Row : ATable.Rows)
        Lines << Line(Row);
    if (!ATable.Footer.isEmpty())
        Lines << Line(ATable.Footer);
    return WriteAll(AFileName, AlignColumns(Lines).toUtf8(), AError);
}

QString CsvField(const QString &AText)
{
    // A text that a spreadsheet would take for a formula (a version named "=1+1", a commit subject
    // brought in by an import) is marked as text, as spreadsheets themselves mark it.
    static const QString CFormulaStarts = QStringLiteral("=+-@\t\r");
    const QString Text = !AText.isEmpty() && CFormulaStarts.contains(AText.front()) ? u'\'' + AText : AText;
    // The mark goes inside the quotes: =1+1 becomes "'=1+1", and a"b becomes "a""b". The copy is
    // needed because replace() changes the string it is called on.
    return u'"' + QString(Text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

bool WriteCsvFile(const TReportTable &ATable, const QString &AFileName, QString *AError)
{
    QStringList Captions;
    for (const QString &Caption : ATable.Captions)
        Captions << CsvField(Caption);
    QString Text = Captions.join(u',') + QStringLiteral("\r\n");
    for (const auto &Row : ATable.Rows) {
        QStringList Fields;
        // Numbers don't pass through CsvField, so the number -5 is written bare, while a text "-5"
        // becomes "'-5". An empty cell is no number and comes out as a pair of quotes.
        for (const TReportCell &Cell : Row)
            Fields << (TReportTable::IsNumber(Cell.Value) ? TReportTable::PlainNumber(Cell.Value, Cell.Format)
                                                          : CsvField(TReportTable::CellText(Cell)));
        Text += Fields.join(u',') + QStringLiteral("\r\n");
    }
    return WriteAll(AFileName, Text.toUtf8(), AError);
}
