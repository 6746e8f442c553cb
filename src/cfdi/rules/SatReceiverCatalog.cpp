/*
 * Answers catalog lookups from tables held in the code. The use table is a list of pairs, because
 * uses() has to return the keys in the order written; the regime table is a hash, read one key at
 * a time. Nothing ties the two together, so a new regime has to be added to the hash and to each
 * use's list that admits it.
 */
#include "cfdi/rules/SatReceiverCatalog.h"
#include <QHash>
#include <QList>
#include <utility>

namespace satreceiver {

namespace {

// The business uses: companies and people with business income.
const QStringList kBusiness = {"601", "603", "606", "612", "620", "621", "622", "623", "624", "625", "626"};
// The personal deductions: people's regimes only.
const QStringList kPersonal = {"605", "606", "608", "611", "612", "614", "607", "615", "625"};
// Uses without tax effect and payments: every regime.
const QStringList kEvery = {"601", "603", "605", "606", "608", "610", "611", "612", "614", "616",
                            "620", "621", "622", "623", "624", "607", "615", "625", "626"};

// c_UsoCFDI in the catalog's order.
const QList<std::pair<QString, QStringList>>& useCatalog()
{
    // Built on the first call and shared afterwards. It copies the lists above, so that call must
    // come after this file's constants are initialized.
    static const QList<std::pair<QString, QStringList>> catalog = {
        {"G01", kBusiness},
        {"G02", {"601", "603", "606", "612", "616", "620", "621", "622", "623", "624", "625", "626"}},
        {"G03", kBusiness},
        {"I01", kBusiness},
        {"I02", kBusiness},
        {"I03", kBusiness},
        {"I04", kBusiness},
        {"I05", kBusiness},
        {"I06", kBusiness},
        {"I07", kBusiness},
        {"I08", kBusiness},
        {"D01", kPersonal},
        {"D02", kPersonal},
        {"D03", kPersonal},
        {"D04", kPersonal},
        {"D05", kPersonal},
        {"D06", kPersonal},
        {"D07", kPersonal},
        {"D08", kPersonal},
        {"D09", kPersonal},
        {"D10", kPersonal},
        {"S01", kEvery},
        {"CP01", kEvery},
        {"CN01", {"605"}},
    };
    return catalog;
}

}  // namespace

QStringList uses()
{
    QStringList keys;
    for (const auto& [uso, regimes] : useCatalog())
        keys << uso;
    return keys;
}

QStringList regimesOfUse(const QString& uso)
{
    // The match is exact and case-sensitive: "CN01" gives only 605, while "cn01" falls through to
    // the empty list.
    for (const auto& [key, regimes] : useCatalog())
        if (key == uso)
            return regimes;
    return {};
}

PersonKinds kindsOfRegime(const QString& regimen)
{
    // Each pair is fisica, then moral: 601 is for legal persons only, 605 for natural persons
    // only, 626 for both.
    static const QHash<QString, PersonKinds> catalog = {
        {"601", {false, true}}, {"603", {false, true}}, {"605", {true, false}}, {"606", {true, false}},
        {"607", {true, false}}, {"608", {true, false}}, {"610", {true, true}},  {"611", {true, false}},
        {"612", {true, false}}, {"614", {true, false}}, {"615", {true, false}}, {"616", {true, false}},
        {"620", {false, true}}, {"621", {true, false}}, {"622", {false, true}}, {"623", {false, true}},
        {"624", {false, true}}, {"625", {true, false}}, {"626", {true, true}},
    };
    // An absent key yields a default PersonKinds, whose two flags are false.
    return catalog.value(regimen);
}

}  // namespace satreceiver
