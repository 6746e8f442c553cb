#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TCON_DB;

// Prints QR login cards of the users (administrators aside) and the supervisor's card that
// authorises deleting a line of a sale; keeps that authorisation code.
class TFQRUsers : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFQRUsers(QWidget* parent = nullptr);
    ~TFQRUsers() override;

    void GUARDAR_CODIGO();
    void QR_USUARIO();
    void QR_AUTORIZACION();

    // How the card is output: 0 preview (the screen's buttons), 2 PDF into the reports folder.
    qint16 PRINT_MODE = 0;

    QTableView* DBG;
    QLineEdit* EDCODIGO;
    QPushButton* BGUARDAR;
    QPushButton* BQR;
    QPushButton* BAUTORIZACION;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void printCard(const QString& cardText, const QString& title);

    std::unique_ptr<TCON_DB> conn_;
    QStandardItemModel* rows_;
};
