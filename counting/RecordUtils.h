#pragma once

#include <functional>
#include <memory>
#include <vector>

// A record field with its property: private F-field, getter of the plain name, Set-prefixed setter.
#define QMK_PROPERTY(Type, Name)                                                                                       \
public:                                                                                                                \
    const Type &Name() const                                                                                           \
    {                                                                                                                  \
        return F##Name;                                                                                                \
    }                                                                                                                  \
    void Set##Name(const Type &AValue)                                                                                 \
    {                                                                                                                  \
        F##Name = AValue;                                                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Type F##Name{};

// What happened to a list entry; lists report it after every change.
enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// The observer of a list: the entry and what happened to it. A deleted entry is already freed.
using TcxNotifyEvent = std::function<void(void *AItem, TListNotification AAction)>;

// An ordered list that owns its records and reports every change through OnNotify.
template <typename T> class TOwnedList
{
public:
    TOwnedList() = default;
    TOwnedList(const TOwnedList &) = delete;
    TOwnedList &operator=(const TOwnedList &) = delete;

    // Takes AItem over and returns it, still owned by the list.
    T *Add(std::unique_ptr<T> AItem)
    {
        T *Item = AItem.get();
        FItems.push_back(std::move(AItem));
        Notify(Item, TListNotification::lnAdded);
        return Item;
    }
    T *Insert(int AIndex, std::unique_ptr<T> AItem)
    {
        T *Item = AItem.get();
        FItems.insert(FItems.begin() + AIndex, std::move(AItem));
        Notify(Item, TListNotification::lnAdded);
        return Item;
    }
    void Delete(int AIndex)
    {
        T *Item = Items(AIndex);
        FItems.erase(FItems.begin() + AIndex);
        Notify(Item, TListNotification::lnDeleted);
    }
    void Clear()
    {
        while (!FItems.empty())
            Delete(Count() - 1);
    }
    T *Items(int AIndex) const { return FItems.at(size_t(AIndex)).get(); }
    int Count() const { return int(FItems.size()); }
    // Replaces the content by copies of ASource's records, in its order.
    void Clone(const TOwnedList &ASource)
    {
        Clear();
        for (const auto &Item : ASource.FItems) {
            auto Copy = std::make_unique<T>();
            Copy->Clone(*Item);
            Add(std::move(Copy));
        }
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    TcxNotifyEvent OnNotify;

private:
    void Notify(void *AItem, TListNotification AAction)
    {
        if (OnNotify)
            OnNotify(AItem, AAction);
    }

    std::vector<std::unique_ptr<T>> FItems;
};
