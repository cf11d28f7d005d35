#include "SourceCompareDSClasses.h"

#include "SourceFileDSClasses.h"

void TSourceCompare::CopyFromA(const TSourceFile &ASourceFile)
{
    FFileName = ASourceFile.DisplayName();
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
