#pragma once
#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class TMAIL;

// "ENVIAR CORREO": the user checks the recipients and the file location of a prepared CFDI
// mail before sending it. The dialog stays open after sending; Escape closes it.
class TFMAIL : public QDialog {
    Q_OBJECT
public:
    explicit TFMAIL(std::shared_ptr<TMAIL> mail, QWidget* parent = nullptr);

    void bbfindClick();
    void BitBtn1Click();

    QLineEdit* LECORREO;
    QLineEdit* CC_MAIL;
    QLineEdit* LEFILE;
    QPushButton* bbfind;
    QPushButton* BitBtn1;

private:
    std::shared_ptr<TMAIL> mail_;
};
