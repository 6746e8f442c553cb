#pragma once
#include "einvoice_admin/records/TDocBean.h"
#include <QDialog>

class QTextEdit;
class TCON_DB;

// The warning of the tickets paid with more than one payment row, each with its payments; the
// user only reads it and closes it.
class TFPagosDiferentes : public QDialog {
    Q_OBJECT
public:
    explicit TFPagosDiferentes(QWidget* parent = nullptr);

    void setDatalist(const TPagosList& list) { listDataP = list; }
    void showDataList();

    // The screens' check: shows the dialog modally when any of the documents has two or more
    // payment rows; says whether it was shown.
    static bool validarDosPagosEnTicket(const QList<TDocBean>& docs, TCON_DB& conn, QWidget* parent);

    QTextEdit* REText;
    TPagosList listDataP;
};
