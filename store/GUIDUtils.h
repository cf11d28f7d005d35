#pragma once

#include <QString>

// A new row identifier: a GUID in braces, upper case, 38 characters.
QString CreateGUIDString();
