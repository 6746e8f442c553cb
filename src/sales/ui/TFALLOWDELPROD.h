#pragma once
#include <QDialog>
#include <memory>

class QLineEdit;
class QToolButton;
class TCON_DB;

// The supervisor's authorisation to delete a sale line ("ELIMINAR PRODUCTO VENTA"): the code is
// typed or read from the supervisor's card by a barcode or QR reader, and Enter checks it
// against the stored code. allowed() is the answer, false until a right code was read.
class TFALLOWDELPROD : public QDialog {
    Q_OBJECT
public:
    explicit TFALLOWDELPROD(QWidget* parent = nullptr);
    ~TFALLOWDELPROD() override;

    // The connection to read the stored code on (the sale screen's); without one the dialog
    // uses a connection of its own.
    void setConn(TCON_DB* vconn) { conn_ = vconn; }
    bool validarCode(const QString& code);
    bool allowed() const { return allowed_; }

    QLineEdit* EdCode;
    QToolButton* SB_QR;

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();

    TCON_DB* conn_ = nullptr;
    bool allowed_ = false;
};
