#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TCON_DB;

// "FLOADXML": brings a CFDI stamped elsewhere into the system, registering its sale ("ADD CFDI")
// or attaching it as the stamped CFDI of its document ("PROCESAR").
class TFLOADXML : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFLOADXML(QWidget* parent = nullptr);
    ~TFLOADXML() override;

    // What "Cargar XML" does once the file dialog returned: a file name (empty when the dialog
    // was cancelled) whose text replaces the shown one; then Folio and Total of the shown text.
    void CARGAR(const QString& fileName);
    void PROCESAR();
    void ADD_CFDI();

    QPushButton* Button1;
    QComboBox* CBTD;
    QPushButton* BTNADDVENTA;
    QToolButton* BBPROCESAR;
    QLineEdit* LEFACTURA;
    QLineEdit* LEIMPORTE;
    QRadioButton* RB40;
    QRadioButton* RB33;
    QPlainTextEdit* RichEdit1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool version40() const;

    std::unique_ptr<TCON_DB> CONN_DB;
};
