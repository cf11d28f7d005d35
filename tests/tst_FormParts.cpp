// The about box, the date field that may be empty, and the period box helpers.

#include "AboutFrm.h"
#include "DateEditClasses.h"
#include "FormUtils.h"
#include "GuiTestUtils.h"
#include "PeriodBoxUtils.h"
#include "PeriodUtils.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// Exercises small form parts on their own: the about box, a date edit that may hold no date, and
// the helpers that fill a period box and turn its choice into two dates. initTestCase sets the
// default locale before the tests run, which the rows typed with slashes rely on. Where a _data
// method exists, Qt Test runs the test of the same name once for each row it adds. Every test
// builds its own widgets, so they share no widget state; only applyPeriod brings date edits and a
// period box together.
class TFormPartsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aboutTexts();
    void aboutFadesInOverTenTicks();
    void supportLinkOpensMail();
    void dateEditParsing_data();
    void dateEditParsing();
    void dateEditSignals();
    void fillPeriodItemsKeepsIndex_data();
    void fillPeriodItemsKeepsIndex();
    void applyPeriod_data();
    void applyPeriod();
};

void TFormPartsTest::initTestCase()
{
    // A locale whose short date format has a two-digit year.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TFormPartsTest::aboutTexts()
{
    TAboutForm Form;
    QCOMPARE(Form.windowTitle(), QStringLiteral("About Quillmark Pro - Python Version"));
    QCOMPARE(Form.size(), QSize(332, 231));
    QCOMPARE(Form.lblProductName->text(), ApplicationTitle());
    QVERIFY(Form.lblProductName->font().bold());
    QCOMPARE(Form.lblVersion->text(), QStringLiteral("Professional Version 7.5 (Build 7.5.73.150)"));
    QCOMPARE(Form.lblBannerVersion->text(), QStringLiteral("V 7.5"));
    QCOMPARE(Form.lblBannerVersion->font().pointSize(), 16);
    QVERIFY(Form.lblBannerVersion->font().bold());
    QCOMPARE(Form.lblBannerVersion->palette().color(QPalette::WindowText), QColor(5, 9, 131));
    QCOMPARE(Form.imgBanner->size(), QSize(332, 66));
    QCOMPARE(Form.lblCopyright->text(), QStringLiteral("Copyright \u00A9 2026 Morvane. All rights reserved."));
    QCOMPARE(Form.lblCompany->text(), QStringLiteral("Morvane"));
    QCOMPARE(Form.lblSupport->text(), QStringLiteral("Support Email"));
    QCOMPARE(Form.lblEmail->text(), QStringLiteral("support@morvane.com"));
    QVERIFY(Form.lblEmail->font().underline());
    QCOMPARE(Form.lblEmail->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(Form.lblEmail->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(Form.btnOK->text(), QStringLiteral("&OK"));
    QVERIFY(Form.btnOK->isDefault());

    // OK closes the box, and so does Esc.
    Form.show();
    Form.btnOK->click();
    QVERIFY(!Form.isVisible());
    // The same form is shown again after closing, so closing may only hide it; it lives on the
    // stack and must not delete itself.
    Form.show();
    QTest::keyClick(&Form, Qt::Key_Escape);
    QVERIFY(!Form.isVisible());
}

void TFormPartsTest::aboutFadesInOverTenTicks()
{
    TAboutForm Form;
    QCOMPARE(Form.tmrFade->interval(), 100);
    QVERIFY(Form.tmrFade->isActive());
    Form.show();
    QCOMPARE(Form.AlphaBlendValue(), 0);
    QCOMPARE(Form.windowOpacity(), 0.0);
    // Calling the slot by hand stands in for nine timeouts, so the test need not wait the 100 ms
    // each of them takes.
    for (int Tick = 1; Tick <= 9; ++Tick)
        Form.tmrFadeTimer();
    // Each tick adds 25, and 9 x 25 = 225.
    QCOMPARE(Form.AlphaBlendValue(), 225);
    QVERIFY(Form.tmrFade->isActive());
    // A tenth step of 25 would reach only 250, so the last tick has to end at exactly 255 and stop
    // the timer; otherwise the box would stay slightly transparent.
    Form.tmrFadeTimer();
    QCOMPARE(Form.AlphaBlendValue(), 255);
    QCOMPARE(Form.windowOpacity(), 1.0);
    QVERIFY(!Form.tmrFade->isActive());
}

void TFormPartsTest::supportLinkOpensMail()
{
    TGuiTestEnvironment Env;
    TAboutForm Form;
    Form.show();
    QTest::mouseClick(Form.lblEmail, Qt::LeftButton);
    QCOMPARE(Env.VisitedLinks, QStringList{QStringLiteral("mailto:support@morvane.com")});
    // A click elsewhere opens nothing.
    QTest::mouseClick(Form.lblSupport, Qt::LeftButton);
    // Still the one link from the click before.
    QCOMPARE(Env.VisitedLinks.size(), 1);

    // Without a mail program the address is given to write to.
    TDialogAnswers Answers;
    // Opening now fails, but the attempt is recorded all the same, which is why two links are
    // expected below.
    Env.LinksOpen = false;
    QTest::mouseClick(Form.lblEmail, Qt::LeftButton);
    QCOMPARE(Env.VisitedLinks.size(), 2);
    QCOMPARE(Answers.Texts(), QStringList{u"No mail program could be started. Please write to support@morvane.com."_s});
}

void TFormPartsTest::dateEditParsing_data()
{
    QTest::addColumn<QString>("Typed");
    QTest::addColumn<QDate>("Date");
    QTest::addColumn<QString>("Shown");

    const QDate Day(2026, 3, 31);
    QTest::newRow("iso") << "2026-03-31" << Day << "2026-03-31";
    QTest::newRow("iso with blanks") << "  2026-03-31 " << Day << "2026-03-31";
    QTest::newRow("locale short, two-digit year") << "3/31/26" << Day << "2026-03-31";
    // Two-digit years fall in different centuries: 26 above is read as 2026, 99 as 1999.
    QTest::newRow("locale short, year 99") << "12/1/99" << QDate(1999, 12, 1) << "1999-12-01";
    // An impossible day gives no date and empties the field; it is not moved to 28 February.
    QTest::newRow("no such day") << "2026-02-30" << QDate() << "";
    QTest::newRow("no such month") << "2026-13-01" << QDate() << "";
    QTest::newRow("words") << "yesterday" << QDate() << "";
    QTest::newRow("empty") << "" << QDate() << "";
    QTest::newRow("blanks") << "   " << QDate() << "";
}

void TFormPartsTest::dateEditParsing()
{
    QFETCH(QString, Typed);
    QFETCH(QDate, Date);
    QFETCH(QString, Shown);

    TDateEdit Edit;
    // A date set before must give way to what is typed, valid or not.
    Edit.SetDate(QDate(2020, 1, 2));
    // keyClicks inserts at the cursor, so the old text has to go first or the typed characters
    // would be appended to 2020-01-02.
    Edit.clear();
    QTest::keyClicks(&Edit, Typed);
    // Return ends the editing. In the "empty" row it is the only key sent, and it must still drop
    // the earlier date.
    QTest::keyClick(&Edit, Qt::Key_Return);
    QCOMPARE(Edit.Date(), Date);
    QCOMPARE(Edit.text(), Shown);
}

void TFormPartsTest::dateEditSignals()
{
    TDateEdit Edit;
    QSignalSpy Spy(&Edit, &TDateEdit::DateChanged);
    QVERIFY(Edit.Date().isNull());
    Edit.SetDate(QDate(2026, 3, 1));
    QCOMPARE(Edit.text(), QStringLiteral("2026-03-01"));
    QCOMPARE(Spy.size(), 1);
    // Setting the date already held must not signal, so the count stays at 1.
    Edit.SetDate(QDate(2026, 3, 1));
    QCOMPARE(Spy.size(), 1);
    // The same date typed in another form is no change.
    Edit.setText(QStringLiteral("3/1/26"));
    // Return reads 3/1/26 as the date already held: the text goes back to the ISO form, but no
    // signal follows.
    QTest::keyClick(&Edit, Qt::Key_Return);
    QCOMPARE(Edit.text(), QStringLiteral("2026-03-01"));
    QCOMPARE(Spy.size(), 1);
    // Going from a date to none is a change too, hence the second signal.
    Edit.SetDate(QDate());
    QVERIFY(Edit.text().isEmpty());
    QVERIFY(Edit.Date().isNull());
    QCOMPARE(Spy.size(), 2);
}

void TFormPartsTest::fillPeriodItemsKeepsIndex_data()
{
    QTest::addColumn<QStringList>("Items");
    QTest::addColumn<int>("Index");

    // QComboBox selects its first item by itself when items are added to an empty box, so the
    // helper has to put -1 back.
    QTest::newRow("empty box") << QStringList{} << -1;
    QTest::newRow("filled, This week") << PeriodTexts() << 2;
    QTest::newRow("filled, Customized") << PeriodTexts() << 7;
    // The position is kept, not the text: index 3 stays 3 although "d" is replaced by a period.
    QTest::newRow("other items") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << 3;
}

void TFormPartsTest::fillPeriodItemsKeepsIndex()
{
    QFETCH(QStringList, Items);
    QFETCH(int, Index);

    QComboBox Box;
    Box.addItems(Items);
    // Needed for -1 as well, and it must follow addItems, which may already have selected an item.
    Box.setCurrentIndex(Index);
    FillPeriodItems(&Box);
    QStringList Texts;
    for (int I = 0; I < Box.count(); ++I)
        Texts << Box.itemText(I);
    QCOMPARE(Texts, PeriodTexts());
    QCOMPARE(Box.currentIndex(), Index);
}

void TFormPartsTest::applyPeriod_data()
{
    QTest::addColumn<QDate>("Today");
    QTest::addColumn<int>("Period");
    QTest::addColumn<QDate>("From");
    QTest::addColumn<QDate>("To");

    // These equal the dates applyPeriod sets beforehand, so the "Customized" row can expect them
    // untouched; change both places together.
    const QDate Before1(2001, 1, 1);
    const QDate Before2(2001, 1, 9);
    QTest::newRow("[All] empties both") << QDate(2026, 3, 18) << int(pdAll) << QDate() << QDate();
    QTest::newRow("Today") << QDate(2026, 3, 18) << int(pdToday) << QDate(2026, 3, 18) << QDate(2026, 3, 18);
    // Weeks run from Monday to Sunday, so Sunday the 22nd closes the week begun on the 16th.
    QTest::newRow("This week on a Sunday")
        << QDate(2026, 3, 22) << int(pdThisWeek) << QDate(2026, 3, 16) << QDate(2026, 3, 22);
    QTest::newRow("Last week on a Monday")
        << QDate(2026, 3, 16) << int(pdLastWeek) << QDate(2026, 3, 9) << QDate(2026, 3, 15);
    QTest::newRow("This month") << QDate(2026, 2, 10) << int(pdThisMonth) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    QTest::newRow("Last month in January")
        << QDate(2026, 1, 15) << int(pdLastMonth) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    // February has no 31st, so the month before must be found without keeping the day; 2024 is a
    // leap year, hence the 29th.
    QTest::newRow("Last month on 31 March")
        << QDate(2024, 3, 31) << int(pdLastMonth) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("This year") << QDate(2026, 7, 4) << int(pdThisYear) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    QTest::newRow("Customized does nothing") << QDate(2026, 3, 18) << int(pdCustomized) << Before1 << Before2;
}

void TFormPartsTest::applyPeriod()
{
    QFETCH(QDate, Today);
    QFETCH(int, Period);
    QFETCH(QDate, From);
    QFETCH(QDate, To);

    TDateEdit FromDate;
    TDateEdit ToDate;
    QComboBox Box;
    // The box needs its items before setCurrentIndex(Period) can select one.
    FillPeriodItems(&Box);
    // Both dates are set before the signals are connected, so this preparation cannot move the
    // box.
    FromDate.SetDate(QDate(2001, 1, 1));
    ToDate.SetDate(QDate(2001, 1, 9));
    // As the report sections do: a changed date makes the period "Customized".
    for (TDateEdit *Edit : {&FromDate, &ToDate})
        connect(Edit, &TDateEdit::DateChanged, &Box, [&Box] { Box.setCurrentIndex(pdCustomized); });
    Box.setCurrentIndex(Period);

    // Today is passed in, so the results do not depend on the clock.
    ApplyPeriodOn(&FromDate, &ToDate, &Box, Today);
    QCOMPARE(FromDate.Date(), From);
    QCOMPARE(ToDate.Date(), To);
    QCOMPARE(FromDate.text(), From.isValid() ? From.toString(u"yyyy-MM-dd"_s) : QString());
    // The dates changed by the call would switch the box to "Customized" through the connections
    // above; the chosen period must nevertheless be selected afterwards.
    QCOMPARE(Box.currentIndex(), Period);
    QCOMPARE(Box.currentText(), PeriodTexts().at(Period));
}

// Widgets need a QApplication, which this main creates. The .moc include is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TFormPartsTest)
#include "tst_FormParts.moc"
