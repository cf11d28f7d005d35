#pragma once

#include "ProjectVersionDSClasses.h"

#include <QSet>
#include <QString>

// The two versions the version comparison sets side by side, by their IDs. Every project starts
// with its newest version against the second newest (a single version against itself). The
// user's choice stays while the same project stays open and no version is added; a version added
// (a count, an import) or one of the two deleted brings back the newest against the one before.
class TComparedVersions
{
public:
    // The pair for the versions AVersions (newest first) of the project AProjectID.
    // AKeepOverAdded: versions stored meanwhile by another program leave the choice alone.
    void Settle(const QString &AProjectID, const TProjectVersionList &AVersions, bool AKeepOverAdded = false);
    // The pair the user chose among the versions last settled.
    void Choose(const QString &ACurrentID, const QString &AHistoryID);
    // The next Settle gives the newest against the second newest.
    void Reset();

    // Empty for a project without versions.
    const QString &CurrentID() const { return FCurrentID; }
    const QString &HistoryID() const { return FHistoryID; }

private:
    QString FProjectID;
    // The versions when last settled, to tell an added one.
    QSet<QString> FKnown;
    QString FCurrentID;
    QString FHistoryID;
};
