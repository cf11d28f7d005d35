// Extension and TODO marker lists, INI files, the settings functions and the counter registry.
#include "BaseCounterClasses.h"
#include "CSSCounterClasses.h"
#include "DisplayFormatUtils.h"
#include "ErrorUtils.h"
#include "IniFile.h"
#include "JavaScriptCounterClasses.h"
#include "PythonCounterClasses.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "TestFolderUtils.h"
#include "TextUtils.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FDataFolder;

    void WriteSettings(const QByteArray &AText)
    {
        QFile F(GetSettingsFileName());
        QVERIFY(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(AText);
    }

    static QByteArray ReadFile(const QString &AFileName)
    {
        QFile F(AFileName);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }

    // Counts a file with the given name (it does not need to exist when no counter claims it).
    static TSourceFile CountNamed(const TCounterRegistry &ARegistry, const QString &AFileName)
    {
        TSourceFile F;
        F.SetFileName(AFileName);
        ARegistry.CountSourceFile(F);
        return F;
    }

    static int ToDoLines(const IBaseCounter &ACounter, std::string_view AText)
    {
        TSourceFile F;
        ACounter.CountSourceBytes(AText, F);
        return F.ToDoLines();
    }

    static QString StoredToDos(const QString &ASection)
    {
        return IniReadString(GetSettingsFileName(), ASection, QStringLiteral("ToDo"), QStringLiteral("<missing>"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ::umask(022); // the usual one, which leaves new files readable by every user
        QVERIFY(FTemp.isValid());
        FDataFolder = FTemp.filePath(QStringLiteral("data")) + u'/';
        QVERIFY(QDir().mkpath(FDataFolder));
    }

    void init()
    {
        SetDataFolderOverride(FDataFolder);
        QFile::remove(GetSettingsFileName());
    }

    void readExtList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one") << u".py"_s << QStringList{u".py"_s};
        QTest::newRow("empty entry kept") << u".py;;.pyw"_s << QStringList{u".py"_s, u""_s, u".pyw"_s};
        QTest::newRow("final separator") << u".py;"_s << QStringList{u".py"_s, u""_s};
        QTest::newRow("separator then blank") << u".py; "_s << QStringList{u".py"_s};
        QTest::newRow("lone separator") << u";"_s << QStringList{u""_s, u""_s};
        QTest::newRow("blank separates") << u".py .pyw"_s << QStringList{u".py"_s, u".pyw"_s};
        QTest::newRow("blanks skipped") << u" \t.py \n; .js "_s << QStringList{u".py"_s, u".js"_s};
        QTest::newRow("quoted") << u"\".a b\";.c"_s << QStringList{u".a b"_s, u".c"_s};
        QTest::newRow("doubled quote") << u"\"a\"\"b\""_s << QStringList{u"a\"b"_s};
        QTest::newRow("quoted empty") << u"\"\""_s << QStringList{u""_s};
        QTest::newRow("unterminated quote") << u"\"a;b"_s << QStringList{u"a;b"_s};
        QTest::newRow("text after quote") << u"\"a\"b"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("NUL ends the text") << QStringLiteral(".py;\u0000.js") << QStringList{u".py"_s, u""_s};
    }

    void readExtList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QCOMPARE(ReadExtList(text), list);
    }

    void writeExtList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("two") << QStringList{u".py"_s, u".pyw"_s} << u".py;.pyw"_s;
        QTest::newRow("only entry empty") << QStringList{u""_s} << u"\"\""_s;
        QTest::newRow("last entry empty") << QStringList{u".py"_s, u""_s} << u".py;"_s;
        QTest::newRow("first entry empty") << QStringList{u""_s, u".py"_s} << u";.py"_s;
        QTest::newRow("blank") << QStringList{u".a b"_s} << u"\".a b\""_s;
        QTest::newRow("quote") << QStringList{u"a\"b"_s} << u"\"a\"\"b\""_s;
        QTest::newRow("separator") << QStringList{u"a;b"_s, u".c"_s} << u"\"a;b\";.c"_s;
        QTest::newRow("control character") << QStringList{QStringLiteral("a\u0001")} << QStringLiteral("\"a\u0001\"");
    }

    void writeExtList()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QCOMPARE(WriteExtList(list), text);
        QCOMPARE(ReadExtList(text), list);
    }

    void readToDoList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one") << u"#TODO:"_s << QStringList{u"#TODO:"_s};
        QTest::newRow("blank inside is no separator") << u"# TODO;#TODO"_s << QStringList{u"# TODO"_s, u"#TODO"_s};
        QTest::newRow("blanks around kept") << u"// TODO: ; #TODO"_s << QStringList{u"// TODO: "_s, u" #TODO"_s};
        QTest::newRow("empty and blank markers dropped") << u";a;; \t;b;"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("only separators") << u";;"_s << QStringList{};
        QTest::newRow("quoted separator and quotes")
            << u"\"a;b\";\"say \"\"x\"\"\""_s << QStringList{u"a;b"_s, u"say \"x\""_s};
        QTest::newRow("quoted blanks kept") << u"\" TODO \";x"_s << QStringList{u" TODO "_s, u"x"_s};
        QTest::newRow("quoted empty dropped") << u"\"\";\"  \";x"_s << QStringList{u"x"_s};
        QTest::newRow("unterminated quote") << u"\"a;b"_s << QStringList{u"a;b"_s};
        QTest::newRow("text after closing quote") << u"\"a;\"b;c"_s << QStringList{u"a;b"_s, u"c"_s};
        QTest::newRow("quote inside unquoted marker") << u"a\"b;\"c"_s << QStringList{u"a\"b"_s, u"c"_s};
        QTest::newRow("blank before quote: no quoting") << u" \"a;b\""_s << QStringList{u" \"a"_s, u"b\""_s};
    }

    void readToDoList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QCOMPARE(ReadToDoList(text), list);
        QCOMPARE(ReadToDoList(WriteToDoList(list)), list);
    }

    void writeToDoList_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty list") << QStringList{} << "";
        QTest::newRow("two") << QStringList{u"# TODO"_s, u"#TODO"_s} << u"# TODO;#TODO"_s;
        QTest::newRow("final blank quoted") << QStringList{u"// TODO: "_s} << u"\"// TODO: \""_s;
        QTest::newRow("first blank quoted") << QStringList{u"a"_s, u"\tb"_s} << u"a;\"\tb\""_s;
        QTest::newRow("separator") << QStringList{u"a;b"_s, u"c"_s} << u"\"a;b\";c"_s;
        QTest::newRow("quotes doubled") << QStringList{u"say \"x\""_s} << u"\"say \"\"x\"\"\""_s;
        QTest::newRow("leading quote") << QStringList{u"\"x"_s} << u"\"\"\"x\""_s;
        QTest::newRow("all at once") << QStringList{u" ;\" "_s} << u"\" ;\"\" \""_s;
    }

    void writeToDoList()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QCOMPARE(WriteToDoList(list), text);
        QCOMPARE(ReadToDoList(text), list);
        // The settings file trims its values: the list comes back from there as well.
        QVERIFY(WriteIniString(u"Python"_s, u"ToDo"_s, text));
        QCOMPARE(ReadToDoList(ReadIniString(u"Python"_s, u"ToDo"_s, QString())), list);
    }

    void extractFileExt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("plain") << "/p/main.py"
                               << ".py";
        QTest::newRow("dot in folder") << "/p.d/Makefile"
                                       << "";
        QTest::newRow("dot file") << "/p/.gitignore"
                                  << ".gitignore";
        QTest::newRow("last dot") << "a.tar.gz"
                                  << ".gz";
        QTest::newRow("none") << "README"
                              << "";
        QTest::newRow("final dot") << "a."
                                   << ".";
    }

    void extractFileExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(ExtractFileExt(name), ext);
    }

    void iniLookup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("missing file text") << QByteArray() << "<default>";
        QTest::newRow("plain") << QByteArray("[Python]\nExts=.py;.pyw\n") << ".py;.pyw";
        QTest::newRow("names ignore case") << QByteArray("[pYTHON]\nexts=.x\n") << ".x";
        QTest::newRow("blanks around") << QByteArray(" [ Python ] \r\n Exts = .a b \r\n") << ".a b";
        QTest::newRow("value kept raw") << QByteArray("[Python]\nExts=\".py\";x=y\n") << "\".py\";x=y";
        QTest::newRow("present but empty") << QByteArray("[Python]\nExts=\n") << "";
        QTest::newRow("other section") << QByteArray("[CSS]\nExts=.css\n[Python]\nOther=1\n") << "<default>";
        QTest::newRow("key before any section") << QByteArray("Exts=.x\n[Python]\n") << "<default>";
        QTest::newRow("first section counts")
            << QByteArray("[Python]\nA=1\n[HTML]\n[Python]\nExts=.x\n") << "<default>";
        QTest::newRow("comment line") << QByteArray("[Python]\n;Exts=.x\n") << "<default>";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Python]\nExts=.\xC3\xA9\n")
                                         << QString::fromUtf8(".\xC3\xA9");
    }

    void iniLookup()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        QCOMPARE(IniLookup(text, QStringLiteral("Python"), QStringLiteral("Exts"), QStringLiteral("<default>")), value);
    }

    void iniReplace_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("new file") << QByteArray() << QByteArray("[Python]\nExts=.x\n");
        QTest::newRow("replace, keep the rest")
            << QByteArray("; settings\n[Config]\nDBName=a.mdb\n[python]\nEXTS=.py\nOther=1\n")
            << QByteArray("; settings\n[Config]\nDBName=a.mdb\n[python]\nExts=.x\nOther=1\n");
        QTest::newRow("add to section before blank line") << QByteArray("[Python]\nA=1\n\n[CSS]\nExts=.css\n")
                                                          << QByteArray("[Python]\nA=1\nExts=.x\n\n[CSS]\nExts=.css\n");
        QTest::newRow("add section, CR LF kept")
            << QByteArray("[Config]\r\nDBName=a.mdb")
            << QByteArray("[Config]\r\nDBName=a.mdb\r\n\r\n[Python]\r\nExts=.x\r\n");
        QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBF[Python]\nExts=.py\n") << QByteArray("\xEF\xBB\xBF[Python]\nExts=.x\n");
    }

    void iniReplace()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(IniReplace(before, QStringLiteral("Python"), QStringLiteral("Exts"), QStringLiteral(".x")), after);
    }

    void iniWriteFailures()
    {
        const QString NoFolder = FTemp.filePath(QStringLiteral("no/such/folder/QMK.ini"));
        QVERIFY(!IniWriteString(NoFolder, QStringLiteral("Config"), QStringLiteral("DBName"), QStringLiteral("x")));
        QVERIFY(!QFile::exists(NoFolder));
        // A line break in a value would plant keys of its own.
        QVERIFY(!WriteIniString(QStringLiteral("Config"), QStringLiteral("DBName"),
                                QStringLiteral("x\n[Config]\nDBPassword=y")));
        QCOMPARE(GetDBPassword(), QStringLiteral("quarzelight"));
    }

    void databaseSettings()
    {
        QCOMPARE(GetDBName(), QStringLiteral("QMK.mdb"));
        QCOMPARE(GetDBPassword(), QStringLiteral("quarzelight"));
        WriteSettings("[Config]\nDBName=\nDBPassword=\n");
        QCOMPARE(GetDBName(), QStringLiteral("QMK.mdb"));
        QCOMPARE(GetDBPassword(), QStringLiteral("quarzelight"));
        SetDBName(QStringLiteral("QMK20240309140500.mdb"));
        QCOMPARE(GetDBName(), QStringLiteral("QMK20240309140500.mdb"));
        QVERIFY(ReadFile(GetSettingsFileName()).contains("DBPassword=\n")); // other keys kept
    }

    // A missing, empty, non-numeric or non-positive limit would leave a command waiting forever or
    // giving up at once: each falls back to the default.
    void serverTimeout_data()
    {
        QTest::addColumn<QByteArray>("Settings");
        QTest::addColumn<int>("Seconds");
        QTest::newRow("missing") << QByteArray() << 60;
        QTest::newRow("empty") << QByteArray("[Config]\nDBServerTimeout=\n") << 60;
        QTest::newRow("seconds") << QByteArray("[Config]\nDBServerTimeout=2\n") << 2;
        QTest::newRow("blanks") << QByteArray("[config]\ndbservertimeout = 300 \n") << 300;
        QTest::newRow("zero") << QByteArray("[Config]\nDBServerTimeout=0\n") << 60;
        QTest::newRow("negative") << QByteArray("[Config]\nDBServerTimeout=-5\n") << 60;
        QTest::newRow("fraction") << QByteArray("[Config]\nDBServerTimeout=1.5\n") << 60;
        QTest::newRow("words") << QByteArray("[Config]\nDBServerTimeout=a minute\n") << 60;
        QTest::newRow("beyond a day") << QByteArray("[Config]\nDBServerTimeout=9999999999\n") << 60;
        QTest::newRow("a day") << QByteArray("[Config]\nDBServerTimeout=100000\n") << 86400;
    }

    void serverTimeout()
    {
        QFETCH(QByteArray, Settings);
        if (!Settings.isEmpty())
            WriteSettings(Settings);
        QTEST(GetDBServerTimeout(), "Seconds");
    }

    // A settings file made anew is its owner's, or its group's in a shared folder (setgid, group
    // may write); one that was there keeps its mode until a server's password is written into it.
    void settingsFileModes_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<int>("before"); // the mode of the file that was there, -1: none
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("after");
        const QString Plain = u"postgresql://team@db.example.org/history"_s;
        const QString Secret = u"postgresql://team:s3cret@db.example.org/history"_s;
        QTest::newRow("new file") << false << -1 << Plain << u"0600"_s;
        QTest::newRow("new file, shared folder") << true << -1 << Plain << u"0660"_s;
        QTest::newRow("no password") << false << 0644 << Plain << u"0644"_s;
        QTest::newRow("emptied") << false << 0644 << QString() << u"0644"_s;
        QTest::newRow("password") << false << 0644 << Secret << u"0600"_s;
        QTest::newRow("password, group may write") << false << 0664 << Secret << u"0600"_s;
        QTest::newRow("password, shared folder") << true << 0644 << Secret << u"0660"_s;
        QTest::newRow("password, shared folder, group may not write") << true << 0640 << Secret << u"0660"_s;
    }

    void settingsFileModes()
    {
        QFETCH(bool, shared);
        QFETCH(int, before);
        QFETCH(QString, server);
        QFETCH(QString, after);
        QTemporaryDir Folder(FTemp.filePath(QStringLiteral("modes-XXXXXX")));
        QVERIFY(Folder.isValid());
        QCOMPARE(::chmod(QFile::encodeName(Folder.path()).constData(), shared ? 02770 : 0700), 0);
        SetDataFolderOverride(Folder.path());
        if (before >= 0) {
            WriteSettings("[Config]\nDBName=QMK.mdb\n");
            QCOMPARE(::chmod(QFile::encodeName(GetSettingsFileName()).constData(), mode_t(before)), 0);
        }
        QVERIFY(SetDBServer(server));
        QCOMPARE(GetDBServer(), server);
        QCOMPARE(FileMode(GetSettingsFileName()), after);
    }

    void dataFolder()
    {
        SetDataFolderOverride(QString());
        const QString Xdg = FTemp.filePath(QStringLiteral("xdg"));
        const QByteArray OldXdg = qgetenv("XDG_DATA_HOME"), OldHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", Xdg.toUtf8());
        QCOMPARE(GetDataFolder(), Xdg + QStringLiteral("/Morvane/QMKPy/"));
        qputenv("XDG_DATA_HOME", "relative/path"); // not absolute: ignored
        qputenv("HOME", FTemp.path().toUtf8());
        QCOMPARE(GetDataFolder(), FTemp.path() + QStringLiteral("/.local/share/Morvane/QMKPy/"));
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("HOME");
        QCOMPARE(GetDataFolder(), QStringLiteral("/Morvane/QMKPy/"));
        qputenv("XDG_DATA_HOME", OldXdg);
        qputenv("HOME", OldHome);
        QCOMPARE(GetSettingsFileName(), GetDataFolder() + QStringLiteral("QMK.ini"));
    }

    void defaultRegistry()
    {
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        // The four first counters as they have always been, then the rest of the language table.
        const QStringList Names{u"Python"_s, u"JavaScript"_s, u"CSS"_s,  u"HTML"_s, u"Java"_s,   u"C/C++"_s, u"C#"_s,
                                u"VB"_s,     u"PHP"_s,        u"Perl"_s, u"Ruby"_s, u"Delphi"_s, u"COBOL"_s, u"Lisp"_s};
        QCOMPARE(Registry.CounterList().Count(), Names.size());
        for (int I = 0; I < Names.size(); ++I)
            QCOMPARE(Registry.CounterList().Items(I)->Counter()->GetName(), Names[I]);
        QCOMPARE(
            Registry.GetExts(),
            (QStringList{u".py"_s,   u".js"_s,   u".css"_s, u".htm"_s,   u".html"_s, u".shtml"_s, u".java"_s, u".c"_s,
                         u".h"_s,    u".cpp"_s,  u".hpp"_s, u".cc"_s,    u".hh"_s,   u".cxx"_s,   u".hxx"_s,  u".cs"_s,
                         u".vb"_s,   u".bas"_s,  u".php"_s, u".phtml"_s, u".pl"_s,   u".pm"_s,    u".t"_s,    u".rb"_s,
                         u".rake"_s, u".pas"_s,  u".pp"_s,  u".dpr"_s,   u".dpk"_s,  u".lpr"_s,   u".cob"_s,  u".cbl"_s,
                         u".cpy"_s,  u".lisp"_s, u".lsp"_s, u".el"_s}));
        QCOMPARE(Registry.CounterList().FindItemByName(QStringLiteral("CSS")), Registry.CounterList().Items(2));
        QCOMPARE(Registry.CounterList().FindItemByName(QStringLiteral("css")), nullptr);
        QCOMPARE(Registry.CounterList().FindItemByExt(u".SHTML"), Registry.CounterList().Items(3));
        QCOMPARE(Registry.CounterList().FindItemByExt(u".txt"), nullptr);
        // Every counter files its records under its own number of the language table.
        for (int I = 0; I < Registry.CounterList().Count(); ++I) {
            const IBaseCounter *Counter = Registry.CounterList().Items(I)->Counter();
            const QString Name = FTemp.filePath(u"a"_s + Counter->GetExts().constFirst());
            WriteTestFile(Name, "x\n");
            const TSourceFile F = CountNamed(Registry, Name);
            QCOMPARE(F.LangName(), Counter->GetName());
            QCOMPARE(LanguageNameOf(F.LangIndex()), Counter->GetName());
        }
        // A file no counter claims keeps the state of a new record.
        const TSourceFile Readme = CountNamed(Registry, FTemp.filePath(QStringLiteral("README")));
        QCOMPARE(Readme.LangIndex(), 0);
        QVERIFY(Readme.LangName().isEmpty());
        QVERIFY(Readme.FileMD5().isEmpty());
    }

    // Every counter's extensions and TODO markers go to its own section of the settings file
    // (named "C/C++" or "C#" too) and come back into a registry made afresh.
    void settingsRoundTrip()
    {
        {
            TCounterRegistry Registry;
            Registry.AddStandardCounters();
            for (int I = 0; I < Registry.CounterList().Count(); ++I) {
                IBaseCounter *Counter = Registry.CounterList().Items(I)->Counter();
                Counter->SetExts(u".x%1;.Y"_s.arg(I));
                Counter->SetToDos(u"\"; FIX%1\";#NOTE"_s.arg(I));
            }
        }
        const QByteArray Ini = ReadFile(GetSettingsFileName());
        QVERIFY2(Ini.contains("[C/C++]\n") && Ini.contains("[C#]\n"), Ini.constData());
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        for (int I = 0; I < Registry.CounterList().Count(); ++I) {
            const IBaseCounter *Counter = Registry.CounterList().Items(I)->Counter();
            QCOMPARE(Counter->GetExts(), (QStringList{u".x%1"_s.arg(I), u".Y"_s}));
            QCOMPARE(Counter->GetToDos(), (QStringList{u"; FIX%1"_s.arg(I), u"#NOTE"_s}));
        }
        // The first counter that claims an extension counts the file.
        QCOMPARE(Registry.CounterList().FindItemByExt(u".y"), Registry.CounterList().Items(0));
    }

    void extensionsFromSettings()
    {
        // The Python list claims files without an extension; HTML also lists ".py" but comes later;
        // an empty CSS key means no extensions at all.
        WriteSettings("[Python]\nExts=.py;\n[HTML]\nExts=.PY;.html\n[CSS]\nExts=\n");
        QFile Readme(FTemp.filePath(QStringLiteral("README")));
        QVERIFY(Readme.open(QIODevice::WriteOnly));
        Readme.write("# a\nx\n");
        Readme.close();
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        QCOMPARE(Registry.GetExts().mid(0, 5), (QStringList{u".py"_s, u""_s, u".js"_s, u".PY"_s, u".html"_s}));
        QCOMPARE(Registry.GetExts().at(5), u".java"_s);
        const TSourceFile F = CountNamed(Registry, Readme.fileName());
        QCOMPARE(F.LangIndex(), 3);
        QCOMPARE(F.CommentLines(), 1);
        QCOMPARE(Registry.CounterList().FindItemByExt(u".Py"), Registry.CounterList().Items(0));
        QCOMPARE(Registry.CounterList().FindItemByExt(u".css"), nullptr);
    }

    void setExts()
    {
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        IBaseCounter *Python = Registry.CounterList().Items(0)->Counter();
        Python->SetExts(QStringLiteral(".py; .pyw"));
        QCOMPARE(Python->GetExts(), (QStringList{u".py"_s, u".pyw"_s}));
        QCOMPARE(IniReadString(GetSettingsFileName(), QStringLiteral("Python"), QStringLiteral("Exts"), QString()),
                 QStringLiteral(".py;.pyw"));
        const qsizetype Before = Registry.GetExts().size();
        QCOMPARE(Registry.GetExts().first(), u".py"_s); // the union changes only through UpdateExts
        Registry.UpdateExts();
        QCOMPARE(Registry.GetExts().size(), Before + 1);
        QCOMPARE(
            Registry.GetExts().mid(0, 8),
            (QStringList{u".py"_s, u".pyw"_s, u".js"_s, u".css"_s, u".htm"_s, u".html"_s, u".shtml"_s, u".java"_s}));
        // A fresh counter reads what was saved.
        QCOMPARE(TPythonCounter().GetExts(), (QStringList{u".py"_s, u".pyw"_s}));
    }

    void setExtsFailure()
    {
        TPythonCounter Python;
        SetDataFolderOverride(FTemp.filePath(QStringLiteral("missing-folder")));
        try {
            Python.SetExts(QStringLiteral(".pyx"));
            QFAIL("SetExts succeeded without a settings folder");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), QStringLiteral("Unable to write to %1").arg(GetSettingsFileName()));
        }
        QCOMPARE(Python.GetExts(), QStringList{u".pyx"_s}); // the new list holds anyway
    }

    void toDoMarkers()
    {
        // Docstring lines hold markers too, but only line comments can be TODO lines.
        const std::string_view Python = "# TODO x\n#TODO: y\n#todo: z\nx = 1  # ToDo: w\n"
                                        "\"\"\"\n# TODO in a docstring\n\"\"\"\n";
        const std::string_view JavaScript = "f(); // note;fixme: later\n// TODO: a\n/* // TODO: b */\n";
        {
            TPythonCounter Py;
            TJavaScriptCounter Js;
            QCOMPARE(Py.GetToDos(), QStringList{u"#TODO:"_s});
            QCOMPARE(Js.GetToDos(), QStringList{u"// TODO: "_s});
            QCOMPARE(TCSSCounter().GetToDos(), QStringList{});
            QCOMPARE(Py.RulesKey(), u"2"_s);
            QCOMPARE(Js.RulesKey(), u"1"_s);
            QCOMPARE(ToDoLines(Py, Python), 2);
            QCOMPARE(ToDoLines(Js, JavaScript), 1);
        }

        WriteSettings("[Python]\nToDo=# TODO;#TODO\n[JavaScript]\nToDo=\n");
        TPythonCounter Py;
        TJavaScriptCounter Js;
        QCOMPARE(Py.GetToDos(), (QStringList{u"# TODO"_s, u"#TODO"_s}));
        QCOMPARE(Py.RulesKey(), u"2;# TODO;#TODO"_s);
        QCOMPARE(ToDoLines(Py, Python), 4);
        // A present but empty key: no markers, no TODO lines.
        QCOMPARE(Js.GetToDos(), QStringList{});
        QCOMPARE(Js.RulesKey(), u"1;"_s);
        QCOMPARE(ToDoLines(Js, JavaScript), 0);

        // The setter reads the text form, saves it, and counting follows at once; a marker
        // holding ";" is found in a mixed line.
        Js.SetToDos(u" \"NOTE;FIXME\" "_s);
        QCOMPARE(Js.GetToDos(), (QStringList{u" \"NOTE"_s, u"FIXME\" "_s}));
        Js.SetToDos(u"\"NOTE;FIXME\";\"// TODO: \""_s);
        QCOMPARE(Js.GetToDos(), (QStringList{u"NOTE;FIXME"_s, u"// TODO: "_s}));
        QCOMPARE(StoredToDos(u"JavaScript"_s), u"\"NOTE;FIXME\";\"// TODO: \""_s);
        QCOMPARE(Js.RulesKey(), u"1;\"NOTE;FIXME\";\"// TODO: \""_s);
        QCOMPARE(ToDoLines(Js, JavaScript), 2);
        QCOMPARE(TJavaScriptCounter().GetToDos(), Js.GetToDos());
        // Back to the default, with its final blank: the key is the version alone again.
        Js.SetToDos(u"\"// TODO: \""_s);
        QCOMPARE(Js.RulesKey(), u"1"_s);
        QCOMPARE(TJavaScriptCounter().GetToDos(), QStringList{u"// TODO: "_s});
        QCOMPARE(TJavaScriptCounter().RulesKey(), u"1"_s);

        // CSS has no line comments: its markers change nothing, not even the key.
        TCSSCounter Css;
        Css.SetToDos(u"TODO"_s);
        QCOMPARE(Css.GetToDos(), QStringList{u"TODO"_s});
        QCOMPARE(Css.RulesKey(), u"1"_s);
        QCOMPARE(ToDoLines(Css, "/* TODO */\n"), 0);
    }

    void toDoMarkersBeyondAscii()
    {
        TPythonCounter Py;
        Py.SetToDos(u"# \u00C0 FAIRE;#\u00E9;\u20AC"_s);
        // The same comment in UTF-8 and in Windows-1252 (not valid UTF-8).
        QCOMPARE(ToDoLines(Py, "# \xC3\x80 FAIRE: x\n"), 1);
        QCOMPARE(ToDoLines(Py, "# \xC0 FAIRE: x\n"), 1);
        QCOMPARE(ToDoLines(Py, "x = 1 # \x80\n"), 1);
        // Only ASCII letters fold: a lower-case "à" is another marker.
        QCOMPARE(ToDoLines(Py, "# \xC3\xA0 FAIRE: x\n"), 0);
        // U+975E is E9 9D 9E in UTF-8: the byte of "é" in Windows-1252 must not be sought there.
        QCOMPARE(ToDoLines(Py, "#\xE9\x9D\x9E\n"), 0);
        QCOMPARE(ToDoLines(Py, "#\xC3\xA9\n"), 1);
    }

    void setToDosFailure()
    {
        TPythonCounter Python;
        SetDataFolderOverride(FTemp.filePath(QStringLiteral("missing-folder")));
        try {
            Python.SetToDos(QStringLiteral("#FIXME"));
            QFAIL("SetToDos succeeded without a settings folder");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), QStringLiteral("Unable to write to %1").arg(GetSettingsFileName()));
        }
        // The new markers hold anyway, and so does the key that goes with them.
        QCOMPARE(Python.GetToDos(), QStringList{u"#FIXME"_s});
        QCOMPARE(Python.RulesKey(), u"2;#FIXME"_s);
        QCOMPARE(ToDoLines(Python, "#fixme: x\n"), 1);
    }

    void formatNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("locale"); // empty: the C locale
        QTest::newRow("thousands") << 12345.0 << ",0"
                                   << "12,345" << QString();
        QTest::newRow("negative thousands") << -1234567.0 << ",0"
                                            << "-1,234,567" << QString();
        QTest::newRow("percent not multiplied") << 12.5 << ",0.00%"
                                                << "12.50%" << QString();
        QTest::newRow("percent thousands") << 1234.5 << ",0.00%"
                                           << "1,234.50%" << QString();
        QTest::newRow("signed positive") << 1200.0 << "+,0;-,0"
                                         << "+1,200" << QString();
        QTest::newRow("signed negative") << -35.0 << "+,0;-,0"
                                         << "-35" << QString();
        QTest::newRow("signed zero") << 0.0 << "+,0;-,0"
                                     << "+0" << QString();
        QTest::newRow("no separators") << 1200.0 << "+0;-0"
                                       << "+1200" << QString();
        QTest::newRow("words") << 3.0 << ",0 files"
                               << "3 files" << QString();
        QTest::newRow("words with thousands") << 1000.0 << ",0 Version(s)"
                                              << "1,000 Version(s)" << QString();
        QTest::newRow("rounds") << 2.0 / 3 * 100 << ",0.00%"
                                << "66.67%" << QString();
        // The user's separators.
        QTest::newRow("German") << 1234567.5 << ",0.00%"
                                << "1.234.567,50%" << u"de_DE"_s;
        QTest::newRow("German without separators") << 1234.5 << "0.0"
                                                   << "1234,5" << u"de_DE"_s;
        QTest::newRow("Swiss") << 1234567.0 << ",0"
                               << "1’234’567" << u"de_CH"_s;
    }

    void formatNumber()
    {
        QFETCH(double, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(QString, locale);
        const QLocale Before;
        QLocale::setDefault(locale.isEmpty() ? QLocale::c() : QLocale(locale));
        const QString Shown = FormatNumber(value, pattern);
        QLocale::setDefault(Before);
        QCOMPARE(Shown, text);
    }

    void languageNames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "Java";
        QTest::newRow("3") << 3 << "Python";
        QTest::newRow("5") << 5 << "JavaScript";
        QTest::newRow("11") << 11 << "CSS";
        QTest::newRow("12") << 12 << "HTML";
        QTest::newRow("14") << 14 << "Lisp";
        QTest::newRow("0") << 0 << "Unknown";
        QTest::newRow("15") << 15 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
    }

    void languageNames()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QCOMPARE(LanguageNameOf(index), name);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_Settings.moc"
