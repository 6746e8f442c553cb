#pragma once
#include "einvoice_admin/rules/CfdiCancellation.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCON_DB;

// The reason of a cancellation: the remarks, the SAT's reason key (catalog
// "c_MotivosCancelacion") and, for reason "01", the UUID that replaces the cancelled CFDI. Only
// "ACEPTAR" accepts it; the SAT catalogs are read on a connection of its own.
class TFOBSERVACIONES : public QDialog {
    Q_OBJECT
public:
    // The memo starts with observaciones.
    explicit TFOBSERVACIONES(const QString& observaciones, QWidget* parent = nullptr);
    ~TFOBSERVACIONES() override;

    bool accepted() const { return accepted_; }
    // What "ACEPTAR" took: the memo's whole text, the reason and the UUID in upper case.
    const CfdiCancellation::Solicitud& solicitud() const { return solicitud_; }

    // Shows the picked or typed key's description.
    void LOADYSET_DATA(const QString& catalogo, const QString& filtro);
    void LOAD_CATALOGOS(const QString& catalogo, const QString& clave);
    void ENABLE_UUID();
    void BBCLOSEClick();

    QPlainTextEdit* MemoCANCEL;
    QLineEdit* ED_Motivo;
    QLineEdit* ED_DESC_Motivo;
    QLineEdit* EDUUID;
    QPushButton* BBCLOSE;

    static inline const QString kNO_ENCONTRADO = "VALOR NO ENCONTRADO";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void colour(QLineEdit* box, const QColor& text, const QColor& back);

    std::unique_ptr<TCON_DB> CON_SAT;
    CfdiCancellation::Solicitud solicitud_;
    bool accepted_ = false;
};
