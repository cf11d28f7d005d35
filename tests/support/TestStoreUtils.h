#pragma once

// The store the tests run against: the embedded file, or with QMK_TEST_STORE=postgresql the
// databases of a throwaway PostgreSQL server of the test process's own, started at first need and
// stopped when the process ends. The same test cases then run against both stores.

#include <QByteArray>
#include <QString>

bool TestStoreIsServer();
// Gives ADataFolder (made when missing) a new, empty store: with the server, a new database that
// the folder's QMK.ini names as DBServer; with the file, nothing (the file is made at first use).
void PrepareTestStore(const QString &ADataFolder);
// A new, empty database of the test server; its address. Fails the process without a server.
QString NewTestServerDatabase();
// A digest of ADataFolder's files and, with the server, of every row of the folder's database:
// it tells whether anything the program stores changed.
QByteArray StoreDigest(const QString &ADataFolder);
