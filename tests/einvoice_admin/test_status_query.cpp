#include "StampDoubles.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "einvoice_admin/rules/CfdiStatusQuery.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";

// Invoice A-11 stamped and current at the SAT, its status asked at the SOAP provider (row 3).
class StatusQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work_.path()));
        execCommitted(path_,
                      "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                      "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 11, 0, 'A', 11, :U, 1160)",
                      {{"U", kUuid}});
        ledger_.stamped(kUuid);
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    void provider(const QString& url)
    {
        execCommitted(path_, "DELETE FROM FAC_ELEC_WS");
        execCommitted(path_,
                      "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT) "
                      "VALUES (3,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0)",
                      {{"URL", url}, {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)}});
    }
    void version(const QString& v)
    {
        execCommitted(path_, "DELETE FROM FAC_ELEC_EXTRADATA");
        if (!v.isNull())
            execCommitted(path_,
                          "INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, VERSION) "
                          "VALUES (1, 1, 11, 'A', :V)",
                          {{"V", v}});
    }
    CfdiStatusQuery::Respuesta ask(ICFDIPtr& builder, const QString& uuid = " " + kUuid + " ")
    {
        TCON_DB conn(path_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return CfdiStatusQuery::consultar(conn, {1, 1, 11, "A ", uuid}, builder);
    }

    QTemporaryDir work_;
    QString previous_;
    QString path_ = TestDb::freshCopy("adminstatus");
    SatLedger ledger_;
    ProFactDouble proFact_{ledger_};
};

}  // namespace

TEST_F(StatusQuery, TheBuilderOfTheDocumentsVersionAnswersAndTheCallIsTraced)
{
    provider(proFact_.soap().url());
    const struct {
        QString version;
        bool is40;
    } cases[] = {{"4.0", true}, {"3.3", false}, {QString(), false}};
    for (const auto& c : cases) {
        version(c.version);
        ICFDIPtr builder;
        const CfdiStatusQuery::Respuesta r = ask(builder);
        EXPECT_TRUE(r.correcto) << r.memo.toStdString();
        EXPECT_EQ(r.etiqueta, "LLAMADO ESTATUS EXITOSO");
        EXPECT_TRUE(r.memo.startsWith("EstadoComprobante:Vigente  EstadoCancelacion:  EsCancelable:SI\n\n"))
            << r.memo.toStdString();
        EXPECT_EQ(dynamic_cast<TCFDI_4_0*>(builder.get()) != nullptr, c.is40) << c.version.toStdString();
        EXPECT_EQ(dynamic_cast<TCFDI_3_3*>(builder.get()) != nullptr, !c.is40) << c.version.toStdString();
        QFile trace("LOGBTN.TXT");
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(trace.readAll());
        EXPECT_TRUE(lines.contains("BEFORE BTN STATUS") && lines.contains("AFTER BTN STATUS")) << lines.toStdString();
    }
}

TEST_F(StatusQuery, WithoutStampNobodyIsAskedAndARefusedCallShowsItsErrors)
{
    provider(proFact_.soap().url());
    ICFDIPtr builder;
    try {
        ask(builder, "  ");
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(QString(e.what()), CfdiStatusQuery::kSIN_TIMBRE);
    }
    EXPECT_TRUE(proFact_.soap().calls().isEmpty());

    provider("http://127.0.0.1:1");  // nobody listens there
    const CfdiStatusQuery::Respuesta r = ask(builder);
    EXPECT_FALSE(r.correcto);
    EXPECT_EQ(r.etiqueta, "ERROR AL LLAMAR AL ESTATUS CFDI ");
    EXPECT_FALSE(r.memo.isEmpty());
}
