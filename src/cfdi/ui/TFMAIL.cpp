/*
 * Lets the user correct the recipients and attachment path of a prepared mail and sends it. The
 * fields are filled from the shared TMAIL once, at construction, and read back when ENVIAR is
 * pressed.
 */
#include "cfdi/ui/TFMAIL.h"
#include "cfdi/rules/TMAIL.h"
#include "platform/ui/UiMessages.h"
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFMAIL::TFMAIL(std::shared_ptr<TMAIL> mail, QWidget* parent) : QDialog(parent), mail_(std::move(mail))
{
    setWindowTitle("ENVIAR CORREO");
    // Read through mail_, because the constructor's parameter has already been moved from.
    LECORREO = new QLineEdit(mail_->To_mail);
    CC_MAIL = new QLineEdit(mail_->To_CC);
    LEFILE = new QLineEdit(mail_->path_attach_file);
    bbfind = new QPushButton("...");
    // Without this, Enter in a text field could press a button of the dialog and open the file
    // picker or send the mail.
    bbfind->setAutoDefault(false);
    BitBtn1 = new QPushButton("ENVIAR");
    BitBtn1->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(LEFILE, 1);
    fileRow->addWidget(bbfind);
    auto* form = new QFormLayout;
    form->addRow("CORREO  ", LECORREO);
    form->addRow("CC", CC_MAIL);
    form->addRow("ARCHIVO", fileRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    setMinimumWidth(520);

    connect(bbfind, &QPushButton::clicked, this, &TFMAIL::bbfindClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFMAIL::BitBtn1Click);
}

void TFMAIL::bbfindClick()
{
    const QString picked = QFileDialog::getOpenFileName(this, "ARCHIVO", LEFILE->text());
    // A cancelled picker returns an empty string, which must not erase the current path.
    if (!picked.isEmpty())
        LEFILE->setText(picked);
}

void TFMAIL::BitBtn1Click()
{
    // The recipients are written into the shared object before sending, so they stay changed there
    // even if it fails; the path is only passed as an argument.
    mail_->To_mail = LECORREO->text();
    mail_->To_CC = CC_MAIL->text();
    try {
        mail_->SEND_MAIL(LEFILE->text(), mail_->subject_);
        ui::info("Proceso terminado ", this);
    } catch (const std::exception& e) {
        ui::error(e, this, "Error en el envio:");
    }
}
