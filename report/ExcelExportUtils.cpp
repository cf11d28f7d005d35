#include "ExcelExportUtils.h"

#include "DisplayFormatUtils.h"

#include <QDateTime>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Limits of an Excel 97-2003 sheet and of one record.
constexpr int CMaxRows = 65536;
constexpr int CMaxColumns = 256;
constexpr int CMaxCellChars = 32767;
constexpr int CMaxRecordData = 8224;

// Little-endian bytes, as both the container and the workbook stream store numbers.
class TBytes
{
public:
    QByteArray Data;

    void U8(quint8 AValue) { Data.append(char(AValue)); }
    void U16(quint16 AValue) { Append(qToLittleEndian(AValue)); }
    void U32(quint32 AValue) { Append(qToLittleEndian(AValue)); }
    void F64(double AValue)
    {
        quint64 Bits;
        std::memcpy(&Bits, &AValue, sizeof Bits);
        Append(qToLittleEndian(Bits));
    }
    void Chars(QStringView AText)
    {
        for (QChar C : AText)
            U16(C.unicode());
    }
    void Zeros(qsizetype ACount) { Data.append(ACount, '\0'); }
    void PatchU32(qsizetype APos, quint32 AValue)
    {
        const quint32 Le = qToLittleEndian(AValue);
        std::memcpy(Data.data() + APos, &Le, sizeof Le);
    }
    qsizetype Size() const { return Data.size(); }

private:
    template <typename T> void Append(T AValue) { Data.append(reinterpret_cast<const char *>(&AValue), sizeof AValue); }
};

// ---------------------------------------------------------------------------------------------
// OLE2 compound file holding one stream "Workbook": version 3, 512-byte sectors. The stream is at
// least 4096 bytes (padded with zeros) so it lives in regular sectors and no mini stream is needed.
// Sector layout: the stream, one directory sector, the FAT sectors, then the DIFAT sectors needed
// once the FAT outgrows the 109 places in the header.

constexpr quint32 CFreeSect = 0xFFFFFFFF;
constexpr quint32 CEndOfChain = 0xFFFFFFFE;
constexpr quint32 CFatSect = 0xFFFFFFFD;
constexpr quint32 CDifSect = 0xFFFFFFFC;
constexpr quint32 CNoStream = 0xFFFFFFFF;
constexpr int CSectorSize = 512;
constexpr int CIdsPerSector = CSectorSize / 4;
constexpr int CHeaderDifat = 109;

void DirectoryEntry(TBytes &AOut, const QString &AName, quint8 AType, quint32 AChild, quint32 AStart, quint32 ASize)
{
    const qsizetype Begin = AOut.Size();
    AOut.Chars(AName);
    AOut.Zeros(64 - (AOut.Size() - Begin));
    AOut.U16(AName.isEmpty() ? 0 : quint16((AName.size() + 1) * 2)); // with the terminating zero
    AOut.U8(AType);
    AOut.U8(1); // black: a tree of one node
    AOut.U32(CNoStream);
    AOut.U32(CNoStream);
    AOut.U32(AChild);
    AOut.Zeros(16 + 4 + 8 + 8); // class id, state bits, creation and modification times
    AOut.U32(AStart);
    AOut.U32(ASize);
    AOut.U32(0);
}

QByteArray CompoundFile(const QByteArray &AStream)
{
    const quint32 StreamSize = quint32(std::max<qsizetype>(AStream.size(), 4096));
    const quint32 StreamSectors = (StreamSize + CSectorSize - 1) / CSectorSize;
    quint32 FatSectors = 0;
    quint32 DifatSectors = 0;
    for (;;) { // the FAT also maps its own sectors and the DIFAT's
        const quint32 Total = StreamSectors + 1 + FatSectors + DifatSectors;
        const quint32 NeedFat = (Total + CIdsPerSector - 1) / CIdsPerSector;
        const quint32 NeedDifat = NeedFat > CHeaderDifat
            ? (NeedFat - CHeaderDifat + CIdsPerSector - 2) / (CIdsPerSector - 1)
            : 0;
        if (NeedFat == FatSectors && NeedDifat == DifatSectors)
            break;
        FatSectors = NeedFat;
        DifatSectors = NeedDifat;
    }
    const quint32 DirSector = StreamSectors;
    const quint32 FirstFat = DirSector + 1;
    const quint32 FirstDifat = FirstFat + FatSectors;

    TBytes Out;
    Out.Data.reserve(qsizetype(FirstDifat + DifatSectors + 1) * CSectorSize);
    Out.Data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Out.Zeros(16); // class id
    Out.U16(0x003E); // minor version
    Out.U16(0x0003); // major version: 512-byte sectors
    Out.U16(0xFFFE); // byte order: little-endian
    Out.U16(9); // sector size 2^9
    Out.U16(6); // mini sector size 2^6
    Out.Zeros(6);
    Out.U32(0); // directory sectors: always 0 in version 3
    Out.U32(FatSectors);
    Out.U32(DirSector);
    Out.U32(0); // transactions: not supported
    Out.U32(4096); // mini stream cutoff
    Out.U32(CEndOfChain); // no mini FAT
    Out.U32(0);
    Out.U32(DifatSectors ? FirstDifat : CEndOfChain);
    Out.U32(DifatSectors);
    for (quint32 I = 0; I < CHeaderDifat; ++I)
        Out.U32(I < FatSectors ? FirstFat + I : CFreeSect);

    Out.Data.append(AStream);
    Out.Zeros(qsizetype(StreamSectors) * CSectorSize - AStream.size());

    DirectoryEntry(Out, QStringLiteral("Root Entry"), 5, 1, CEndOfChain, 0);
    DirectoryEntry(Out, QStringLiteral("Workbook"), 2, CNoStream, 0, StreamSize);
    DirectoryEntry(Out, QString(), 0, CNoStream, 0, 0);
    DirectoryEntry(Out, QString(), 0, CNoStream, 0, 0);

    for (quint32 I = 0; I < FatSectors * CIdsPerSector; ++I) {
        if (I < StreamSectors)
            Out.U32(I + 1 < StreamSectors ? I + 1 : CEndOfChain);
        else if (I == DirSector)
            Out.U32(CEndOfChain);
        else if (I < FirstDifat)
            Out.U32(CFatSect);
        else if (I < FirstDifat + DifatSectors)
            Out.U32(CDifSect);
        else
            Out.U32(CFreeSect);
    }

    // Each DIFAT sector lists the next 127 FAT sectors and ends with the next DIFAT sector.
    quint32 Listed = CHeaderDifat;
    for (quint32 D = 0; D < DifatSectors; ++D) {
        for (int I = 0; I < CIdsPerSector - 1; ++I, ++Listed)
            Out.U32(Listed < FatSectors ? FirstFat + Listed : CFreeSect);
        Out.U32(D + 1 < DifatSectors ? FirstDifat + D + 1 : CEndOfChain);
    }
    return Out.Data;
}

// ---------------------------------------------------------------------------------------------
// BIFF8 workbook stream: the workbook globals, then one worksheet substream. Texts are UTF-16
// (CODEPAGE 1200) and live in the shared string table; cells refer to them by index.

enum : quint16 {
    rtEOF = 0x000A,
    rtDateMode = 0x0022,
    rtFont = 0x0031,
    rtWindow1 = 0x003D,
    rtContinue = 0x003C,
    rtCodePage = 0x0042,
    rtColInfo = 0x007D,
    rtBoundSheet = 0x0085,
    rtXF = 0x00E0,
    rtSST = 0x00FC,
    rtLabelSST = 0x00FD,
    rtExtSST = 0x00FF,
    rtDimensions = 0x0200,
    rtNumber = 0x0203,
    rtWindow2 = 0x023E,
    rtStyle = 0x0293,
    rtFormat = 0x041E,
    rtBOF = 0x0809
};

constexpr quint16 CGeneralFormat = 0;
constexpr quint16 CFirstCustomFormat = 164; // below are the built-in formats
constexpr quint16 CStyleXFs = 15; // XF 0-14 are the style XFs Excel expects
constexpr quint16 CDefaultCellXF = 15;
constexpr quint16 CBoldFont = 5; // see WriteFonts

// Days since 1899-12-30, Excel's day 0 in the 1900 date system and TDateTime's epoch too.
double SerialDate(const QDateTime &AValue)
{
    return double(QDate(1899, 12, 30).daysTo(AValue.date())) + AValue.time().msecsSinceStartOfDay() / 86400000.0;
}

QString CellString(const QString &AText)
{
    if (AText.size() <= CMaxCellChars)
        return AText;
    QString Result = AText.left(CMaxCellChars);
    if (Result.back().isHighSurrogate())
        Result.chop(1);
    return Result;
}

class TWorkbookWriter
{
public:
    QByteArray Write(const TReportTable &ATable, const QString &ASheetName, int AColumns);

private:
    struct TXF
    {
        quint16 Font;
        quint16 Format;
    };

    TBytes FStream;
    QStringList FFormats; // custom formats, from CFirstCustomFormat on
    QList<TXF> FCellXFs; // cell XFs, from CDefaultCellXF + 1 on
    QStringList FStrings;
    QHash<QString, quint32> FStringIndex;
    quint32 FStringRefs = 0;

    void Record(quint16 AType, const QByteArray &AData);
    void BOF(quint16 AKind);
    void WriteFonts();
    void WriteXFs();
    void WriteSST();
    quint16 XFIndex(const QString &AFormat, bool ABold);
    void Cell(TBytes &ACells, int ARow, int AColumn, const TReportCell &ACell, bool ABold);
};

void TWorkbookWriter::Record(quint16 AType, const QByteArray &AData)
{
    Q_ASSERT(AData.size() <= CMaxRecordData);
    TBytes Header;
    Header.U16(AType);
    Header.U16(quint16(AData.size()));
    FStream.Data.append(Header.Data).append(AData);
}

void TWorkbookWriter::BOF(quint16 AKind)
{
    TBytes B;
    B.U16(0x0600); // BIFF8
    B.U16(AKind);
    B.U16(0x0DBB); // build
    B.U16(0x07CC); // year
    B.U32(0);
    B.U32(6); // lowest version that may read the file: BIFF8
    Record(rtBOF, B.Data);
}

// Readers number the font records 0, 1, 2, 3, 5, ...: index 4 never exists, a relic of early
// versions. So four plain fonts come first and the bold one, written fifth, is font 5.
void TWorkbookWriter::WriteFonts()
{
    for (int I = 0; I < 5; ++I) {
        TBytes B;
        B.U16(200); // 10 points, in twentieths
        B.U16(I == 4 ? 1 : 0); // the old bold flag, still set beside the weight
        B.U16(0x7FFF); // automatic colour
        B.U16(I == 4 ? 700 : 400);
        B.U16(0);
        B.U8(0);
        B.U8(0);
        B.U8(1); // the system's default character set, so every script shows
        B.U8(0);
        const QString Name = QStringLiteral("Arial");
        B.U8(quint8(Name.size()));
        B.U8(1); // UTF-16 characters
        B.Chars(Name);
        Record(rtFont, B.Data);
    }
}

void TWorkbookWriter::WriteXFs()
{
    const auto XF = [this](quint16 AFont, quint16 AFormat, bool AStyle, quint8 AUsed) {
        TBytes B;
        B.U16(AFont);
        B.U16(AFormat);
        B.U16(AStyle ? 0xFFF5 : 0x0001); // locked; a style XF has no parent, a cell XF has style 0
        B.U8(0x20); // bottom aligned
        B.U8(0);
        B.U8(0);
        B.U8(AUsed);
        B.Zeros(8); // no borders
        B.U16(0x20C0); // automatic pattern colours
        Record(rtXF, B.Data);
    };
    // In a style XF a set "used" bit means the attribute is ignored; in a cell XF it means the
    // attribute is its own instead of the style's.
    XF(0, CGeneralFormat, true, 0);
    for (quint16 I = 1; I < CStyleXFs; ++I)
        XF(0, CGeneralFormat, true, 0xF4);
    XF(0, CGeneralFormat, false, 0);
    for (const TXF &Cell : std::as_const(FCellXFs))
        XF(Cell.Font, Cell.Format, false, 0x0C);
}

// The shared string table. A record holds at most 8224 bytes; the rest goes into CONTINUE records.
// A string's header is never split, and a string split across records carries its option byte
// again at the start of the CONTINUE. Splits keep surrogate pairs together. EXTSST then tells
// where every eighth string (or more per bucket, at most 128 buckets) begins.
void TWorkbookWriter::WriteSST()
{
    const quint16 PerBucket = quint16(std::max<qsizetype>(8, (FStrings.size() + 127) / 128));
    TBytes Buckets;
    TBytes B;
    B.U32(FStringRefs);
    B.U32(quint32(FStrings.size()));
    quint16 Type = rtSST;
    const auto Flush = [&] {
        Record(Type, B.Data);
        B.Data.clear();
        Type = rtContinue;
    };
    for (qsizetype I = 0; I < FStrings.size(); ++I) {
        const QString &Text = FStrings[I];
        if (B.Size() + 3 + 4 > CMaxRecordData) // header and one character, even a surrogate pair
            Flush();
        if (I % PerBucket == 0) {
            Buckets.U32(quint32(FStream.Size() + 4 + B.Size()));
            Buckets.U16(quint16(4 + B.Size()));
            Buckets.U16(0);
        }
        B.U16(quint16(Text.size()));
        B.U8(1); // UTF-16 characters
        qsizetype Pos = 0;
        while (Pos < Text.size()) {
            qsizetype Take = std::min<qsizetype>((CMaxRecordData - B.Size()) / 2, Text.size() - Pos);
            if (Take < Text.size() - Pos && Take > 0 && Text[Pos + Take - 1].isHighSurrogate())
                --Take;
            if (Take == 0) {
                Flush();
                B.U8(1);
                continue;
            }
            B.Chars(QStringView(Text).mid(Pos, Take));
            Pos += Take;
        }
    }
    Flush();
    TBytes Ext;
    Ext.U16(PerBucket);
    Ext.Data.append(Buckets.Data);
    Record(rtExtSST, Ext.Data);
}

quint16 TWorkbookWriter::XFIndex(const QString &AFormat, bool ABold)
{
    quint16 Format = CGeneralFormat;
    if (!AFormat.isEmpty() && AFormat != QStringLiteral("General")) {
        qsizetype Found = FFormats.indexOf(AFormat);
        if (Found < 0) {
            Found = FFormats.size();
            FFormats.append(AFormat);
        }
        Format = quint16(CFirstCustomFormat + Found);
    }
    const quint16 Font = ABold ? CBoldFont : 0;
    if (Format == CGeneralFormat && Font == 0)
        return CDefaultCellXF;
    for (qsizetype I = 0; I < FCellXFs.size(); ++I)
        if (FCellXFs[I].Font == Font && FCellXFs[I].Format == Format)
            return quint16(CDefaultCellXF + 1 + I);
    FCellXFs.append({Font, Format});
    return quint16(CDefaultCellXF + FCellXFs.size());
}

void TWorkbookWriter::Cell(TBytes &ACells, int ARow, int AColumn, const TReportCell &ACell, bool ABold)
{
    const QVariant &Value = ACell.Value;
    const auto Number = [&](double ANumber, const QString &AFormat) {
        TBytes B;
        B.U16(quint16(ARow));
        B.U16(quint16(AColumn));
        B.U16(XFIndex(AFormat, ABold));
        B.F64(ANumber);
        ACells.U16(rtNumber);
        ACells.U16(quint16(B.Size()));
        ACells.Data.append(B.Data);
    };
    if (!Value.isValid() || Value.isNull())
        return;
    if (Value.typeId() == QMetaType::QDateTime) {
        const QDateTime Time = Value.toDateTime();
        if (Time.isValid())
            Number(SerialDate(Time), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        return;
    }
    // Infinity and NaN are no spreadsheet numbers; they go in as the text the grid shows.
    if (TReportTable::IsNumber(Value) && std::isfinite(Value.toDouble())) {
        Number(Value.toDouble(), ExcelNumberFormat(ACell.Format));
        return;
    }
    const QString Text = CellString(TReportTable::IsNumber(Value) ? TReportTable::CellText(ACell) : Value.toString());
    if (Text.isEmpty())
        return;
    auto Found = FStringIndex.constFind(Text);
    if (Found == FStringIndex.cend()) {
        Found = FStringIndex.insert(Text, quint32(FStrings.size()));
        FStrings.append(Text);
    }
    ++FStringRefs;
    TBytes B;
    B.U16(quint16(ARow));
    B.U16(quint16(AColumn));
    B.U16(XFIndex(QString(), ABold));
    B.U32(*Found);
    ACells.U16(rtLabelSST);
    ACells.U16(quint16(B.Size()));
    ACells.Data.append(B.Data);
}

QByteArray TWorkbookWriter::Write(const TReportTable &ATable, const QString &ASheetName, int AColumns)
{
    // Cells first: they decide the strings, formats and XFs the globals list.
    TBytes Cells;
    QList<int> Widths(AColumns, 8);
    int Row = 0;
    const auto AddRow = [&](const QList<TReportCell> &ARow, bool ABold) {
        for (qsizetype C = 0; C < ARow.size(); ++C) {
            Cell(Cells, Row, int(C), ARow[C], ABold);
            Widths[C] = std::max(Widths[C], int(std::min<qsizetype>(TReportTable::CellText(ARow[C]).size(), 80)));
        }
        ++Row;
    };
    QList<TReportCell> Header;
    for (const QString &Caption : ATable.Captions)
        Header.append({Caption, QString()});
    AddRow(Header, true);
    for (const QList<TReportCell> &Record : ATable.Rows)
        AddRow(Record, false);
    if (!ATable.Footer.isEmpty())
        AddRow(ATable.Footer, true);

    BOF(0x0005); // workbook globals
    TBytes B;
    B.U16(1200); // UTF-16
    Record(rtCodePage, B.Data);
    B = {};
    B.U16(0);
    B.U16(0);
    B.U16(0x3A00); // window size in twips
    B.U16(0x2300);
    B.U16(0x0038); // scroll bars and sheet tabs shown
    B.U16(0); // active sheet
    B.U16(0); // first visible tab
    B.U16(1); // selected tabs
    B.U16(600); // tab bar width ratio, in thousandths
    Record(rtWindow1, B.Data);
    B = {};
    B.U16(0); // 1900 date system
    Record(rtDateMode, B.Data);
    WriteFonts();
    for (qsizetype I = 0; I < FFormats.size(); ++I) {
        B = {};
        B.U16(quint16(CFirstCustomFormat + I));
        B.U16(quint16(FFormats[I].size()));
        B.U8(1);
        B.Chars(FFormats[I]);
        Record(rtFormat, B.Data);
    }
    WriteXFs();
    B = {};
    B.U16(0x8000); // built-in style on XF 0
    B.U8(0); // "Normal"
    B.U8(0xFF);
    Record(rtStyle, B.Data);
    const qsizetype SheetOffsetPos = FStream.Size() + 4;
    B = {};
    B.U32(0); // the sheet's BOF position, patched below
    B.U8(0); // visible
    B.U8(0); // worksheet
    B.U8(quint8(ASheetName.size()));
    B.U8(1);
    B.Chars(ASheetName);
    Record(rtBoundSheet, B.Data);
    WriteSST();
    Record(rtEOF, QByteArray());

    const quint32 SheetOffset = quint32(FStream.Size());
    BOF(0x0010); // worksheet
    for (int C = 0; C < AColumns; ++C) {
        B = {};
        B.U16(quint16(C));
        B.U16(quint16(C));
        B.U16(quint16((Widths[C] + 2) * 256)); // in 1/256 of a character
        B.U16(CDefaultCellXF);
        B.U16(0);
        B.U16(0);
        Record(rtColInfo, B.Data);
    }
    B = {};
    B.U32(0);
    B.U32(quint32(Row)); // one past the last row
    B.U16(0);
    B.U16(quint16(AColumns));
    B.U16(0);
    Record(rtDimensions, B.Data);
    FStream.Data.append(Cells.Data);
    B = {};
    B.U16(0x06B6); // grid lines, headers, zeros, outline symbols; the sheet selected and shown
    B.U16(0);
    B.U16(0);
    B.U32(64); // automatic grid line colour
    B.U16(0);
    B.U16(0);
    B.U32(0);
    Record(rtWindow2, B.Data);
    Record(rtEOF, QByteArray());

    FStream.PatchU32(SheetOffsetPos, SheetOffset);
    return FStream.Data;
}

// Excel's rules for sheet names: 1 to 31 characters, none of []:*?/\ and no apostrophe at
// either end.
QString SheetName(const QString &AName)
{
    QString Name = AName;
    for (QChar &C : Name)
        if (QStringLiteral("[]:*?/\\").contains(C) || C.unicode() < 0x20)
            C = u'_';
    if (Name.size() > 31) {
        Name.truncate(31);
        if (Name.back().isHighSurrogate())
            Name.chop(1);
    }
    while (Name.startsWith(u'\''))
        Name.remove(0, 1);
    while (Name.endsWith(u'\''))
        Name.chop(1);
    return Name.isEmpty() ? QStringLiteral("Sheet1") : Name;
}

// Literal text of a number format: quoted, except signs, which Excel shows as they are. A quote
// character cannot stand inside quotes and is escaped instead.
QString FormatLiteral(const QString &AText)
{
    if (std::all_of(AText.begin(), AText.end(), [](QChar C) { return C == u'+' || C == u'-'; }))
        return AText;
    QString Result;
    const QStringList Pieces = AText.split(u'"');
    for (qsizetype I = 0; I < Pieces.size(); ++I) {
        if (I > 0)
            Result += QStringLiteral("\\\"");
        if (!Pieces[I].isEmpty())
            Result += u'"' + Pieces[I] + u'"';
    }
    return Result;
}

} // namespace

bool WriteExcelFile(const TReportTable &ATable, const QString &ASheetName, const QString &AFileName, QString *AError)
{
    const auto Fail = [AError](const QString &AReason) {
        if (AError)
            *AError = AReason;
        return false;
    };
    const qsizetype Rows = 1 + ATable.Rows.size() + (ATable.Footer.isEmpty() ? 0 : 1);
    if (Rows > CMaxRows)
        return Fail(QStringLiteral("The report has %1 rows with its header and footer; an Excel 97-2003 "
                                   "sheet holds at most %2 rows.")
                        .arg(Rows)
                        .arg(CMaxRows));
    qsizetype Columns = std::max(ATable.Captions.size(), ATable.Footer.size());
    for (const QList<TReportCell> &Row : ATable.Rows)
        Columns = std::max(Columns, Row.size());
    if (Columns > CMaxColumns)
        return Fail(QStringLiteral("The report has %1 columns; an Excel 97-2003 sheet holds at most %2 columns.")
                        .arg(Columns)
                        .arg(CMaxColumns));

    const QByteArray Data = CompoundFile(TWorkbookWriter().Write(ATable, SheetName(ASheetName), int(Columns)));
    QSaveFile File(AFileName);
    if (File.open(QIODevice::WriteOnly) && File.write(Data) == Data.size() && File.commit())
        return true;
    return Fail(File.errorString());
}

// Read as the grid's own formatting reads it; the texts around the number become literals.
QString ExcelNumberFormat(const QString &APattern)
{
    if (APattern.isEmpty())
        return QStringLiteral("General");
    QStringList Sections;
    for (const QString &Section : APattern.split(u';')) {
        const TNumberPattern Pattern = ParseNumberPattern(Section);
        QString Number = Pattern.Thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
        if (Pattern.Decimals > 0)
            Number += u'.' + QString(Pattern.Decimals, u'0');
        Sections.append(FormatLiteral(Pattern.Prefix) + Number + FormatLiteral(Pattern.Suffix));
    }
    return Sections.join(u';');
}
