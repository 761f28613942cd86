#pragma once

#include <QDateTime>
#include <QString>

#include <tuple>
#include <utility>

// What a form edits is a plain struct of values with one field list:
//
//     struct Values {
//         QString title;
//         std::optional<qint64> imageId;
//         template<class Self> static auto fields(Self &self) { return std::tie(self.title, self.imageId); }
//     };
//
// The list drives the change test against the baseline and the merge of a
// loaded row into a form the user may already have touched, so no form
// compares its fields one by one.
namespace FormValues {

// Texts are equal when canonically equivalent (a precomposed and a decomposed
// "é" are one text); everything else compares with ==.
inline bool same(const QString &a, const QString &b)
{
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

template<class T>
bool same(const T &a, const T &b)
{
    return a == b;
}

template<class Values, class Visit>
void forEachPair(Values &a, Values &b, Visit visit)
{
    auto left = Values::fields(a);
    auto right = Values::fields(b);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(std::get<I>(left), std::get<I>(right)), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(left)>>{});
}

template<class Values>
bool differ(const Values &a, const Values &b)
{
    bool different = false;
    forEachPair(a, b, [&different](const auto &x, const auto &y) {
        if (!different && !same(x, y))
            different = true;
    });
    return different;
}

// A row arrived: every field the user has not changed takes the loaded value,
// and the baseline takes the loaded value of every field. A field the user
// already edited keeps the edit, which then shows as a change.
template<class Values>
void mergeLoaded(Values &values, Values &baseline, const Values &loaded)
{
    Values incoming = loaded;
    auto current = Values::fields(values);
    auto base = Values::fields(baseline);
    auto fresh = Values::fields(incoming);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((same(std::get<I>(current), std::get<I>(base)) ? void(std::get<I>(current) = std::get<I>(fresh)) : void()),
         ...);
        ((std::get<I>(base) = std::get<I>(fresh)), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(current)>>{});
}

} // namespace FormValues
