/*
 * Compares stored file records with files as found now, and works out a record's line percentages.
 * TSourceFile::MatchFile decides for one pair; both the list's linear search and the hashed
 * TSourceFileIndex go through it. HasDifferentFile builds such an index for one comparison and
 * leaves to the end the files that only their content can settle.
 */
#include "SourceFileDSClasses.h"

#include <cmath>

TFileMatch TSourceFile::MatchFile(const TSourceFile &AFile, TDateTime ACountTime) const
{
    const qint64 Seconds = DateTimeToSeconds(FFileLastWriteTime);
    if (FFileName != AFile.FFileName || FFileSize != AFile.FFileSize
        || Seconds != DateTimeToSeconds(AFile.FFileLastWriteTime))
        return TFileMatch::fmOther;
    // A file written at second 100 and counted at 102.000 s gives 2000 and is unsettled; counted
    // at 102.001 s it is the same file.
    return DateTimeToMSecs(ACountTime) - Seconds * 1000 > 2000 ? TFileMatch::fmSame : TFileMatch::fmUnsettled;
}

double RoundRatio(double AValue)
{
    // 66.6667 becomes 6667.17 here, is cut to 6667 and gives 66.67.
    return std::trunc(AValue * 100 + 0.50000001) / 100;
}

double LinesRatio(int ALines, int ANominalLines)
{
    return RoundRatio(double(ALines) / ANominalLines * 100);
}

void TSourceFile::ComputeRatios()
{
    // Guards the division in LinesRatio, which does not check for zero itself.
    if (FNominalLines <= 0)
        return;
    FSourceLinesRatio = LinesRatio(FSourceLines, FNominalLines);
    FCommentLinesRatio = LinesRatio(FCommentLines, FNominalLines);
    FToDoLinesRatio = LinesRatio(FToDoLines, FNominalLines);
    FBlankLinesRatio = LinesRatio(FBlankLines, FNominalLines);
    FMixedLinesRatio = LinesRatio(FMixedLines, FNominalLines);
}

TSourceFile *TSourceFileList::FindSameFile(const TSourceFile &ASourceFile, TDateTime ACountTime) const
{
    for (const auto &Item : *this)
        if (Item->IsSameFile(ASourceFile, ACountTime))
            return Item.get();
    return nullptr;
}

bool TSourceFileList::HasDifferentFile(const TSourceFileList &AScanned, TDateTime ACountTime,
                                       const TSettle &ASettle) const
{
    // The loop below starts from the found files, so a stored file that is gone shows up only in
    // the count.
    if (Count() != AScanned.Count())
        return true;
    const TSourceFileIndex Index(*this);
    std::vector<std::pair<const TSourceFile *, const TSourceFile *>> Unsettled;
    for (const auto &Item : AScanned) {
        TFileMatch Match;
        const TSourceFile *Stored = Index.Match(*Item, ACountTime, Match);
        if (!Stored)
            return true;
        if (Match == TFileMatch::fmUnsettled)
            Unsettled.emplace_back(Stored, Item.get());
    }
    for (const auto &[Stored, Found] : Unsettled)
        if (!ASettle || !ASettle(*Stored, *Found))
            return true;
    return false;
}

TSourceFileIndex::TSourceFileIndex(const TSourceFileList &AList)
{
    // Holds plain pointers to the list's records, so these must outlive the index. List order is
    // kept within a name, so the first match is the one the linear search finds.
    for (int I = 0; I < AList.Count(); ++I)
        FByName[AList.Items(I)->FileName()].push_back(AList.Items(I));
}

TSourceFile *TSourceFileIndex::FindSameFile(const TSourceFile &ASourceFile, TDateTime ACountTime) const
{
    TFileMatch Match;
    TSourceFile *Item = this->Match(ASourceFile, ACountTime, Match);
    return Match == TFileMatch::fmSame ? Item : nullptr;
}

TSourceFile *TSourceFileIndex::Match(const TSourceFile &ASourceFile, TDateTime ACountTime, TFileMatch &AMatch) const
{
    AMatch = TFileMatch::fmOther;
    const auto It = FByName.constFind(ASourceFile.FileName());
    if (It == FByName.constEnd())
        return nullptr;
    TSourceFile *Unsettled = nullptr;
    for (TSourceFile *Item : *It) {
        const TFileMatch Match = Item->MatchFile(ASourceFile, ACountTime);
        if (Match == TFileMatch::fmSame) {
            AMatch = Match;
            return Item;
        }
        // Does not end the search, since a later record of the same name may still be the same
        // file.
        if (Match == TFileMatch::fmUnsettled && !Unsettled)
            Unsettled = Item;
    }
    if (Unsettled)
        AMatch = TFileMatch::fmUnsettled;
    return Unsettled;
}
