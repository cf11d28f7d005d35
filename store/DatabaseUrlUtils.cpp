#include "DatabaseUrlUtils.h"

#include "ErrorUtils.h"

#include <QUrl>

TDatabaseUrl TDatabaseUrl::Parse(const QString &AUrl)
{
    const QUrl Url(AUrl, QUrl::StrictMode);
    // The message shows the URL only without its password.
    QUrl Shown = Url;
    Shown.setPassword(QString());
    const auto Refuse = [&](const QString &AWhy) {
        return EQMKError(QStringLiteral("The database address \"%1\" %2; it must read "
                                        "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME")
                             .arg(Url.isValid() ? Shown.toString() : QStringLiteral("(not a URL)"), AWhy));
    };
    if (!Url.isValid())
        throw Refuse(QStringLiteral("is not a valid address"));
    if (Url.scheme() != u"postgresql" && Url.scheme() != u"postgres")
        throw Refuse(QStringLiteral("is not a PostgreSQL address"));
    TDatabaseUrl Result;
    Result.User = Url.userName(QUrl::FullyDecoded);
    Result.Password = Url.password(QUrl::FullyDecoded);
    Result.Host = Url.host(QUrl::FullyDecoded);
    Result.Port = Url.port(5432);
    Result.Database = Url.path(QUrl::FullyDecoded).mid(1);
    if (Result.User.isEmpty())
        throw Refuse(QStringLiteral("names no user"));
    if (Result.Host.isEmpty())
        throw Refuse(QStringLiteral("names no host"));
    if (Result.Database.isEmpty() || Result.Database.contains(u'/'))
        throw Refuse(QStringLiteral("names no database"));
    // Other connection settings would come from outside the address's known parts.
    if (Url.hasQuery() || Url.hasFragment())
        throw Refuse(QStringLiteral("has more than a user, host, port and database"));
    return Result;
}

QString TDatabaseUrl::Redacted() const
{
    QUrl Url;
    Url.setScheme(QStringLiteral("postgresql"));
    Url.setUserName(User);
    Url.setHost(Host);
    Url.setPort(Port);
    Url.setPath(u'/' + Database);
    return Url.toString(QUrl::FullyEncoded);
}

QList<QPair<QByteArray, QByteArray>> TDatabaseUrl::ConnectionParameters() const
{
    QList<QPair<QByteArray, QByteArray>> Result{{"host", Host.toUtf8()},
                                                {"port", QByteArray::number(Port)},
                                                {"dbname", Database.toUtf8()},
                                                {"user", User.toUtf8()},
                                                // Names the program in the server's list of sessions.
                                                {"application_name", "quillmark"}};
    if (!Password.isEmpty())
        Result.append({"password", Password.toUtf8()});
    return Result;
}
