// The walk of a project tree: which files, in which order, with which size and time.
#include "ErrorUtils.h"
#include "FileNameUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceScanUtils.h"
#include "TestFolderUtils.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

class TestSourceScan : public QObject
{
    Q_OBJECT

private:
    const QStringList FExts{u".py"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s};

    static void Touch(const QString &AFileName, const QByteArray &AContent = "x\n")
    {
        QVERIFY(QDir().mkpath(QFileInfo(AFileName).path()));
        QFile F(AFileName);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(AContent);
    }

    QStringList Scan(const QString &APath, const QStringList &AExts, const TIgnoreOptions &AIgnore = {})
    {
        TSourceFileList List;
        ScanSourceFiles(APath, AExts, List, AIgnore);
        QStringList Names;
        for (int I = 0; I < List.Count(); ++I)
            Names.append(List.Items(I)->FileName().mid(APath.size()));
        return Names;
    }

private Q_SLOTS:
    void orderAndSelection()
    {
        QTemporaryDir Dir;
        const QString P = Dir.path();
        for (const char *Name :
             {"b.txt", "Z.py", "y.py", "a.py", "B.js", "b.js", "lib/c.py", "lib/sub/d.css", "Alpha/e.HTML",
              ".hidden.py", ".git/f.py", "x.py/g.js", "A.PY", "noext", "page.shtml.bak", "lib/.cache/h.py"})
            Touch(P + u'/' + QString::fromLatin1(Name));
        QCOMPARE(Scan(P, FExts),
                 (QStringList{u"/A.PY"_s, u"/a.py"_s, u"/B.js"_s, u"/b.js"_s, u"/y.py"_s, u"/Z.py"_s,
                              u"/Alpha/e.HTML"_s, u"/lib/c.py"_s, u"/lib/sub/d.css"_s, u"/x.py/g.js"_s}));
    }

    void links()
    {
        QTemporaryDir Dir, Outside;
        const QString P = Dir.path();
        Touch(P + QStringLiteral("/real/a.py"));
        Touch(Outside.path() + QStringLiteral("/b.py"));
        QVERIFY(QFile::link(Outside.path(), P + QStringLiteral("/linked"))); // folder link: not followed
        QVERIFY(QFile::link(P + QStringLiteral("/real/a.py"), P + QStringLiteral("/l.py"))); // file link: a file
        // Special files, also behind a link, are left out without being opened: a pipe would wait
        // for a writer.
        QVERIFY(::mkfifo(QFile::encodeName(P + QStringLiteral("/pipe.py")).constData(), 0600) == 0);
        QVERIFY(QFile::link(P + QStringLiteral("/pipe.py"), P + QStringLiteral("/k.py")));
        const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(Socket >= 0);
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        const QByteArray SocketName = QFile::encodeName(P + QStringLiteral("/s.py"));
        QVERIFY(size_t(SocketName.size()) < sizeof(Address.sun_path));
        std::memcpy(Address.sun_path, SocketName.constData(), size_t(SocketName.size()));
        QCOMPARE(::bind(Socket, reinterpret_cast<sockaddr *>(&Address), sizeof(Address)), 0);
        ::close(Socket);
        TSourceFileList List;
        ScanSourceFiles(P, FExts, List);
        QCOMPARE(List.Count(), 2);
        QCOMPARE(List.Items(0)->FileName(), P + QStringLiteral("/l.py"));
        QCOMPARE(List.Items(0)->FileSize(), 2); // the size of the file it points to
        QCOMPARE(List.Items(1)->FileName(), P + QStringLiteral("/real/a.py"));
        QVERIFY(IsSubDirectory(P, QStringLiteral("real")));
        QVERIFY(!IsSubDirectory(P, QStringLiteral("linked")));
        QVERIFY(!IsSubDirectory(P, QStringLiteral("..")));
        QVERIFY(!IsSubDirectory(P, QStringLiteral("l.py")));
    }

    void nothingToScan()
    {
        QTemporaryDir Dir;
        Touch(Dir.filePath(QStringLiteral("a.py")));
        QVERIFY(Scan(QStringLiteral(" \t"), FExts).isEmpty());
        QVERIFY(Scan(Dir.path(), {}).isEmpty());
        QCOMPARE(Scan(Dir.path(), {QStringLiteral(".PY")}), QStringList{u"/a.py"_s});
    }

    // The counted folder itself must be there and be listed: one that is gone, or may not be read,
    // is an error naming it, whatever the extensions and the rules, never a folder with nothing in
    // it. Folders below it may go (see emptyAndVanishedDirectories in the count's tests).
    void countedFolderMustBeReadable_data()
    {
        QTest::addColumn<QString>("name"); // in the temporary folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << u"missing"_s << u"No such file or directory"_s;
        QTest::newRow("moved away") << u"moved"_s << u"No such file or directory"_s;
        QTest::newRow("a file") << u"a.py"_s << u"Not a directory"_s;
        QTest::newRow("below a file") << u"a.py/sub"_s << u"Not a directory"_s;
        QTest::newRow("link to itself") << u"loop"_s << u"Too many levels of symbolic links"_s;
        QTest::newRow("not readable") << u"locked"_s << u"Permission denied"_s;
        QTest::newRow("not searchable") << u"closed"_s << u"Permission denied"_s;
    }

    void countedFolderMustBeReadable()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir Dir;
        const QString Path = Dir.filePath(name);
        Touch(Dir.filePath(QStringLiteral("a.py")));
        Touch(Dir.filePath(QStringLiteral("moved/b.py")));
        Touch(Dir.filePath(QStringLiteral("locked/c.py")));
        Touch(Dir.filePath(QStringLiteral("closed/d.py")));
        QVERIFY(QFile::link(Dir.filePath(QStringLiteral("loop")), Dir.filePath(QStringLiteral("loop"))));
        QCOMPARE(Scan(Dir.filePath(QStringLiteral("moved")), FExts), QStringList{u"/b.py"_s});
        QVERIFY(QDir(Dir.path()).rename(QStringLiteral("moved"), QStringLiteral("moved.away")));
        if (name == u"locked" || name == u"closed") {
            if (::geteuid() == 0)
                QSKIP("The superuser reads any folder; the command line's tests cover this case as another user");
            QCOMPARE(::chmod(QFile::encodeName(Path).constData(), name == u"locked" ? 0300 : 0600), 0);
        }
        const auto Unlock = qScopeGuard([&] { ::chmod(QFile::encodeName(Path).constData(), 0700); });
        const QString Expected = u"Cannot read the folder \""_s + Path + u"\": "_s + reason;
        for (const QStringList &Exts : {FExts, QStringList()}) {
            for (const bool UseIgnoreFiles : {false, true}) {
                TSourceFileList List;
                try {
                    ScanSourceFiles(Path, Exts, List, {UseIgnoreFiles, {u"*.css"_s}});
                    QFAIL("the scan went through");
                } catch (const EQMKError &E) {
                    QCOMPARE(E.Message(), Expected);
                }
                QCOMPARE(List.Count(), 0);
            }
        }
        try {
            CheckFolderReadable(Path);
            QFAIL("the folder passed");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), Expected);
        }
    }

    // Names that are not valid UTF-8 are taken by their bytes: the folder is entered, the file listed
    // with the undecodable bytes written \xHH, and that name leads back to the file.
    void undecodableNames()
    {
        QTemporaryDir Dir;
        const QByteArray Root = QFile::encodeName(Dir.path());
        QCOMPARE(::mkdir(Root + "/d\xFF", 0700), 0);
        for (const QByteArray &Name : {QByteArray("/d\xFF/f\xFE.py"), QByteArray("/caf\xC3\xA9.py"),
                                       QByteArray("/a\\xFF.py"), QByteArray("/b\xE9\\x41.py")}) {
            const int Fd = ::open(Root + Name, O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY2(Fd >= 0, Name.constData());
            QCOMPARE(::write(Fd, "x\n", 2), ssize_t(2));
            ::close(Fd);
        }
        TSourceFileList List;
        ScanSourceFiles(Dir.path(), FExts, List);
        QStringList Names;
        for (const auto &F : List) {
            Names << F->FileName().mid(Dir.path().size());
            QCOMPARE(F->FileSize(), 2);
            struct stat St;
            QVERIFY2(::stat(FileNameBytes(F->FileName()).constData(), &St) == 0, qPrintable(F->FileName()));
        }
        QCOMPARE(Names,
                 (QStringList{u"/a\\x5CxFF.py"_s, u"/b\\xE9\\x41.py"_s, u"/caf\u00e9.py"_s, u"/d\\xFF/f\\xFE.py"_s}));
        QVERIFY(IsSubDirectory(Dir.path(), u"d\\xFF"_s));
        QVERIFY(GetFileLastWriteTime(Dir.path() + u"/d\\xFF/f\\xFE.py"_s) > 0);
    }

    // The text form of a name: valid UTF-8 as it is, each stray byte as \xHH, a backslash of the
    // name as it is unless an escape would follow it; the same bytes always give the same text,
    // and the text gives the bytes back.
    void fileNameText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("src/a.py") << u"src/a.py"_s;
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9/\xE2\x82\xAC.py") << u"caf\u00e9/\u20ac.py"_s;
        QTest::newRow("stray byte") << QByteArray("a\xFF.py") << u"a\\xFF.py"_s;
        QTest::newRow("Latin-1 name") << QByteArray("caf\xE9.py") << u"caf\\xE9.py"_s;
        QTest::newRow("cut short") << QByteArray("a\xC3") << u"a\\xC3"_s;
        QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF") << u"a\\xC0\\xAF"_s;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << u"\\xED\\xA0\\x80"_s;
        QTest::newRow("backslash alone") << QByteArray("a\\b\\x41\\xff\\x7F") << u"a\\b\\x41\\xff\\x7F"_s;
        QTest::newRow("backslash before an escape") << QByteArray("a\\xFF") << u"a\\x5CxFF"_s;
        QTest::newRow("backslash before an escaped backslash") << QByteArray("\\x5C") << u"\\x5Cx5C"_s;
        QTest::newRow("backslash before a stray byte") << QByteArray("\\\xFF") << u"\\\\xFF"_s;
        QTest::newRow("backslash at the end") << QByteArray("a\\") << u"a\\"_s;
    }

    void fileNameText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileNameToText(bytes), text);
        QCOMPARE(FileNameBytes(text), bytes);
    }

    // An opener is given the name's bytes: escapes stand for their byte, the rest is UTF-8.
    void fileNameUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("ASCII") << u"/home/a/src/x.py"_s << QByteArray("file:///home/a/src/x.py");
        QTest::newRow("UTF-8") << u"/caf\u00e9/\u20ac.py"_s << QByteArray("file:///caf%C3%A9/%E2%82%AC.py");
        QTest::newRow("stray byte") << u"/a\\xFF.py"_s << QByteArray("file:///a%FF.py");
        QTest::newRow("escaped backslash") << u"/a\\x5CxFF"_s << QByteArray("file:///a%5CxFF");
        QTest::newRow("URL characters") << u"/a b/#1?%.py"_s << QByteArray("file:///a%20b/%231%3F%25.py");
    }

    void fileNameUrl()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, url);
        const QUrl Url = FileNameUrl(text);
        QVERIFY2(Url.isValid(), qPrintable(Url.errorString()));
        QVERIFY(Url.isLocalFile());
        QCOMPARE(Url.toEncoded(), url);
        QCOMPARE(QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()), FileNameBytes(text));
    }

    // Every byte string of up to four bytes from a small alphabet comes back from its text.
    void fileNameTextRoundTrip()
    {
        const QByteArray Alphabet("\\x5CF9a\xFF\xC3\xA9\x80");
        QByteArray Bytes;
        const std::function<void(int)> Each = [&](int ALeft) {
            const QString Text = FileNameToText(Bytes);
            QCOMPARE(FileNameBytes(Text), Bytes);
            if (ALeft == 0)
                return;
            for (const char C : Alphabet) {
                Bytes.append(C);
                Each(ALeft - 1);
                Bytes.chop(1);
                if (QTest::currentTestFailed())
                    return;
            }
        };
        Each(4);
    }

    // A folder that exists but cannot be listed for another reason than a missing or forbidden
    // one fails the scan with its name, instead of silently leaving its files out; nothing the
    // scan opened stays open.
    void folderThatCannotBeListed()
    {
        QTemporaryDir Dir;
        Touch(Dir.filePath(QStringLiteral("a.py")));
        const TTooDeepFolder Deep(Dir.path());
        const int Open = OpenDescriptorCount();
        TSourceFileList List;
        try {
            ScanSourceFiles(Dir.path(), FExts, List);
            QFAIL("the scan went through");
        } catch (const EQMKError &E) {
            QVERIFY2(E.Message().startsWith(QStringLiteral("Cannot list folder \"") + Deep.Root()),
                     qPrintable(E.Message()));
        }
        QCOMPARE(OpenDescriptorCount(), Open);
    }

    // An excluded folder is not looked into: a folder that would fail the scan is passed by, by the
    // ignore files as by the project's patterns alone.
    void excludedFolderNotEntered()
    {
        QTemporaryDir Dir;
        Touch(Dir.filePath(QStringLiteral("a.py")));
        const TTooDeepFolder Deep(Dir.path());
        const QString Name = QFileInfo(Deep.Root()).fileName();
        TSourceFileList List;
        QVERIFY_THROWS_EXCEPTION(EQMKError, ScanSourceFiles(Dir.path(), FExts, List, {true, {}}));
        Touch(Dir.filePath(QStringLiteral(".gitignore")), "# generated\n" + Name.toLatin1() + "/\n");
        QCOMPARE(Scan(Dir.path(), FExts, {true, {}}), QStringList{u"/a.py"_s});
        QCOMPARE(Scan(Dir.path(), FExts, {false, {u"/"_s + Name}}), QStringList{u"/a.py"_s});
    }

    // The ignore files of the parent folders count up to the root of the work tree, and that work
    // tree's info/exclude; those above the root do not. A .ignore wins over the .gitignore and
    // info/exclude, and a counted folder that a parent's rules exclude has nothing to count.
    void parentRulesUpToWorkTreeRoot()
    {
        QTemporaryDir Top;
        const QString Repo = Top.filePath(QStringLiteral("repo"));
        Touch(Top.filePath(QStringLiteral(".gitignore")), "*.js\n");
        Touch(Repo + u"/.git/info/exclude"_s, "*.css\n");
        Touch(Repo + u"/.gitignore"_s, "*.min.js\n/top.py\nproj/gen/\n");
        Touch(Repo + u"/proj/.ignore"_s, "!keep.css\n");
        for (const char *Name :
             {"a.py", "a.js", "app.min.js", "top.py", "gen/g.py", "s.css", "keep.css", "sub/b.min.js"})
            Touch(Repo + u"/proj/"_s + QString::fromLatin1(Name));
        const QString Proj = Repo + u"/proj"_s;
        QCOMPARE(Scan(Proj, FExts, {true, {}}), (QStringList{u"/a.js"_s, u"/a.py"_s, u"/keep.css"_s, u"/top.py"_s}));
        QCOMPARE(Scan(Proj, FExts).size(), 8); // without ignore files: everything
        QCOMPARE(Scan(Proj + u"/gen"_s, FExts, {true, {}}), QStringList());
        QCOMPARE(Scan(Proj + u"/gen"_s, FExts), QStringList{u"/g.py"_s});
    }

    // Outside a work tree the ignore files inside the counted folder apply, those above it do not. A
    // folder holding .git is a work tree of its own: the rules above it stop there, its own apply.
    void outsideWorkTree()
    {
        QTemporaryDir Top;
        for (QDir Up(Top.path()); Up.cdUp();)
            QVERIFY2(!Up.exists(QStringLiteral(".git")), "the temporary folder lies in a work tree");
        Touch(Top.filePath(QStringLiteral(".gitignore")), "*.py\n");
        const QString Proj = Top.filePath(QStringLiteral("proj"));
        Touch(Proj + u"/.gitignore"_s, "b.py\nsub/c.py\n");
        Touch(Proj + u"/sub/.ignore"_s, "*.js\n!d.js\n");
        Touch(Proj + u"/nested/.git/info/exclude"_s, "*.css\n");
        for (const char *Name :
             {"a.py", "b.py", "sub/c.py", "sub/d.js", "sub/e.js", "sub/f.py", "nested/b.py", "nested/g.css"})
            Touch(Proj + u'/' + QString::fromLatin1(Name));
        QCOMPARE(Scan(Proj, FExts, {true, {}}),
                 (QStringList{u"/a.py"_s, u"/nested/b.py"_s, u"/sub/d.js"_s, u"/sub/f.py"_s}));
    }

    // The project's patterns are relative to the counted folder, win over the ignore files, and
    // apply without them.
    void excludes()
    {
        QTemporaryDir Top;
        const QString Repo = Top.filePath(QStringLiteral("repo"));
        QVERIFY(QDir().mkpath(Repo + u"/.git"_s));
        Touch(Repo + u"/.gitignore"_s, "*.min.js\n");
        const QString Proj = Repo + u"/proj"_s;
        for (const char *Name : {"a.py", "app.min.js", "lib.min.js", "x.css", "gen/g.py", "sub/gen/h.py"})
            Touch(Proj + u'/' + QString::fromLatin1(Name));
        const QStringList Excludes{u"!app.min.js"_s, u"/gen/"_s, u"*.css"_s, u"# *.py"_s};
        QCOMPARE(Scan(Proj, FExts, {true, Excludes}), (QStringList{u"/a.py"_s, u"/app.min.js"_s, u"/sub/gen/h.py"_s}));
        QCOMPARE(Scan(Proj, FExts, {false, Excludes}),
                 (QStringList{u"/a.py"_s, u"/app.min.js"_s, u"/lib.min.js"_s, u"/sub/gen/h.py"_s}));
    }

    void sizeAndTime()
    {
        QTemporaryDir Dir;
        const QString Name = Dir.filePath(QStringLiteral("a.py"));
        Touch(Name, QByteArray(1234, 'x'));
        // 10:15:37 local time is recorded as 10:15:36.
        const QDateTime Local(QDate(2024, 3, 9), QTime(10, 15, 37));
        struct utimbuf Times = {time_t(Local.toSecsSinceEpoch()), time_t(Local.toSecsSinceEpoch())};
        QCOMPARE(::utime(QFile::encodeName(Name).constData(), &Times), 0);
        TSourceFileList List;
        ScanSourceFiles(Dir.path(), FExts, List);
        QCOMPARE(List.Count(), 1);
        QCOMPARE(List.Items(0)->FileSize(), 1234);
        QCOMPARE(DateTimeToText(List.Items(0)->FileLastWriteTime()), QStringLiteral("2024-03-09 10:15:36"));
        QCOMPARE(GetFileLastWriteTime(Name), List.Items(0)->FileLastWriteTime());
        QCOMPARE(GetFileLastWriteTime(Dir.filePath(QStringLiteral("gone.py"))), 0.0);
        // Everything else keeps the values of a new record.
        QCOMPARE(List.Items(0)->NominalLines(), 0);
        QVERIFY(List.Items(0)->ID().isEmpty() && List.Items(0)->DisplayName().isEmpty());
    }

    void matchesExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("exts");
        QTest::addColumn<bool>("matches");
        QTest::newRow("upper case name") << u"A.PY"_s << QStringList{u".py"_s} << true;
        QTest::newRow("upper case list") << u"a.py"_s << QStringList{u".PY"_s} << true;
        QTest::newRow("other extension") << u"a.pyw"_s << QStringList{u".py"_s} << false;
        QTest::newRow("no extension, no empty entry") << u"README"_s << QStringList{u".py"_s} << false;
        QTest::newRow("no extension, empty entry") << u"README"_s << QStringList{u".py"_s, u""_s} << true;
        QTest::newRow("only the last dot") << u"a.py.txt"_s << QStringList{u".py"_s} << false;
        QTest::newRow("non-ASCII letters exact")
            << QString::fromUtf8("a.\xC3\xA9") << QStringList{QString::fromUtf8(".\xC3\x89")} << false;
    }

    void matchesExtension()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, exts);
        QFETCH(bool, matches);
        QCOMPARE(MatchesExtension(name, exts), matches);
    }
};

QTEST_GUILESS_MAIN(TestSourceScan)
#include "tst_SourceScan.moc"
