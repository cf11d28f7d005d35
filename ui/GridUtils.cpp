#include "GridUtils.h"

#include "GridViewClasses.h"
#include "IniFile.h"
#include "SettingsUtils.h"

namespace {
const int CDefaultColumnWidth = 64;
}

void AddCountFooter(TGridView *AView, const QString &AFormat, int AColumn)
{
    AView->AddFooter(TFooterKind::fkCount, AFormat, AColumn);
}

void AddSumFooter(TGridView *AView, const QString &AFormat, int AColumn)
{
    AView->AddFooter(TFooterKind::fkSum, AFormat, AColumn);
}

void AddEmptyFooter(TGridView *AView, int AColumn)
{
    AView->AddFooter(TFooterKind::fkNone, QString(), AColumn);
}

void LoadColumnWidths(const QString &ASection, TGridView *AView)
{
    const QByteArray Text = IniLoad(GetSettingsFileName());
    for (int Column = 0; Column < AView->ColumnCount(); ++Column) {
        bool Ok = false;
        const int Width = IniLookup(Text, ASection, AView->Column(Column).Name, QString()).toInt(&Ok);
        AView->SetColumnWidth(Column, Ok ? Width : CDefaultColumnWidth);
    }
}

void SaveColumnWidths(const QString &ASection, TGridView *AView)
{
    TIniValues Values;
    for (int Column = 0; Column < AView->ColumnCount(); ++Column)
        Values.emplace_back(AView->Column(Column).Name, QString::number(AView->ColumnWidth(Column)));
    IniWriteStrings(GetSettingsFileName(), ASection, Values);
}
