#pragma once

#include "RecordUtils.h"

#include <QHash>
#include <QString>

class TSourceFile;
class TSourceFileList;

// One file in the comparison of version A with version B: A's counts and A minus B.
class TSourceCompare
{
    QMK_PROPERTY(int, ID)
    QMK_PROPERTY(QString, FileName)
    QMK_PROPERTY(int, NominalLines)
    QMK_PROPERTY(int, NominalCompare)
    QMK_PROPERTY(int, SourceLines)
    QMK_PROPERTY(int, SourceCompare)
    QMK_PROPERTY(int, CommentLines)
    QMK_PROPERTY(int, CommentCompare)
    QMK_PROPERTY(int, ToDoLines)
    QMK_PROPERTY(int, ToDoCompare)
    QMK_PROPERTY(int, BlankLines)
    QMK_PROPERTY(int, BlankCompare)
    QMK_PROPERTY(int, MixedLines)
    QMK_PROPERTY(int, MixedCompare)
    QMK_PROPERTY(QString, FileMD5)

public:
    TSourceCompare() : FIsModified(true) {}
    bool IsModified() const { return FIsModified; }
    void SetIsModified(bool AValue) { FIsModified = AValue; }
    void Clone(const TSourceCompare &ASource) { *this = ASource; }
    void CopyFromA(const TSourceFile &ASourceFile);
    void UpdateByB(const TSourceFile &ASourceFile);

private:
    bool FIsModified;
};

class TSourceCompareList : public TOwnedList<TSourceCompare>
{
public:
    // The first row in list order with exactly this file name.
    TSourceCompare *FindItemByFileName(const QString &AFileName) const;
    // The rows comparing version A's files with version B's, file by file by display name: A's
    // files in their order, then those found only in B. Replaces the rows held.
    void Compare(const TSourceFileList &AFilesA, const TSourceFileList &AFilesB);
};

// FindItemByFileName by a hash, for lookups of every file of a version; rows must be added
// through it so that the first row of a name stays the one found.
class TSourceCompareIndex
{
public:
    void Add(TSourceCompare *ARow) { FByName.insert(ARow->FileName(), ARow); } // keeps the first
    TSourceCompare *Find(const QString &AFileName) const { return FByName.value(AFileName); }

private:
    QHash<QString, TSourceCompare *> FByName;
};
