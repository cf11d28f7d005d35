#include "SourceFileDSClasses.h"

#include <cmath>

bool TSourceFile::IsSameFile(const TSourceFile &AFile) const
{
    return FFileName == AFile.FFileName && FFileSize == AFile.FFileSize
        && std::fabs(FFileLastWriteTime - AFile.FFileLastWriteTime) < 0.0006;
}

double RoundRatio(double AValue)
{
    return std::trunc(AValue * 100 + 0.50000001) / 100;
}

double LinesRatio(int ALines, int ANominalLines)
{
    return RoundRatio(double(ALines) / ANominalLines * 100);
}

void TSourceFile::ComputeRatios()
{
    if (FNominalLines <= 0)
        return;
    FSourceLinesRatio = LinesRatio(FSourceLines, FNominalLines);
    FCommentLinesRatio = LinesRatio(FCommentLines, FNominalLines);
    FToDoLinesRatio = LinesRatio(FToDoLines, FNominalLines);
    FBlankLinesRatio = LinesRatio(FBlankLines, FNominalLines);
    FMixedLinesRatio = LinesRatio(FMixedLines, FNominalLines);
}

void TSourceFileList::Notify(void *AItem, TListNotification AAction)
{
    if (OnNotify)
        OnNotify(AItem, AAction);
}

int TSourceFileList::Add(TSourceFile *AItem)
{
    FItems.emplace_back(AItem);
    Notify(AItem, TListNotification::lnAdded);
    return Count() - 1;
}

void TSourceFileList::Insert(int AIndex, TSourceFile *AItem)
{
    FItems.emplace(FItems.begin() + AIndex, AItem);
    Notify(AItem, TListNotification::lnAdded);
}

void TSourceFileList::Delete(int AIndex)
{
    TSourceFile *Item = Items(AIndex);
    FItems.erase(FItems.begin() + AIndex);
    Notify(Item, TListNotification::lnDeleted);
}

void TSourceFileList::Clear()
{
    while (!FItems.empty())
        Delete(Count() - 1);
}

TSourceFile *TSourceFileList::FindSameFile(const TSourceFile &ASourceFile) const
{
    for (const auto &Item : FItems)
        if (Item->IsSameFile(ASourceFile))
            return Item.get();
    return nullptr;
}

bool TSourceFileList::HasDifferentFile(const TSourceFileList &ASourceFileList) const
{
    if (Count() != ASourceFileList.Count())
        return true;
    const TSourceFileIndex Index(*this);
    for (const auto &Item : ASourceFileList.FItems)
        if (!Index.FindSameFile(*Item))
            return true;
    return false;
}

TSourceFileIndex::TSourceFileIndex(const TSourceFileList &AList)
{
    for (int I = 0; I < AList.Count(); ++I)
        FByName[AList.Items(I)->FileName()].push_back(AList.Items(I));
}

TSourceFile *TSourceFileIndex::FindSameFile(const TSourceFile &ASourceFile) const
{
    const auto It = FByName.constFind(ASourceFile.FileName());
    if (It == FByName.constEnd())
        return nullptr;
    for (TSourceFile *Item : *It)
        if (Item->IsSameFile(ASourceFile))
            return Item;
    return nullptr;
}

void TSourceFileList::Clone(const TSourceFileList &ASourceFileList)
{
    Clear();
    for (const auto &Item : ASourceFileList.FItems) {
        auto *Copy = new TSourceFile;
        Copy->Clone(*Item);
        Add(Copy);
    }
}
