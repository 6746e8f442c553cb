/*
 * Exercises the dialog for the extra data of a sale in its two uses. Beside a sale it hands the
 * values back through dataBean() and writes nothing; for invoicing only it stores them at once and
 * dataBean() stays empty. The fixture supplies customers, the parties customer 8 can be invoiced
 * to, and the lists of segments and sale modes, which open() passes to the dialog before showing
 * it. The tests then work the widgets and compare the bean, or the row read back through
 * TVENTAEXTRADATADAO.
 */
#include "SaleUiFixture.h"
#include "sales/data/TVENTAEXTRADATADAO.h"
#include "sales/ui/TFVENTA_EXTRADATA.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class ExtraDataDialogTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        conn = dmod->newConnection();
        for (const auto& [clave, nombre] :
             {std::pair{1, "PUBLICO EN GENERAL"}, {8, "ABARROTES LUNA"}, {20, "GRUPO NORTE"}, {21, "GRUPO SUR"}})
            execSql(*conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, :C, :N)",
                    {{"C", clave}, {"N", nombre}});
        // Customer 8 can be invoiced to 20 or 21. With the general public in front, CBCLI then
        // holds customer 1 at index 0, 20 at index 1 and 21 at index 2.
        for (const auto& [cliente, aFacturar] : {std::pair{8, 20}, {8, 21}})
            execSql(*conn, "INSERT INTO CLIENTESAFACTURAR (ID_CLIENTE, ID_CLIENTEAFACTURAR) VALUES (:C, :F)",
                    {{"C", cliente}, {"F", aFacturar}});
        segments = list({{"1", "MAYOREO"}, {"2", "MENUDEO"}});
        modes = list({{"1", "MOSTRADOR"}, {"2", "TELEFONO"}, {"3", "INTERNET"}});
    }
    // Fills the three lists in step, so the same position in each belongs to one entry: {"1",
    // "MAYOREO"} gives the key "1", the text "MAYOREO" and the pair "1=MAYOREO".
    static TLIST_DATOS_CVE list(const QList<std::pair<QString, QString>>& entries)
    {
        TLIST_DATOS_CVE l;
        for (const auto& [key, text] : entries) {
            l.LIST_CVE << key;
            l.LIST_DATO << text;
            l.LISTA_S << key + "=" + text;
        }
        return l;
    }
    // Opens the dialog for customer 8 as a sale does. The tests pass document type 1 for a ticket
    // and 0 for an invoice.
    std::unique_ptr<TFVENTA_EXTRADATA> open(int folSal, int tipoDoc)
    {
        auto d = std::make_unique<TFVENTA_EXTRADATA>();
        d->setSegmentos(segments);
        d->setDataIni(folSal, 8, *conn, tipoDoc);
        d->setModoVenta(modes);
        showAndWait(*d);
        return d;
    }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    std::unique_ptr<TCON_DB> conn;
    TLIST_DATOS_CVE segments, modes;
};

}  // namespace

TEST_F(ExtraDataDialogTest, SaleModeHandsTheValuesToTheCaller)
{
    auto d = open(700, 1);
    EXPECT_EQ(items(d->CBCLI), QStringList({"PUBLICO EN GENERAL", "GRUPO NORTE", "GRUPO SUR"}));
    // Nobody is selected and the box is locked until CHBAPARTARFAC is ticked; ticking it enables
    // the box and selects the general public.
    EXPECT_EQ(d->CBCLI->currentIndex(), -1);
    EXPECT_FALSE(d->CBCLI->isEnabled());
    EXPECT_EQ(d->CBSEGMENTOS->currentIndex(), -1);
    EXPECT_EQ(d->CBTIPOVENTA->currentText(), "TELEFONO");
    // Without a close button, and with reject() ignored, the cashier can leave the dialog only by
    // a save that it accepts.
    EXPECT_FALSE(d->windowFlags() & Qt::WindowCloseButtonHint);

    d->CBTIPOVENTA->setCurrentIndex(-1);
    d->SBSAVE->click();
    EXPECT_EQ(messages, QStringList{"TIPO VENTA..."});
    EXPECT_TRUE(d->isVisible());
    d->reject();  // no close in sale mode
    EXPECT_TRUE(d->isVisible());

    // Indexes count from 0 and the keys of the lists from 1, and the bean takes the keys: mode
    // index 2 is INTERNET with key 3, segment index 1 is MENUDEO with key 2.
    d->CBTIPOVENTA->setCurrentIndex(2);
    d->CBSEGMENTOS->setCurrentIndex(1);
    d->CBTIPOENTREGA->setCurrentIndex(1);
    d->RE_OBSERV_INT->setPlainText("LLAMAR ANTES DE ENTREGAR");
    d->CHBAPARTARFAC->setChecked(true);
    EXPECT_TRUE(d->CBCLI->isEnabled());
    EXPECT_EQ(d->CBCLI->currentText(), "PUBLICO EN GENERAL");
    d->CBCLI->setCurrentIndex(2);
    d->SBSAVE->click();
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(d->dataBean());
    const TVENTAEXTRADATABEAN& b = *d->dataBean();
    EXPECT_EQ(b.cia, 1);
    EXPECT_EQ(b.fol_sal, 700);
    EXPECT_EQ(b.modeVenta, 3);
    EXPECT_EQ(b.ID_SEGMENTO, 2);
    EXPECT_EQ(b.TIPO_ENTREGA, 1);
    EXPECT_EQ(b.OBS_INT, "LLAMAR ANTES DE ENTREGAR");
    EXPECT_EQ(b.BAN_FACTURA, "1");
    EXPECT_EQ(b.ID_CLIENTE_FACTURA, 21);
    EXPECT_FALSE(TVENTAEXTRADATADAO::getDataBean(1, 700, *conn));  // the caller stores it with the sale
}

TEST_F(ExtraDataDialogTest, AnInvoiceCannotLeaveInvoicingPendingAndAStoredRowReopens)
{
    // The row has no segment, so each dialog opened on it below gets one before it is saved.
    TVENTAEXTRADATABEAN stored;
    stored.cia = 1;
    stored.fol_sal = 701;
    stored.ID_CLIENTE_FACTURA = 20;
    stored.BAN_FACTURA = "1";
    stored.OBS_INT = "CLIENTE FRECUENTE";
    stored.TIPO_ENTREGA = 1;
    stored.modeVenta = 1;
    TVENTAEXTRADATADAO::insertUpdate(stored, *conn);

    auto ticket = open(701, 1);
    EXPECT_EQ(ticket->RE_OBSERV_INT->toPlainText(), "CLIENTE FRECUENTE");
    EXPECT_EQ(ticket->CBTIPOENTREGA->currentIndex(), 1);
    EXPECT_TRUE(ticket->CHBAPARTARFAC->isChecked());
    EXPECT_EQ(ticket->CBCLI->currentText(), "GRUPO NORTE");
    ticket->CBSEGMENTOS->setCurrentIndex(0);
    ticket->SBSAVE->click();
    ASSERT_TRUE(ticket->dataBean());
    EXPECT_EQ(ticket->dataBean()->ID_CLIENTE_FACTURA, 20);

    // The same row, opened as an invoice: it holds BAN_FACTURA "1", but the invoicing panel is
    // locked and the saved bean must say "0".
    auto invoice = open(701, 0);
    EXPECT_FALSE(invoice->PANFACTURA->isEnabled());
    EXPECT_FALSE(invoice->CHBAPARTARFAC->isEnabled());
    invoice->CBSEGMENTOS->setCurrentIndex(0);
    invoice->SBSAVE->click();
    ASSERT_TRUE(invoice->dataBean());
    EXPECT_EQ(invoice->dataBean()->BAN_FACTURA, "0");
}

TEST_F(ExtraDataDialogTest, InvoicingOnlyModeStoresTheInvoicingValuesAtOnce)
{
    TVENTAEXTRADATABEAN stored;
    stored.cia = 1;
    stored.fol_sal = 702;
    stored.ID_SEGMENTO = 2;
    stored.OBS_INT = "SIN CAMBIOS";
    stored.modeVenta = 2;
    TVENTAEXTRADATADAO::insertUpdate(stored, *conn);

    // Not opened through open(): the mode is set before the data is loaded, and no segment or sale
    // mode list is passed because those panels stay hidden.
    auto d = std::make_unique<TFVENTA_EXTRADATA>();
    d->setTypeMov(1);
    d->showData(1);
    d->setDataIni(702, 8, *conn, 1);
    // Names the ticket the row belongs to. Series "0", folio 45 and type 2 must reach serie, folio
    // and tipoDoc of the stored row, which had none of them.
    d->setDataTicketOnBean("0", 45, 2);
    showAndWait(*d);
    EXPECT_FALSE(d->PANOBSERV->isVisible());
    EXPECT_FALSE(d->PANTIPOVENTA->isVisible());
    EXPECT_FALSE(d->PANSEGMENTOS->isVisible());
    EXPECT_FALSE(d->PANENTREGA->isVisible());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowCloseButtonHint);
    d->CHBAPARTARFAC->setChecked(true);
    d->CBCLI->setCurrentIndex(1);
    d->SBSAVE->click();
    EXPECT_FALSE(d->isVisible());
    // There is no bean for a caller to store, because the dialog has written the row itself.
    EXPECT_FALSE(d->dataBean());
    const std::optional<TVENTAEXTRADATABEAN> row = TVENTAEXTRADATADAO::getDataBean(1, 702, *conn);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->BAN_FACTURA, "1");
    EXPECT_EQ(row->ID_CLIENTE_FACTURA, 20);
    EXPECT_EQ(row->tipoDoc, 2);
    EXPECT_EQ(row->folio, 45);
    EXPECT_EQ(row->serie, "0");
    EXPECT_EQ(row->OBS_INT, "SIN CAMBIOS");  // the other values stay
    EXPECT_EQ(row->ID_SEGMENTO, 2);

    // In this mode reject() does close the dialog, while in sale mode it is ignored.
    auto closing = std::make_unique<TFVENTA_EXTRADATA>();
    closing->setTypeMov(1);
    closing->showData(1);
    closing->setDataIni(703, 8, *conn, 1);
    showAndWait(*closing);
    closing->reject();
    EXPECT_FALSE(closing->isVisible());
}
