/*
 * Checks the upload of suggested orders at its two ends: the JSON document built from an order,
 * and the handling of the status list that comes back. The fixture stores two orders with their
 * lines. The JSON tests read an order through TPED_SUG_BUSINESS and turn it into text with
 * TjsonTools, while the status test passes lists to TWEB_PROCCES and reads the order rows back
 * from the database.
 */
#include "CentralFixture.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "platform/db/Query.h"
#include "support/TestErrors.h"
#include "sync/records/TjsonTools.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QJsonDocument>

namespace {

class SuggestedOrderUpload : public CentralFixture {
protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        order(7, 1);
        line(7, 1, 5);
        line(7, 2, 0);
        line(7, 3, 2.5);
        order(8, 2);
        line(8, 1, 0);
    }
    void order(int id, int status)
    {
        execCommitted(path,
                      "INSERT INTO PEDIDO_SUG (ID_PEDIDO_SUG,FEC_INICIAL,FEC_FINAL,CATEGORIA,FEC_MOV,STATUS,"
                      "NUMDIASCUBIERTOS,TRX_WEB,STATUS_WEB) VALUES (:I,'2024-03-01','2024-03-05 10:00:00','A',"
                      "'2024-03-05',:S,4,NULL,5)",
                      {{"I", id}, {"S", status}});
    }
    void line(int id, int ctrl, double pedido)
    {
        execCommitted(path,
                      "INSERT INTO PEDIDO_SUG_DET (ID_PEDIDO_SUG,CTRL,MATERIAL,CB,CANTIDAD_VEN,CANTIDAD_INV,"
                      "CANTIDAD_SUGXU,CANTIDAD_PED,IMPORTECOMPRA) VALUES (:I,:C,'PRO001','7501',10,2,1.5,:P,12.75)",
                      {{"I", id}, {"C", ctrl}, {"P", pedido}});
    }
    QJsonObject json(int id)
    {
        db::Query header, lines;
        TPED_SUG_BUSINESS::getPedidoSug(id, *conn, header);
        TPED_SUG_BUSINESS::getDetailPS(true, id, "CTRL", *conn, lines, true, true);
        // Through its compact text, as it travels.
        return QJsonDocument::fromJson(
                   QJsonDocument(TjsonTools::masterDetailToJson(header, lines)).toJson(QJsonDocument::Compact))
            .object();
    }
    QVariant cell(int id, const QString& column)
    {
        // The column names come from the tests themselves.
        return readCommitted(path, "SELECT " + column + " FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=:I", {{"I", id}});
    }
};

}  // namespace

TEST_F(SuggestedOrderUpload, TheOrderIsOneObjectOfStringsWithItsLinesOrderedAboveZero)
{
    const QJsonObject doc = json(7);
    ASSERT_EQ(doc.keys(), QStringList{"PS"});
    const QJsonArray ps = doc.value("PS").toArray();
    ASSERT_EQ(ps.size(), 1);
    const QJsonObject header = ps.at(0).toObject();
    for (const char* column : {"ID_PEDIDO_SUG", "FEC_INICIAL", "FEC_FINAL", "CATEGORIA", "FEC_MOV", "STATUS",
                               "NUMDIASCUBIERTOS", "FECHACUBIERTA", "TRX_WEB", "STATUS_WEB"})
        EXPECT_TRUE(header.value(column).isString()) << column;
    // QJsonValue compares by type as well as value, so a number 1 here would fail against the
    // string "1".
    EXPECT_EQ(header.value("STATUS"), "1");
    EXPECT_EQ(header.value("ID_PEDIDO_SUG"), "7");
    // TRX_WEB is stored as NULL and must travel as an empty string, not as a JSON null.
    EXPECT_EQ(header.value("TRX_WEB"), "");

    const QJsonArray items = header.value("item").toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).toObject().value("CTRL"), "1");
    EXPECT_EQ(items.at(1).toObject().value("CTRL"), "3");
    const QJsonObject third = items.at(1).toObject();
    EXPECT_EQ(third.value("CANTIDAD_PED"), "2.5");
    EXPECT_EQ(third.value("IMPORTEU"), "12.75");
    EXPECT_EQ(third.value("CS_X_U"), "1.5");
    for (const char* column : {"MATERIAL", "CB", "CVE_UNIDAD", "CANTIDAD_VEN", "CANTIDAD_INV"})
        EXPECT_TRUE(third.value(column).isString()) << column;

    // With no line above zero the item key still holds an empty array; a missing key would compare
    // as undefined and fail.
    EXPECT_EQ(json(8).value("PS").toArray().at(0).toObject().value("item"), QJsonArray());
}

TEST_F(SuggestedOrderUpload, TheStatusListAppliesItsThreeFieldItems)
{
    // The first two fields are valid and the third is not; the checks below show that neither of
    // the good ones was written.
    EXPECT_EQ(errorOf([&] { TWEB_PROCCES::UPDATE_LOG_INS_PRECOMPRA_WEB("7,3001,x", *conn); }),
              "'x' no es un valor entero válido");
    EXPECT_EQ(cell(7, "STATUS").toInt(), 1);
    EXPECT_TRUE(cell(7, "TRX_WEB").isNull());

    // The item for order 8 has two fields instead of three: it is passed over without an error,
    // and its seeded values 2, NULL and 5 stay.
    TWEB_PROCCES::UPDATE_LOG_INS_PRECOMPRA_WEB("7,3001,4|8,3002", *conn);
    EXPECT_EQ(cell(7, "STATUS").toInt(), 4);
    EXPECT_EQ(cell(7, "FEC_MOV").toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(cell(7, "TRX_WEB").toInt(), 3001);
    EXPECT_EQ(cell(7, "STATUS_WEB").toInt(), 0);
    EXPECT_EQ(cell(8, "STATUS").toInt(), 2);
    EXPECT_TRUE(cell(8, "TRX_WEB").isNull());
    EXPECT_EQ(cell(8, "STATUS_WEB").toInt(), 5);

    // An empty list is a normal answer and must not raise the conversion error seen above.
    EXPECT_NO_THROW(TWEB_PROCCES::UPDATE_LOG_INS_PRECOMPRA_WEB("", *conn));
}
