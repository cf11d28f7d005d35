#include "TestFolderUtils.h"

#include "SettingsUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

TTestDataFolder::TTestDataFolder()
{
    QVERIFY(FDir.isValid());
    SetDataFolderOverride(DataFolder());
}

TTestDataFolder::~TTestDataFolder()
{
    SetDataFolderOverride(QString());
}

QString TTestDataFolder::MakeTree(const QString &AName, const QList<QPair<QString, QByteArray>> &AFiles) const
{
    const QString Root = FilePath(AName);
    QDir().mkpath(Root);
    for (const auto &[Name, Content] : AFiles)
        WriteTestFile(Root + u'/' + Name, Content);
    return Root;
}

void WriteTestFile(const QString &AFileName, const QByteArray &AContent)
{
    QVERIFY(QDir().mkpath(QFileInfo(AFileName).absolutePath()));
    QFile F(AFileName);
    QVERIFY2(F.open(QIODevice::WriteOnly), qPrintable(AFileName));
    QCOMPARE(F.write(AContent), AContent.size());
}

QByteArray FolderDigest(const QString &AFolder)
{
    QStringList Names;
    QDirIterator It(AFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (It.hasNext())
        Names << QDir(AFolder).relativeFilePath(It.next());
    Names.sort();
    QCryptographicHash Hash(QCryptographicHash::Sha256);
    for (const QString &Name : std::as_const(Names)) {
        QFile F(QDir(AFolder).filePath(Name));
        Hash.addData(Name.toUtf8());
        Hash.addData(QByteArray::number(F.size()));
        if (F.open(QIODevice::ReadOnly))
            Hash.addData(&F);
    }
    return Hash.result().toHex();
}
