#include "TestStoreUtils.h"

#include "MainDM.h"
#include "SettingsUtils.h"
#include "TestFolderUtils.h"
#include "TestPostgresUtils.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

namespace {

std::unique_ptr<TTestPostgresServer> GServer;
int GDatabases = 0;

TTestPostgresServer &Server()
{
    if (!GServer) {
        GServer = std::make_unique<TTestPostgresServer>();
        QString Error;
        if (!GServer->Start(Error))
            qFatal("cannot start the test's PostgreSQL server: %s", qPrintable(Error));
        // Stopped while the application object still lives.
        qAddPostRoutine([] { GServer.reset(); });
    }
    return *GServer;
}

} // namespace

bool TestStoreIsServer()
{
    return qEnvironmentVariable("QMK_TEST_STORE") == u"postgresql";
}

QString NewTestServerDatabase()
{
    const QString Name = QStringLiteral("qmk%1").arg(++GDatabases);
    QString Error;
    if (!Server().CreateDatabase(Name, Error))
        qFatal("cannot make a test database: %s", qPrintable(Error));
    return Server().Url(Name);
}

void PrepareTestStore(const QString &ADataFolder)
{
    if (!TestStoreIsServer())
        return;
    const QString Url = NewTestServerDatabase();
    const QString Previous = DataFolderOverride();
    QDir().mkpath(ADataFolder);
    SetDataFolderOverride(ADataFolder);
    const bool Written = SetDBServer(Url);
    SetDataFolderOverride(Previous);
    if (!Written)
        qFatal("cannot name the test database in %s", qPrintable(ADataFolder));
}

QByteArray StoreDigest(const QString &ADataFolder)
{
    QByteArray Result = FolderDigest(ADataFolder);
    if (!TestStoreIsServer())
        return Result;
    const QString Previous = DataFolderOverride();
    SetDataFolderOverride(ADataFolder);
    TMainDataModule Module;
    const bool Opened = Module.InitialInstance();
    SetDataFolderOverride(Previous);
    if (!Opened)
        qFatal("cannot open the test database: %s", qPrintable(Module.LastError()));
    for (const char *Table : {"Project", "ProjectVersion", "SourceFile"}) {
        auto Query = Module.OpenQuery(QStringLiteral("Select md5(string_agg(T::text, '|' Order By T::text)) As H From ")
                                      + QLatin1StringView(Table) + QStringLiteral(" T"));
        Result += ' ' + (Query->Next() ? Query->AsString("H").toLatin1() : QByteArray());
    }
    return Result;
}
