#include "VersionIncrementalDSClasses.h"

#include "ProjectVersionDSClasses.h"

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
