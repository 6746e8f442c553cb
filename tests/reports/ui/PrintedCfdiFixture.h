#pragma once
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "reports/ui/RenderedTexts.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A company database, with the copy of the SAT catalogs when the printout reads them, and
// the shared folder where the printed files and the error trail land.
class PrintedCfdiFixture : public ::testing::Test {
protected:
    // Fresh copies of the company database and the SAT catalogs, under that name.
    void openDatabases(const QString& name)
    {
        path = TestDb::freshCopy(name);
        sat = TestDb::satCopy(name);
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS.insert("DB_SAT", sat);
    }
    void TearDown() override
    {
        if (conn)
            TCON_DB::ROLLBACK(conn.get());
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    // Stores the stamped document of the sale, replacing the one it had.
    void storeStamped(int kind, const QString& serie, int folio, const QString& xml, const QString& uuid)
    {
        exec("DELETE FROM FAC_ELEC_DATOS WHERE TIPO_CFDI = :K AND FOLIO_REMISION = :F", {{"K", kind}, {"F", folio}});
        exec("INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, XML, SERIE_FOLIO_REMISION, "
             "FOLIO_REMISION, UUID) VALUES (:F, :K, :S, :F, :X, :S, :F, :U)",
             {{"K", kind}, {"S", serie}, {"F", folio}, {"X", xml}, {"U", uuid}});
    }
    // The form filled from the print data.
    template <class Form>
    std::unique_ptr<Form> filled()
    {
        auto form = std::make_unique<Form>();
        form->PRINT_RPT(datos);
        return form;
    }
    template <class Form>
    static QStringList rendered(Form& form)
    {
        return renderedTexts(rpt::render(form.report()));
    }
    QStringList trail() const
    {
        QFile file(dir.path() + "/compartidos//ERROR_LOG.TXT");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        return text.isEmpty() ? QStringList() : text.split("\r\n", Qt::SkipEmptyParts);
    }
    int satAttachments() const
    {
        return readCommitted(sat, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> "
                                  "CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0")
            .toInt();
    }

    QTemporaryDir dir;
    QString path, sat;
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TCON_DB> conn;
    TMapString settings;
    TDATA_GEN datos;
};
