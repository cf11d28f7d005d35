/*
 * Turns a list of versions, newest first, into rows of increases, oldest first. Build walks the
 * list backwards, skips versions that fail a filter and has UpdateLines subtract the last version
 * kept from the current one.
 */
#include "VersionIncrementalDSClasses.h"

#include "ProjectVersionDSClasses.h"

#include <memory>

void TVersionIncremental::UpdateLines(const TProjectVersion &ANewVersion, const TProjectVersion &AOldVersion)
{
    FNominalLines = ANewVersion.NominalLines() - AOldVersion.NominalLines();
    FSourceLines = ANewVersion.SourceLines() - AOldVersion.SourceLines();
    FCommentLines = ANewVersion.CommentLines() - AOldVersion.CommentLines();
    FToDoLines = ANewVersion.ToDoLines() - AOldVersion.ToDoLines();
    FBlankLines = ANewVersion.BlankLines() - AOldVersion.BlankLines();
    FMixedLines = ANewVersion.MixedLines() - AOldVersion.MixedLines();
    FFileNumber = ANewVersion.FileNumber() - AOldVersion.FileNumber();
}

void TVersionIncrementalList::Build(const TProjectVersionList &ANewestFirst, TDateTime ABeginDate, TDateTime AEndDate,
                                    const QString &AVersion, const QString &AComments)
{
    Clear();
    const TProjectVersion *Previous = nullptr;
    for (int I = ANewestFirst.Count() - 1; I >= 0; --I) {
        const TProjectVersion *V = ANewestFirst.Items(I);
        // The dates count in days, so adding 1 to AEndDate lets through times during that day. The
        // text filters heed case.
        if ((ABeginDate > 0 && V->CountTime() < ABeginDate) || (AEndDate > 0 && V->CountTime() > AEndDate + 1)
            || (!AVersion.isEmpty() && !V->Name().contains(AVersion))
            || (!AComments.isEmpty() && !V->Comment().contains(AComments)))
            continue;
        auto Row = std::make_unique<TVersionIncremental>();
        Row->SetName(V->Name());
        Row->SetCountTime(V->CountTime());
        Row->SetComment(V->Comment());
        // The first row kept has nothing to be compared with, so no increase is computed for it.
        if (Previous)
            Row->UpdateLines(*V, *Previous);
        // Reached only by versions that pass, so increases span the skipped ones: counts of 100,
        // 150 and 180 with the middle one filtered out give 80 for the last.
        Previous = V;
        Add(std::move(Row));
    }
}
