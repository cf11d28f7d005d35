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

TSourceFile *TSourceFileList::FindSameFile(const TSourceFile &ASourceFile) const
{
    for (const auto &Item : *this)
        if (Item->IsSameFile(ASourceFile))
            return Item.get();
    return nullptr;
}

bool TSourceFileList::HasDifferentFile(const TSourceFileList &ASourceFileList) const
{
    if (Count() != ASourceFileList.Count())
        return true;
    const TSourceFileIndex Index(*this);
    for (const auto &Item : ASourceFileList)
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
