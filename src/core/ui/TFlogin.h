#pragma once
#include "core/base/RowTypes.h"
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCON_DB;
class TDMod;
class TFMAIN;

// The login: company, user and password (and the year with per-year databases), or a scanned
// card "ACCESFROMQR=...". Three wrong attempts are allowed; the fourth, a cancel or closing
// without success ends the program.
class TFlogin : public QDialog {
    Q_OBJECT
public:
    TFlogin(TDMod& dmod, TFMAIN* mainWindow, QWidget* parent = nullptr);
    ~TFlogin() override;

    bool loginDone() const { return loginDone_; }
    void logear(const QString& loginU, const QString& passU);

    QComboBox* CBcia;
    QLineEdit* Edlogin;
    QLineEdit* Edpas;
    QLineEdit* EDANIO;
    QLabel* LANIO;
    QLabel* Imagelogo;
    QLabel* LVERSION;
    QPushButton* BBaceptar;
    QPushButton* BBcancelar;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void CBciaChange();
    bool validar();
    bool launchAcces(const QString& text);
    void BBaceptarClick();
    void BBcancelarClick();
    // The user's row in the company, or an empty row; on the given connection.
    void applyLogin(const TMapVariant& company, const TMapVariant& user);
    const TMapVariant& company() const;

    TDMod& dmod_;
    TFMAIN* main_;
    std::unique_ptr<TCON_DB> CONN;
    TListMapVariant companies_;
    int companyIndex_ = 0;
    int attempts_ = 0;
    bool loginDone_ = false;
};
