/*
 * Lets the user pick one consignment and hands it over through the shared TDMod record
 * CONSIGNACION, not through a return value. The constructor resets that record, openRows()
 * supplies the query for the date range, and pick() copies the current row into the record before
 * closing. The base class provides the dates, the grid and its rows.
 */
#include "sales/ui/TFCCONSIGNACION.h"
#include "core/base/TCONVERS_.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCONSIGDAO.h"
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>

TFCCONSIGNACION::TFCCONSIGNACION(QWidget* parent)
        : DateRangePicker(parent, {{"FOLIO_CON", "FOLIO CONSIGNACION", 80, {}},
                                   {"FECHA_CON", "FECHA", 140, {}},
                                   {"TOTAL_CONSIGDET", "IMPORTE", 100, "###,###,##0.00"},
                                   {"USUARIO", "CAPTURADA POR", 90, {}},
                                   {"NOM_CLI", "CLIENTE", 240, {}},
                                   {"FOLIO_V", "FOLIO VENTA", 70, {}},
                                   {"SERIE_V", "SERIE VENTA", 60, {}},
                                   {"FECHA_V", "FECHA VENTA", 140, {}}})
{
    setWindowTitle("FCVCONSIG");
    TDMod& dm = TDMod::current();
    dm.CONSIGNACION = TCONSIGBEAN();
    dm.CONSIGNACION.TIPO_DOC_CON = 0;
    // Folio -1 means nothing was picked. Acceptance alone does not prove a pick, because pick()
    // also accepts when the grid has no current row.
    dm.CONSIGNACION.FOLIO_CON = -1;

    BBSELECCIONAR = new QPushButton("SELECCIONAR");
    BBDETALLE = new QPushButton("DETALLE");
    for (QPushButton* b : {BBSELECCIONAR, BBDETALLE})
        b->setAutoDefault(false);
    topBar()->addWidget(BBDETALLE);
    topBar()->addWidget(BBSELECCIONAR);
    resize(900, 500);

    connect(BBSELECCIONAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { pick(); }); });
    connect(BBDETALLE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { showDetail(); }); });
}

void TFCCONSIGNACION::openRows(db::Query& query, TCON_DB& conn)
{
    // The end date goes before the start date in this call. Both are QDate, so the compiler would
    // not notice a swap.
    TCONSIGDAO::CONSULTAR_CONSIGNACIONES(TDMod::current().CIA, query, conn, DTFECFIN->date(), DTFECINI->date());
}

void TFCCONSIGNACION::pick()
{
    const QModelIndex current = DBG->currentIndex();
    if (current.isValid()) {
        const int row = current.row();
        TCONSIGBEAN& c = TDMod::current().CONSIGNACION;
        // The document type, status and client id are not grid columns; they are read by field
        // name, so the query has to keep returning them.
        c.TIPO_DOC_CON = qint16(rows()->value(row, "TIPO_DOC_CON").toInt());
        c.FOLIO_CON = rows()->value(row, "FOLIO_CON").toInt();
        c.SERIE_CON = rows()->value(row, "SERIE_CON").trimmed();
        c.FECHA_CON = TCONVERS_::STRTODATETIME_(rows()->value(row, "FECHA_CON"));
        c.ESTATUS = qint16(rows()->value(row, "ESTATUS").toInt());
        c.IDCLIENTE = rows()->value(row, "ID_CLIENTE").toInt();
    }
    accept();
}

void TFCCONSIGNACION::showDetail()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    // The series is trimmed as in pick(), so the detail is asked for with the same series and
    // folio that a pick would store.
    TDMod::current().INI_FORM_DET(rows()->value(current.row(), "SERIE_CON").trimmed(),
                                  rows()->value(current.row(), "FOLIO_CON").toInt(), 8, 0);
}
