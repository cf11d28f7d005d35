// Line classification, fingerprints and file reading of the counters.
#include "BaseCounterClasses.h"
#include "EnclosedStripUtils.h"
#include "ErrorUtils.h"
#include "LanguageTableUtils.h"
#include "ReferenceCounterUtils.h"
#include "SettingsUtils.h"
#include "SourceFileDSClasses.h"
#include "SourceTextUtils.h"
#include "StrippedTextClasses.h"
#include "TestFolderUtils.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Checks the line counters for Python, JavaScript, CSS and HTML, and the text stripping beneath
// them, against hand-made tables, simple models and a slower reference. Bytes are decoded into a
// source text, a counter turns that into a file record, and the record's counts and fingerprint
// are compared with the expected ones. The counters are shared by the tests and made once in
// initTestCase, after the data folder has been redirected to a temporary one. The slots ending in
// _data supply the rows for the slot of the same name. Random tests compare two ways of getting
// one result, so they need no expected values written down.
struct TCounts
{
    int Source, Comment, ToDo, Blank, Mixed;
    bool operator==(const TCounts &) const = default;
};
// Lets the struct be a column type in the data tables, where addColumn, the row stream and QFETCH
// pass values through the meta-type system.
Q_DECLARE_METATYPE(TCounts)

// Shown by QCOMPARE when the counts differ.
char *toString(const TCounts &C)
{
    // The result must be a heap copy, because Qt Test frees it with delete[] after printing, while
    // the buffer behind qPrintable ends with this statement.
    return qstrdup(qPrintable(QStringLiteral("source %1, comment %2, todo %3, blank %4, mixed %5")
                                  .arg(C.Source)
                                  .arg(C.Comment)
                                  .arg(C.ToDo)
                                  .arg(C.Blank)
                                  .arg(C.Mixed)));
}

class TestCounters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDataFolder;
    std::vector<std::unique_ptr<TMarkerCounter>> FCounters; // one of every language, in registry order
    TMarkerCounter *FPython = nullptr, *FJavaScript = nullptr, *FHTML = nullptr;

    const TMarkerCounter &CounterNamed(const QString &AName) const
    {
        for (const auto &C : FCounters)
            if (C->GetName() == AName)
                return *C;
        qFatal("no counter %s", qPrintable(AName));
    }

    // Takes the way of a real file from the decoding on, without touching the disk. Opening and
    // reading are left to the tests that call CountSourceFile. The record starts fresh on each
    // call, so no counts carry over from an earlier text.
    static TSourceFile CountBytes(const TMarkerCounter &ACounter, const QByteArray &ABytes)
    {
        TSourceText Text;
        // The length is passed explicitly because the bytes may hold NULs, as UTF-16 text does; a
        // view made from the bare pointer would end at the first one.
        DecodeSourceText(std::string_view(ABytes.constData(), size_t(ABytes.size())), Text);
        TSourceFile File;
        ACounter.CountText(Text, File);
        return File;
    }

    static TCounts CountsOf(const TSourceFile &F)
    {
        return {F.SourceLines(), F.CommentLines(), F.ToDoLines(), F.BlankLines(), F.MixedLines()};
    }

    // The chained fingerprint computed independently of the code under test.
    static QString ExpectedFingerprint(const QList<QByteArray> &AAsciiLines)
    {
        // Each step hashes the previous result as 32 upper-case hex characters, not as 16 raw
        // bytes, followed by the line without its break. For "abc" and an empty line, the first
        // step gives MD5("abc") and the second the MD5 of that hex text alone. Without lines the
        // result is empty, which tells an empty file from one holding a single blank line.
        QByteArray Hash;
        for (const QByteArray &Line : AAsciiLines)
            Hash = QCryptographicHash::hash(Hash + Line, QCryptographicHash::Md5).toHex().toUpper();
        return QString::fromLatin1(Hash);
    }

    // Puts the seven values into one text, so that a failed comparison of two such texts shows at
    // once which of them differ.
    static QString CountsText(const TReferenceCounts &C)
    {
        return QStringLiteral("lines %1, source %2, comment %3, todo %4, blank %5, mixed %6, fingerprint %7")
            .arg(C.Lines)
            .arg(C.Source)
            .arg(C.Comment)
            .arg(C.ToDo)
            .arg(C.Blank)
            .arg(C.Mixed)
            .arg(C.MD5);
    }

    // Holds for any text, so several tests call it on top of their exact counts. The QCOMPARE and
    // QVERIFY macros return only from this helper: a failure is recorded, but the calling test
    // goes on with its next statement.
    static void CheckInvariants(const TSourceFile &F)
    {
        // A mixed line is counted as source and as comment, so it is taken off once. For "x = 1  #
        // note" this is 1 + 1 + 0 - 1 = 1 line.
        QCOMPARE(F.NominalLines(), F.SourceLines() + F.CommentLines() + F.BlankLines() - F.MixedLines());
        QVERIFY(F.ToDoLines() <= F.CommentLines());
        QVERIFY(F.MixedLines() <= F.SourceLines() && F.MixedLines() <= F.CommentLines());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FDataFolder.isValid());
        SetDataFolderOverride(FDataFolder.path()); // defaults only, never the user's settings
        for (const TCounterLanguage &Language : CounterLanguages())
            FCounters.push_back(std::make_unique<TMarkerCounter>(Language));
        FPython = FCounters[0].get();
        FJavaScript = FCounters[1].get();
        FHTML = FCounters[3].get();
    }

    // Each text is a small file; a trailing "zz" line shows whether a comment block stayed open
    // (it is then a comment line instead of a code line).
    void classification_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<TCounts>("counts"); // source, comment, todo, blank, mixed

        const auto Row = [](const char *AName, const char *ACounter, const QByteArray &AText, TCounts ACounts) {
            QTest::newRow(AName) << QString::fromLatin1(ACounter) << AText << ACounts;
        };
        // Python
        Row("py blank", "Python", "\n", {0, 0, 0, 1, 0});
        Row("py code", "Python", "x = 1", {1, 0, 0, 0, 0});
        Row("py comment", "Python", "# note", {0, 1, 0, 0, 0});
        Row("py todo", "Python", "#TODO: fix", {0, 1, 1, 0, 0});
        Row("py todo lower case", "Python", "  #todo: fix", {0, 1, 1, 0, 0});
        Row("py todo after blank is no todo", "Python", "# TODO: fix", {0, 1, 0, 0, 0});
        Row("py mixed", "Python", "x = 1  # note", {1, 1, 0, 0, 1});
        Row("py mixed todo", "Python", "x = 1  #todo: later", {1, 1, 1, 0, 1});
        Row("py single-quoted hash", "Python", "s = '#'", {1, 0, 0, 0, 0});
        Row("py double-quoted hash", "Python", "s = \"#\"", {1, 1, 0, 0, 1});
        Row("py one-line docstring", "Python", "\"\"\"Summary.\"\"\"\nzz", {1, 1, 0, 0, 0});
        Row("py docstring opens block", "Python", "\"\"\"Summary\nzz", {0, 2, 0, 0, 0});
        Row("py blank in docstring", "Python", "\"\"\"Summary\n\n   \nzz", {0, 4, 0, 0, 0});
        Row("py docstring closed", "Python", "\"\"\"a\nend of summary.\"\"\"\nzz", {1, 2, 0, 0, 0});
        Row("py closer alone", "Python", "\"\"\"a\n  \"\"\"  \nzz", {1, 2, 0, 0, 0});
        Row("py closer then code", "Python", "\"\"\"a\n\"\"\" + x\nzz", {2, 2, 0, 0, 1});
        Row("py docstring after code", "Python", "x = \"\"\"text\"\"\"\nzz", {2, 1, 0, 0, 1});
        Row("py opener after code opens no docstring", "Python", "x = \"\"\"text\nzz", {2, 1, 0, 0, 1});
        Row("py docstring then code", "Python", "\"\"\"a\"\"\" + x\nzz", {2, 1, 0, 0, 1});
        Row("py closed then reopened", "Python", "\"\"\"a\"\"\" \"\"\"b\nzz", {1, 2, 0, 0, 1});
        Row("py single-quote triples", "Python", "'''text'''", {1, 0, 0, 0, 0});
        Row("py quoted triple quotes", "Python", "x = '\"\"\"'\nzz", {2, 0, 0, 0, 0});
        Row("py hash line opens no block", "Python", "# x \"\"\"\nzz", {1, 1, 0, 0, 0});
        Row("py hash inside docstring", "Python", "\"\"\"doc # x\"\"\"\nzz", {1, 1, 0, 0, 0});
        Row("py hash in open docstring", "Python", "\"\"\"doc # x\nzz", {0, 2, 0, 0, 0});
        Row("py unclosed docstring", "Python", "\"\"\"a\nb\n\nc", {0, 4, 0, 0, 0});
        // JavaScript
        Row("js comment", "JavaScript", "// note", {0, 1, 0, 0, 0});
        Row("js todo", "JavaScript", "// TODO: fix", {0, 1, 1, 0, 0});
        Row("js todo lower case", "JavaScript", "// todo: fix", {0, 1, 1, 0, 0});
        Row("js todo without blank", "JavaScript", "//TODO: fix", {0, 1, 0, 0, 0});
        Row("js todo with nothing after", "JavaScript", "// TODO:  ", {0, 1, 0, 0, 0});
        Row("js mixed", "JavaScript", "x = 1; // note", {1, 1, 0, 0, 1});
        Row("js mixed todo", "JavaScript", "x = 1; // TODO: later", {1, 1, 1, 0, 1});
        Row("js double-quoted slashes", "JavaScript", "var p = \"a//b\";", {1, 0, 0, 0, 0});
        Row("js single-quoted slashes", "JavaScript", "var p = 'a//b';", {1, 0, 0, 0, 0});
        Row("js single quotes inside double", "JavaScript", "x = \"a '//' b\";", {1, 0, 0, 0, 0});
        Row("js escaped quote not recognised", "JavaScript", "s = \"a\\\"b // c\"", {1, 1, 0, 0, 1});
        Row("js block opens", "JavaScript", "/** Summary\nzz", {0, 2, 0, 0, 0});
        Row("js block then code", "JavaScript", "/* a */ x = 1;", {1, 1, 0, 0, 1});
        Row("js empty block", "JavaScript", "/**/", {0, 1, 0, 0, 0});
        Row("js code then block", "JavaScript", "x = 1; /* note */", {1, 1, 0, 0, 1});
        Row("js block after code opens nothing", "JavaScript", "x = 1; /* note\nzz\n", {2, 1, 0, 0, 1});
        Row("js closer alone", "JavaScript", "/*\n*/\nzz", {1, 2, 0, 0, 0});
        Row("js closer then code", "JavaScript", "/*\n*/ x = 1;\nzz", {2, 2, 0, 0, 1});
        Row("js closer outside block", "JavaScript", "*/", {1, 0, 0, 0, 0});
        Row("js block then line comment", "JavaScript", "/* c */ // d\nzz", {2, 1, 0, 0, 1});
        Row("js line comment opens no block", "JavaScript", "// a /* b\nzz", {1, 1, 0, 0, 0});
        // CSS
        Row("css rule then comment", "CSS", "a { color: red; } /* note\ncomment text", {2, 1, 0, 0, 1});
        Row("css whole comment", "CSS", "/* c */", {0, 1, 0, 0, 0});
        Row("css block", "CSS", "/* start\n\nmid\n*/\nzz", {1, 4, 0, 0, 0});
        Row("css comment then rule", "CSS", "/* c */ a {}", {1, 1, 0, 0, 1});
        Row("css closer outside block", "CSS", "*/", {1, 0, 0, 0, 0});
        Row("css quoted opener counts", "CSS", "a { content: '/*'; }\nzz", {2, 1, 0, 0, 1});
        Row("css never todo", "CSS", "/* // TODO: x #TODO: y */", {0, 1, 0, 0, 0});
        // HTML
        Row("html markup", "HTML", "<p>", {1, 0, 0, 0, 0});
        Row("html attribute holding opener", "HTML", "<a title=\"x<!--y\">", {1, 1, 0, 0, 1});
        Row("html three-line comment", "HTML", "<!--\ntext\n-->\nzz", {1, 3, 0, 0, 0});
        Row("html comment then markup", "HTML", "<!-- c --> <p>", {1, 1, 0, 0, 1});
        Row("html markup then comment", "HTML", "<p> <!-- c\nzz", {2, 1, 0, 0, 1});
        Row("html closer then markup", "HTML", "<!-- a\n--> <p>\nzz", {2, 2, 0, 0, 1});
        Row("html closer outside block", "HTML", "-->", {1, 0, 0, 0, 0});
        Row("html never todo", "HTML", "<!-- TODO: x -->", {0, 1, 0, 0, 0});
        // Java: C's markers, with text blocks of code and backslash escapes in quoted texts
        const QByteArray Q3 = "\"\"\"";
        Row("java todo", "Java", "// TODO: fix", {0, 1, 1, 0, 0});
        Row("java text block holds markers", "Java", "String s = " + Q3 + "\n  // no\n  /* nor this\n  " + Q3 + ";\nzz",
            {5, 0, 0, 0, 0});
        Row("java text block then comment", "Java", "s = " + Q3 + "\na\n" + Q3 + "; // done\nzz", {4, 1, 0, 0, 1});
        Row("java escaped quotes in a text block", "Java", "s = " + Q3 + "\n\\" + Q3 + " still text\n" + Q3 + ";\nzz",
            {4, 0, 0, 0, 0});
        Row("java escaped quote", "Java", "s = \"a\\\"b // c\";", {1, 0, 0, 0, 0});
        Row("java quote as a character", "Java", "c = '\"'; // q", {1, 1, 0, 0, 1});
        Row("java block then code", "Java", "/* a\n b */ x = 1;\nzz", {2, 2, 0, 0, 1});
        Row("java blocks do not nest", "Java", "/* a /* b */ c */\nzz", {2, 1, 0, 0, 1});
        Row("java unterminated block", "Java", "/* a\nb\n\nc", {0, 4, 0, 0, 0});
        // C/C++
        Row("cpp mixed", "C/C++", "int x; // n", {1, 1, 0, 0, 1});
        Row("cpp todo lower case", "C/C++", "// todo: x", {0, 1, 1, 0, 0});
        Row("cpp escaped quote before slashes", "C/C++", "s = \"\\\"//\";", {1, 0, 0, 0, 0});
        Row("cpp backslash in a comment", "C/C++", "/* C:\\*/ x();\nzz", {2, 1, 0, 0, 1});
        Row("cpp preprocessor", "C/C++", "#include <x> // y", {1, 1, 0, 0, 1});
        // C#: verbatim strings (quotes doubled, backslashes plain) and raw strings may span lines
        Row("cs verbatim string spans lines", "C#", "var s = @\"a\n// no\nb\";\nzz", {4, 0, 0, 0, 0});
        Row("cs verbatim backslash", "C#", "var p = @\"C:\\dir\\\"; // c", {1, 1, 0, 0, 1});
        Row("cs verbatim doubled quotes", "C#", "s = @\"say \"\"hi\"\" // x\";", {1, 0, 0, 0, 0});
        Row("cs interpolated verbatim", "C#", "var s = $@\"{a}\n// no\n\";\nzz", {4, 0, 0, 0, 0});
        Row("cs raw string", "C#", "var s = " + Q3 + "\n  // x\n  " + Q3 + ";\nzz", {4, 0, 0, 0, 0});
        // VB: "'" and REM statements
        Row("vb todo", "VB", "' TODO: fix", {0, 1, 1, 0, 0});
        Row("vb rem", "VB", "REM note", {0, 1, 0, 0, 0});
        Row("vb rem any case, todo", "VB", "Rem TODO: fix", {0, 1, 1, 0, 0});
        Row("vb rem alone", "VB", "rem", {0, 1, 0, 0, 0});
        Row("vb rem after colon", "VB", "x = 1 : REM note", {1, 1, 0, 0, 1});
        Row("vb rem as a word's start", "VB", "Remark = 1", {1, 0, 0, 0, 0});
        Row("vb rem quoted", "VB", "s = \"a: REM b\"", {1, 0, 0, 0, 0});
        Row("vb quoted apostrophe", "VB", "s = \"it's\"", {1, 0, 0, 0, 0});
        // PHP: "//" and "#", but "#[" begins an attribute
        Row("php hash todo", "PHP", "#TODO: x", {0, 1, 1, 0, 0});
        Row("php slash todo", "PHP", "// TODO: x", {0, 1, 1, 0, 0});
        Row("php attribute", "PHP", "#[Route('/')]", {1, 0, 0, 0, 0});
        Row("php mixed hash", "PHP", "$a = 1; # n", {1, 1, 0, 0, 1});
        Row("php quoted hash", "PHP", "$c = \"#fff\";", {1, 0, 0, 0, 0});
        Row("php doc block", "PHP", "/** doc\n * x\n */\nzz", {1, 3, 0, 0, 0});
        // Perl: POD, __END__ and __DATA__, "$#"
        Row("perl todo", "Perl", "#TODO: x", {0, 1, 1, 0, 0});
        Row("perl pod", "Perl", "=head1 NAME\n\nFoo # x\n=cut\nzz", {1, 4, 0, 0, 0});
        Row("perl pod in column 1 only", "Perl", " =head1 x\nzz", {2, 0, 0, 0, 0});
        Row("perl unterminated pod", "Perl", "=pod\nx\n", {0, 2, 0, 0, 0});
        Row("perl cut alone", "Perl", "=cut\nzz", {1, 1, 0, 0, 0});
        Row("perl assignment on its own line", "Perl", "$x\n= 1;", {2, 0, 0, 0, 0});
        Row("perl end", "Perl", "print 1;\n__END__\nfoo\n\nbar", {2, 3, 0, 0, 0});
        Row("perl data", "Perl", "__DATA__\nx # y", {1, 1, 0, 0, 0});
        Row("perl last index", "Perl", "for (0..$#a) {", {1, 0, 0, 0, 0});
        Row("perl escaped quote", "Perl", "print \"a\\\"#b\";", {1, 0, 0, 0, 0});
        // Ruby: =begin ... =end
        Row("ruby begin end", "Ruby", "=begin\ndoc\n\n=end\nzz", {1, 4, 0, 0, 0});
        Row("ruby begin in column 1 only", "Ruby", "  =begin\nzz", {2, 0, 0, 0, 0});
        Row("ruby unterminated begin", "Ruby", "=begin\nx", {0, 2, 0, 0, 0});
        Row("ruby interpolation", "Ruby", "puts \"#{x}\" # c", {1, 1, 0, 0, 1});
        Row("ruby interpolation alone", "Ruby", "puts \"#{x}\"", {1, 0, 0, 0, 0});
        // Delphi: two kinds of block, and compiler directives
        Row("pas braces", "Delphi", "{ x }", {0, 1, 0, 0, 0});
        Row("pas parentheses", "Delphi", "(* x *)", {0, 1, 0, 0, 0});
        Row("pas brace block", "Delphi", "{ a\nb\n}\nzz", {1, 3, 0, 0, 0});
        Row("pas other closer in a block", "Delphi", "(* a\nb } c\n*)\nzz", {1, 3, 0, 0, 0});
        Row("pas directive", "Delphi", "{$IFDEF DEBUG}", {1, 0, 0, 0, 0});
        Row("pas parenthesised directive", "Delphi", "(*$R+*)\nzz", {2, 0, 0, 0, 0});
        Row("pas directive then comment", "Delphi", "{$I x.inc} // c", {1, 1, 0, 0, 1});
        Row("pas comment then directive", "Delphi", "{ c } {$X}", {1, 1, 0, 0, 1});
        Row("pas quoted brace", "Delphi", "s := '{';\nzz", {2, 0, 0, 0, 0});
        Row("pas brace in parentheses", "Delphi", "(* { *) x\nzz", {2, 1, 0, 0, 1});
        Row("pas both kinds closed", "Delphi", "{a}(*b*)\nzz", {1, 1, 0, 0, 0});
        Row("pas other kind left open", "Delphi", "{a}(*b\n*) x", {1, 2, 0, 0, 1});
        Row("pas todo", "Delphi", "// TODO: x", {0, 1, 1, 0, 0});
        // COBOL: column 7, and "*>" outside literals
        Row("cobol star in column 7", "COBOL", "      * note", {0, 1, 0, 0, 0});
        Row("cobol slash in column 7", "COBOL", "      / page", {0, 1, 0, 0, 0});
        Row("cobol sequence number", "COBOL", "000100* note", {0, 1, 0, 0, 0});
        Row("cobol code", "COBOL", "       COMPUTE X = A * B.", {1, 0, 0, 0, 0});
        Row("cobol short line", "COBOL", "   *", {1, 0, 0, 0, 0});
        Row("cobol floating comment", "COBOL", "       MOVE A TO B. *> note", {1, 1, 0, 0, 1});
        Row("cobol floating comment line", "COBOL", "*> note", {0, 1, 0, 0, 0});
        Row("cobol quoted marker", "COBOL", "       DISPLAY \"*> no\".", {1, 0, 0, 0, 0});
        Row("cobol todo in column 7", "COBOL", "000200* TODO: fix", {0, 1, 1, 0, 0});
        Row("cobol floating todo", "COBOL", "       X. *> TODO: fix", {1, 1, 1, 0, 1});
        // Lisp
        Row("lisp todo", "Lisp", ";; TODO: x", {0, 1, 1, 0, 0});
        Row("lisp mixed", "Lisp", "(foo) ; x", {1, 1, 0, 0, 1});
        Row("lisp quoted semicolon", "Lisp", "(message \"a;b\")", {1, 0, 0, 0, 0});
        Row("lisp semicolon character", "Lisp", "(eq c ?\\;)", {1, 0, 0, 0, 0});
        Row("lisp quote character", "Lisp", "(list #\\\" \"a;b\")", {1, 0, 0, 0, 0});
        Row("lisp block", "Lisp", "#| a\nb\n|#\nzz", {1, 3, 0, 0, 0});
        Row("lisp blocks do not nest", "Lisp", "#| a #| b |# c |#\nzz", {2, 1, 0, 0, 1});
    }

    // Besides the counts, the language name is compared, because CountText is also what writes it
    // into the record that began empty.
    void classification()
    {
        QFETCH(QString, counter);
        QFETCH(QByteArray, text);
        QFETCH(TCounts, counts);
        const TSourceFile F = CountBytes(CounterNamed(counter), text);
        QCOMPARE(CountsOf(F), counts);
        CheckInvariants(F);
        QCOMPARE(F.LangName(), counter);
    }

    // Python texts in triple double quotes that begin after code on their line are strings: their
    // lines are code (or blank), and the line that closes one is no docstring opener. A closing
    // probe, a line of triple quotes then "zz", shows whether a string stayed open (two code lines)
    // or not (a docstring: two comment lines).
    void pythonStrings_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<TCounts>("counts"); // source, comment, todo, blank, mixed

        const auto Row = [](const char *AName, const QList<QByteArray> &ALines, TCounts ACounts) {
            QTest::newRow(AName) << ALines << ACounts;
        };
        // A QByteArray and not a literal, so that joining it to a literal with + makes a new text;
        // two literals cannot be added.
        const QByteArray Q3 = "\"\"\"";
        // mixed, code, code, blank, code, code
        Row("assigned", {"x = " + Q3, "abc", Q3, "", "def g():", "    return 1"}, {5, 1, 0, 1, 1});
        // code, mixed, code, code, code
        Row("returned", {"def f():", "    return " + Q3, "    text", "    " + Q3, "x = 1"}, {5, 1, 0, 0, 1});
        // mixed, code, code, code
        Row("argument", {"foo(" + Q3, "a # b", Q3 + ")", "zz"}, {4, 1, 0, 0, 1});
        Row("f-string", {"help = f" + Q3, "{x}", Q3 + ".strip()", "zz"}, {4, 1, 0, 0, 1});
        Row("raw bytes after code", {"x = rb" + Q3, "# not a comment", Q3, "zz"}, {4, 1, 0, 0, 1});
        // Blank lines in a string stay blank, while in a docstring they are comments, as "raw
        // bytes docstring" shows. Here the lines are mixed, blank, blank and code: 2 source, 1
        // comment, 2 blank.
        Row("blank lines in a string", {"x = (" + Q3, "", "   ", Q3 + ")"}, {2, 1, 0, 2, 1});
        // A prefixed docstring is a docstring: comment, comment, comment, then code.
        Row("raw docstring", {"r" + Q3 + "Summary.", "More.", Q3, "zz"}, {1, 3, 0, 0, 0});
        Row("raw bytes docstring", {"rb" + Q3 + "a", "", Q3, "zz"}, {1, 3, 0, 0, 0});
        // One or two prefix letters are accepted in any case, and the line still counts as
        // starting with its docstring. Being closed on the same line, it leaves "zz" as code.
        Row("upper-case prefix one-line docstring", {"U" + Q3 + "Summary." + Q3, "zz"}, {1, 1, 0, 0, 0});
        Row("mixed-case two-letter prefix", {"Fr" + Q3 + "a", Q3, "zz"}, {1, 2, 0, 0, 0});
        // Three letters are no prefix: the line opens a string after code.
        Row("three letters are code", {"rbf" + Q3 + "a", Q3, "zz"}, {3, 1, 0, 0, 1});
        // The text inside is the string's: no comment, no TODO, no block.
        Row("string holding hash", {"s = " + Q3 + "a # b", "# heading", "#TODO: no", Q3, "zz"}, {5, 1, 0, 0, 1});
        // Triple single quotes neither close the string nor open anything within it. After the
        // mixed first line come four lines of code, which gives 5 source lines in all.
        Row("string holding single-quote triples", {"s = " + Q3, "it's '''", "'''", Q3, "zz"}, {5, 1, 0, 0, 1});
        Row("string closed after a TODO marker", {"x = " + Q3, "#TODO: not a comment" + Q3, "zz"}, {3, 1, 0, 0, 1});
        // The code after the closing quotes: a comment makes the line mixed, and a TODO marker
        // after that "#" a TODO line.
        Row("closing line with comment", {"x = " + Q3, "a", Q3 + ")  # done", "zz"}, {4, 2, 0, 0, 2});
        Row("closing line with todo", {"x = " + Q3, "a", Q3 + "  #TODO: check", "zz"}, {4, 2, 1, 0, 2});
        Row("closing line with lower-case todo", {"x = " + Q3, Q3 + " #todo: check", "zz"}, {3, 2, 1, 0, 2});
        Row("closing line with spaced todo", {"x = " + Q3, Q3 + " # TODO: check", "zz"}, {3, 2, 0, 0, 2});
        Row("todo marker quoted before the comment", {"x = " + Q3, Q3 + " + \"#TODO:\"  # x", "zz"}, {3, 2, 0, 0, 2});
        // The second line closes one string and opens another, so "c" is code and the fourth line
        // closes the second string. That makes 4 source lines, the first of them mixed. The lone
        // quotes then open a docstring, and with "zz" the comments reach 1 + 2 = 3.
        Row("closing line opens the next string", {"x = " + Q3, Q3 + ", " + Q3, "c", Q3 + ")", Q3, "zz"},
            {4, 3, 0, 0, 1});
        Row("closing line closes a second string", {"x = " + Q3, Q3 + " + " + Q3 + "b" + Q3, Q3, "zz"},
            {2, 3, 0, 0, 1});
        // mixed, code, code, code, code, code
        Row("hash quoted before the opener", {"x = \"#\" + " + Q3, "a # b", Q3 + ", " + Q3, "c", Q3 + ")", "y = 1"},
            {6, 1, 0, 0, 1});
        // The escaped quote has to be passed over when looking for the opener. If the opener were
        // missed, "a" would still be code, but the lone quotes would open a docstring and turn
        // themselves and "zz" into comments.
        Row("escaped quote before the opener", {"s = \"it\\\"s\" + " + Q3, "a", Q3, "zz"}, {4, 1, 0, 0, 1});
        // What opens no string: quotes in a comment, in a ''' string, after an unclosed quote, a
        // string closed on its line, and closing quotes inside a docstring.
        Row("opener in a comment", {"x = 1  # " + Q3, Q3, "zz"}, {1, 3, 0, 0, 1});
        Row("opener in a single-quote triple", {"x = '''a " + Q3 + " b'''", Q3, "zz"}, {1, 2, 0, 0, 0});
        Row("opener after an unclosed quote", {"x = 'it" + Q3, Q3, "zz"}, {1, 3, 0, 0, 1});
        Row("string closed on its line", {"x = " + Q3 + "text" + Q3, Q3, "zz"}, {1, 3, 0, 0, 1});
        // Inside a docstring the quotes after "x = " close it and open no string, so that line is
        // a comment too. The next line then opens a new docstring, which takes in "zz".
        Row("closer after text in a docstring", {Q3 + "a", "x = " + Q3, Q3, "zz"}, {0, 4, 0, 0, 0});
        // A string never closed stays open to the end: mixed, code, blank, code.
        Row("never closed", {"x = " + Q3, "a", "", "# b"}, {3, 1, 0, 1, 1});
        // A docstring after a string is one as before: blank lines in it are comments.
        Row("docstring after a string", {"x = " + Q3, Q3, Q3 + "Doc.", "", Q3, "zz"}, {3, 4, 0, 0, 1});
    }

    void pythonStrings()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(TCounts, counts);
        const TSourceFile F = CountBytes(*FPython, lines.join('\n'));
        // Works only while no row ends in an empty entry, since the lines are joined without a
        // final break and a break at the very end starts no further line.
        QCOMPARE(F.NominalLines(), int(lines.size()));
        QCOMPARE(CountsOf(F), counts);
        CheckInvariants(F);
    }

    // Realistic files whose every line was classified by hand.
    void sampleFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("langIndex");
        QTest::addColumn<int>("nominal");
        QTest::addColumn<TCounts>("counts");
        // The row names are more than labels: sampleFiles looks up the counter by them. The
        // numbers of a row have to agree with each other as well, here 6 + 9 + 2 - 3 = 14 lines.
        QTest::newRow("Python") << "sample.py" << 3 << 14 << TCounts{6, 9, 2, 2, 3};
        QTest::newRow("JavaScript") << "sample.js" << 5 << 12 << TCounts{6, 7, 1, 2, 3};
        QTest::newRow("CSS") << "sample.css" << 11 << 9 << TCounts{4, 6, 0, 1, 2};
        QTest::newRow("HTML") << "sample.html" << 12 << 11 << TCounts{6, 5, 0, 1, 1};
    }

    void sampleFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, langIndex);
        QFETCH(int, nominal);
        QFETCH(TCounts, counts);
        const TMarkerCounter &Counter = CounterNamed(QString::fromLatin1(QTest::currentDataTag()));
        TSourceFile F;
        // QMK_TEST_DATA has to be a string literal, because it is joined with the "/" at compile
        // time.
        F.SetFileName(QStringLiteral(QMK_TEST_DATA "/") + file);
        // Unlike most other tests, this one goes through the file on disk, so it covers the
        // reading, the language index and the counting together.
        Counter.CountSourceFile(F);
        QCOMPARE(F.LangIndex(), langIndex);
        QCOMPARE(F.NominalLines(), nominal);
        QCOMPARE(CountsOf(F), counts);
        // Only the length is checked, 32 hex characters for the 16 bytes of an MD5; the values
        // themselves are covered by the reading and fingerprint tests.
        QCOMPARE(F.FileMD5().size(), 32);
    }

    // Real-looking files of the other languages, each stating the figures it must give in its
    // first line: adding a case is adding a file.
    void fixtureFiles_data()
    {
        QTest::addColumn<QString>("file");
        const QDir Folder(QStringLiteral(QMK_TEST_DATA "/counters"));
        QVERIFY(!Folder.entryList(QDir::Files).isEmpty());
        for (const QString &Name : Folder.entryList(QDir::Files))
            QTest::newRow(qPrintable(Name)) << Folder.filePath(Name);
    }

    void fixtureFiles()
    {
        QFETCH(QString, file);
        QFile F(file);
        QVERIFY(F.open(QIODevice::ReadOnly));
        const QRegularExpressionMatch Expected =
            QRegularExpression(QStringLiteral("expect: lines=(\\d+) source=(\\d+) comment=(\\d+) todo=(\\d+) "
                                              "blank=(\\d+) mixed=(\\d+)"))
                .match(QString::fromUtf8(F.readLine()));
        QVERIFY2(Expected.hasMatch(), "no figures in the first line");
        const auto Figure = [&Expected](int AIndex) { return Expected.captured(AIndex).toInt(); };
        TCounterRegistry Registry;
        Registry.AddStandardCounters();
        TSourceFile Record;
        Record.SetFileName(file);
        Registry.CountSourceFile(Record);
        QVERIFY2(!Record.LangName().isEmpty(), "no counter claims the file");
        QCOMPARE(Record.NominalLines(), Figure(1));
        QCOMPARE(CountsOf(Record), (TCounts{Figure(2), Figure(3), Figure(4), Figure(5), Figure(6)}));
        CheckInvariants(Record);
    }

    // How bytes become lines, and the fingerprint of those lines (as ASCII with "?" for any
    // other character).
    void reading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<QByteArray>>("ascii");

        using L = QList<QByteArray>;
        QTest::newRow("empty file") << QByteArray() << 0 << L{};
        QTest::newRow("one empty line") << QByteArray("\n") << 1 << L{""};
        QTest::newRow("no final break") << QByteArray("abc") << 1 << L{"abc"};
        QTest::newRow("final break") << QByteArray("abc\n") << 1 << L{"abc"};
        QTest::newRow("two lines") << QByteArray("abc\n\n") << 2 << L{"abc", ""};
        QTest::newRow("CR LF") << QByteArray("abc\r\n\r\n") << 2 << L{"abc", ""};
        QTest::newRow("lone CR") << QByteArray("abc\r\r") << 2 << L{"abc", ""};
        QTest::newRow("mixed breaks") << QByteArray("a\r\nb\rc\nd\n\r") << 5 << L{"a", "b", "c", "d", ""};
        QTest::newRow("trimmed") << QByteArray(" \tabc \x01\x1f") << 1 << L{"abc"};
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                  "abc")
                                    << 1 << L{"abc"};
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                                 "a\0b\0\n\0c\0",
                                                 10)
                                   << 2 << L{"ab", "c"};
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0b\0\r\0\n\0c", 12) << 2 << L{"ab", "c"};
        QTest::newRow("UTF-16 odd last byte") << QByteArray("\xFF\xFE"
                                                            "a\0b",
                                                            5)
                                              << 1 << L{"a"};
        QTest::newRow("NUL ends the text") << QByteArray("abc\0def\nghi", 11) << 1 << L{"abc"};
        QTest::newRow("UTF-16 NUL ends the text") << QByteArray("\xFF\xFE"
                                                                "a\0\0\0b\0",
                                                                8)
                                                  << 1 << L{"a"};
        QTest::newRow("UTF-8 two-byte") << QByteArray("caf\xC3\xA9") << 1 << L{"caf?"};
        QTest::newRow("UTF-8 four-byte") << QByteArray("x\xF0\x9F\x98\x80y") << 1 << L{"x?y"};
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x80\nb") << 2 << L{"caf? ?", "b"};
        // Bytes above ASCII after runs that are checked many bytes at a time: one character in
        // UTF-8, three in Windows-1252 once a byte is not UTF-8.
        for (const int Run : {31, 32, 33, 70}) {
            const QByteArray A(Run, 'a');
            QTest::newRow(qPrintable(QStringLiteral("UTF-8 after %1 ASCII").arg(Run)))
                << A + "\xC3\xA9" << 1 << L{A + "?"};
            QTest::newRow(qPrintable(QStringLiteral("Windows-1252 after %1 ASCII").arg(Run)))
                << A + "\xC3\xA9\xFF" << 1 << L{A + "???"};
        }
        QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF") << 1 << L{"??"};
        QTest::newRow("encoded surrogate is not UTF-8") << QByteArray("\xED\xA0\x80") << 1 << L{"???"};
        QTest::newRow("UTF-16 surrogate pair") << QByteArray("\xFF\xFE"
                                                             "\x3D\xD8\x00\xDE"
                                                             "a\0",
                                                             8)
                                               << 1 << L{"?a"};
        QTest::newRow("UTF-16 lone surrogate") << QByteArray("\xFF\xFE"
                                                             "\x3D\xD8"
                                                             "a\0",
                                                             6)
                                               << 1 << L{"?a"};
        QTest::newRow("malformed after UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                                                  "a\xFF"
                                                                  "b")
                                                    << 1 << L{"a?b"};
    }

    void reading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        QFETCH(QList<QByteArray>, ascii);
        // One counter is enough here, as the line splitting and the fingerprint do not depend on
        // the language; fingerprintExamples compares two others.
        const TSourceFile F = CountBytes(*FPython, bytes);
        QCOMPARE(F.NominalLines(), lines);
        QCOMPARE(F.FileMD5(), ExpectedFingerprint(ascii));
        CheckInvariants(F);
    }

    void fingerprintExamples()
    {
        // Fixed values that do not come from ExpectedFingerprint, so a mistake made alike in the
        // helper and in the counters would show. The first is the MD5 of no bytes at all, the text
        // of one blank line.
        QCOMPARE(CountBytes(*FPython, "\n").FileMD5(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
        QCOMPARE(CountBytes(*FPython, "abc").FileMD5(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
        QCOMPARE(CountBytes(*FPython, "abc\n\n").FileMD5(), QStringLiteral("1CEB3E00BFA610E1C55453734A5C6B7E"));
        QCOMPARE(MD5Hex(u"abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
        // One character is two bytes of UTF-8, the other two units of UTF-16, yet each is hashed
        // as one "?".
        QCOMPARE(MD5Hex(QString::fromUtf8("\xC3\xA9\xF0\x9F\x98\x80")), MD5Hex(u"??"));
        // The same lines give the same fingerprint in every counter.
        QCOMPARE(CountBytes(*FHTML, "a\n b").FileMD5(), CountBytes(*FJavaScript, "a\r\nb ").FileMD5());
    }

    // Long lines and many lines run through the same loop as short ones.
    void largeText()
    {
        QByteArray Text;
        QList<QByteArray> Ascii;
        int Mixed = 0; // code followed by a comment; a comment alone is no mixed line
        for (int I = 0; I < 3000; ++I) {
            const QByteArray Line = QByteArray(I % 200, 'x') + (I % 7 ? "" : "  # c");
            // Both breaks begin with CR, so a lone CR before an empty line is never followed
            // directly by LF and cannot merge with the next break. That keeps the number of lines
            // at exactly 3000.
            Text += Line + (I % 3 ? "\r\n" : "\r");
            Ascii.append(Line.trimmed());
            // Adds 1 where the condition holds. Of the 429 multiples of 7 below 3000, the three
            // that are also multiples of 200 (0, 1400 and 2800) drop out, which leaves 426.
            Mixed += I % 7 == 0 && I % 200 != 0;
        }
        const TSourceFile F = CountBytes(*FPython, Text);
        QCOMPARE(F.NominalLines(), 3000);
        QCOMPARE(F.MixedLines(), Mixed);
        QCOMPARE(F.FileMD5(), ExpectedFingerprint(Ascii));
    }

    void stripEnclosed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("startTag");
        QTest::addColumn<QByteArray>("endTag");
        // The text after a single step of the rule, while "all" is the text once no step changes
        // it any more. Where no span is complete, both equal the input.
        QTest::addColumn<QByteArray>("once");
        QTest::addColumn<QByteArray>("all");
        QTest::newRow("no start tag") << QByteArray("abc") << QByteArray("'") << QByteArray("'") << QByteArray("abc")
                                      << QByteArray("abc");
        QTest::newRow("no end tag") << QByteArray("a 'b") << QByteArray("'") << QByteArray("'") << QByteArray("a 'b")
                                    << QByteArray("a 'b");
        // The first step finds 'a' and removes both of its copies, leaving 'b' for the second
        // step. A version removing one place at a time would differ in "once" but not in "all".
        QTest::newRow("identical spans go at once")
            << QByteArray("'a' x 'a' y 'b'") << QByteArray("'") << QByteArray("'") << QByteArray(" x  y 'b'")
            << QByteArray(" x  y ");
        // The first two quotes are a complete span with nothing inside. The third has no partner
        // and stays.
        QTest::newRow("empty span") << QByteArray("'''") << QByteArray("'") << QByteArray("'") << QByteArray("'")
                                    << QByteArray("'");
        QTest::newRow("block tags") << QByteArray("/* a */ b /* a */ /* c") << QByteArray("/*") << QByteArray("*/")
                                    << QByteArray(" b  /* c") << QByteArray(" b  /* c");
        QTest::newRow("triple quotes") << QByteArray("\"\"\"a\"\"\"\"\"\"a\"\"\" x") << QByteArray("\"\"\"")
                                       << QByteArray("\"\"\"") << QByteArray(" x") << QByteArray(" x");
        // Texts are compared byte by byte: the two letters share their first byte but not their
        // second, so the spans go in separate steps.
        QTest::newRow("non-ASCII spans differ") << QByteArray("'\xC3\xA9' '\xC3\xBC'") << QByteArray("'")
                                                << QByteArray("'") << QByteArray(" '\xC3\xBC'") << QByteArray(" ");
    }

    // The rule, by the reference, and the stripping the counters use, which must end the same,
    // whether it takes the steps one by one or through its index from the start.
    void stripEnclosed()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, startTag);
        QFETCH(QByteArray, endTag);
        QFETCH(QByteArray, once);
        QFETCH(QByteArray, all);
        std::string S = text.toStdString();
        // The reference changes the text in place and returns whether it did, which must be so
        // exactly when "once" differs from the input.
        QCOMPARE(ReferenceStripEnclosed(S, startTag.toStdString(), endTag.toStdString()), text != once);
        QCOMPARE(QByteArray::fromStdString(S), once);
        S = text.toStdString();
        ReferenceStripAllEnclosed(S, startTag.toStdString(), endTag.toStdString());
        QCOMPARE(QByteArray::fromStdString(S), all);
        // The value limits the work done step by step before the index takes over: 0 brings the
        // index in at once, while 1000 is far more than these short texts are long.
        for (const size_t ScanWork : {size_t(0), size_t(1000)}) {
            TStrippedText Stripped(std::string_view(text.constData(), size_t(text.size())));
            StripEnclosedSpans(Stripped, startTag.toStdString(), endTag.toStdString(), ScanWork);
            QCOMPARE(QByteArray::fromStdString(Stripped.Text()), all);
        }
    }

    // A text with removed characters, against a plain model of it: what is present, the ways from
    // a position to the next and previous present one (over runs long and short, and runs joined
    // by a removal between them), and finding a text across removed characters.
    void strippedTextAgreesWithModel()
    {
        // A fixed seed gives the same texts on each run, so a failing round can be repeated.
        QRandomGenerator Random(20261216);
        for (int Round = 0; Round < 200; ++Round) {
            std::string Base(size_t(Random.bounded(1, 3000)), ' ');
            // The literal holds seven characters, and bounded(7) gives 0 to 6, so its closing NUL
            // is never picked. Upper and lower case are both there for the ContainsUpper check.
            for (char &C : Base)
                C = "abAB*/ "[Random.bounded(7)];
            TStrippedText Text(Base);
            std::vector<char> Present(Base.size(), true);
            for (int Removal = Random.bounded(40); Removal > 0; --Removal) {
                const size_t First = Text.Next(size_t(Random.bounded(int(Base.size()))));
                // The size of the base text stands for "nothing present from here on", so there is
                // nothing to remove in this turn.
                if (First == Base.size())
                    continue;
                // From a few characters to a few hundred, present or not in between.
                size_t Last = std::min(Base.size() - 1, First + size_t(Random.bounded(Random.bounded(2) ? 8 : 600)));
                Last = Text.Prev(Last);
                // Both ends are included, hence the + 1 when the model is filled. The range may
                // cover characters removed earlier; they simply stay removed, and the runs around
                // them grow together.
                Text.Remove(First, Last);
                std::fill(Present.begin() + std::ptrdiff_t(First), Present.begin() + std::ptrdiff_t(Last) + 1, false);
            }
            std::string Model;
            for (size_t I = 0; I < Base.size(); ++I)
                if (Present[I])
                    Model += Base[I];
            QCOMPARE(QByteArray::fromStdString(Text.Text()), QByteArray::fromStdString(Model));
            QCOMPARE(Text.Size(), Model.size());
            // The model's next and previous present positions, from each end in one pass.
            std::vector<size_t> Next(Base.size() + 1, Base.size()), Prev(Base.size(), TStrippedText::npos);
            // Goes from the back, so the answer for the following position is already known; the
            // extra last element holds the size as the end mark. For three characters with the
            // middle one removed, Next becomes 0, 2, 2, 3 and Prev becomes 0, 0, 2.
            for (size_t I = Base.size(); I-- > 0;)
                Next[I] = Present[I] ? I : Next[I + 1];
            for (size_t I = 0; I < Base.size(); ++I)
                Prev[I] = Present[I] ? I : I > 0 ? Prev[I - 1] : TStrippedText::npos;
            for (size_t I = 0; I < Base.size(); ++I) {
                QCOMPARE(Text.IsPresent(I), bool(Present[I]));
                // From a removed position only where a run begins or ends.
                if (Present[I] || I == 0 || Present[I - 1])
                    QCOMPARE(Text.Next(I), Next[I]);
                // The mirror image of the check above: Prev is asked from a removed position only
                // if it is the last of its run, as Next is only from the first.
                if (Present[I] || I + 1 == Base.size() || Present[I + 1])
                    QCOMPARE(Text.Prev(I), Prev[I]);
            }
            for (const char *Needle : {"a", "ab", "*/", "/*", "bA*", "a a", "BBB"}) {
                // The two searches count differently: the model gives a position among the present
                // characters, Find one in the base text. If the first of "/ab" is removed, "a" is
                // at 0 in the model and at 1 in the base, with 0 present characters before it.
                const size_t At = Model.find(Needle);
                const size_t Found = Text.Find(Needle);
                QCOMPARE(Found == TStrippedText::npos, At == std::string::npos);
                if (Found != TStrippedText::npos) {
                    // The same occurrence: as many present characters before it.
                    QCOMPARE(size_t(std::count(Present.begin(), Present.begin() + std::ptrdiff_t(Found), true)), At);
                }
                // ContainsUpper is given a needle already in upper case. The model is raised in
                // the same way, for ASCII letters only, so the outcome does not depend on a
                // locale.
                std::string Upper = Needle;
                std::transform(Upper.begin(), Upper.end(), Upper.begin(),
                               [](char C) { return C >= 'a' && C <= 'z' ? char(C - 32) : C; });
                std::string UpperModel = Model;
                std::transform(UpperModel.begin(), UpperModel.end(), UpperModel.begin(),
                               [](char C) { return C >= 'a' && C <= 'z' ? char(C - 32) : C; });
                QCOMPARE(Text.ContainsUpper(Upper), UpperModel.find(Upper) != std::string::npos);
            }
        }
    }

    // The quick way of stripping quoted texts gives what StripEnclosed gives, step by step.
    void stripAllQuotedAgreesWithStripEnclosed()
    {
        QRandomGenerator Random(20261215);
        // The quote is listed twice, so about a third of the characters are quotes. The
        // terminating NUL is left out below by the - 1.
        const char Alphabet[] = "''ab/ ";
        for (int Round = 0; Round < 20000; ++Round) {
            std::string S(size_t(Random.bounded(24)), ' ');
            for (char &C : S)
                C = Alphabet[Random.bounded(int(sizeof(Alphabet) - 1))];
            // A copy, because the reference for enclosed texts works in place, whereas the quick
            // way returns its result and needs the original text.
            std::string Expected = S;
            ReferenceStripAllEnclosed(Expected, "'", "'");
            QCOMPARE(QByteArray::fromStdString(ReferenceStripAllQuoted(S, '\'')), QByteArray::fromStdString(Expected));
        }
    }

    // Quoted texts stripped on the chain of quotes as the rule strips them: short texts against the
    // rule itself, long ones rich in equal quoted texts against the map of quoted texts, texts with
    // characters removed before (as the other quote character's texts are) against the rest.
    void quotedSpansAgreeWithRule()
    {
        QRandomGenerator Random(20270104);
        const char *Pieces[] = {"'", "'", "'", "a", "b", " ", "ab", "'a'", "'ab'", "'b'a"};
        for (int Round = 0; Round < 3000; ++Round) {
            std::string S;
            const int Length = Random.bounded(Round % 10 == 0 ? 3000 : 40);
            while (int(S.size()) < Length)
                S += Pieces[Random.bounded(int(std::size(Pieces)))];
            TStrippedText Stripped(S);
            for (int Removal = Round % 3 ? 0 : Random.bounded(5); Removal > 0 && !S.empty(); --Removal) {
                const size_t First = Stripped.Next(size_t(Random.bounded(int(S.size()))));
                if (First < S.size())
                    Stripped.Remove(First, Stripped.Prev(std::min(S.size() - 1, First + size_t(Random.bounded(6)))));
            }
            const std::string Before = Stripped.Text();
            std::string Expected = Before;
            if (Length < 100)
                ReferenceStripAllEnclosed(Expected, "'", "'");
            else
                Expected = ReferenceStripAllQuoted(Before, '\'');
            StripQuotedSpans(Stripped, '\'');
            if (Stripped.Text() != Expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                     .arg(QString::fromStdString(Before), QString::fromStdString(Stripped.Text()),
                                          QString::fromStdString(Expected))));
            QCOMPARE(Stripped.Size(), Expected.size());
        }
    }

    // Random texts rich in the tags, stripped by the rule and by the counters' stripping with the
    // index taking over at once, after a few steps, or never. The pairs of tags include ones that
    // overlap themselves or each other, as "/*" and "*/" do in "/*/", and the triple quotes.
    void stripEnclosedSpansAgreesWithRule_data()
    {
        QTest::addColumn<QByteArray>("startTag");
        QTest::addColumn<QByteArray>("endTag");
        QTest::newRow("single quote") << QByteArray("'") << QByteArray("'");
        QTest::newRow("block comment") << QByteArray("/*") << QByteArray("*/");
        QTest::newRow("markup comment") << QByteArray("<!--") << QByteArray("-->");
        QTest::newRow("triple quotes") << QByteArray("\"\"\"") << QByteArray("\"\"\"");
        QTest::newRow("tags overlapping each other") << QByteArray("ab") << QByteArray("ba");
        QTest::newRow("tags overlapping themselves") << QByteArray("aa") << QByteArray("aa");
        // A search for the end tag that began inside the start tag would find "ab" in "aba"
        // itself; it has to begin after the whole start tag.
        QTest::newRow("end tag inside start tag") << QByteArray("aba") << QByteArray("ab");
    }

    void stripEnclosedSpansAgreesWithRule()
    {
        QFETCH(QByteArray, startTag);
        QFETCH(QByteArray, endTag);
        const std::string A = startTag.toStdString(), B = endTag.toStdString();
        std::vector<std::string> Pieces{A, B, A, B, "x", " "};
        for (const char C : A + B)
            Pieces.emplace_back(1, C);
        QRandomGenerator Random(quint32(qHash(startTag + endTag)));
        for (int Round = 0; Round < 6000; ++Round) {
            std::string S;
            // Every tenth text may reach about 400 characters, the odd rounds about 120 and the
            // rest about 30. The last piece may carry a text slightly past the length drawn.
            const int Length = Random.bounded(Round % 10 == 0 ? 400 : Round % 2 ? 120 : 30);
            while (int(S.size()) < Length)
                S += Pieces[size_t(Random.bounded(int(Pieces.size())))];
            std::string Expected = S;
            ReferenceStripAllEnclosed(Expected, A, B);
            for (const size_t ScanWork : {size_t(0), size_t(Random.bounded(40)), size_t(1) << 20}) {
                // Built anew for each limit, since stripping changes the object; the runs must
                // start from the same text to be comparable.
                TStrippedText Stripped(S);
                StripEnclosedSpans(Stripped, A, B, ScanWork);
                // Compared by hand so that the message, with the input and the limit, is put
                // together only for a failure and not in thousands of successful rounds.
                if (Stripped.Text() != Expected)
                    QFAIL(qPrintable(
                        QStringLiteral("%1 after %2 characters of steps: %3 instead of %4")
                            .arg(QString::fromStdString(S))
                            .arg(ScanWork)
                            .arg(QString::fromStdString(Stripped.Text()), QString::fromStdString(Expected))));
            }
        }
    }

    // Whole files of random lines, rich in every counter's markers, counted as the reference counts
    // them: every line's class, the state carried to the next line, TODO lines and fingerprint.
    void countsAgreeWithReference_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("longestLine");
        for (const TCounterLanguage &Language : CounterLanguages()) {
            const QString Name = QString::fromLatin1(Language.Name);
            QTest::newRow(Language.Name) << Name << 3000 << 40;
            QTest::newRow(qPrintable(Name + QStringLiteral(", long lines"))) << Name << 40 << 3000;
        }
    }

    // The pieces of the random lines: the markers of the first four counters, and for the others
    // also their own markers and what their own rules look for; of the others' lines, a third
    // begin with one of those (AStarts).
    static QList<QByteArray> PiecesOf(const TMarkerCounter &ACounter, QList<QByteArray> &AStarts)
    {
        QList<QByteArray> Pieces{"/*", "*/", "//", "#",      "'",      "\"",     "\"\"\"",    "<!--", "-->",
                                 "<",  "!",  "-",  ">",      "*",      "/",      "r",         "b",    "x",
                                 "y",  " ",  " ",  "TODO: ", "todo: ", "#TODO:", "// TODO: ", "\\"};
        if (ACounter.GetName() == u"Python" || ACounter.GetName() == u"JavaScript" || ACounter.GetName() == u"CSS"
            || ACounter.GetName() == u"HTML")
            return Pieces;
        const auto Add = [&AStarts](std::string_view AMarker) {
            if (!AMarker.empty())
                AStarts.append(QByteArray(AMarker.data(), qsizetype(AMarker.size())));
        };
        const TCounterMarkers &M = ACounter.Markers();
        for (const std::string_view C : M.LineComments)
            Add(C);
        for (const TBlockMarkers &B : M.Blocks) {
            Add(B.Opener);
            Add(B.Closer);
        }
        for (const TStringMarkers &S : M.Strings)
            Add(S.Opener);
        for (const std::string_view T : M.ToDos)
            Add(T);
        AStarts << "$"
                << "REM "
                << "rem"
                << "=pod"
                << "=cut"
                << "=begin"
                << "=end"
                << "__END__"
                << "      *"
                << "      /";
        return Pieces + AStarts + QList<QByteArray>{"[", "@", ":"};
    }

    void countsAgreeWithReference()
    {
        QFETCH(QString, counter);
        QFETCH(int, files);
        QFETCH(int, longestLine);
        const TMarkerCounter &Counter = CounterNamed(counter);
        QList<QByteArray> Starts;
        const QList<QByteArray> Pieces = PiecesOf(Counter, Starts);
        const char *Breaks[] = {"\n", "\n", "\n", "\r\n", "\r"};
        QRandomGenerator Random(quint32(qHash(counter)) + quint32(longestLine));
        for (int File = 0; File < files; ++File) {
            QByteArray Text;
            for (int Line = Random.bounded(1, 8); Line > 0; --Line) {
                const int Length = Random.bounded(longestLine);
                QByteArray L;
                if (!Starts.isEmpty() && Random.bounded(3) == 0)
                    L = Starts[Random.bounded(int(Starts.size()))];
                while (L.size() < Length)
                    L += Pieces[Random.bounded(int(Pieces.size()))];
                Text += L + Breaks[Random.bounded(int(std::size(Breaks)))];
            }
            TSourceText Source;
            DecodeSourceText(std::string_view(Text.constData(), size_t(Text.size())), Source);
            TSourceFile F;
            Counter.CountText(Source, F);
            const TReferenceCounts Expected = ReferenceCount(Counter, Source);
            const TReferenceCounts Got{F.NominalLines(), F.SourceLines(), F.CommentLines(), F.ToDoLines(),
                                       F.BlankLines(),   F.MixedLines(),  F.FileMD5()};
            if (!(Got == Expected))
                QFAIL(qPrintable(QStringLiteral("%1 counted as %2 instead of %3")
                                     .arg(QString::fromLatin1(Text.toPercentEncoding(" /*#'\"<!->\\")), CountsText(Got),
                                          CountsText(Expected))));
        }
    }

    // The lines of the shapes that once took minutes: each span different, quoted texts side by side.
    void longLinesAgreeWithReference_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QByteArray>("line");
        QByteArray Blocks, Markup, Quotes, Strings, Numbered, SameInner;
        // The number makes the spans differ. Copies of one span would go in a single step, whereas
        // 3000 different ones need a step each when taken one by one.
        for (int I = 0; I < 3000; ++I) {
            Blocks += "/*" + QByteArray::number(I) + "*/";
            Markup += "<!--" + QByteArray::number(I) + "-->";
            Quotes += "''";
            // Pairs of double and single quotes take turns, so that the two kinds of quoting are
            // mixed along the whole line.
            Strings += I % 2 ? "\"\"" : "''";
            Numbered += "'" + QByteArray::number(I) + "'";
            SameInner += "/* " + QByteArray::number(I) + " /*a*/";
        }
        QTest::newRow("JavaScript blocks") << QStringLiteral("JavaScript") << Blocks;
        QTest::newRow("CSS blocks") << QStringLiteral("CSS") << Blocks;
        QTest::newRow("HTML comments") << QStringLiteral("HTML") << Markup;
        QTest::newRow("Python quotes and a comment") << QStringLiteral("Python") << "x = " + Quotes + " # c";
        QTest::newRow("JavaScript strings and a comment") << QStringLiteral("JavaScript") << "x = " + Strings + " // c";
        QTest::newRow("JavaScript blocks then code") << QStringLiteral("JavaScript") << Blocks + " x";
        // The last opener has no end. Whether it leaves a block open for the next line is seen on
        // the "zz" that the test appends.
        QTest::newRow("CSS blocks, one left open") << QStringLiteral("CSS") << Blocks + "/* x";
        // Openers stacked over spans that the steps take one by one, groups alike inside and not
        // outside, quoted texts all different.
        QTest::newRow("CSS stack of openers")
            << QStringLiteral("CSS") << Blocks + QByteArray("/* ").repeated(3000) + Blocks;
        QTest::newRow("CSS same inner spans") << QStringLiteral("CSS") << SameInner;
        QTest::newRow("JavaScript numbered quotes") << QStringLiteral("JavaScript") << "x = " + Numbered + " // c";
        QTest::newRow("Python numbered quotes") << QStringLiteral("Python") << "x = " + Numbered + " # c";
    }

    void longLinesAgreeWithReference()
    {
        QFETCH(QString, counter);
        QFETCH(QByteArray, line);
        const TMarkerCounter &Counter = CounterNamed(counter);
        const QByteArray Text = line + "\nzz\n"; // the next line shows the state carried
        TSourceText Source;
        DecodeSourceText(std::string_view(Text.constData(), size_t(Text.size())), Source);
        TSourceFile F;
        Counter.CountText(Source, F);
        const TReferenceCounts Expected = ReferenceCount(Counter, Source);
        // The texts are compared instead of the structs, so a failure prints the seven values of
        // both sides.
        QCOMPARE(CountsText({F.NominalLines(), F.SourceLines(), F.CommentLines(), F.ToDoLines(), F.BlankLines(),
                             F.MixedLines(), F.FileMD5()}),
                 CountsText(Expected));
    }

    // A line longer than the pieces its fingerprint is hashed in, with characters of two and three
    // bytes across the pieces' borders.
    void longLineFingerprint_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("ascii");
        QByteArray Utf8, Utf8Ascii, Latin, LatinAscii;
        for (int I = 0; I < 70000; ++I) {
            // Two lines of three give "a" and a two-byte character, the third a three-byte one and
            // "b". These 3 and 4 byte groups shift against any even piece size, so borders fall
            // inside characters. The text comes to 233334 bytes and 140000 characters. The literal
            // is split because "b" is a hex digit.
            Utf8 += I % 3 ? "a\xC3\xA9"
                          : "\xE2\x82\xAC"
                            "b";
            Utf8Ascii += I % 3 ? "a?" : "?b";
            // The "c" after \xE9 cannot continue a UTF-8 sequence, so the whole text is read one
            // byte to a character.
            Latin += "c\xE9";
            LatinAscii += "c?";
        }
        QTest::newRow("ASCII") << QByteArray(150000, 'x') << QByteArray(150000, 'x');
        QTest::newRow("UTF-8") << Utf8 << Utf8Ascii;
        QTest::newRow("Windows-1252") << Latin << LatinAscii;
    }

    void longLineFingerprint()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, ascii);
        // The short lines on both sides show that the fingerprint is chained correctly into the
        // long line and out of it again.
        const TSourceFile F = CountBytes(*FJavaScript, "a\n" + bytes + "\nb");
        QCOMPARE(F.FileMD5(), ExpectedFingerprint({"a", ascii, "b"}));
    }

    void unreadableFileNamesIt()
    {
        TSourceFile F;
        F.SetFileName(FDataFolder.filePath(QStringLiteral("missing.py")));
        // A value that counting cannot produce, so the check after the error can tell an untouched
        // record from one reset to 0.
        F.SetSourceLines(-5);
        try {
            FPython->CountSourceFile(F);
            QFAIL("no error for a missing file");
        } catch (const EQMKError &E) {
            // The message must name the file, so that an error among many counted files can be
            // traced to its cause.
            QVERIFY2(E.Message().contains(F.FileName()), qPrintable(E.Message()));
        }
        QCOMPARE(F.SourceLines(), -5); // the record is untouched
        // A folder opens but is not read; it is closed again.
        const int Open = OpenDescriptorCount();
        F.SetFileName(FDataFolder.path());
        // Here the failure comes after the opening, on a path left by an exception, which is where
        // a descriptor could stay open; the count before and after must be equal.
        QVERIFY_THROWS_EXCEPTION(EQMKError, FPython->CountSourceFile(F));
        QCOMPARE(OpenDescriptorCount(), Open);
    }

    // A file is read with the state its scan saw: when it changed since, or is no longer a regular
    // file, it is read or refused as it is now.
    void readingFromTheScannedState_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("unchanged") << u""_s << QByteArray("x = 1\n# c\n") << QString();
        QTest::newRow("grown") << u"append"_s << QByteArray("x = 1\n# c\ny = 2\n") << QString();
        QTest::newRow("shrunk") << u"truncate"_s << QByteArray("x = 1\n") << QString();
        QTest::newRow("now a folder") << u"folder"_s << QByteArray() << QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("now a pipe") << u"pipe"_s << QByteArray() << u"not a regular file"_s;
    }
    void readingFromTheScannedState()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString Name = FDataFolder.filePath(u"scanned.py"_s);
        const QByteArray Path = QFile::encodeName(Name);
        QFile::remove(Name);
        QDir().rmdir(Name);
        QFile File(Name);
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write("x = 1\n# c\n");
        File.close();
        struct stat Scanned;
        QCOMPARE(::stat(Path.constData(), &Scanned), 0);
        if (change == u"append") {
            QVERIFY(File.open(QIODevice::Append));
            File.write("y = 2\n");
            File.close();
        } else if (change == u"truncate") {
            QVERIFY(File.resize(6));
        } else if (change == u"folder") {
            QVERIFY(File.remove() && QDir().mkdir(Name));
        } else if (change == u"pipe") {
            QVERIFY(File.remove());
            QCOMPARE(::mkfifo(Path.constData(), 0600), 0);
        }
        std::string Read;
        struct stat Counted;
        try {
            ReadSourceBytes(Name, Read, &Counted, TFileState::Of(Scanned));
            QVERIFY2(error.isEmpty(), "no error");
        } catch (const EQMKError &E) {
            QCOMPARE(E.Message(), u"Cannot read file \""_s + Name + u"\": "_s + error);
            return;
        }
        QCOMPARE(QByteArray::fromStdString(Read), bytes);
        QCOMPARE(qsizetype(Counted.st_size), bytes.size());
    }

    void binaryFileIsReadLikeAnyOther()
    {
        QFile File(FDataFolder.filePath(QStringLiteral("binary.py")));
        QVERIFY(File.open(QIODevice::WriteOnly));
        QByteArray Bytes;
        // Starts at 1 because a NUL would end the text. The bytes are written twice, so the second
        // set begins in the middle of a line.
        for (int I = 1; I < 256; ++I)
            Bytes += char(I);
        File.write(Bytes + Bytes);
        // Closing writes out what is still buffered; the counter opens the file by name and has to
        // find the complete contents.
        File.close();
        TSourceFile F;
        F.SetFileName(File.fileName());
        FPython->CountSourceFile(F);
        // Each set of bytes holds one LF and one CR, with two other characters between them, so
        // they are separate breaks. Four breaks and the text after the last one make five lines.
        QCOMPARE(F.NominalLines(), 5); // LF, VT FF (no breaks), CR, LF, CR
        CheckInvariants(F);
    }
};

// Supplies a main with a QCoreApplication, so the tests run without a display. The include that
// follows is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCounters)
#include "tst_Counters.moc"
