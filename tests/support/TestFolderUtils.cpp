#include "TestFolderUtils.h"

#include "SettingsUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray RunGit(const QString &ARepo, const QStringList &AArguments, qint64 ATime)
{
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    if (ATime > 0) {
        Env.insert(QStringLiteral("GIT_AUTHOR_DATE"), QStringLiteral("@%1 +0000").arg(ATime));
        Env.insert(QStringLiteral("GIT_COMMITTER_DATE"), QStringLiteral("@%1 +0000").arg(ATime));
    }
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(ARepo);
    P.start(QStringLiteral("git"),
            QStringList{QStringLiteral("-c"), QStringLiteral("user.name=T"), QStringLiteral("-c"),
                        QStringLiteral("user.email=t@example.org")}
                + AArguments);
    if (!P.waitForFinished(30000) || P.exitStatus() != QProcess::NormalExit || P.exitCode() != 0)
        qFatal("git %s failed: %s", qPrintable(AArguments.join(u' ')), P.readAllStandardError().constData());
    return P.readAllStandardOutput().trimmed();
}

QString CommitAll(const QString &ARepo, const QString &ASubject, qint64 ATime)
{
    RunGit(ARepo, {QStringLiteral("add"), QStringLiteral("-A")});
    RunGit(ARepo,
           {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
            ASubject + QStringLiteral("\n\nbody")},
           ATime);
    return QString::fromLatin1(RunGit(ARepo, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
}

void DamageFile(const QString &AFileName, TFileDamage ADamage)
{
    QFile File(AFileName);
    const qint64 Size = File.size();
    switch (ADamage) {
    case TFileDamage::fdDeleted: QVERIFY(File.remove()); break;
    case TFileDamage::fdReplaced: {
        const QString Copy = AFileName + QStringLiteral(".new");
        QVERIFY(File.copy(Copy));
        QVERIFY(QFile::remove(AFileName));
        QVERIFY(QFile::rename(Copy, AFileName));
        break;
    }
    case TFileDamage::fdCutShort: QVERIFY(File.resize(Size / 2)); break;
    case TFileDamage::fdOverwritten:
        QVERIFY(File.open(QIODevice::ReadWrite));
        QCOMPARE(File.write(QByteArray(Size, 'x')), Size);
        break;
    }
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

namespace {

// Removes the folder AName inside the open folder ADirFd with everything in it.
void RemoveAt(int ADirFd, const char *AName)
{
    const int Fd = ::openat(ADirFd, AName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0) {
        ::unlinkat(ADirFd, AName, 0);
        return;
    }
    DIR *Dir = ::fdopendir(Fd);
    if (!Dir) {
        ::close(Fd);
        return;
    }
    QList<QByteArray> Names;
    while (const dirent *E = ::readdir(Dir))
        if (qstrcmp(E->d_name, ".") != 0 && qstrcmp(E->d_name, "..") != 0)
            Names << QByteArray(E->d_name);
    for (const QByteArray &Name : std::as_const(Names))
        if (::unlinkat(Fd, Name.constData(), 0) != 0)
            RemoveAt(Fd, Name.constData());
    ::closedir(Dir);
    ::unlinkat(ADirFd, AName, AT_REMOVEDIR);
}

} // namespace

TTooDeepFolder::TTooDeepFolder(const QString &AParent) : FParent(AParent), FName(QString(200, u'd'))
{
    const QByteArray Name = FName.toLatin1();
    int Fd = ::open(QFile::encodeName(FParent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(Fd >= 0);
    qsizetype Length = FParent.size();
    while (Length <= PATH_MAX) {
        QVERIFY(::mkdirat(Fd, Name.constData(), 0700) == 0);
        const int Next = ::openat(Fd, Name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(Fd);
        Fd = Next;
        QVERIFY(Fd >= 0);
        Length += 1 + Name.size();
    }
    const int File = ::openat(Fd, "deep.py", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(Fd);
    QVERIFY(File >= 0);
    QCOMPARE(::write(File, "x = 1\n", 6), ssize_t(6));
    ::close(File);
}

TTooDeepFolder::~TTooDeepFolder()
{
    const int Fd = ::open(QFile::encodeName(FParent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    RemoveAt(Fd, FName.toLatin1().constData());
    ::close(Fd);
}

int OpenDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

QString FileMode(const QString &APath)
{
    struct stat St;
    if (::stat(QFile::encodeName(APath).constData(), &St) != 0)
        return {};
    return QString::asprintf("%04o", unsigned(St.st_mode & 07777));
}
