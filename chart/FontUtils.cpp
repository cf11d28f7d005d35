#include "FontUtils.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QString>

bool HasStandardFace()
{
    static const bool Has = [] {
        for (const char *Name : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString File = QString::fromLatin1(CTahomaFolder) + u'/' + QString::fromLatin1(Name);
            if (QFile::exists(File))
                QFontDatabase::addApplicationFont(File);
        }
        return QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    }();
    return Has;
}

QFont StandardFont(const QFont &AFont)
{
    HasStandardFace();
    QFont Font = AFont;
    Font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    Font.setPointSize(8);
    return Font;
}
