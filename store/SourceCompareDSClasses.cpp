/*
 * Joins the files of two versions by display name into rows of line counts and their differences.
 * Compare makes the rows in a pass over A, then matches or adds B's files in a second pass,
 * finding rows through a hash that lives only for the call. CopyFromA must come before UpdateByB,
 * which subtracts from the counts it stored.
 */
#include "SourceCompareDSClasses.h"

#include "SourceFileDSClasses.h"

#include <memory>

void TSourceCompare::CopyFromA(const TSourceFile &ASourceFile)
{
    FFileName = ASourceFile.DisplayName();
    // Each difference starts as A's full count, and stays so when B lacks the file.
    FNominalLines = FNominalCompare = ASourceFile.NominalLines();
    FSourceLines = FSourceCompare = ASourceFile.SourceLines();
    FCommentLines = FCommentCompare = ASourceFile.CommentLines();
    FToDoLines = FToDoCompare = ASourceFile.ToDoLines();
    FBlankLines = FBlankCompare = ASourceFile.BlankLines();
    FMixedLines = FMixedCompare = ASourceFile.MixedLines();
    FFileMD5 = ASourceFile.FileMD5();
}

void TSourceCompare::UpdateByB(const TSourceFile &ASourceFile)
{
    // Subtracts from A's count, not from the earlier difference, so a repeated call does not
    // subtract twice: 120 in A and 100 in B give 20.
    FNominalCompare = FNominalLines - ASourceFile.NominalLines();
    FSourceCompare = FSourceLines - ASourceFile.SourceLines();
    FCommentCompare = FCommentLines - ASourceFile.CommentLines();
    FToDoCompare = FToDoLines - ASourceFile.ToDoLines();
    FBlankCompare = FBlankLines - ASourceFile.BlankLines();
    FMixedCompare = FMixedLines - ASourceFile.MixedLines();
}

TSourceCompare *TSourceCompareList::FindItemByFileName(const QString &AFileName) const
{
    for (const auto &Item : *this)
        if (Item->FileName() == AFileName)
            return Item.get();
    return nullptr;
}

void TSourceCompareList::Compare(const TSourceFileList &AFilesA, const TSourceFileList &AFilesB)
{
    Clear();
    TSourceCompareIndex Index;
    for (const auto &File : AFilesA) {
        auto Row = std::make_unique<TSourceCompare>();
        Row->SetID(Count() + 1);
        Row->CopyFromA(*File);
        Index.Add(Add(std::move(Row)));
    }
    for (const auto &File : AFilesB) {
        TSourceCompare *Row = Index.Find(File->DisplayName());
        if (Row) {
            Row->SetIsModified(Row->FileMD5() != File->FileMD5());
        } else {
            auto NewRow = std::make_unique<TSourceCompare>();
            NewRow->SetID(Count() + 1);
            NewRow->SetFileName(File->DisplayName());
            Row = Add(std::move(NewRow));
            // A later file of B with the same name then updates this row instead of adding
            // another.
            Index.Add(Row);
        }
        Row->UpdateByB(*File);
    }
}
