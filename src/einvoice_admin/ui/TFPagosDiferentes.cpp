/*
 * Warns about documents paid in several payment rows, using a read-only text that tPagosServices
 * composes.
 */
#include "einvoice_admin/ui/TFPagosDiferentes.h"
#include "einvoice_admin/rules/tPagosServices.h"
#include <QTextEdit>
#include <QVBoxLayout>

TFPagosDiferentes::TFPagosDiferentes(QWidget* parent) : QDialog(parent)
{
    setObjectName("TFPagosDiferentes");
    setWindowTitle("FPagosDiferentes");
    REText = new QTextEdit;
    REText->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(REText);
    resize(480, 360);
}

void TFPagosDiferentes::showDataList() { REText->setPlainText(tPagosServices::showDataList(listDataP)); }

bool TFPagosDiferentes::validarDosPagosEnTicket(const QList<TDocBean>& docs, TCON_DB& conn, QWidget* parent)
{
    const TPagosList list = tPagosServices::getlistPagosFromListDocsMore2(docs, conn);
    // No such document means no dialog is built, and the caller gets false.
    if (list.pagosListFromDocs.isEmpty())
        return false;
    TFPagosDiferentes dialog(parent);
    // The list must be set before showDataList, which renders whatever listDataP holds at that
    // moment.
    dialog.setDatalist(list);
    dialog.showDataList();
    dialog.exec();
    return true;
}
