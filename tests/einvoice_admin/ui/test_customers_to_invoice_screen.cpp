#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFCLIENTESAFACTURAR.h"
#include "einvoice_admin/ui/TFPagosDiferentes.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// A company with customers 1, 5 and 9, the run on it as its administrator.
class TicketInvoicingScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("customers_to_invoice");
        for (const auto& [key, name] : {std::pair{1, "PUBLICO EN GENERAL"}, {5, "ABARROTES CINCO"}, {9, "DULCERIA NUEVE"}})
            execCommitted(path, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE) VALUES (1,:C,:N)", {{"C", key}, {"N", name}});
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->ALMACEN.valm = "01";
    }
    int pairs() { return readCommitted(path, "SELECT COUNT(*) FROM CLIENTESAFACTURAR").toInt(); }
    // Answers the customer search with the customer whose name starts with the text.
    static void pick(const QString& name)
    {
        onNextModal<TFindClientes>([name](TFindClientes* search) {
            search->EDNOMBRE->setText(name);
            search->DBG->setCurrentIndex(search->DBG->model()->index(0, 0));
            search->BSELECCIONAR->click();
        });
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TicketInvoicingScreens, CustomersToInvoiceOpensFromItsMenuAndKeepsOnePairEach)
{
    TFormRegistry::registerForm("TFCLIENTESAFACTURAR", [](QWidget* owner) { return new TFCLIENTESAFACTURAR(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    ASSERT_NE(main.menuAction("TFCLIENTESAFACTURAR"), nullptr);
    main.menuAction("TFCLIENTESAFACTURAR")->trigger();
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFCLIENTESAFACTURAR*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CLIENTES A FACTURAR");

    // Customer 1 is chosen at opening; its pairs show once the box is used.
    EXPECT_EQ(s->CBCLI->currentText(), "PUBLICO EN GENERAL");
    EXPECT_EQ(s->IDCLIENTE_SELECCIONADO, 1);
    EXPECT_EQ(s->IBQ_GRID->rowCount(), 0);

    pick("ABARROTES");
    s->SBFINDCLIENTES->click();
    EXPECT_EQ(s->CBCLI->currentText(), "ABARROTES CINCO");
    EXPECT_EQ(s->IDCLIENTE_SELECCIONADO, 5);

    pick("DULCERIA");
    s->SB_ADD_BOX->click();
    EXPECT_EQ(pairs(), 1);
    ASSERT_EQ(s->IBQ_GRID->rowCount(), 1);
    EXPECT_EQ(s->IBQ_GRID->value(0, "ID_CLIENTEAFACTURAR"), "9");
    EXPECT_EQ(s->IBQ_GRID->value(0, "NOMBRECLIENTEAFAC"), "DULCERIA NUEVE");

    pick("DULCERIA");
    s->SB_ADD_BOX->click();
    EXPECT_EQ(messages, QStringList{"EL CLIENTE YA ESTA ASIGNADO"});
    EXPECT_EQ(pairs(), 1);

    // Customer 1 has no pairs of its own.
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("PUBLICO EN GENERAL"));
    s->CBCLISelect();
    EXPECT_EQ(s->IBQ_GRID->rowCount(), 0);
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("ABARROTES CINCO"));
    s->CBCLISelect();
    s->SB_BBELIMINAR->click();
    EXPECT_EQ(pairs(), 0);
    EXPECT_EQ(s->IBQ_GRID->rowCount(), 0);

    s->CBCLI->setEditText("NADIE");
    messages.clear();
    s->SB_ADD_BOX->click();
    EXPECT_EQ(messages, QStringList{"No existe CLIENTE seleccionado"});
    window->close();
}

// Tickets paid with two payment rows are pointed out with their payments; with one row each
// the warning does not open.
TEST_F(TicketInvoicingScreens, TheTwoPaymentsWarningListsOnlyTicketsPaidTwice)
{
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    for (const auto& [id, name] : {std::pair{0, "EFECTIVO"}, {2, "TARJETA"}})
        execSql(conn, "INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO,DESC_TIPO_PAGO) VALUES (:I,:N)", {{"I", id}, {"N", name}});
    const auto payment = [&conn](int folio, int tipoPago, double amount, int tipoMov = 2) {
        execSql(conn,
                "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,IMPORTE,TIPO_MOV) "
                "VALUES (1,2,'0',:F,'01',:TP,'2024-05-02 10:00:00',:I,:M)",
                {{"F", folio}, {"TP", tipoPago}, {"I", amount}, {"M", tipoMov}});
    };
    payment(1001, 0, 300);
    payment(1001, 2, 280);
    payment(1002, 0, 116);
    payment(1002, -2, 116, 1);  // a charge row never counts
    TCON_DB::COMMIT(&conn, false);

    const QList<TDocBean> one{{2, 1002, "0", "01"}};
    EXPECT_FALSE(closingModals([&] { EXPECT_FALSE(TFPagosDiferentes::validarDosPagosEnTicket(one, conn, nullptr)); }));

    QString shown, caption;
    onNextModal<TFPagosDiferentes>([&](TFPagosDiferentes* dialog) {
        caption = dialog->windowTitle();
        shown = dialog->REText->toPlainText();
    });
    const QList<TDocBean> both{{2, 1001, "0", "01"}, {2, 1002, "0", "01"}};
    EXPECT_TRUE(TFPagosDiferentes::validarDosPagosEnTicket(both, conn, nullptr));
    EXPECT_EQ(caption, "FPagosDiferentes");
    const QStringList lines = shown.split('\n');
    ASSERT_GE(lines.size(), 3) << shown.toStdString();
    EXPECT_EQ(lines[0], "Folio:1001 Pagos:");
    QStringList payments = lines.mid(1, 2);
    payments.sort();
    EXPECT_TRUE(payments[0].startsWith("Forma de pago:EFECTIVO $300")) << shown.toStdString();
    EXPECT_TRUE(payments[1].startsWith("Forma de pago:TARJETA $280")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("1002"));
}
