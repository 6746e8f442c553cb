#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TCON_DB;

// "PROCESOS WEB": runs the synchronization with the central service by hand, one tile per
// area, and shows the progress lines of the last click.
class TFPROCESOS_WEB : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPROCESOS_WEB(QWidget* parent = nullptr);
    ~TFPROCESOS_WEB() override;

    QToolButton* SpeedButton1;  // CATALOGOS
    QToolButton* SpeedButton3;  // INVENTARIO
    QToolButton* SpeedButton2;  // VENTAS
    QToolButton* SpeedButton4;  // COMPRAS
    QToolButton* SpeedButton5;  // TRASPASOS
    QToolButton* SpeedButton7;  // PEDIDOS SUGERIDOS
    QToolButton* SpeedButton6;  // SISTEMA
    QCheckBox* CHKBF;
    QLineEdit* EdFolTrxCompra;  // shown only: forced purchases start from transaction 0
    QLineEdit* EDFOLTRXINI;
    QPlainTextEdit* RichEdit1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showLines(const QStringList& lines, bool replace);

    std::unique_ptr<TCON_DB> VCONN;
};
