#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class TCON_DB;

// The unlock screen of a point of sale that entered today without recording its exit: it
// shows a seed and closes when the code derived from it is typed; "SALIR" ends the program.
class TFAccesoPV : public QDialog {
    Q_OBJECT
public:
    explicit TFAccesoPV(QWidget* parent = nullptr);

    void setDB(TCON_DB* vCONDBT) { CONDBT = vCONDBT; }
    void setSemilla(int vsemilla);  // shows it and computes the expected code
    void setFechahota(const QString& vfechhr);
    int semilla() const { return semilla_; }
    double codigoAut() const { return codigoAut_; }

private:
    void validar();
    void Button1Click();

    TCON_DB* CONDBT = nullptr;
    int semilla_ = 0;
    double codigoAut_ = 0;
    QLabel* lfechahora;
    QLabel* lsemilla;
    QLineEdit* edcodigo;
};

// Makes the start-up ask for the access code with this dialog when the point of sale is locked.
void installPointOfSaleLock();
