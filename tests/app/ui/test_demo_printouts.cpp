#include "DemoDay.h"
#include "DemoRoad.h"
#include "PrintoutExpectations.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/ui/TFCAP_FAC.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "inventory/ui/TFmov_gen.h"
#include "platform/report/ReportEngine.h"
#include "reports/print/TLOAD_REPORT.h"
#include "finance/rules/PayablesQuery.h"
#include "inventory/print/TQRSAL_PROD.h"
#include "inventory/rules/TINV_BUSS.h"
#include "reports/print/PayablesPrintouts.h"
#include "reports/print/PriceLabels.h"
#include "reports/rules/PriceLabelList.h"
#include "reports/print/ReceivablesQueryPrints.h"
#include "reports/print/TQRDET_COM.h"
#include "reports/print/TQRUTILIDAD.h"
#include "sales/ui/TFCCOR_CAJA.h"
#include "sales/ui/TFCOR_CAJA.h"
#include "sales/ui/TFCVENTAS.h"
#include "support/PdfWords.h"
#include "support/PrintTo.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <map>

using namespace demo_road;

namespace {

// Keeps every printout as a PDF in the build tree, named after the printout asked for, so a
// person can look at the last run's pages.
class KeepingOutlet : public rpt::PrintOutlet {
public:
    explicit KeepingOutlet(QString folder) : folder_(std::move(folder))
    {
        // The printed CFDI rendered from the fixtures of test_reports_ui stay in cfdi/.
        QDir().mkpath(folder_);
        for (const QString& old : QDir(folder_).entryList({"*.pdf"}, QDir::Files))
            QFile::remove(folder_ + "/" + old);
    }
    void preview(rpt::Report& report) override { keep(report); }
    void print(rpt::Report& report) override { keep(report); }

    QString next;  // the name of the printout about to come out
    std::map<QString, QString> kept;  // printout name -> its PDF
    std::map<QString, QString> titles;  // printout name -> what its preview window is named

private:
    void keep(rpt::Report& report)
    {
        const QString name = next.isEmpty() ? report.name : next;
        QString file = QString(name).replace(QRegularExpression("[^A-Za-z0-9_]+"), "_");
        const QString path = folder_ + "/" + file + ".pdf";
        rpt::exportPdf(report, path);
        kept[name] = path;
        titles[name] = rpt::render(report).title;
        next.clear();
    }
    QString folder_;
};

// What a printout must show when read: the labels whose value must follow them on their line,
// and its title above the column heads or values named.
struct Reading {
    QStringList labels;
    QString title;
    QStringList belowTitle;
};

}  // namespace

// A day on the demo company, then every printout of the day read back as a shop owner reads
// it: no word printed over another, no labelled heading field left blank, no column heads above
// the title. The PDFs stay in build/printouts/.
TEST(DemoPrintouts, EveryPrintoutOfADayReadsCleanly)
{
    DemoSession demo;
    ASSERT_TRUE(demo.dmod->LOGUEADO) << demo.messages.join('|').toStdString();
    KeepingOutlet outlet(TRESOLAN_PRINTOUTS_DIR);
    rpt::setPrintOutlet(&outlet);
    TFMAIN& main = *demo.main;
    const auto said = [&demo] { return demo.messages.join('|').toStdString(); };

    // The day's sales: a cash ticket with change, a credit ticket to the customer with the long
    // name and a payment of part of it, and an invoice.
    main.toolButton("BTFVENTADIRECTA")->click();
    auto* sale = qobject_cast<TFVENTADIRECTA*>(main.childWindows().value(0)->widget());
    ASSERT_NE(sale, nullptr) << said();
    outlet.next = "TICKET CONTADO";
    sell(*sale, {"7501000000012", "7501000000036", "7501000000043"});
    whenModal<TFCOBROVENTA>([](TFCOBROVENTA* pay) {
        QTest::keyClicks(pay->focusWidget(), "600");
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        QTest::keyClick(pay, Qt::Key_F3);
    });
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    outlet.next = "TICKET CREDITO";
    sell(*sale, {"7501000000050", "7501000000081"});
    toCustomer2OnCredit(*sale);
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);

    auto* reception = screen<TFRECEP_PAGO>(main, "TFRECEP_PAGO");
    ASSERT_NE(reception, nullptr) << said();
    reception->CBCLIENTE->setCurrentIndex(reception->CBCLIENTE->findText("COMERCIALIZADORA", Qt::MatchStartsWith));
    reception->BitBtn1->click();
    ASSERT_GE(reception->documents()->rowCount(), 1) << said();
    reception->DBGrid2->selectRow(0);
    reception->showPaymentPage();
    reception->EdIMP->setText("50");
    outlet.next = "TICKET DE PAGO";
    reception->BBSAVE->click();
    reception->parentWidget()->close();

    main.LLAMAR_FORM("TFVENTADIRECTA");
    sell(*sale, {"7501000000012"});
    toCustomer2OnCredit(*sale);
    sale->RB_FACTURA->setChecked(true);
    QElapsedTimer shown;
    std::function<void(TFAC_ELEC_MONITOR_PROC*)> waitLog = [&](TFAC_ELEC_MONITOR_PROC* monitor) {
        if (!shown.isValid())
            shown.start();
        if (monitor->RichEdresult->toPlainText().isEmpty() && shown.elapsed() < 20000)
            return whenModal<TFAC_ELEC_MONITOR_PROC>(waitLog);
        monitor->reject();
    };
    whenModal<TFAC_ELEC_MONITOR_PROC>(waitLog);
    outlet.next = "FACTURA";
    QTest::keyClick(sale->ED_COD_BAR, Qt::Key_F12);
    sale->parentWidget()->close();

    // The rest of the day through the rules classes the screens call: a card ticket and a
    // ticket paid part in cash and part by card, with the soap's promotion (a discounted line)
    // and the cookies (IEPS); a quotation; a ticket cancelled; one milk given back from the card
    // ticket; money out of the till; a transfer of the general warehouse to the other one.
    demo_day::Day day(demo);
    int cardTicket = 0, quoted = 0, transferFolio = 0;
    TVENTAGRAL returned;
    try {
        cardTicket = day.ticket(day.enter({"7501000000012", "7501000000067"}, false, "LOTE 2412 CADUCA 01/2027"),
                                {{2, "TARJETA DE DEBITO"}});
        day.ticket(day.enter({"7501000000081", "7501000000050", "7501000000036"}, true),
                   {{0, "EFECTIVO", 50}, {2, "TARJETA DE DEBITO"}});
        outlet.next = "COTIZACION";
        quoted = day.enter({"7501000000043", "7501000000074"});
        day.quotation(quoted);
        day.cancel(day.ticket(day.enter({"7501000000043"}), {{0, "EFECTIVO"}}));
        returned = day.giveBack(cardTicket, 1);
        day.pettyCash("COMPRA DE GARRAFONES DE AGUA", "85.50");
        transferFolio = day.transfer("ALM1", "ALM2", {{"7501000000036", "5"}, {"7501000000067", "12"}});
    } catch (const std::exception& e) {
        FAIL() << errorText(e).toStdString() << " " << said();
    }

    // A supplier invoice of 10 sodas captured on "CAPTURA DE FACTURAS".
    auto* capture = screen<TFCAP_FAC>(main, "TFCAP_FAC");
    ASSERT_NE(capture, nullptr) << said();
    capture->EDFAC->setText("F-100");
    capture->EDSERIE->setText("A");
    capture->BitBtn2->click();
    capture->EDCB->setText("7501000000067");
    QTest::keyClick(capture->EDCB, Qt::Key_Return);
    ASSERT_EQ(capture->lines()->recordCount(), 1) << said();
    capture->lines()->setValue("CANTIDAD", 10);
    capture->lines()->setValue("PRECIO_SD", 12.8);
    capture->lines()->post();
    capture->BBSAVE->click();
    ASSERT_TRUE(demo.messages.contains("Datos Guardados correctamente")) << said();
    capture->parentWidget()->close();
    const QString purchase =
        readCommitted(demo.database(), "SELECT MIN(FACTURA) FROM DEUDAS WHERE ID_PROV='PRV01'").toString().trimmed();

    // Stock = ledger = open layers for every product in both warehouses after the day.
    for (const QString product : {"LEC001", "AZU001", "ACE001", "GAL001", "REF001", "JAB001"})
        for (const QString warehouse : {"ALM1", "ALM2"}) {
            const QVariantMap key{{"M", product}, {"A", warehouse}};
            const double stock = demo.number(
                "SELECT COALESCE(SUM(FINAL),0) FROM EXISTENCIA WHERE CIA=1 AND MATERIAL=:M AND ALMACEN=:A", key);
            EXPECT_NEAR(demo.number("SELECT COALESCE(SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)),0) FROM MOVALM "
                                    "WHERE CIA=1 AND MATERIAL=:M AND ALMACEN=:A",
                                    key),
                        stock, 1e-9)
                << product.toStdString() << " " << warehouse.toStdString();
            EXPECT_NEAR(demo.number("SELECT COALESCE(SUM(CANTIDAD_ENT-CANTIDAD_SAL),0) FROM DET_INV_PEPS "
                                    "WHERE CIA=1 AND PRODUCTO=:M AND ALMACEN=:A",
                                    key),
                        stock, 1e-9)
                << product.toStdString() << " " << warehouse.toStdString();
        }

    // The cash cut of the till, printed from the generation screen, then reprinted six ways.
    auto* cut = screen<TFCOR_CAJA>(main, "TFCOR_CAJA");
    ASSERT_NE(cut, nullptr) << said();
    ASSERT_GE(cut->pointsOfSale()->rowCount(), 1) << said();
    cut->DBUSUARIOS->setCurrentIndex(cut->pointsOfSale()->index(0, 0));
    cut->BBGENERAR->click();
    ASSERT_TRUE(cut->BBPRINT->isEnabled()) << said();
    for (const QString choice : {"CORTE CAJA", "IMPUESTOS"}) {
        outlet.next = "GENERACION " + choice;
        cut->CBPRINT->setCurrentText(choice);
        cut->BBPRINT->click();
    }
    cut->parentWidget()->close();
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM CAJA_CHICA WHERE N_CORTE=(SELECT MAX(N_CORTE) FROM CORTE_CAJA)"), 1)
        << "the day's petty cash goes into the cut";
    auto* reprint = screen<TFCCOR_CAJA>(main, "TFCCOR_CAJA");
    ASSERT_NE(reprint, nullptr) << said();
    reprint->BBUSCAR->click();
    ASSERT_GE(reprint->cuts()->rowCount(), 1) << said();
    for (const QString choice :
         {"CORTE CAJA GENERAL", "TODOS LOS CORTES", "CORTE CAJA", "IMPUESTOS", "DETALLE", "REPORTE Z"}) {
        reprint->DBCORTES->setCurrentIndex(reprint->cuts()->index(reprint->cuts()->rowCount() - 1, 0));
        outlet.next = "REIMPRESION " + choice;
        reprint->CBPRINT->setCurrentText(choice);
        reprint->BBPRINT->click();
    }
    reprint->parentWidget()->close();

    // The sales query prints the document it lists first.
    auto* salesQuery = screen<TFCVENTAS>(main, "TFCVENTAS");
    ASSERT_NE(salesQuery, nullptr) << said();
    salesQuery->BBUSCAR->click();
    outlet.next = "CONSULTA DE VENTAS";
    demo.messages.clear();
    salesQuery->BPRINT->click();
    EXPECT_TRUE(demo.messages.isEmpty()) << said();
    salesQuery->parentWidget()->close();  // before its choice lists follow: they are left out
    QApplication::processEvents();

    // The milk's movement card in the general warehouse.
    auto* movements = screen<TFmov_gen>(main, "TFMOV_GEN");
    ASSERT_NE(movements, nullptr) << said();
    movements->CHBPRODUCTO->setChecked(true);
    movements->CHBALMACEN->setChecked(true);
    movements->CBALMACEN->setCurrentIndex(movements->CBALMACEN->findData("ALM1"));
    movements->setProducto("LEC001", "LECHE");
    movements->BACEPTAR->click();
    outlet.next = "CARDEX";
    movements->BIMPRIMIR->click();
    // The soap never moved in the other warehouse: the sheet of a product without movements.
    movements->CBALMACEN->setCurrentIndex(movements->CBALMACEN->findData("ALM2"));
    movements->setProducto("JAB001", "JABON DE TOCADOR 150 G");
    movements->BACEPTAR->click();
    outlet.next = "CARDEX SIN MOVIMIENTOS";
    movements->BIMPRIMIR->click();
    EXPECT_TRUE(outlet.kept.count("CARDEX SIN MOVIMIENTOS")) << said();
    movements->parentWidget()->close();

    // The purchase as "CUENTAS POR PAGAR" prints it.
    {
        TQRDET_COM form;
        form.PRINT_COMPRA(purchase, "PRV01");
        outlet.next = "COMPRA";
        rpt::preview(form.report());
    }

    // Every printout of the registry by name, and every layout key with the day's ticket and
    // invoice, filled as the screens fill them with what the day left. The ones the demo cannot
    // feed say why.
    const auto folioOf = [&demo](int kind) {
        return int(demo.number("SELECT MIN(FOLIO) FROM VENTA WHERE TIPO_DOC=:K", {{"K", kind}}));
    };
    const auto seriesOf = [&demo](int kind) {
        return readCommitted(demo.database(), "SELECT MIN(SERIE) FROM VENTA WHERE TIPO_DOC=:K", {{"K", kind}})
            .toString()
            .trimmed();
    };
    const int lastCut = int(demo.number("SELECT MAX(N_CORTE) FROM CORTE_CAJA"));
    std::unique_ptr<TCON_DB> conn = demo.dmod->newConnection();
    // The request keys the screens add: the cut's, the journals' filter (expenses, this month) and
    // the login of the user card.
    TMapString request{{"NC", QString::number(lastCut)},
                       {"FECHA_CC", QDate::currentDate().toString("dd/MM/yyyy")},
                       {"CN", demo.dmod->PARAMS.value("CN")},
                       {"TIPO_GASTOS", "1"},
                       {"VTIT", "GASTOS"},
                       {"VSUBTIT", "DEL MES"},
                       {"FECHAINI", QDate::currentDate().toString("dd/MM/yyyy")},
                       {"FECHAFIN", QDate::currentDate().toString("dd/MM/yyyy")},
                       {"LOGINU=", "ADMIN"}};
    const auto record = [&](int kind) {
        TDATA_GEN d;
        d.VCIA = 1;
        d.CONN = conn.get();
        d.PARAMS_S = &demo.dmod->PARAMS;
        d.PARAMS_R = &request;
        d.ALM = "ALM1";
        d.ALM_DESCRIPCION = "ALMACEN GENERAL";
        d.NOM_CIA = demo.dmod->PARAMS.value("NOM_SYS");
        d.USUARIO = "ADMIN";
        d.FECHA = QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss");
        d.FEC_INI = QDate::currentDate();
        d.FEC_FIN = QDate::currentDate().addDays(1);
        d.NUM_CC = lastCut;
        d.TIPO_DOC = qint16(kind);
        d.FOL = folioOf(kind);
        d.SERIE = seriesOf(kind);
        d.PRODUCTO = "LEC001";
        d.ID_CLI = 2;
        d.CAN_REC = d.CAN_CAM = "0";
        return d;
    };
    // The listings the receivables, payables and profit screens print themselves, and the
    // warehouse exit sheet of the first ticket, with the day's documents.
    {
        std::unique_ptr<TCON_DB> own = demo.dmod->newConnection();
        const ReceivablesQueryPrints receivables(*own, {1, "ALM1", demo.dmod->PARAMS});
        ReceivablesQueryPrints::Documents documents;
        documents.filter.openOnly = false;
        documents.filter.from = documents.filter.to = QDate::currentDate();
        const std::pair<QString, ReceivablesQueryPrints::DocumentsLayout> layouts[] = {
            {"CUENTAS X COBRAR GENERAL", ReceivablesQueryPrints::DocumentsLayout::General},
            {"CUENTAS X COBRAR DETALLE", ReceivablesQueryPrints::DocumentsLayout::Detail},
            {"CUENTAS X COBRAR TICKET DETALLE FACTURA", ReceivablesQueryPrints::DocumentsLayout::TicketDetail}};
        documents.selected = {{"SERIE", "0"}, {"TIPO_DOC", "2"}, {"FOLIO", QString::number(folioOf(2) + 1)}};
        for (const auto& [name, layout] : layouts) {
            documents.layout = layout;
            outlet.next = name;
            EXPECT_EQ(ReceivablesQueryPrints(receivables).printDocuments(documents), QStringList()) << name.toStdString();
        }
        documents.customerBalance = true;
        documents.filter.customer = 2;
        outlet.next = "SALDO CLIENTE";
        ReceivablesQueryPrints(receivables).printDocuments(documents);

        PayablesQuery payables(*own, 1);
        db::Query rows;
        payables.buscar_facturas({}, "N", rows);
        rows.close();
        {
            TQRCUENTASXPAG report;
            report.print(*own, payables.params());
            outlet.next = "CUENTAS X PAGAR";
            rpt::preview(report.report());
        }
        {
            TQRCUENTASXPAG2 report;
            report.print(payables.params(), *own);
            outlet.next = "CUENTAS X PAGAR MOVIMIENTOS";
            rpt::preview(report.report());
        }
        outlet.next = "UTILIDAD";
        TQRUTILIDAD().PRINT_REPORT(*own, QDate::currentDate(), QDate::currentDate(), 1);
        outlet.next = "SALIDA DEL ALMACEN";
        TQRSAL_PROD::print_sal(
            *own, int(demo.number("SELECT FOLIO_SAL FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=:F", {{"F", folioOf(2)}})),
            demo.dmod->NOM_SYS);
        // "ETIQUETAS DE PRECIOS" of the soap and the cookies in its five formats, the price shown.
        PriceLabelList labels;
        for (const QString cb : {"7501000000081", "7501000000050"})
            labels.addByBarcode(cb, 1, demo.dmod->PARAMS.value("IVA"), *own);
        ASSERT_EQ(labels.entries().size(), 2);
        for (int format = 0; format < 5; ++format) {
            const auto sizes = PriceLabelList::defaultSizes(format).value_or(std::pair<QString, QString>{"20", "60"});
            outlet.next = QString("ETIQUETAS DE PRECIOS %1").arg(format);
            printPriceLabels(format, labels.entries(), PriceLabelList::options(sizes.first, sizes.second, true), *own);
        }
        TCON_DB::COMMIT(own.get(), true);
    }

    const QStringList names{
        "TFCOR_CAJA_CONTA", "TFMASVENDIDO", "TFMAXIMOS", "TFQRFAC_CFDI", "TFMINIMOS", "TFQRCC_GLOBAL",
        "TFQRPRODXPROV", "TFQRALL_FAC", "TFQRSAL_ALM_PRECIOS", "TFQRCC_DETAIL", "TFQRENT_MAT", "TFQRINVEN",
        "TFQRTRASPASO2", "TFQRCC_DETAIL_DETAIL", "TQRCORTEZ", "TFQRFOL_SAL", "TFQRVENTAXPROD", "TFQRPAGO_CFDI",
        "TFQRNOTACREDITOCFDI", "TFQRTICKET_DET_PAGO_COMPRA", "TFQRMOV_DIRECTOS", "TFqrtraspasoTICKET",
        "TfQRSAL_ALMXCLAS", "TQRFGASTOSGROUP", "TFQRGASTOS_DET", "TFQRGASTOANUAL", "TFQRINVENTICKET",
        "TFQRINVPRODXALM", "TFQRTraspasosVerifi", "TFQRMOV_ALM3", "TFQRETI", "TFQR_CFDI_3_3_TICKETV2",
        "TFQRROMANEODET", "TFQRDEVOLUCION", "TFQRROMDETBIG", "TFQRRUTA", "TFQRFAC_CFDI_3_3_CP", "TFQRNOINVEN",
        "TFQRTICKET_PEDSUG", "TFQRUSERQR"};
    ASSERT_EQ(names.size(), 40);
    QStringList notFed;
    // What the screens that print each name put in the record besides the run's values: the
    // day's transfer, return, purchase and quotation's exit folio, the milk's first line.
    const TVENTAGRAL& given = returned;
    const auto selected = [&](const QString& name, TDATA_GEN& d) {
        if (name == "TFQRTRASPASO2" || name == "TFqrtraspasoTICKET")
            d.FOL = transferFolio;
        else if (name == "TFQRDEVOLUCION") {
            d.FOL = cardTicket;
            d.SERIE = given.VSERIE;
            d.FOLIO_DEV = given.vfolio;
            d.FECHA = given.VFEHAMOV.toString("dd/MM/yyyy hh:mm:ss");
        } else if (name == "TFQRTICKET_DET_PAGO_COMPRA") {
            d.FAC_COMPRA = purchase;
            d.ID_PROV = "PRV01";
        } else if (name == "TFQRFOL_SAL" || name == "TFQRSAL_ALM_PRECIOS")
            d.FOL = quoted;
        else if (name == "TFQRETI") {
            d.FOL = cardTicket;
            d.CTRL = 1;
            d.PRODUCTO = "LECHE ENTERA 1 L";
        } else if (name == "TFQRINVEN" || name == "TFQRINVENTICKET") {
            d.STATUS = 1;  // "ACTIVAS"
        } else if (name == "TFQRVENTAXPROD" || name == "TFQRENT_MAT") {
            d.PARAMS_R = nullptr;  // no "FILTRAR MATERIAL"
        } else if (name == "TFQRPRODXPROV") {
            d.LISTA_PRECIOS = {TPRECIOS{"REF001", 12.8, "7501000000067", "PIEZA"},
                               TPRECIOS{"LEC001", 22, "7501000000012", "PIEZA"}};
        } else if (name == "TfQRSAL_ALMXCLAS") {
            d.INDICE_CLAS = 1;  // the ticket's groceries
        } else if (name == "TFQRNOINVEN") {
            // "NO INVENTARIADOS" from transaction 1: no count was made, every product with stock.
            d.OBJETOS_VARIOS << TINV_BUSS::OBTENER_PRODUCTOS_SIN_INVENTARIAR(1, 0, "ALM1", "-1", *conn);
            d.NUMEROS_CORTE = "1 : ";
        }
    };
    // The printed CFDI need a stamped document, which the demo (with no stamping provider) never
    // holds: test_reports_ui renders them from the stamped documents of its fixtures, reads them
    // back the same way and keeps them in build/printouts/cfdi/.
    const std::map<QString, QString> fromFixtures{
        {"TFQRFAC_CFDI", "PrintedCfdi33Test.InvoicePrintsItsConceptsTaxesRelatedCfdiCustomerNoteAndAQr"},
        {"TFQRPAGO_CFDI", "PrintedCfdi32Test.PaymentReceiptPrintsTwoDecimalsItsPaidDocumentAndTallLines"},
        {"TFQRNOTACREDITOCFDI", "PrintedCreditNote33Test.CreditNotePrintsItsRelatedInvoicesTaxesAsWrittenAndDiscount"},
        {"TFQR_CFDI_3_3_TICKETV2", "Cfdi33TicketTest.RegistryPrintsTheDocumentOnRollPaperWithItsQr"},
        {"TFQRFAC_CFDI_3_3_CP",
         "PrintedCartaPorte33Test.TransferPrintsLocationsGoodsWithTheirQuantitiesTransportAndTheFirstFigure"}};
    for (const QString& name : names) {
        if (const auto fixture = fromFixtures.find(name); fixture != fromFixtures.end()) {
            std::printf("%s: no stamped CFDI on the demo; rendered by test_reports_ui %s\n", qPrintable(name),
                        qPrintable(fixture->second));
            continue;
        }
        TDATA_GEN d = record(2);
        selected(name, d);
        outlet.next = "REGISTRO " + name;
        try {
            const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(name, 0, d);
            if (answer != "OK")
                notFed << name + ": " + answer;
        } catch (const std::exception& e) {
            notFed << name + ": " + errorText(e);
        }
    }
    for (const QString& key : TLOAD_REPORT().REPORT_LIST)
        for (int kind : {1, 2}) {
            TDATA_GEN d = record(kind);
            outlet.next = QString("FORMATO %1 %2").arg(key, kind == 1 ? "FACTURA" : "TICKET");
            try {
                const QString answer = TLOAD_REPORT().CHOOSE_REPORT(key, 0, d);
                if (answer != "OK")
                    notFed << outlet.next + ": " + answer;
            } catch (const std::exception& e) {
                notFed << outlet.next + ": " + errorText(e);
            }
        }
    TCON_DB::COMMIT(conn.get(), true);
    outlet.next.clear();
    std::printf("not fed by the demo:\n%s\n", qPrintable(notFed.join('\n')));

    const std::map<QString, Reading> readings{
        {"GENERACION CORTE CAJA",
         {{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:", "CONSULTA DEL", "AL"}, "CORTE DE CAJA", {"TIPO DOC"}}},
        {"GENERACION IMPUESTOS", {{"CAJA:", "N CORTE:"}, "CORTE CAJA CONTABLE", {"VENTAS TASA"}}},
        {"REIMPRESION CORTE CAJA GENERAL",
         {{"CORTES NO.", "PUNTO VENTA:", "CONSULTA DEL", "VENTAS DE CONTADO:"}, "CORTE DE CAJA", {"TIPO PAGO"}}},
        {"REIMPRESION CORTE CAJA", {{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"}, "CORTE DE CAJA", {"TIPO DOC"}}},
        {"REIMPRESION IMPUESTOS", {{"CAJA:", "N CORTE:"}, "CORTE CAJA CONTABLE", {"VENTAS TASA"}}},
        {"REIMPRESION DETALLE", {{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"}, "CORTE DE CAJA DETALLE", {"FOLIO"}}},
        {"REIMPRESION REPORTE Z", {{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"}, "REPORTE Z", {"P.U."}}},
        {"TICKET DE PAGO", {{}, "CONSULTA DE FACTURA", {"CARGO"}}},
        {"CARDEX", {{"INV. INICIAL:", "EXISTENCIAS:"}, "CONSULTA MOVIMIENTOS ALMACEN", {"TIPO MOV"}}},
        {"CONSULTA DE VENTAS", {{}, {}, {}}},
    };
    for (const auto& [name, reading] : readings)
        EXPECT_TRUE(outlet.kept.count(name)) << name.toStdString() << " did not print: " << said();

    // Nobody chose a bank on the day's sales: their payments keep bank 0 and the cut prints none
    // against them.
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM PAGOS WHERE ID_BANCO<>0"), 0);
    for (const QString cutPrintout : {"GENERACION CORTE CAJA", "REIMPRESION CORTE CAJA"}) {
        const QList<PdfWord> words = pdfWords(outlet.kept[cutPrintout]);
        EXPECT_GE(findPhrase(words, "BANCO"), 0) << cutPrintout.toStdString();
        EXPECT_LT(findPhrase(words, "BANCO DEMO"), 0) << cutPrintout.toStdString();
    }

    // Previews are named for their document: the tickets by their folio, the registry's printouts
    // by the registry's title (the pre-sale's exit ticket prints its exit folio largest).
    EXPECT_EQ(outlet.titles["TICKET CONTADO"], "TICKET NO. " + QString::number(folioOf(2)));
    EXPECT_EQ(outlet.titles["REGISTRO TFQRFOL_SAL"], "SALIDA ALMACEN");
    EXPECT_EQ(outlet.titles["COTIZACION"], "COTIZACION");
    EXPECT_EQ(outlet.titles["GENERACION CORTE CAJA"], "CORTE DE CAJA");
    EXPECT_EQ(outlet.titles["CARDEX SIN MOVIMIENTOS"], "CONSULTA MOVIMIENTOS DEL ALMACEN");
    // The narrow roll prints its column titles and the company's name whole.
    const QList<PdfWord> narrow = pdfWords(outlet.kept["FORMATO QUIRVAL6 TICKET"]);
    for (const QString phrase : {"CANTIDAD UNIDAD P.U. IMPORTE", "EMPRESA DEMOSTRACION SA DE CV"})
        EXPECT_GE(findPhrase(narrow, phrase), 0) << phrase.toStdString();

    // Letter pages have the room to print a unit whole.
    for (const QString name : {"REGISTRO TFQRVENTAXPROD", "FORMATO QZOV_2 TICKET"})
        EXPECT_GE(findPhrase(pdfWords(outlet.kept[name]), "KILOGRAMO"), 0) << name.toStdString();
    // Neighbouring column titles stand clearly further apart than the words of one title, so that
    // each reads as its own: three blanks of their font at least.
    const std::pair<QString, QString> neighbours[] = {{"GENERACION CORTE CAJA", "IMPORTE FECHA"},
                                                      {"REIMPRESION CORTE CAJA", "IMPORTE FECHA"},
                                                      {"CUENTAS X PAGAR", "SALDO FECHA"}};
    for (const auto& [name, titles] : neighbours) {
        const QList<PdfWord> words = pdfWords(outlet.kept[name]);
        const QList<TextStart> starts = textStarts(outlet.kept[name]);
        const qsizetype at = findPhrase(words, titles);
        ASSERT_GE(at, 0) << name.toStdString();
        const QRectF left = words[at].box, right = words[at + 1].box;
        const auto start = std::find_if(starts.begin(), starts.end(), [&](const TextStart& t) {
            return std::abs(t.at.x() - right.left()) < 0.6 && t.at.y() > right.top()
                   && t.at.y() <= right.bottom() + 0.5;
        });
        ASSERT_NE(start, starts.end()) << name.toStdString();
        EXPECT_GE(right.left() - left.right(), 3 * 0.278 * start->size)
            << name.toStdString() << " " << titles.toStdString();
    }

    QStringList faults;
    for (const auto& [name, path] : outlet.kept)
        faults << checkPrintout(name, path);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    int registryRendered = 0, layoutRendered = 0;
    for (const auto& [name, path] : outlet.kept) {
        registryRendered += name.startsWith("REGISTRO ");
        layoutRendered += name.startsWith("FORMATO ");
    }
    std::printf("printouts rendered: %d (%d registry names, %d layout renders of the 18 keys, %d of the screens); "
                "%d printed CFDI rendered from fixtures\n",
                int(outlet.kept.size()), registryRendered, layoutRendered,
                int(outlet.kept.size()) - registryRendered - layoutRendered, int(fromFixtures.size()));
    for (QMdiSubWindow* window : main.childWindows())
        window->close();
    QApplication::processEvents();
}
