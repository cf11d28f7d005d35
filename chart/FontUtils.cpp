#include "FontUtils.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QString>

bool HasStandardFace()
{
    static const bool Has = [] {
        // Only the regular face: the bold file beside it has the regular strokes spaced wider
        // (bold text looked plain, with a gap after each "/"); bold is drawn emboldened instead.
        const QString File = QString::fromLatin1(CTahomaFolder) + QStringLiteral("/tahoma.ttf");
        if (QFile::exists(File))
            QFontDatabase::addApplicationFont(File);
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
