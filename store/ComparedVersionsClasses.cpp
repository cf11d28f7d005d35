#include "ComparedVersionsClasses.h"

void TComparedVersions::Settle(const QString &AProjectID, const TProjectVersionList &AVersions, bool AKeepOverAdded)
{
    QSet<QString> IDs;
    bool Added = false;
    for (const auto &Version : AVersions) {
        IDs.insert(Version->ID());
        Added = Added || !FKnown.contains(Version->ID());
    }
    const bool Keep = AProjectID == FProjectID && (AKeepOverAdded || !Added) && IDs.contains(FCurrentID)
        && IDs.contains(FHistoryID);
    FProjectID = AProjectID;
    FKnown = IDs;
    if (Keep)
        return;
    FCurrentID = AVersions.Count() > 0 ? AVersions.Items(0)->ID() : QString();
    FHistoryID = AVersions.Count() > 1 ? AVersions.Items(1)->ID() : FCurrentID;
}

void TComparedVersions::Choose(const QString &ACurrentID, const QString &AHistoryID)
{
    FCurrentID = ACurrentID;
    FHistoryID = AHistoryID;
}

void TComparedVersions::Reset()
{
    FProjectID.clear();
    FKnown.clear();
}
