// Plain-text tables: the command line's aligned columns from report columns, and the text file
// export, which aligns each cell on its own, over the same cells.
#include "TextTableUtils.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using K = TReportFooterKind;
using TFooterValues = QHash<int, QVariant>; // by column number

// A count footer under a text column, a sum, a ratio the report fills in, a date-time and a text.
const QList<TReportColumn> CColumns = {
    {u"colName"_s, u"File Name"_s, QString(), K::rfCount, u",0 files"_s},
    {u"colLines"_s, u"Lines"_s, u",0"_s, K::rfSum, u",0"_s},
    {u"colRatio"_s, u"Ratio (%)"_s, u",0.00%"_s, K::rfEmpty, QString()},
    {u"colTime"_s, u"Time"_s, QString(), K::rfNone, QString()},
    {u"colNote"_s, u"Note"_s, QString(), K::rfNone, QString()},
};

// A number wider than its caption, a time never set, and an empty text in the last column.
const QList<QVariantList> CRows = {
    {u"b.py"_s, 1234567, 12.5, QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)), u"kept"_s},
    {u"a.py"_s, qint64(34), 100.0, QVariant(), QString()},
};
const TFooterValues CFooter = {{2, 25.0}};

} // namespace

class TestTextTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textTable_data()
    {
        QTest::addColumn<QList<QVariantList>>("Rows");
        QTest::addColumn<TFooterValues>("FooterValues");
        QTest::addColumn<QString>("Expected");
        // Numbers keep to the right with their captions and footers; texts, the count of files
        // included, to the left; blanks at a line's end are dropped.
        QTest::newRow("rows and footer") << CRows << CFooter
                                         << u"File Name      Lines  Ratio (%)  Time                 Note\n"
                                            "b.py       1,234,567     12.50%  2026-03-01 09:05:07  kept\n"
                                            "a.py              34    100.00%\n"
                                            "2 files    1,234,601     25.00%\n"_s;
        // The footer still counts and sums; a ratio not given stays empty.
        QTest::newRow("no rows") << QList<QVariantList>() << TFooterValues()
                                 << u"File Name  Lines  Ratio (%)  Time  Note\n"
                                    "0 files        0\n"_s;
        // A row stays one line whatever its texts hold.
        QTest::newRow("line breaks") << QList<QVariantList>{{u"two\nlines.py"_s, 1, 50.0, QVariant(),
                                                             u"one\r\ntwo\rthree"_s}}
                                     << TFooterValues()
                                     << u"File Name     Lines  Ratio (%)  Time  Note\n"
                                        "two lines.py      1     50.00%        one  two three\n"
                                        "1 files           1\n"_s;
    }

    void textTable()
    {
        QFETCH(QList<QVariantList>, Rows);
        QFETCH(TFooterValues, FooterValues);
        QFETCH(QString, Expected);
        QCOMPARE(TextTable(CColumns, Rows, FooterValues), Expected);
    }

    // The exported text file aligns each cell by its value: captions to the left, the count of
    // files, a number in its pattern, to the right.
    void textFile()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QString FileName = Dir.filePath(u"r.txt"_s);
        QString Error;
        QVERIFY2(WriteTextFile(MakeReportTable(CColumns, CRows, CFooter), FileName, &Error), qPrintable(Error));
        QFile F(FileName);
        QVERIFY(F.open(QIODevice::ReadOnly));
        QCOMPARE(F.readAll(),
                 QByteArray("File Name  Lines      Ratio (%)  Time                 Note\n"
                            "b.py       1,234,567     12.50%  2026-03-01 09:05:07  kept\n"
                            "a.py              34    100.00%\n"
                            "  2 files  1,234,601     25.00%\n"));
    }
};

QTEST_MAIN(TestTextTable)
#include "tst_TextTable.moc"
