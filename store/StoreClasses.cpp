/*
 * Finds result columns by name for the query classes and words the message about a locked store.
 */
#include "StoreClasses.h"

#include "ErrorUtils.h"

int TQuery::Column(const char *AName) const
{
    // Compares addresses, not text, so a buffer must not be reused for another name while the
    // query lives.
    for (const auto &[Name, Index] : FColumnCache)
        if (Name == AName)
            return Index;
    const int N = ColumnCount();
    for (int I = 0; I < N; ++I) {
        if (qstricmp(ColumnName(I), AName) == 0) {
            FColumnCache.emplace_back(AName, I);
            return I;
        }
    }
    throw EQMKError(QStringLiteral("The database has no column %1").arg(QString::fromLatin1(AName)));
}

QString StoreLockedMessage(const QString &AStoreName, int ABusyTimeout)
{
    // One arg call fills all three places, so a "%2" within the store name stays as it is.
    return QStringLiteral("The database \"%1\" is locked: another program has been using it for more than %2 %3. "
                          "Try again when it has finished.")
        .arg(AStoreName, QString::number(ABusyTimeout / 1000.0),
             ABusyTimeout == 1000 ? QStringLiteral("second") : QStringLiteral("seconds"));
}
