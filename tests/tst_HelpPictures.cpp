// The help page's pictures: the tool renders each window and report of the desktop program into a
// folder, every picture the page shows is among them, and each shows a window rather than an
// empty or cut-off area.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// What is wrong with the picture in AFileName, or nothing: a PNG file of at least AMinimum and of
// a size a screen holds, with more than a few colours, and with a line's worth of pixels of each of
// AColours (a chart's legend alone has a few of them).
QString PictureFault(const QString &AFileName, const QSize &AMinimum, const QList<QRgb> &AColours = {})
{
    QImageReader Reader(AFileName);
    if (Reader.format() != "png")
        return u"not a PNG file"_s;
    const QImage Image = Reader.read().convertToFormat(QImage::Format_RGB32);
    if (Image.isNull())
        return Reader.errorString();
    if (Image.width() < AMinimum.width() || Image.height() < AMinimum.height() || Image.width() > 2000
        || Image.height() > 1500)
        return u"%1 x %2 pixels"_s.arg(Image.width()).arg(Image.height());
    QSet<QRgb> Colours;
    QHash<QRgb, int> Wanted;
    for (int Y = 0; Y < Image.height(); ++Y) {
        const auto *Line = reinterpret_cast<const QRgb *>(Image.constScanLine(Y));
        for (int X = 0; X < Image.width(); ++X) {
            Colours.insert(Line[X]);
            if (AColours.contains(Line[X]))
                ++Wanted[Line[X]];
        }
    }
    if (Colours.size() <= 16)
        return u"only %1 colours"_s.arg(Colours.size());
    for (QRgb Colour : AColours)
        if (Wanted.value(Colour) < 200)
            return u"hardly any pixels of colour %1"_s.arg(QColor(Colour).name());
    return QString();
}

} // namespace

class TestHelpPictures : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FTemp;
    QString FFolder;

private Q_SLOTS:
    // One run of the tool for every test: rendering takes some seconds.
    void initTestCase()
    {
        QVERIFY(FTemp.isValid());
        FFolder = FTemp.filePath(u"help"_s);
        QProcess Tool;
        Tool.start(QStringLiteral(QMK_HELP_PICTURES_TOOL), {FFolder});
        QVERIFY(Tool.waitForFinished(150000));
        QVERIFY2(Tool.exitStatus() == QProcess::NormalExit && Tool.exitCode() == 0,
                 Tool.readAllStandardError().constData());
    }

    void pageShowsRenderedPictures();
    void windowPictures_data();
    void windowPictures();
};

// Every picture the page refers to was rendered, with a text for readers who cannot see it, and
// every rendered picture is on the page.
void TestHelpPictures::pageShowsRenderedPictures()
{
    QFile Page(QStringLiteral(QMK_HELP_PAGE));
    QVERIFY(Page.open(QIODevice::ReadOnly));
    const QString Html = QString::fromUtf8(Page.readAll());
    const QRegularExpression Image(u"<img\\b[^>]*>"_s);
    const QRegularExpression Source(uR"re(\bsrc="help/([^"/]+\.png)")re"_s);
    const QRegularExpression Alt(uR"re(\balt="[^"]*\w[^"]*")re"_s);
    QSet<QString> Shown;
    for (const QRegularExpressionMatch &M : Image.globalMatch(Html)) {
        const QString Tag = M.captured();
        const QRegularExpressionMatch Name = Source.match(Tag);
        QVERIFY2(Name.hasMatch(), qPrintable(Tag));
        QVERIFY2(Alt.match(Tag).hasMatch(), qPrintable(Tag));
        const QString File = FFolder + u'/' + Name.captured(1);
        QVERIFY2(QFile::exists(File), qPrintable(Name.captured(1)));
        const QString Fault = PictureFault(File, QSize(100, 20));
        QVERIFY2(Fault.isEmpty(), qPrintable(Name.captured(1) + u": "_s + Fault));
        Shown << Name.captured(1);
    }
    const QStringList Rendered = QDir(FFolder).entryList({u"*.png"_s}, QDir::Files);
    QVERIFY(!Rendered.isEmpty());
    for (const QString &Name : Rendered)
        QVERIFY2(Shown.contains(Name), qPrintable(Name + u" is not on the page"_s));
}

void TestHelpPictures::windowPictures_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QSize>("Minimum");
    QTest::addColumn<QList<QRgb>>("Colours");
    // The main window in full; a section left unlaid would leave its part of the window bare.
    const QSize Main(1100, 700);
    const QSize Dialog(200, 90);
    for (const char *Name : {"main-first-start", "main-code-line-report", "main-pie-chart", "main-version-comparison",
                             "main-version-comments", "main-version-incremental"})
        QTest::newRow(Name) << QString::fromLatin1(Name) << Main << QList<QRgb>();
    // The lines of nominal and source lines drawn in their colours.
    QTest::newRow("main-version-line-chart")
        << u"main-version-line-chart"_s << Main << QList<QRgb>{qRgb(6, 13, 255), qRgb(255, 0, 0)};
    QTest::newRow("ribbon-project") << u"ribbon-project"_s << QSize(700, 80) << QList<QRgb>();
    QTest::newRow("ribbon-start") << u"ribbon-start"_s << QSize(700, 80) << QList<QRgb>();
    QTest::newRow("status-hint") << u"status-hint"_s << QSize(1100, 100) << QList<QRgb>();
    QTest::newRow("menu-export") << u"menu-export"_s << QSize(100, 50) << QList<QRgb>();
    for (const char *Name :
         {"dialog-new-project", "dialog-edit-project", "dialog-project-explorer", "dialog-change-directory",
          "dialog-import-history", "dialog-settings", "dialog-settings-database", "dialog-count-complete",
          "window-counting", "dialog-rename-version", "dialog-edit-version", "dialog-about", "dialog-recount"})
        QTest::newRow(Name) << QString::fromLatin1(Name) << Dialog << QList<QRgb>();
}

void TestHelpPictures::windowPictures()
{
    QFETCH(QString, Name);
    QFETCH(QSize, Minimum);
    QFETCH(QList<QRgb>, Colours);
    const QString File = FFolder + u'/' + Name + u".png"_s;
    QVERIFY2(QFile::exists(File), "not rendered");
    const QString Fault = PictureFault(File, Minimum, Colours);
    QVERIFY2(Fault.isEmpty(), qPrintable(Fault));
}

QTEST_GUILESS_MAIN(TestHelpPictures)
#include "tst_HelpPictures.moc"
