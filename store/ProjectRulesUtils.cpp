/*
 * Turns a given name into its stored form or raises; the project and version checks differ only in
 * their messages and share one path, which trims before it tests.
 */
#include "ProjectRulesUtils.h"

#include "ErrorUtils.h"
#include "TextUtils.h"

QString TrimmedName(const QString &AName)
{
    return TrimControl(AName).toString();
}

QString CheckedName(const QString &AName, const QString &ARequired, const QString &ATooLong)
{
    const QString Name = TrimmedName(AName);
    // Both tests look at the trimmed name: 255 characters between blanks pass, blanks alone do
    // not.
    if (Name.isEmpty())
        throw EQMKError(ARequired);
    if (Name.size() > CMaxNameLength)
        throw EQMKError(ATooLong);
    return Name;
}

QString CheckedProjectName(const QString &AName)
{
    return CheckedName(AName, QStringLiteral("The project name is required"),
                       QStringLiteral("The project name is longer than 255 characters"));
}

QString CheckedVersionName(const QString &AName)
{
    return CheckedName(AName, QStringLiteral("The version is required"),
                       QStringLiteral("The version name is longer than 255 characters"));
}
