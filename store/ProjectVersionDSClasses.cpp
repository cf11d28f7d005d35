/*
 * Holds one stored count of a project and the list that owns such counts. LoadData takes a
 * version's fields from a row, while TakeFileRows and AddLines build the totals up from counted
 * files. The list finds versions by ID with one linear search that lookup and deletion share.
 */
#include "ProjectVersionDSClasses.h"

#include "SourceFileDSClasses.h"

#include "GUIDUtils.h"
#include "MainDM.h"

void TProjectVersion::LoadData(const TQuery &AQuery)
{
    FID = AQuery.AsString("ID");
    FProjectID = AQuery.AsString("ProjectID");
    FProject = AQuery.AsString("Project");
    FName = AQuery.AsString("Name");
    FPath = AQuery.AsString("Path");
    FNominalLines = AQuery.AsLargeInt("NominalLines");
    FSourceLines = AQuery.AsLargeInt("SourceLines");
    FCommentLines = AQuery.AsLargeInt("CommentLines");
    FToDoLines = AQuery.AsLargeInt("ToDoLines");
    FBlankLines = AQuery.AsLargeInt("BlankLines");
    FMixedLines = AQuery.AsLargeInt("MixedLines");
    FComment = AQuery.AsString("Comment");
    FFileNumber = AQuery.AsInteger("FileNumber");
    FCountTime = AQuery.AsDateTime("CountTime");
    FGitCommit = AQuery.AsString("GitCommit");
    FCommitTime = AQuery.AsDateTime("CommitTime");
}

// Adds to the totals already there, so a file passed twice is counted twice.
void TProjectVersion::AddLines(const TSourceFile &AFile)
{
    FNominalLines += AFile.NominalLines();
    FSourceLines += AFile.SourceLines();
    FCommentLines += AFile.CommentLines();
    FToDoLines += AFile.ToDoLines();
    FBlankLines += AFile.BlankLines();
    FMixedLines += AFile.MixedLines();
}

void TProjectVersion::TakeFileRows(TSourceFileList &AFiles, const QString &ARoot)
{
    for (int I = 0; I < AFiles.Count(); ++I) {
        TSourceFile *F = AFiles.Items(I);
        F->SetID(CreateGUIDString());
        // The version must have its ID by now, or the rows would belong to none.
        F->SetVersionID(FID);
        F->SetDisplayOrder(I + 1);
        // Only the length of ARoot is used, so the file names must begin with it: "/src" turns
        // "/src/a.cpp" into "/a.cpp".
        F->SetDisplayName(F->FileName().mid(ARoot.size()));
        AddLines(*F);
    }
    FFileNumber = AFiles.Count();
}

int TProjectVersionList::IndexOfID(const QString &AID) const
{
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->ID() == AID)
            return I;
    return -1;
}

TProjectVersion *TProjectVersionList::FindItemByID(const QString &AID) const
{
    const int Index = IndexOfID(AID);
    return Index >= 0 ? Items(Index) : nullptr;
}

void TProjectVersionList::DeleteByID(const QString &AID)
{
    // An ID that is not in the list changes nothing.
    if (const int Index = IndexOfID(AID); Index >= 0)
        Delete(Index);
}
