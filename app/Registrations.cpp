/*
 * Fills the tables and slots through which the program finds its screens, printouts and services,
 * so that code asking for one needs a name or an interface and not the class behind it. main calls
 * the three functions once QApplication exists and before it constructs TDMod. They store
 * factories, callbacks and service objects, and the callbacks do their work later, when something
 * calls them. What a callback needs from TDMod is therefore fetched inside it, at the time of the
 * call. Two small adapters pass transfer and suggested-order uploads on to TLAUNCH_SERVICES.
 */
#include "Registrations.h"
#include "cfdi/rules/CfdiSaveGate.h"
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "cfdi/ui/TFADENDA.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFAccesoPV.h"
#include "core/ui/TFCLIENTES2.h"
#include "einvoice_admin/ui/TFCLIENTESAFACTURAR.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "einvoice_admin/ui/TFTICKETSTOFAC.h"
#include "einvoice_admin/ui/LayoutScreens.h"
#include "einvoice_admin/ui/TFLOADXML.h"
#include "einvoice_admin/ui/TFPROGRAMACIONFAC.h"
#include "core/ui/TFDETFAC.h"
#include "core/ui/TFMATERIA.h"
#include "core/ui/TFPROMOS.h"
#include "core/ui/TFmatprov.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/MasterDataScreens.h"
#include "core/ui/ScreenErrorLog.h"
#include "core/ui/Tfuser.h"
#include "finance/ui/TFADM_POLIZA.h"
#include "finance/ui/TFCAP_FAC.h"
#include "finance/ui/TFCGASTOS.h"
#include "finance/ui/TFCTAS_GASTOS.h"
#include "finance/ui/TFDOCTO.h"
#include "finance/ui/TFDOCTOSXPAGAR.h"
#include "finance/ui/TFPAGO_COM.h"
#include "finance/ui/TFREPORT_CONTA.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "finance/ui/TFCAN_FAC.h"
#include "finance/ui/TFCRECEP_PAGO.h"
#include "finance/ui/TFCcuentasxpag.h"
#include "finance/ui/TFVERIFICACOMPRA.h"
#include "finance/ui/TFCcuentas.h"
#include "finance/ui/TFRECEP_PAGOS_ALL.h"
#include "inventory/ui/RouteCatalogs.h"
#include "inventory/ui/TFCRutasReport.h"
#include "inventory/ui/TFRUTAGRAL.h"
#include "inventory/ui/TFRUTAS.h"
#include "inventory/ui/TFRUTASEG.h"
#include "inventory/ui/TFCAP_CAJA.h"
#include "inventory/ui/TFCONFIGCB.h"
#include "inventory/ui/TFCRomaneo.h"
#include "inventory/ui/TFCSAL_ALM.h"
#include "inventory/ui/TFMOVTOS.h"
#include "inventory/ui/TFMOV_DIR.h"
// Stock valuation, month close and stock queries.
#include "inventory/ui/TFCINVXMES.h"
#include "inventory/ui/TFCMOV_DIR.h"
#include "inventory/ui/TFinventario.h"
#include "inventory/ui/TFmov_gen.h"
#include "inventory/ui/TFINVENTARIO_COSTO.h"
#include "inventory/ui/TGENINVXMES.h"
#include "inventory/ui/TFINV_ENTCAJAS.h"
#include "inventory/ui/TFSALVEN.h"
#include "inventory/ui/TFTraspaso.h"
#include "inventory/ui/TFPEDSUG_ADM.h"
#include "inventory/ui/TFRELPRODUCTORPRO.h"
#include "inventory/ui/TFROMANEMARCA.h"
#include "inventory/ui/TFROMANEO_LAUNCH.h"
// Work orders.
#include "inventory/ui/TFORDENTR2ADMMATERIAL.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/InventoryPrintouts.h"
#include "reports/print/JournalPrintouts.h"
#include "reports/print/ReportForm.h"
#include "reports/print/SalesPrintouts.h"
#include "reports/print/LogisticsPrintouts.h"
#include "reports/print/StockPrintouts.h"
#include "reports/print/TFQRFAC_CFDI.h"
#include "reports/print/TFQRFAC_CFDI_3_3.h"
#include "reports/print/TFQRFAC_CFDI_3_3_CP.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include "reports/print/TFQRFAC_CFDI_CE.h"
#include "reports/print/TFQRFAC_CFDI_CP_4_0V2.h"
#include "reports/print/TFQRFAC_NC_CFDI_3_3.h"
#include "reports/print/TFQRPAGO_CFDI.h"
#include "reports/print/TFQRNR_GRAL.h"
#include "reports/print/StockReports.h"
#include "reports/print/TFQRUSERQR.h"
#include "reports/print/TFQR_CFDI_3_3_TICKET.h"
#include "reports/print/TFQR_CFDI_4_0_TICKET.h"
#include "reports/print/CashCutPrintouts.h"
#include "reports/print/CustomerLayouts.h"
#include "reports/print/PayablesPrintouts.h"
#include "reports/print/TQRCOT3.h"
#include "reports/ui/TFCPRINTERS.h"
#include "reports/ui/TFCOSTOS.h"
#include "reports/ui/TFCVentasGralXCliente.h"
#include "reports/ui/ReportLaunchScreens.h"
#include "reports/ui/TFPRINTPRECIOS.h"
#include "reports/ui/TFQRUsers.h"
#include "reports/ui/TFVENTASXVENDEDOR.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFCCOR_CAJA.h"
#include "sales/ui/TFCOMISION.h"
#include "sales/ui/TFCVENTAS.h"
#include "sales/ui/TFCOR_CAJA.h"
#include "sales/ui/TFCOTIZACIONES.h"
#include "sales/ui/TFPermisosxPV.h"
#include "sales/ui/TFVENTADIRECTA.h"
// Price-editable sale, return sale, pre-sale and warehouse exit.
#include "sales/ui/TFDEVOLUCIONVENTA.h"
#include "sales/ui/TFPREVENTA.h"
#include "sales/ui/TFSAL_ALMACEN.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
// Consignment, service sales and service places.
#include "sales/ui/TFCCONSIGNACION.h"
#include "sales/ui/TFDEV_CONSIG.h"
#include "sales/ui/TFSERVICIOS.h"
#include "sales/ui/TFVCONSIGNACION.h"
#include "sales/ui/TFVentaServicios.h"
// The pre-sale query and the credit note on services.
#include "sales/ui/TFCPREVENTA.h"
#include "sales/ui/TFNOTASCRED_SERV.h"
#include "sync/rules/SaleWebSender.h"
// Ticket cancellation, returns and extra discounts.
#include "inventory/ui/TFRUTADETALLE.h"
#include "sales/ui/TFCAN_TICKET.h"
#include "sales/ui/TFDESCUENTOSEXTRA.h"
#include "sales/ui/TFDEVOL.h"
#include "sync/rules/TNOTIFIC.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
// Direct transfers and their verification.
#include "inventory/rules/TransferUpload.h"
#include "inventory/ui/TFTRAS_VERIFI.h"
#include "inventory/ui/TFTraspasod.h"
#include "sync/rules/TLAUNCH_SERVICES.h"
// The stock upload after a web sale and the suggested-order upload.
#include "inventory/rules/PedSugUpload.h"
#include "sync/rules/StockSend.h"
// The manual synchronization screen.
#include "sync/ui/TFPROCESOS_WEB.h"
// The Carta Porte of a transfer filled from a route.
#include "cfdi/rules/RouteCartaPorteService.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
// Carta Porte and Comercio Exterior editors.
#include "einvoice_admin/ui/TFAC_ELEC_ADM_CANCELAR.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "einvoice_admin/ui/TFANTICIPOS_CFDI.h"
#include "einvoice_admin/ui/TFFacSinTimbres.h"
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "einvoice_admin/ui/TFPAGOS_CFDI_2.h"
#include "einvoice_admin/ui/TFRECEP_PAGO_CFDI.h"
#include "einvoice_admin/ui/TFTRASLADOS.h"
#include "einvoice_admin/ui/TFCOMERCIO_EXT.h"
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "sales/ui/TFVENTASGRAL.h"

namespace {

// The transfer exchanges through the synchronization launchers.
class TransferSender : public TransferSend {
public:
    // Builds a launcher for this one call and forwards to its method of the same name. The adapter
    // has no fields, so nothing carries over from one transfer to the next, and the connection and
    // parameters are those the caller passes each time.
    QStringList LAUNCH_SRV_SEND_TRASPASOS(TCON_DB& VCONN, const TMapString& PS, const QString& ID_ALMACEN) override
    {
        // PS and VCONN go in twice and in opposite orders: the constructor takes the parameters
        // first, the method takes the connection first. The temporary launcher dies at the end of
        // this statement, while the list is returned by value and outlives it.
        return TLAUNCH_SERVICES(PS, VCONN).LAUNCH_SRV_SEND_TRASPASOS(VCONN, PS, ID_ALMACEN);
    }
    // Forwards a verification in the same way as the sending above. STATUS and FOLIO_WEB reach the
    // launcher as received: this layer checks no range, so the caller answers for their values.
    QStringList LAUNCH_SRV_VERIFY_TRASPASO(TCON_DB& VCONN, const TMapString& PS, const QString& OBSERVACIONES,
                                           int STATUS, qint64 FOLIO_WEB, const QString& ID_ALMACEN_DEST) override
    {
        // Keep STATUS before FOLIO_WEB. Both are integers that convert into each other, so
        // swapping them would still compile and would send the folio as the status.
        return TLAUNCH_SERVICES(PS, VCONN).LAUNCH_SRV_VERIFY_TRASPASO(VCONN, PS, OBSERVACIONES, STATUS, FOLIO_WEB,
                                                                      ID_ALMACEN_DEST);
    }
};

// Gives the suggested-order upload its way to the launchers. PedSugUpload holds it through the
// PedSugSend interface, so the inventory rules need not name the synchronization class.
class SuggestedOrderSender : public PedSugSend {
public:
    // The optional lets a caller tell "no value" from a list that is there but has no entries, so
    // test has_value() before looking at the size. The adapter adds no meaning of its own to
    // either case.
    std::optional<QStringList> LAUNCH_SRV_SEND_PRECOMPRA(int folioPS, TCON_DB& VCONN, const TMapString& PS,
                                                         const QString& ID_ALMACEN) override
    {
        // folioPS stays first here, ahead of the connection, unlike in the two transfer calls,
        // where the connection leads. The launcher is again a temporary made for this call.
        return TLAUNCH_SERVICES(PS, VCONN).LAUNCH_SRV_SEND_PRECOMPRA(folioPS, VCONN, PS, ID_ALMACEN);
    }
};

}  // namespace

// Pairs each screen name with a captureless factory. Registering builds no widget: a screen comes
// into being when its factory is run, and the owner given then goes to the constructor. To add a
// screen, include its header and add one line here with the name its callers use. The names are
// plain text, so a misspelled one compiles and shows up only when somebody asks for the screen.
void registerScreens()
{
    // The factory returns a bare pointer made with new, so the screen's lifetime rests on the
    // owner passed to it. Whoever runs a factory with a null owner has to see to the deletion
    // itself.
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
    TFormRegistry::registerForm("TFFAC_ELEC_EXTRADATA", [](QWidget* owner) { return new TFFAC_ELEC_EXTRADATA(owner); });
    TFormRegistry::registerForm("TFCLIENTESAFACTURAR", [](QWidget* owner) { return new TFCLIENTESAFACTURAR(owner); });
    TFormRegistry::registerForm("TFFAC_TICKETS", [](QWidget* owner) { return new TFFAC_TICKETS(owner); });
    TFormRegistry::registerForm("TFTICKETSTOFAC", [](QWidget* owner) { return new TFTICKETSTOFAC(owner); });
    TFormRegistry::registerForm("TFMATERIA", [](QWidget* owner) { return new TFMATERIA(owner); });
    TFormRegistry::registerForm("TFPROMOS", [](QWidget* owner) { return new TFPROMOS(owner); });
    // The key is TFMATPROV although the class is TFmatprov. The registered text is what callers
    // must match, so renaming the class does not call for a new key, and "correcting" the key to
    // the class's spelling could cut off callers that use the capitals. TFTRASPASO, TFTRASPASOD,
    // TFCROMANEO and TFCCUENTAS below differ from their classes in the same way.
    TFormRegistry::registerForm("TFMATPROV", [](QWidget* owner) { return new TFmatprov(owner); });
    TFormRegistry::registerForm("Tfuser", [](QWidget* owner) { return new Tfuser(owner); });
    TFormRegistry::registerForm("TFQRUsers", [](QWidget* owner) { return new TFQRUsers(owner); });
    TFormRegistry::registerForm("TFCOSTOS", [](QWidget* owner) { return new TFCOSTOS(owner); });
    TFormRegistry::registerForm("TFCVentasGralXCliente",
                                [](QWidget* owner) { return new TFCVentasGralXCliente(owner); });
    TFormRegistry::registerForm("TFVENTASXVENDEDOR", [](QWidget* owner) { return new TFVENTASXVENDEDOR(owner); });
    TFormRegistry::registerForm("TFPRINTPRECIOS", [](QWidget* owner) { return new TFPRINTPRECIOS(owner); });
    // From here to TFCCLIENTEXDESC the classes have no include bearing their own name; they are
    // declared in a header that is called something else. Before dropping an include that looks
    // unused, check that none of these lines depends on it.
    TFormRegistry::registerForm("TFREPORTES_PROD", [](QWidget* owner) { return new TFREPORTES_PROD(owner); });
    TFormRegistry::registerForm("TFRPT_MINIMOS_LIM", [](QWidget* owner) { return new TFRPT_MINIMOS_LIM(owner); });
    TFormRegistry::registerForm("TFCOMPRASXPROV", [](QWidget* owner) { return new TFCOMPRASXPROV(owner); });
    TFormRegistry::registerForm("TFENT_MAT_X_COM", [](QWidget* owner) { return new TFENT_MAT_X_COM(owner); });
    TFormRegistry::registerForm("TFVENTASXPROD", [](QWidget* owner) { return new TFVENTASXPROD(owner); });
    TFormRegistry::registerForm("TFCCLIENTEXDESC", [](QWidget* owner) { return new TFCCLIENTEXDESC(owner); });
    TFormRegistry::registerForm("TFCPRINTERS", [](QWidget* owner) { return new TFCPRINTERS(owner); });
    TFormRegistry::registerForm("TFDOCTO", [](QWidget* owner) { return new TFDOCTO(owner); });
    TFormRegistry::registerForm("TFRECEP_PAGO", [](QWidget* owner) { return new TFRECEP_PAGO(owner); });
    TFormRegistry::registerForm("TFPAGO_COM", [](QWidget* owner) { return new TFPAGO_COM(owner); });
    TFormRegistry::registerForm("TFDOCTOSXPAGAR", [](QWidget* owner) { return new TFDOCTOSXPAGAR(owner); });
    TFormRegistry::registerForm("TFREPORT_CONTA", [](QWidget* owner) { return new TFREPORT_CONTA(owner); });
    TFormRegistry::registerForm("TFCAP_FAC", [](QWidget* owner) { return new TFCAP_FAC(owner); });
    TFormRegistry::registerForm("TFPermisosxPV", [](QWidget* owner) { return new TFPermisosxPV(owner); });
    TFormRegistry::registerForm("TFCOTIZACIONES", [](QWidget* owner) { return new TFCOTIZACIONES(owner); });
    TFormRegistry::registerForm("TFALLOWDELPROD", [](QWidget* owner) { return new TFALLOWDELPROD(owner); });
    TFormRegistry::registerForm("TFCOBROVENTA", [](QWidget* owner) { return new TFCOBROVENTA(owner); });
    TFormRegistry::registerForm("TFVENTADIRECTA", [](QWidget* owner) { return new TFVENTADIRECTA(owner); });
    // TFVEHICULOS and TFEMPLEADO also come from a header with another name, so searching the
    // includes for either finds nothing.
    TFormRegistry::registerForm("TFVEHICULOS", [](QWidget* owner) { return new TFVEHICULOS(owner); });
    TFormRegistry::registerForm("TFEMPLEADO", [](QWidget* owner) { return new TFEMPLEADO(owner); });
    TFormRegistry::registerForm("TFRUTAS", [](QWidget* owner) { return new TFRUTAS(owner); });
    TFormRegistry::registerForm("TFRUTAGRAL", [](QWidget* owner) { return new TFRUTAGRAL(owner); });
    TFormRegistry::registerForm("TFRUTASEG", [](QWidget* owner) { return new TFRUTASEG(owner); });
    TFormRegistry::registerForm("TFCRutasReport", [](QWidget* owner) { return new TFCRutasReport(owner); });
    // Weighed boxes.
    TFormRegistry::registerForm("TFCONFIGCB", [](QWidget* owner) { return new TFCONFIGCB(owner); });
    TFormRegistry::registerForm("TFINV_ENTCAJAS", [](QWidget* owner) { return new TFINV_ENTCAJAS(owner); });
    TFormRegistry::registerForm("TFCAP_CAJA", [](QWidget* owner) { return new TFCAP_CAJA(owner); });
    TFormRegistry::registerForm("TFSALVEN", [](QWidget* owner) { return new TFSALVEN(owner); });
    TFormRegistry::registerForm("TFCSAL_ALM", [](QWidget* owner) { return new TFCSAL_ALM(owner); });
    // Transfers of boxes and their folios.
    TFormRegistry::registerForm("TFTRASPASO", [](QWidget* owner) { return new TFTraspaso(owner); });
    // Another key in capitals for a class in mixed case: asking for "TFCROMANEO" creates a
    // TFCRomaneo.
    TFormRegistry::registerForm("TFCROMANEO", [](QWidget* owner) { return new TFCRomaneo(owner); });
    TFormRegistry::registerForm("TFPEDSUG_ADM", [](QWidget* owner) { return new TFPEDSUG_ADM(owner); });
    // Packing lists.
    // Layouts and general data of the CFDI.
    TFormRegistry::registerForm("TFCAT_FAC_ELEC", [](QWidget* owner) { return new TFCAT_FAC_ELEC(owner); });
    // TFCAMPOS, TFADM_LAYOUTS and TFDATOS_GEN_FE, like TFCAT_FAC_ELEC before them, have no include
    // of their own name, yet each is a separate class with its own key and can be opened without
    // the others.
    TFormRegistry::registerForm("TFCAMPOS", [](QWidget* owner) { return new TFCAMPOS(owner); });
    TFormRegistry::registerForm("TFADM_LAYOUTS", [](QWidget* owner) { return new TFADM_LAYOUTS(owner); });
    TFormRegistry::registerForm("TFDATOS_GEN_FE", [](QWidget* owner) { return new TFDATOS_GEN_FE(owner); });
    TFormRegistry::registerForm("TFLOADXML", [](QWidget* owner) { return new TFLOADXML(owner); });
    TFormRegistry::registerForm("TFPROGRAMACIONFAC", [](QWidget* owner) { return new TFPROGRAMACIONFAC(owner); });
    TFormRegistry::registerForm("TFPROCESOS_WEB", [](QWidget* owner) { return new TFPROCESOS_WEB(owner); });
    TFormRegistry::registerForm("TFROMANEO_LAUNCH", [](QWidget* owner) { return new TFROMANEO_LAUNCH(owner); });
    TFormRegistry::registerForm("TFROMANEMARCA", [](QWidget* owner) { return new TFROMANEMARCA(owner); });
    TFormRegistry::registerForm("TFRELPRODUCTORPRO", [](QWidget* owner) { return new TFRELPRODUCTORPRO(owner); });
    // Direct movements and physical counts.
    TFormRegistry::registerForm("TFMOVTOS", [](QWidget* owner) { return new TFMOVTOS(owner); });
    TFormRegistry::registerForm("TFMOV_DIR", [](QWidget* owner) { return new TFMOV_DIR(owner); });
    // Direct transfers and their verification.
    TFormRegistry::registerForm("TFTRASPASOD", [](QWidget* owner) { return new TFTraspasod(owner); });
    TFormRegistry::registerForm("TFTRAS_VERIFI", [](QWidget* owner) { return new TFTRAS_VERIFI(owner); });
    // TFTRAS_VERIFI_MOD is a class of its own and not a mode of TFTRAS_VERIFI. The key alone
    // decides which of the two is built, since both factories receive nothing but the owner.
    TFormRegistry::registerForm("TFTRAS_VERIFI_MOD", [](QWidget* owner) { return new TFTRAS_VERIFI_MOD(owner); });
    // Stock valuation, month close and stock queries.
    TFormRegistry::registerForm("TFINVENTARIO_COSTO", [](QWidget* owner) { return new TFINVENTARIO_COSTO(owner); });
    TFormRegistry::registerForm("TGENINVXMES", [](QWidget* owner) { return new TGENINVXMES(owner); });
    TFormRegistry::registerForm("TFCINVXMES", [](QWidget* owner) { return new TFCINVXMES(owner); });
    TFormRegistry::registerForm("TFCMOV_DIR", [](QWidget* owner) { return new TFCMOV_DIR(owner); });
    TFormRegistry::registerForm("TFmov_gen", [](QWidget* owner) { return new TFmov_gen(owner); });
    TFormRegistry::registerForm("TFinventario", [](QWidget* owner) { return new TFinventario(owner); });
    // Expense and income journals.
    TFormRegistry::registerForm("TFCTAS_GASTOS", [](QWidget* owner) { return new TFCTAS_GASTOS(owner); });
    TFormRegistry::registerForm("TFADM_POLIZA", [](QWidget* owner) { return new TFADM_POLIZA(owner); });
    TFormRegistry::registerForm("TFCGASTOS", [](QWidget* owner) { return new TFCGASTOS(owner); });
    // The three names ending in 2 repeat the three before them as separate classes with separate
    // keys. Changing the registration of TFCGASTOS, for example, leaves TFCGASTOS2 as it was, so a
    // change meant for both has to be made twice.
    TFormRegistry::registerForm("TFCTAS_GASTOS2", [](QWidget* owner) { return new TFCTAS_GASTOS2(owner); });
    TFormRegistry::registerForm("TFADM_POLIZA2", [](QWidget* owner) { return new TFADM_POLIZA2(owner); });
    TFormRegistry::registerForm("TFCGASTOS2", [](QWidget* owner) { return new TFCGASTOS2(owner); });
    // Work orders.
    TFormRegistry::registerForm("TFORDENTRv2", [](QWidget* owner) { return new TFORDENTRv2(owner); });
    TFormRegistry::registerForm("TFORDENT_ADM", [](QWidget* owner) { return new TFORDENT_ADM(owner); });
    TFormRegistry::registerForm("TFORDENTR2ADMMATERIAL",
                                [](QWidget* owner) { return new TFORDENTR2ADMMATERIAL(owner); });
    // Ticket cancellation, returns and extra discounts.
    TFormRegistry::registerForm("TFCAN_TICKET", [](QWidget* owner) { return new TFCAN_TICKET(owner); });
    TFormRegistry::registerForm("TFDEVOL", [](QWidget* owner) { return new TFDEVOL(owner); });
    TFormRegistry::registerForm("TFDESCUENTOSEXTRA", [](QWidget* owner) { return new TFDESCUENTOSEXTRA(owner); });
    // Price-editable sale, return sale, pre-sale and warehouse exit.
    TFormRegistry::registerForm("TFVENTADIR_MOD_PRE", [](QWidget* owner) { return new TFVENTADIR_MOD_PRE(owner); });
    TFormRegistry::registerForm("TFDEVOLUCIONVENTA", [](QWidget* owner) { return new TFDEVOLUCIONVENTA(owner); });
    TFormRegistry::registerForm("TFPREVENTA", [](QWidget* owner) { return new TFPREVENTA(owner); });
    TFormRegistry::registerForm("TFSAL_ALMACEN", [](QWidget* owner) { return new TFSAL_ALMACEN(owner); });
    // Company, small catalogs, folio counters, price list load and product code relation.
    registerMasterDataScreens();
    // Cash cuts.
    TFormRegistry::registerForm("TFCOR_CAJA", [](QWidget* owner) { return new TFCOR_CAJA(owner); });
    TFormRegistry::registerForm("TFCCOR_CAJA", [](QWidget* owner) { return new TFCCOR_CAJA(owner); });
    // Sales query and commissions.
    TFormRegistry::registerForm("TFCVENTAS", [](QWidget* owner) { return new TFCVENTAS(owner); });
    TFormRegistry::registerForm("TFCOMISION", [](QWidget* owner) { return new TFCOMISION(owner); });
    // Carta Porte and Comercio Exterior editors.
    TFormRegistry::registerForm("TFCARTAPORTE_ADM", [](QWidget* owner) { return new TFCARTAPORTE_ADM(owner); });
    // CFDI cancellation.
    TFormRegistry::registerForm("TFAC_ELEC_ADM_CANCELAR",
                                [](QWidget* owner) { return new TFAC_ELEC_ADM_CANCELAR(owner); });
    // Cancelled invoices that were never stamped.
    TFormRegistry::registerForm("TFFacSinTimbres", [](QWidget* owner) { return new TFFacSinTimbres(owner); });
    // CFDI sale documents.
    TFormRegistry::registerForm("TFPAGOS_CFDI_2", [](QWidget* owner) { return new TFPAGOS_CFDI_2(owner); });
    TFormRegistry::registerForm("TFANTICIPOS_CFDI", [](QWidget* owner) { return new TFANTICIPOS_CFDI(owner); });
    TFormRegistry::registerForm("TFNOTA_CREDITO_CFDI", [](QWidget* owner) { return new TFNOTA_CREDITO_CFDI(owner); });
    // The charge note is registered beside the credit note but under its own class, which no
    // include names directly.
    TFormRegistry::registerForm("TFNOTA_CARGO_CFDI", [](QWidget* owner) { return new TFNOTA_CARGO_CFDI(owner); });
    TFormRegistry::registerForm("TFRECEP_PAGO_CFDI", [](QWidget* owner) { return new TFRECEP_PAGO_CFDI(owner); });
    TFormRegistry::registerForm("TFTRASLADOS", [](QWidget* owner) { return new TFTRASLADOS(owner); });
    // Consignment, service sales and service places.
    TFormRegistry::registerForm("TFVCONSIGNACION", [](QWidget* owner) { return new TFVCONSIGNACION(owner); });
    TFormRegistry::registerForm("TFCCONSIGNACION", [](QWidget* owner) { return new TFCCONSIGNACION(owner); });
    TFormRegistry::registerForm("TFDEV_CONSIG", [](QWidget* owner) { return new TFDEV_CONSIG(owner); });
    TFormRegistry::registerForm("TFSERVICIOS", [](QWidget* owner) { return new TFSERVICIOS(owner); });
    TFormRegistry::registerForm("TFVentaServicios", [](QWidget* owner) { return new TFVentaServicios(owner); });
    // Invoice cancellation and the received-payments query.
    TFormRegistry::registerForm("TFCAN_FAC", [](QWidget* owner) { return new TFCAN_FAC(owner); });
    TFormRegistry::registerForm("TFCRECEP_PAGO", [](QWidget* owner) { return new TFCRECEP_PAGO(owner); });
    // Buyers' addenda.
    TFormRegistry::registerForm("TFADENDA", [](QWidget* owner) { return new TFADENDA(owner); });
    // The stamping administration.
    TFormRegistry::registerForm("TFAC_ELEC_ADM_TIMBRAR", [](QWidget* owner) { return new TFAC_ELEC_ADM_TIMBRAR(owner); });
    // Payables query.
    TFormRegistry::registerForm("TFCcuentasxpag", [](QWidget* owner) { return new TFCcuentasxpag(owner); });
    // Purchase verification.
    TFormRegistry::registerForm("TFVERIFICACOMPRA", [](QWidget* owner) { return new TFVERIFICACOMPRA(owner); });
    // The receivables query.
    TFormRegistry::registerForm("TFCCUENTAS", [](QWidget* owner) { return new TFCcuentas(owner); });
    // Batch payment reception.
    TFormRegistry::registerForm("TFRECEP_PAGOS_ALL", [](QWidget* owner) { return new TFRECEP_PAGOS_ALL(owner); });
    // The pre-sale query and the credit note on services.
    TFormRegistry::registerForm("TFCPREVENTA", [](QWidget* owner) { return new TFCPREVENTA(owner); });
    TFormRegistry::registerForm("TFNOTASCRED_SERV", [](QWidget* owner) { return new TFNOTASCRED_SERV(owner); });
}

// The printouts register here as they are written, one line each.
void registerReportForms()
{
    // Printout factories differ from the screen factories above: they take no owner and return a
    // unique_ptr, so the caller owns the new form and it is destroyed with that pointer. Each run
    // of a factory makes a fresh form, which keeps one printout's data out of the next one made.
    ReportClasses::registerClass("TFQRUSERQR", [] { return std::make_unique<TFQRUSERQR>(); });
    ReportClasses::registerClass("TFMAXIMOS", [] { return std::make_unique<TFMAXIMOS>(); });
    ReportClasses::registerClass("TFMINIMOS", [] { return std::make_unique<TFMINIMOS>(); });
    ReportClasses::registerClass("TFQRPRODXPROV", [] { return std::make_unique<TFQRPRODXPROV>(); });
    ReportClasses::registerClass("TFQRENT_MAT", [] { return std::make_unique<TFQRENT_MAT>(); });
    ReportClasses::registerClass("TFQRINVEN", [] { return std::make_unique<TFQRINVEN>(); });
    ReportClasses::registerClass("TFQRINVPRODXALM", [] { return std::make_unique<TFQRINVPRODXALM>(); });
    ReportClasses::registerClass("TQRCOT3", [] { return std::make_unique<TQRCOT3>(); });
    ReportClasses::registerClass("TQRCOT_TICKET", [] { return std::make_unique<TQRCOT_TICKET>(); });
    ReportClasses::registerClass("TFQR_TICKET_SUPER", [] { return std::make_unique<TFQR_TICKET_SUPER>(); });
    // The numbered ticket names are distinct classes, and the number is part of the key. Asking
    // for TFQR_TICKET_SUPER6 gets that layout alone; nothing here falls back from one number to
    // another.
    ReportClasses::registerClass("TFQR_TICKET_SUPER5", [] { return std::make_unique<TFQR_TICKET_SUPER5>(); });
    ReportClasses::registerClass("TFQR_TICKET_SUPER6", [] { return std::make_unique<TFQR_TICKET_SUPER6>(); });
    ReportClasses::registerClass("TFQR_CFDI_4_0_TICKET", [] { return std::make_unique<TFQR_CFDI_4_0_TICKET>(); });
    // The V2 form and the plain one are both registered, so either name can be asked for. Dropping
    // one because the other looks newer would leave its name without a factory here.
    ReportClasses::registerClass("TFQR_CFDI_3_3_TICKETV2", [] { return std::make_unique<TFQR_CFDI_3_3_TICKETV2>(); });
    ReportClasses::registerClass("TFQR_CFDI_3_3_TICKET", [] { return std::make_unique<TFQR_CFDI_3_3_TICKET>(); });
    // Layouts for CFDI 4.0 and 3.3 are registered side by side, and nothing in this table picks
    // between them. The code that asks for a printout has to choose the name that fits the
    // document's version.
    ReportClasses::registerClass("TFQRFAC_CFDI_4_0", [] { return std::make_unique<TFQRFAC_CFDI_4_0>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_3_3", [] { return std::make_unique<TFQRFAC_CFDI_3_3>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_3_3_V2", [] { return std::make_unique<TFQRFAC_CFDI_3_3_V2>(); });
    ReportClasses::registerClass("TFQRFAC_NC_CFDI_3_3", [] { return std::make_unique<TFQRFAC_NC_CFDI_3_3>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_3_3_CP", [] { return std::make_unique<TFQRFAC_CFDI_3_3_CP>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_CP_4_0V2", [] { return std::make_unique<TFQRFAC_CFDI_CP_4_0V2>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_CE", [] { return std::make_unique<TFQRFAC_CFDI_CE>(); });
    // The printed CFDI 3.2 invoice and payment receipt.
    ReportClasses::registerClass("TFQRFAC_CFDI", [] { return std::make_unique<TFQRFAC_CFDI>(); });
    ReportClasses::registerClass("TFQRPAGO_CFDI", [] { return std::make_unique<TFQRPAGO_CFDI>(); });
    // Here the key and the class have nothing in common: "TFQRTICKET_PEDSUG" creates a
    // PedSugTicketForm. The same holds for TFQRNOINVEN, which creates a NoInventariadosForm. Look
    // in this table first when a printout name found elsewhere seems to have no class.
    ReportClasses::registerClass("TFQRTICKET_PEDSUG", [] { return std::make_unique<PedSugTicketForm>(); });
    // Products not counted since a count transaction.
    ReportClasses::registerClass("TFQRNOINVEN", [] { return std::make_unique<NoInventariadosForm>(); });
    // Expense and income journals.
    ReportClasses::registerClass("TQRFGASTOSGROUP", [] { return std::make_unique<TQRFGASTOSGROUP>(); });
    ReportClasses::registerClass("TFQRGASTOS_DET", [] { return std::make_unique<TFQRGASTOS_DET>(); });
    ReportClasses::registerClass("TFQRGASTOANUAL", [] { return std::make_unique<TFQRGASTOANUAL>(); });
    // Cash cuts.
    ReportClasses::registerClass("TFCOR_CAJA_CONTA", [] { return std::make_unique<TFCOR_CAJA_CONTA>(); });
    ReportClasses::registerClass("TFQRCC_GLOBAL", [] { return std::make_unique<TFQRCC_GLOBAL>(); });
    ReportClasses::registerClass("TFQRCC_DETAIL", [] { return std::make_unique<TFQRCC_DETAIL>(); });
    ReportClasses::registerClass("TFQRCC_DETAIL_DETAIL", [] { return std::make_unique<TFQRCC_DETAIL_DETAIL>(); });
    ReportClasses::registerClass("TQRCORTEZ", [] { return std::make_unique<TQRCORTEZ>(); });
    // Customer ticket and plain invoice layouts chosen by the layout key.
    registerCustomerLayouts();
    // Payables.
    ReportClasses::registerClass("TFQRTICKET_DET_PAGO_COMPRA",
                                 [] { return std::make_unique<TFQRTICKET_DET_PAGO_COMPRA>(); });
    // Sales and warehouse-exit printouts.
    ReportClasses::registerClass("TFQRDEVOLUCION", [] { return std::make_unique<TFQRDEVOLUCION>(); });
    ReportClasses::registerClass("TFQRFOL_SAL", [] { return std::make_unique<TFQRFOL_SAL>(); });
    ReportClasses::registerClass("TFQRSAL_ALM_PRECIOS", [] { return std::make_unique<TFQRSAL_ALM_PRECIOS>(); });
    // The key starts with "Tf", a small f, exactly as the class does and unlike its neighbours.
    // Copy it as it stands when asking for this printout.
    ReportClasses::registerClass("TfQRSAL_ALMXCLAS", [] { return std::make_unique<TfQRSAL_ALMXCLAS>(); });
    ReportClasses::registerClass("TFQRETI", [] { return std::make_unique<TFQRETI>(); });
    ReportClasses::registerClass("TFMASVENDIDO", [] { return std::make_unique<TFMASVENDIDO>(); });
    ReportClasses::registerClass("TFQRVENTAXPROD", [] { return std::make_unique<TFQRVENTAXPROD>(); });
    ReportClasses::registerClass("TFQRALL_FAC", [] { return std::make_unique<TFQRALL_FAC>(); });
    // Transfers and warehouse movements.
    ReportClasses::registerClass("TFQRTRASPASO2", [] { return std::make_unique<TFqrtraspaso2>(); });
    // This key keeps the class's mixed case, while TFQRTRASPASO2 just above is in capitals for the
    // class TFqrtraspaso2. No single spelling rule covers the two, so take a key from this table
    // and not from the class name.
    ReportClasses::registerClass("TFqrtraspasoTICKET", [] { return std::make_unique<TFqrtraspasoTICKET>(); });
    ReportClasses::registerClass("TFQRMOV_DIRECTOS", [] { return std::make_unique<TFQRMOV_DIRECTOS>(); });
    ReportClasses::registerClass("TFQRTraspasosVerifi", [] { return std::make_unique<TFQRTraspasosVerifi>(); });
    ReportClasses::registerClass("TFQRMOV_ALM3", [] { return std::make_unique<TFQRMOV_ALM3>(); });
    // Packing lists, stock-count tickets and route sheets.
    ReportClasses::registerClass("TFQRROMANEODET", [] { return std::make_unique<TFQRROMANEODET>(); });
    ReportClasses::registerClass("TFQRROMDETBIG", [] { return std::make_unique<TFQRROMDETBIG>(); });
    ReportClasses::registerClass("TFQRINVENTICKET", [] { return std::make_unique<TFQRINVENTICKET>(); });
    ReportClasses::registerClass("TFQRRUTA", [] { return std::make_unique<TFQRRUTA>(); });
}

// Hands the lower layers the windows and senders they call but do not name themselves. Services go
// in as unique_ptr, so each slot takes ownership; windows go in as callbacks that build a dialog
// on the stack, run it and let it go. It must run after QApplication exists and, in main, runs
// before TDMod is constructed, so code executed directly here cannot count on the data module. A
// new callback should read TDMod in its body and not capture its values.
void installWindowedServices()
{
    installScreenErrorLog();
    installPointOfSaleLock();
    TFDETFAC::install();
    // One monitor object is made at startup and handed over for good. Its constructor runs before
    // main creates TDMod, so anything it needs from the data module has to wait until the monitor
    // is used.
    SaleFollowUps::setMonitor(std::make_unique<CfdiMonitorDialog>());
    // A document that gets a CFDI is kept only when its CFDI's build takes it.
    salecfdigate::set(cfdigate::refuseUnbuildable);
    rpt::installWidgetPrinting();
    // The sender receives a function and not the parameters themselves. Values read at this point
    // would come from before the data module exists; the function gets them when the sender asks
    // for them.
    SaleFollowUps::setWebSend(std::make_unique<SaleWebSender>([] {
        // Requires a live TDMod, because the pointer is dereferenced at once. The Carta Porte
        // callback further down differs: it tests the pointer and answers with an empty TMapString
        // when there is no instance.
        const TDMod& run = *TDMod::instance();
        // The parameters and the warehouse are read in the same call, so one Run describes one
        // moment. If the user's warehouse changes between two calls of this function, the second
        // Run carries the new one.
        return SaleWebSender::Run{run.PARAMS, run.ALMACEN.GET_ALM()};
    }));
    // Ticket cancellation, returns and extra discounts.
    SaleNoticesSlot::set(std::make_unique<NotificationNotices>());
    // Lets the route detail, an inventory screen, open the returns screen, which belongs to sales,
    // without including it. The route detail supplies the sale's folio and the widget to open
    // over.
    TFRUTADETALLE::setReturnsScreen([](int folio, QWidget* owner) {
        // The dialog lives on the stack and is destroyed when the callback returns, so each
        // opening starts with a new one and nothing typed in the last remains.
        QDialog box(owner);
        box.setWindowTitle("DEVOLUCIONES");
        // The returns screen is made with new but needs no delete: box is its parent, and Qt
        // deletes children with their parent. It is placed in a dialog here because the callback
        // has to wait until the user has finished.
        auto* returns = new TFDEVOL(&box);
        (new QVBoxLayout(&box))->addWidget(returns);
        // The folio has to be set before exec(), which does not return until the dialog closes.
        // For sale 1520 the screen gets 1520 first and is then shown; with the two lines swapped
        // it would open without the folio.
        returns->SET_FOLIO_VENTA_INI(folio);
        // The result is dropped, so the route detail is not told whether a return was made. A
        // caller that shows amounts affected by returns has to read them again afterwards.
        box.exec();
    });
    // Direct transfers: uploads and the quotation they copy.
    TransferUpload::setSender(std::make_unique<TransferSender>());
    // As with the transfer sender above, the slot becomes the owner of the object and nothing here
    // keeps a pointer to it.
    StockSends::set(std::make_unique<LaunchedStockSend>());
    // PedSugUpload needs this before its first upload; main's order sees to that by installing the
    // services before the window is created.
    PedSugUpload::setSender(std::make_unique<SuggestedOrderSender>());
    // Lets a direct transfer copy a quotation: the callback runs the quotations screen and answers
    // with the id chosen in it. The transfer screen gets that id alone and has to load the
    // quotation itself.
    TFTraspasod::setQuotationPicker([](QWidget* parent) {
        TFCOTIZACIONES quotations(parent);
        // Puts the screen into its export mode before it is shown. It has to come before exec(),
        // since no line after that runs until the user has closed the screen.
        quotations.iniFrmMoodExportacion();
        quotations.exec();
        // Read whichever way the dialog was closed, because the result of exec() is not looked at.
        // What a cancelled choice means is thus decided by selectedId(), and the caller has to
        // handle its value for "nothing selected". The id is taken before the local dialog is
        // destroyed.
        return quotations.selectedId();
    });
    // The transfer service fills and stores a route's Carta Porte through the CFDI side.
    TTRASLADOSERVICE::setCartaPorte(std::make_unique<RouteCartaPorteService>(
        [] { return TDMod::instance() ? TDMod::instance()->PARAMS : TMapString(); }));
    // The sale-entry screen's "COMERCIO EXTERIOR".
    TFVENTASGRAL::setComercioExteriorScreen([](int folioSalida, int idCliente, TCON_DB& conn, QWidget* owner) {
        // The editor is a dialog in its own right, so it needs no box and layout like the returns
        // screen. It lasts for this one call.
        TFCOMERCIO_EXT editor(owner);
        // The editor works on the connection the sale screen passes in and not on one fetched from
        // TDMod. The caller must keep that connection open until exec() returns.
        editor.INI_COMERCIOEXT(folioSalida, idCliente, conn);
        editor.exec();
    });
    // The sale-entry screen's "<<MOSTRAR RELACION DE DOCUMENTOS>>" and "Complementos".
    TFVENTASGRAL::setCfdiEditors(
        {[](int folioSalida, const QString& tipoRelacion, const QString& descripcion, QWidget* owner) {
             TFREL_CFDI editor(owner);
             // Disabling the field stops the user from editing the relation type, while setText
             // from code still works. That is why it can be locked first and filled further down.
             editor.EDRELCFDI_->setEnabled(false);
             editor.SET_FOL_SAL(folioSalida);
             // The search comes after SET_FOL_SAL so that the sale's folio is already in place
             // when it runs. The arguments are the same for every sale; what varies is the folio
             // set just before.
             editor.FIND_DATOS(0, 0, 0, QString());
             // The caller's type and description are written after the search, which makes them
             // the last values put in before the dialog opens. Setting them earlier would leave
             // them open to whatever the search does to the fields. With tipoRelacion "04", the
             // locked field is given 04 and the label the matching text from the caller.
             editor.EDRELCFDI_->setText(tipoRelacion);
             editor.ST_DESC_REL_CFDI_->setText(descripcion);
             editor.exec();
         },
         [](int folioSalida, QWidget* owner) {
             // Second of the two callbacks, told apart by their place in the braces: the relation
             // editor comes first, the complements editor second. Keep that order when adding to
             // either.
             TFCOMPLEMENTOS editor(owner);
             editor.SETFOLSAL(folioSalida);
             // The folio is given twice, once to be kept and once to load by, and both calls must
             // receive the same one. Both come before exec(), so the data is in place when the
             // dialog appears.
             editor.INI_SET_DATA(folioSalida);
             editor.exec();
         }});
}
