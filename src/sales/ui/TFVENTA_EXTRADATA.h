#pragma once
#include "core/base/TIBQ_CONV.h"
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TCON_DB;

// A sale's extra data: delivery, pending invoicing and to whom, segment, internal remarks and
// sale mode. In sale mode (0) the saved values are handed to the caller (dataBean()), which
// stores them with the sale; in invoicing-only mode (1) only the delivery and invoicing values
// are taken and stored at once on the caller's connection.
class TFVENTA_EXTRADATA : public QDialog {
    Q_OBJECT
public:
    explicit TFVENTA_EXTRADATA(QWidget* parent = nullptr);

    void setSegmentos(const TLIST_DATOS_CVE& segments);
    // The exit folio, the sale's customer, the caller's connection and its print-kind index
    // (0 invoice, 1 ticket): the invoice customers allowed, and the stored values, if any.
    void setDataIni(int folSal, int cliente, TCON_DB& conn, int tipoDoc);
    void setModoVenta(const TLIST_DATOS_CVE& modes);
    void setTypeMov(int mode) { typeMov_ = mode; }
    void showData(int mode);
    void setDataTicketOnBean(const QString& serie, int folio, int tipoDoc);

    // What the dialog saved in sale mode; none when it was not saved.
    const std::optional<TVENTAEXTRADATABEAN>& dataBean() const { return handed_; }
    void guardar();

    QGroupBox* PANENTREGA;
    QComboBox* CBTIPOENTREGA;
    QGroupBox* PANFACTURA;
    QCheckBox* CHBAPARTARFAC;
    QComboBox* CBCLI;
    QToolButton* SBFINDCLI;
    QGroupBox* PANSEGMENTOS;
    QComboBox* CBSEGMENTOS;
    QGroupBox* PANOBSERV;
    QPlainTextEdit* RE_OBSERV_INT;
    QGroupBox* PANTIPOVENTA;
    QComboBox* CBTIPOVENTA;
    QPushButton* SBSAVE;

public slots:
    void reject() override;

private:
    void buscarCliente();

    int typeMov_ = 0;
    TCON_DB* conn_ = nullptr;
    TVENTAEXTRADATABEAN bean_;
    std::optional<TVENTAEXTRADATABEAN> handed_;
    TLIST_DATOS_CVE customers_;
    TLIST_DATOS_CVE segments_;
    TLIST_DATOS_CVE modes_;
    int saleCustomer_ = 0;
};
