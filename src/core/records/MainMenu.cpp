/*
 * Defines the main menu as a fixed tree and the main toolbar as a flat list, and finds menu items
 * by name. Both tables are constant data built on first use and shared by their callers. A lookup
 * enters through findMenuItem, which trims the name and lets findIn walk the tree from the top,
 * returning a pointer into the shared table itself. Item names are keys and not just labels:
 * UserPermissions compares them with the FORMA values stored in PERMISOS, so a change here also
 * affects data already saved.
 */
#include "core/records/MainMenu.h"

// The list is handed out by reference and stays the same for the rest of the run, so references to
// it and pointers to its items remain valid. Renaming a screen cuts it off from its saved
// permissions: rows stored as TFMARCA no longer grant an item called something else, and
// UserPermissions::save, which deletes by the names it is given, would leave them behind. Changing
// only the letter case is harmless there, as both sides are converted to upper case: TFPermisosxPV
// matches a row TFPERMISOSXPV.
const QList<TMenuItemDef>& MAIN_MENU()
{
    // Each entry is name, caption, a flag and its child items; a leaf has an empty child list. The
    // usual shape is menu, group, screen, but code walking the tree must not count on it:
    // ACTUALIZARDB1 has no children, and ADMINISTRADOR1 holds its screens directly at the second
    // level. Names must stay unique without regard to case, because a lookup returns only the
    // first match and permissions are stored by name. Captions may repeat: TFMOVTOS, TFMOV_DIR and
    // TFCMOV_DIR all read "MOVIMIENTOS DIRECTOS". A name need not fit its caption either:
    // CXCOBRAR2 is "C. X PAGAR".
    static const QList<TMenuItemDef> menu = {
        {"ALMACEN1", "&ALMACEN", false, {
            {"CATALOGOS1", "&CATALOGOS", false, {
                {"TFPROV", "PROVEEDORES", false, {}},
                {"TFCONFIGCB", "CONFIGURACION CB", true, {}},
                {"TFALMACEN", "ALMACEN", false, {}},
                {"TFMATERIA", "PRODUCTOS", false, {}},
                {"TFMATPROV", "PRODUCTOS X PROVEEDOR", false, {}},
                {"TFINV_ENTCAJAS", "INVENTAREAR ENTRADA CAJAS", true, {}},
                {"TFMOVTOS", "MOVIMIENTOS DIRECTOS", false, {}},
                {"TFUNIDAD", "UNIDAD", false, {}},
                {"TFMARCA", "MARCA", false, {}},
                {"TFIMPUESTOS", "IMPUESTOS", false, {}},
                {"TFCLAS", "LINEA", false, {}},
                {"TFCALI", "CALIFICACION", false, {}},
                {"TGENINVXMES", "GENERAR INV X MES", false, {}},
                {"TFMONEDA", "MONEDA", false, {}},
            }},
            {"MOVIMIENTOS2", "MOVIMIENTOS", false, {
                {"TFROMANEO", "ROMANEO", true, {}},
                {"TFSALVEN", "SALIDA PARA VENTA", false, {}},
                {"TFTRASPASO", "TRASPASOS", true, {}},
                {"TFTRASPASOD", "TRASPASO DIRECTO", false, {}},
                {"TFMOV_DIR", "MOVIMIENTOS DIRECTOS", false, {}},
                {"TFTRAS_VERIFI_MOD", "VERIFICACION TRASPASO", false, {}},
            }},
            {"CONSULTAS1", "CONSULTAS", false, {
                {"TFINDMATERIAL", "PRODUCTO", false, {}},
                {"TFINVENTARIO", "INVENTARIO", false, {}},
                {"TFCROMANEO", "ROMANEO O TRASPASOS", false, {}},
                {"TFMOV_GEN", "MOVIMIENTOS ALMACEN", false, {}},
                {"TFCSAL_ALM", "SALIDAS DE ALMACEN", false, {}},
                {"TFENT_MAT_X_COM", "ENTRADA X COMPRAS", false, {}},
                {"TFCINVXMES", "INVENTARIO X MEX", false, {}},
                {"TFCMOV_DIR", "MOVIMIENTOS DIRECTOS", false, {}},
                {"TFTRAS_VERIFI", "VERIFICACION TRASPASOS", false, {}},
            }},
        }},
        {"VENTAS1", "VENTAS", false, {
            {"PROCESOS1", "PROCESOS VENTA", false, {
                {"TFVENTAS", "VENTA AL CLIENTE", false, {}},
                {"TFCOR_CAJA", "CORTE CAJA", false, {}},
                {"TFFAC_TICKETS", "FACTURAS CON TICKETS", false, {}},
                {"TFVENTADIRECTA", "VENTA  DIRECTA", false, {}},
                {"TFCAN_TICKET", "CANCELACION TICKET", false, {}},
                {"TFVENTADIR_MOD_PRE", "VENTA DIR PRECIO MOD", false, {}},
                {"TFDEVOLUCIONVENTA", "DEVOLUCIONES", false, {}},
                {"TFPermisosxPV", "PERMISOS VENTA", false, {}},
                {"TFPROMOS", "PROMOCIONES", false, {}},
                {"TFPREVENTA", "PREVENTA", false, {}},
                {"TFCLIENTEXDESC_ADM", "CLIENTES X DESCUENTO", false, {}},
                {"TFANTICIPOS_CFDI", "ANTICIPOS", false, {}},
                {"TFTRASLADOS", "TRASLADOS", false, {}},
                {"TFVCONSIGNACION", "CONSIGNACION", false, {}},
                {"TFDEV_CONSIG", "DEVOLUCION CONSIGNACION", false, {}},
                {"TFSERVICIOS", "SERVICIOS", false, {}},
                {"TFCLIENTESAFACTURAR", "CLIENTES A FACTURAR", false, {}},
                {"TFTICKETSTOFAC", "TICKETS A FACTURAR", false, {}},
            }},
            {"PROCESOSALMACEN1", "PROCESOS ALMACEN", false, {
                {"TFSAL_ALMACEN", "SALIDA DE ALMACEN", false, {}},
                {"DEVOLUCIONSALIDADEALMACEN1", "DEVOLUCION SALIDA DE ALMACEN", false, {}},
                {"TFPEDSUG_ADM", "PEDIDO SUGERIDO", false, {}},
            }},
            {"CONSULTAS2", "CONSULTAS", false, {
                {"TFCCOR_CAJA", "CORTE DE CAJA", false, {}},
                {"TFCOMISION", "COMISION", false, {}},
                {"TFCOTIZACIONES", "COTIZACIONES", false, {}},
                {"TFVENTASXPROD", "PRODUCTOS X VENTA", false, {}},
                {"TFCPREVENTA", "PREVENTA", false, {}},
                {"TFCCLIENTEXDESC", "DESCUENTOS CLIENTES", false, {}},
                {"TFFacSinTimbres", "FACTURAS SIN TIMBRES", false, {}},
                {"TFCCONSIGNACION", "CONSIGNACION", false, {}},
                {"TFCVentasGralXCliente", "VENTAS X CLIENTE", false, {}},
                {"TFVENTASXVENDEDOR", "VENTAS X VENDEDOR", false, {}},
            }},
        }},
        {"CXCOBRAR1", "C. X COBRAR", false, {
            {"CATALOGOS2", "&CATALOGOS", false, {
                {"TFBANCOS", "BANCOS", false, {}},
                {"TFTIPO_PAGOS", "TIPO PAGOS", false, {}},
                {"TFCLIENTES2", "CLIENTES", false, {}},
            }},
            {"PROCESOS2", "PROCESOS", false, {
                {"TFRECEP_PAGO", "RECEPCION PAGO", false, {}},
                {"TFDOCTO", "DOCUMENTO", false, {}},
                {"TFCAN_FAC", "CANCELAR FACTURA", false, {}},
                {"TFPAGOS_CFDI_2", "PAGOS CFDI 2", false, {}},
                {"TFNOTA_CREDITO_CFDI", "NOTA DE CREDITO CFDI", false, {}},
                {"TFNOTA_CARGO_CFDI", "NOTA DE CARGO CFDI", false, {}},
                {"TFRECEP_PAGO_CFDI", "RECEPCION PAGO Y CFDI", false, {}},
                {"TFRECEP_PAGOS_ALL", "RECEPCION PAGO CLIENTES", false, {}},
            }},
            {"CONSULTAS3", "CONSULTAS", false, {
                {"TFCVENTAS", "VENTAS", false, {}},
                {"TFCCUENTAS", "CUENTAS POR COBRAR", false, {}},
                {"TFCOSTOS", "COSTOS", false, {}},
                {"TFCRECEP_PAGO", "RECEPCION DE PAGOS", false, {}},
            }},
        }},
        {"CXCOBRAR2", "C. X PAGAR", false, {
            {"PROCESOS3", "PROCESOS", false, {
                {"TFCAP_FAC", "CAPTURA DE FACTURA", false, {}},
                {"TFPAGO_COM", "GENERAR PAGO", false, {}},
                {"TFDOCTOSXPAGAR", "GENERAR DOCUMENTO", false, {}},
                {"TFTIPOCAMBIO", "TIPO CAMBIO", false, {}},
                {"TFVERIFICACOMPRA", "VERIFICAR COMPRA", false, {}},
            }},
            {"CONSULTAS", "CONSULTAS", false, {
                {"TFCcuentasxpag", "CUENTAS X PAGAR", false, {}},
            }},
        }},
        {"ACTUALIZARDB1", "ACTUALIZAR DB", false, {}},
        {"ADMINISTRADOR1", "ADMINISTRADOR", true, {
            {"TFUSER", "USUARIOS", false, {}},
            {"TFEMPRESA", "EMPRESA", false, {}},
            {"TFQRUsers", "USUARIOS QR", false, {}},
        }},
        {"UTILERIAS1", "UTILERIAS", false, {
            {"VARIOS1", "VARIOS", false, {
                {"TFUTILERIAS", "FOLIOS", false, {}},
                {"TFCPRINTERS", "LISTAR IMPRESORAS", false, {}},
                {"TFLoadPrecios", "CARGAR PRECIOS", false, {}},
                {"BACKUP1", "BACKUP", false, {}},
                {"TFPROCESOS_WEB", "PROCESOS WS TRESOLAN", false, {}},
                {"TFRELACION", "RELACION", false, {}},
                {"TMENUITEM6", "COBRO", false, {}},
                {"TFALLOWDELPROD", "PERMISO DE ELIMINAR PRODUCTO", false, {}},
                {"TFDESCUENTOSEXTRA", "DESCUENTOS EXTRAS", false, {}},
            }},
            {"MOVIMIENTOSALMACEN1", "MOVIMIENTOS ALMACEN", false, {
                {"TFGen_hist", "GENERAR HISTORIAL", false, {}},
                {"INSERTARMOVIMIENTOS1", "INSERTAR HISTORIAL", false, {}},
                {"TFDEVOL", "DEVOLUCIONES", false, {}},
            }},
        }},
        {"REPORTES1", "REPORTES", false, {
            {"REPORTES2", "REPORTES", false, {
                {"TFPRINTPRECIOS", "IMPRESION PRECIOS", false, {}},
                {"TFREPORT_CONTA", "REPORTES CONTABILIDAD", false, {}},
                {"TFREPORTES_PROD", "REPORTES ALMACEN", false, {}},
                {"TFCOMPRASXPROV", "COMPRAS X PROVEEDOR", false, {}},
                {"TFINVENTARIO_COSTO", "INVERSION INVENTARIO", false, {}},
                {"TFRPT_MINIMOS_LIM", "MINIMOS LIMITADO", false, {}},
            }},
        }},
        {"FE1", "F ELECTRONICAS", false, {
            {"CATALOGOS3", "CATALOGOS", false, {
                {"TFDATOS_GEN_FE", "DATOS GENERALES", false, {}},
                {"TFCAT_FAC_ELEC", "CATALOGO LAYOUTS", false, {}},
                {"TFCAMPOS", "CATALOGO CAMPOS", false, {}},
                {"TFADM_LAYOUTS", "ADM LAYOUTS", false, {}},
                {"TFPARAM_SAT", "CATALOGO SAT", false, {}},
            }},
            {"PROCESOS4", "PROCESOS", false, {
                {"TFAC_ELEC_ADM_TIMBRAR", "FAC ELEC ADM", false, {}},
                {"TFAC_ELEC_ADM_CANCELAR", "CANCELAR CFDI", false, {}},
                {"TFSOL_TIMBRES", "SOLICITAR TIMBRES", false, {}},
                {"TFADENDA", "ADENDAS", false, {}},
                {"TFLOADXML", "CARGAR XML", false, {}},
                {"TFCARTAPORTE_ADM", "CARTA PORTE", false, {}},
                {"TFPROGRAMACIONFAC", "PROGRAMACION FACTURAS", false, {}},
            }},
        }},
        {"GASTOS1", "EGRESOS", false, {
            {"CATALOGOS4", "CATALOGOS", false, {
                {"TFCTAS_GASTOS", "CUENTAS EGRESOS", false, {}},
            }},
            {"PROCESOS5", "PROCESOS", false, {
                {"TFADM_POLIZA", "ADM POLIZA EGRESOS", false, {}},
            }},
            {"CONSULTAS4", "CONSULTAS", false, {
                {"TFCGASTOS", "POLIZAS EGRESOS", false, {}},
            }},
        }},
        {"INGRESOS1", "INGRESOS", false, {
            {"CATALOGO1", "CATALOGO", false, {
                {"TFCTAS_GASTOS2", "CUENTAS INGRESOS", false, {}},
            }},
            {"PROCESOS6", "PROCESOS", false, {
                {"TFADM_POLIZA2", "ADM POLIZA INGRESOS", false, {}},
            }},
            {"CONSULTA1", "CONSULTA", false, {
                {"TFCGASTOS2", "CONSULTA INGRESOS", false, {}},
            }},
        }},
        {"ORDENTRABAJO1", "ORDEN TRABAJO", false, {
            {"PROCESOS7", "PROCESOS", false, {
                {"TFORDENT_ADM", "ADM OT", false, {}},
                {"TFORDENTR2ADMMATERIAL", "ADM MATERIAL", false, {}},
            }},
            {"CONSULTAS5", "CONSULTAS", false, {
                {"TFORDENTRv2", "CONSULTA", false, {}},
            }},
        }},
        {"ROMANEO1", "ROMANEO", false, {
            {"CATALOGOS", "CATALOGOS", false, {
                {"TFROMANEMARCA", "CATALOGO MARCAS", false, {}},
                {"TFRELPRODUCTORPRO", "RELACION PRODUCTO-PRODUCTOR", false, {}},
            }},
            {"ROMANEOADM1", "ROMANEO ADM", false, {
                {"TFROMANEO_LAUNCH", "ROMANEO", false, {}},
            }},
        }},
        {"RUTA1", "RUTA", false, {
            {"CONSULTA2", "PROCESOS", false, {
                {"TFRUTAS", "RUTA MANEJO", false, {}},
                {"TFRUTAGRAL", "RUTA ADM", false, {}},
                {"TFRUTASEG", "RUTA SEGUIMIENTO", false, {}},
            }},
            {"CATALOGOS5", "CATALOGOS", false, {
                {"TFVEHICULOS", "VEHICULOS", false, {}},
                {"TFEMPLEADO", "EMPLEADOS", false, {}},
            }},
            {"CONSULTAS6", "CONSULTAS", false, {
                {"TFCRutasReport", "CONSULTA RUTAS", false, {}},
            }},
        }},
    };
    // UserPermissions::granted accepts only names that begin with "TF", so leaves such as
    // TGENINVXMES, BACKUP1 or TMENUITEM6 come out as not granted even if PERMISOS has a row for
    // them. A new screen that is to be granted per user therefore needs a name with that prefix.
    return menu;
}

// The buttons in a fixed order, each with a name and a caption. Like the menu, the list is built
// once and shared by reference, so callers can keep pointers to its entries.
const QList<TToolButtonDef>& MAIN_TOOLBAR()
{
    // Several button names are a menu item's name with a "B" in front: BTFMATERIA goes with
    // TFMATERIA, and BTFCcuentas with TFCCUENTAS if case is ignored. This does not hold for all:
    // BTFVENTAS_D has no TFVENTAS_D in the menu, and TBCalc, ToolButton5 and ToolButton14 follow
    // no such pattern. findMenuItem compares whole names, so it returns null for a button name
    // passed as it is.
    static const QList<TToolButtonDef> buttons = {
        {"BTFCLIENTES2", "&Clientes"},     {"BTFMATERIA", "PRODUCTOS"},
        {"BTFVENTAS_D", "VENTAS"},         {"BTFCcuentas", "CXCOBRAR"},
        {"TBCalc", "Calculadora"},         {"ToolButton5", "USUARIO"},
        {"BTFindmaterial", "BUSCAR"},      {"BTFAC_ELEC_ADM_TIMBRAR", "TIMBRAR"},
        {"BTFPROCESOS_WEB", "SINCRONIZAR"}, {"BTFTRAS_VERIFI_MOD", "VERIFICAR"},
        {"BTFRPT_MINIMOS_LIM", "MINIMOS"}, {"ToolButton14", "SALIR"}};
    return buttons;
}

namespace {
// Searches depth first: each item is tested before its children, and its whole branch before the
// next sibling. For "tfmarca" it tries ALMACEN1, then CATALOGOS1, then that group's screens from
// TFPROV on until TFMARCA matches. Groups are found as well as screens, so a caller that needs a
// screen has to check what it got. The result points into the list passed in and is owned by it;
// the caller must not delete it.
const TMenuItemDef* findIn(const QList<TMenuItemDef>& items, const QString& name)
{
    // The loop variable has to be a reference: with a copy, the address returned below would
    // belong to a local that is gone after the return.
    for (const TMenuItemDef& item : items) {
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
        // A leaf's empty child list makes the inner call return null at once, which ends the
        // recursion. Only a non-null result is passed up; a null one lets the loop go on with the
        // next sibling.
        if (const TMenuItemDef* found = findIn(item.items, name))
            return found;
    }
    // Reached when neither this level nor anything below it matches. For an inner call it means
    // only that this branch has no match; for the outermost call it means that the menu has no
    // such item.
    return nullptr;
}
}  // namespace

// Surrounding blanks are removed here once, so findIn can compare names directly: " tfuser " finds
// TFUSER. An empty or unknown name gives null, which callers must test for. The item is returned
// whether or not the user may open it; that is decided separately by UserPermissions::granted.
const TMenuItemDef* findMenuItem(const QString& name) { return findIn(MAIN_MENU(), name.trimmed()); }
