#include "ExcelExportUtils.h"

// Placeholder until the workbook writer lands; never merged into main as it is.
bool WriteExcelFile(const TReportTable &, const QString &, const QString &, QString *AError)
{
    if (AError)
        *AError = QStringLiteral("not available");
    return false;
}

QString ExcelNumberFormat(const QString &APattern)
{
    return APattern;
}
