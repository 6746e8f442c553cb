#include "Registrations.h"
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFAccesoPV.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFDETFAC.h"
#include "core/ui/TFMATERIA.h"
#include "core/ui/TFPROMOS.h"
#include "core/ui/TFmatprov.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/Tfuser.h"
#include "finance/ui/TFCAP_FAC.h"
#include "finance/ui/TFDOCTO.h"
#include "finance/ui/TFRECEP_PAGO.h"
#include "inventory/ui/RouteCatalogs.h"
#include "inventory/ui/TFCRutasReport.h"
#include "inventory/ui/TFRUTAGRAL.h"
#include "inventory/ui/TFRUTAS.h"
#include "inventory/ui/TFRUTASEG.h"
#include "inventory/ui/TFCAP_CAJA.h"
#include "inventory/ui/TFCONFIGCB.h"
#include "inventory/ui/TFCSAL_ALM.h"
#include "inventory/ui/TFMOVTOS.h"
#include "inventory/ui/TFMOV_DIR.h"
#include "inventory/ui/TFINV_ENTCAJAS.h"
#include "inventory/ui/TFSALVEN.h"
#include "inventory/ui/TFPEDSUG_ADM.h"
#include "inventory/ui/TFRELPRODUCTORPRO.h"
#include "inventory/ui/TFROMANEMARCA.h"
#include "inventory/ui/TFROMANEO_LAUNCH.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/InventoryPrintouts.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"
#include "reports/print/TFQRNR_GRAL.h"
#include "reports/print/TFQRUSERQR.h"
#include "reports/print/TFQR_CFDI_4_0_TICKET.h"
#include "reports/print/TQRCOT3.h"
#include "reports/ui/TFCPRINTERS.h"
#include "reports/ui/TFQRUsers.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFCOTIZACIONES.h"
#include "sales/ui/TFPermisosxPV.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "sync/rules/SaleWebSender.h"

void registerScreens()
{
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
    TFormRegistry::registerForm("TFMATERIA", [](QWidget* owner) { return new TFMATERIA(owner); });
    TFormRegistry::registerForm("TFPROMOS", [](QWidget* owner) { return new TFPROMOS(owner); });
    TFormRegistry::registerForm("TFMATPROV", [](QWidget* owner) { return new TFmatprov(owner); });
    TFormRegistry::registerForm("Tfuser", [](QWidget* owner) { return new Tfuser(owner); });
    TFormRegistry::registerForm("TFQRUsers", [](QWidget* owner) { return new TFQRUsers(owner); });
    TFormRegistry::registerForm("TFCPRINTERS", [](QWidget* owner) { return new TFCPRINTERS(owner); });
    TFormRegistry::registerForm("TFDOCTO", [](QWidget* owner) { return new TFDOCTO(owner); });
    TFormRegistry::registerForm("TFRECEP_PAGO", [](QWidget* owner) { return new TFRECEP_PAGO(owner); });
    TFormRegistry::registerForm("TFCAP_FAC", [](QWidget* owner) { return new TFCAP_FAC(owner); });
    TFormRegistry::registerForm("TFPermisosxPV", [](QWidget* owner) { return new TFPermisosxPV(owner); });
    TFormRegistry::registerForm("TFCOTIZACIONES", [](QWidget* owner) { return new TFCOTIZACIONES(owner); });
    TFormRegistry::registerForm("TFALLOWDELPROD", [](QWidget* owner) { return new TFALLOWDELPROD(owner); });
    TFormRegistry::registerForm("TFCOBROVENTA", [](QWidget* owner) { return new TFCOBROVENTA(owner); });
    TFormRegistry::registerForm("TFVENTADIRECTA", [](QWidget* owner) { return new TFVENTADIRECTA(owner); });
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
    TFormRegistry::registerForm("TFPEDSUG_ADM", [](QWidget* owner) { return new TFPEDSUG_ADM(owner); });
    // Packing lists.
    TFormRegistry::registerForm("TFROMANEO_LAUNCH", [](QWidget* owner) { return new TFROMANEO_LAUNCH(owner); });
    TFormRegistry::registerForm("TFROMANEMARCA", [](QWidget* owner) { return new TFROMANEMARCA(owner); });
    TFormRegistry::registerForm("TFRELPRODUCTORPRO", [](QWidget* owner) { return new TFRELPRODUCTORPRO(owner); });
    // Direct movements and physical counts.
    TFormRegistry::registerForm("TFMOVTOS", [](QWidget* owner) { return new TFMOVTOS(owner); });
    TFormRegistry::registerForm("TFMOV_DIR", [](QWidget* owner) { return new TFMOV_DIR(owner); });
}

// The printouts register here as they are written, one line each.
void registerReportForms()
{
    ReportClasses::registerClass("TFQRUSERQR", [] { return std::make_unique<TFQRUSERQR>(); });
    ReportClasses::registerClass("TQRCOT3", [] { return std::make_unique<TQRCOT3>(); });
    ReportClasses::registerClass("TQRCOT_TICKET", [] { return std::make_unique<TQRCOT_TICKET>(); });
    ReportClasses::registerClass("TFQR_TICKET_SUPER", [] { return std::make_unique<TFQR_TICKET_SUPER>(); });
    ReportClasses::registerClass("TFQR_TICKET_SUPER5", [] { return std::make_unique<TFQR_TICKET_SUPER5>(); });
    ReportClasses::registerClass("TFQR_TICKET_SUPER6", [] { return std::make_unique<TFQR_TICKET_SUPER6>(); });
    ReportClasses::registerClass("TFQR_CFDI_4_0_TICKET", [] { return std::make_unique<TFQR_CFDI_4_0_TICKET>(); });
    ReportClasses::registerClass("TFQRFAC_CFDI_4_0", [] { return std::make_unique<TFQRFAC_CFDI_4_0>(); });
    ReportClasses::registerClass("TFQRTICKET_PEDSUG", [] { return std::make_unique<PedSugTicketForm>(); });
}

void installWindowedServices()
{
    installPointOfSaleLock();
    TFDETFAC::install();
    SaleFollowUps::setMonitor(std::make_unique<CfdiMonitorDialog>());
    rpt::installWidgetPrinting();
    SaleFollowUps::setWebSend(std::make_unique<SaleWebSender>([] {
        const TDMod& run = *TDMod::instance();
        return SaleWebSender::Run{run.PARAMS, run.ALMACEN.GET_ALM()};
    }));
}
