#pragma once
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// A company whose stamped documents print on roll paper: its connection, a copy of the SAT
// catalogs of its own, and the settings that send reports under the company's shared folder.
class CfdiTicketFixture : public ::testing::Test {
protected:
    // Connects to the company as it stands and points the print data at it.
    void openCompany(const QString& satName)
    {
        dmod = std::make_unique<TDMod>(company.home);
        dmod->DataModuleCreate();
        conn = dmod->newConnection();
        sat = TestDb::satCopy(satName);
        reports = company.home + "compartidos/";
        QDir().mkpath(reports + "REPORTES");
        settings = {{"DB_SAT", sat},           {"NOM_SYS", "ABARROTES DEMO"}, {"PATH_COMPARTIDOS", reports},
                    {"REPORTES", "REPORTES/"}, {"PATH_APP", company.home},    {"DIR_CFDI", "CFDI/"}};
        datos.CONN = conn.get();
        datos.PARAMS_S = &settings;
    }
    void TearDown() override
    {
        conn.reset();
        dmod.reset();
    }

    TestCompany company;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TCON_DB> conn;
    QString sat;
    QString reports;
    TMapString settings;
    TDATA_GEN datos;
};
