/*
 * Lists the pre-sales of a date range and, on a pick, loads the whole pre-sale of the current row
 * into selected_ before accepting the dialog.
 */
#include "sales/ui/TFCPREVENTA.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TPREVENTADAO.h"
#include <QDateEdit>
#include <QKeyEvent>
#include <QTableView>

TFCPREVENTA::TFCPREVENTA(QWidget* parent)
        : DateRangePicker(parent, {{"ID_PREVENTA", "NUM. PREVENTA", 90, {}},
                                   {"FECHA_MOV", "FECHA", 140, {}},
                                   {"USUARIO", "CAPTURADA POR", 90, {}},
                                   {"NOM_CLI", "CLIENTE", 260, {}},
                                   {"FOLIO", "FOLIO VENTA", 70, {}},
                                   {"SERIE", "SERIE VENTA", 60, {}}})
{
    setWindowTitle("PREVENTA");
    DBG->installEventFilter(this);
    resize(800, 500);
    // Called in this body because a base constructor could not yet reach the openRows override
    // below.
    LISTAR();
}

void TFCPREVENTA::openRows(db::Query& query, TCON_DB& conn)
{
    TPREVENTADAO::GET_ALL_PREVENTA(query, conn, DTFECINI->date().startOfDay(), DTFECFIN->date().startOfDay());
}

void TFCPREVENTA::pick()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    selected_ = TPREVENTADAO::get_Preventa(rows()->value(current.row(), "ID_PREVENTA").toInt(), connection());
    // A pre-sale that can't be loaded leaves the dialog open.
    if (selected_)
        accept();
}

bool TFCPREVENTA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { pick(); });
            // Swallows the key, which would otherwise go on to the grid and could press the
            // dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
