#pragma once

// A record field with its property: private F-field, getter of the plain name, Set-prefixed setter.
#define QMK_PROPERTY(Type, Name)                                        \
public:                                                                 \
    const Type &Name() const { return F##Name; }                        \
    void Set##Name(const Type &AValue) { F##Name = AValue; }            \
                                                                        \
private:                                                                \
    Type F##Name{};

// What happened to a list entry; lists report it after every change.
enum class TListNotification { lnAdded, lnExtracted, lnDeleted };
