#include "GUIDUtils.h"

#include <QUuid>

QString CreateGUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}
