/*
 * Takes one note through stamping, saving its files, mailing them and printing, each step behind
 * its own switch. SET_PROC_cFDI stores the job and INI_VAR then runs the chain, so they are called
 * in that order. Steps catch their own exceptions and show them in the view; the stamp and file
 * steps also return whether the chain may go on. The report data in DATOS is filled by the first
 * step that needs it and reused by later prints, with dataFilled_ telling whether it is ready.
 */
#include "cfdi/rules/CfdiProcessRun.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TMAIL.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/tclientes.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/report/Barcodes.h"
#include <pugixml.hpp>

namespace {

const QString kModule = "FAC_ELEC_PROC";

}  // namespace

CfdiProcessRun::CfdiProcessRun(TCON_DB& conn, TMapString& settings, const QString& login, const QString& warehouse,
                               CfdiReports& reports, CfdiProcessView& view, const TCOMPLEMENTOS* complements)
        : conn_(conn), settings_(settings), login_(login), warehouse_(warehouse), reports_(reports), view_(view),
          complements_(complements)
{
    TIMBRADO_OK = false;
    // Slot 1 belongs to stamping and slot 2 to the files; slot 3 lends its image to the mail step
    // and its button to the print step.
    for (int i = 1; i <= 3; ++i) {
        view_.setButtonEnabled(i, false);
        view_.setImageEnabled(i, false);
    }
}

CfdiProcessRun::~CfdiProcessRun() = default;

void CfdiProcessRun::SET_PROC_cFDI(const CfdiProcessJob& job) { job_ = job; }

// The four step switches are looked up under the same module and the current login, so users can
// have different steps enabled.
bool CfdiProcessRun::switchOn(const QString& key) const
{
    return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn_, key, kModule, login_);
}

// One name for the PDF, the XML and the mail: the note's kind, folio and series.
QString CfdiProcessRun::baseName() const
{
    // The customer's alias goes into the name too, so INI_VAR has to have read the customer before
    // this is called.
    return TFFunctions::get_name_file_cfdi(job_.VTD_, job_.VFOL_, job_.VSERIE_, alias_);
}

QString CfdiProcessRun::cfdiFolder() const { return TUTILS_DB::GET_PATH_SAVE_CFDI(settings_); }

// An exact text match: "4.0" gives true, "4" gives false.
bool CfdiProcessRun::version40() const { return TMANAGER_LIST::FIND_IN_LIST(settings_, "VERSION_CFDI") == "4.0"; }

void CfdiProcessRun::INI_VAR()
{
    view_.clearLines();
    stampRefusal_.clear();
    // The old report data is dropped along with its flag, so a second run cannot print the
    // previous note's data.
    DATOS = TDATA_GEN();
    dataFilled_ = false;
    if (job_.PROC_CFDI) {
        view_.setStepMaximum(int(job_.PROC_CFDI->size()));
        // A customer that is not found becomes an empty map: alias and addresses end up empty, and
        // the mail step then reports a customer without mail.
        const TMapString customer =
            tclientes(conn_, login_).GET_PROD_DATOS_CLI(job_.VCIA_, job_.VCLI_).value_or(TMapString());
        alias_ = customer.value("ALIAS_CLIENTE");
        TOmail = customer.value("MAIL_FACTURAS").trimmed();
        TOmailcc = customer.value("MAIL_FACTURAS_CC");
        // Each step runs only when the one before it did not fail.
        bool succeeded = stampStep();
        // Mailing sits inside saving because it attaches the saved files. With SAVE_FILES_ off
        // nothing is mailed, yet printing can still run; a failed mail does not stop printing
        // either.
        if (succeeded && switchOn("SAVE_FILES_")) {
            succeeded = fileStep();
            if (succeeded && switchOn("SEND_FILES_"))
                mailStep();
        }
        if (succeeded && switchOn("PRINT_CFDI_TICKET_"))
            printStep();
    }
}

// False means an exception only. A refusal by the provider still returns true and is told through
// stampRefusal_, and with the switch off the step also returns true, so the files of a note
// stamped earlier can be produced again.
bool CfdiProcessRun::stampStep()
{
    try {
        if (switchOn("GENERARYTIMBRAR_")) {
            view_.setButtonEnabled(1, false);
            view_.setImageEnabled(1, true);
            // Values travel as text because the builder's job map is parsed from strings.
            // VAL_LAST_NOT "0" skips the check for earlier unstamped notes.
            TWHERE where{
                {"SERIE", job_.VSERIE_},
                {"FOLIO", QString::number(job_.VFOL_)},
                {"CLAVE", QString::number(job_.VCLI_)},
                {"TIPO_DOC", QString::number(job_.VTD_)},
                {"CIA", QString::number(job_.VCIA_)},
                {"ID_CLAVE", warehouse_},
                {"VAL_LAST_NOT", "0"},
                {"FOLIO_SALIDA", QString::number(job_.VFOL_SAL_)},
            };
            // The builder empties the seal whenever the key is present, whatever its value.
            if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn_, "OMITIR_SELLOCFDI", "TFAC_ELEC_ADM_TIMBRAR"))
                where.insert("OMITIR_SELLOCFDI", "S");
            TTypeCFDI type = TTypeCFDI::m_CFDI_3_3;
            const ICFDIPtr builder = tCFDIFactory::getVersionCFD(settings_, conn_, type);
            const TRESULT_WS result = builder->GENERARYTIMBRARFAC(settings_, type, where, view_.builderProgress(), true,
                                                                  alias_, complements_);
            if (result.CORRECTO) {
                view_.setButtonEnabled(1, true);
                view_.addLine(result.RESULTADO, false);
                TIMBRADO_OK = true;
            } else {
                // Falls back to a one-line list holding ERROR when the result brings no list, so
                // the view is handed a list in both cases.
                stampRefusal_ = result.LIST_ERRORS.value_or(QStringList{result.ERROR});
                view_.replaceLines(stampRefusal_);
            }
        }
        view_.advanceStep();
        return true;
    } catch (const std::exception& e) {
        stampRefusal_ = QStringList{view_.failureText(e)};
        view_.addLine(stampRefusal_.first(), true);
        return false;
    }
}

void CfdiProcessRun::fillData()
{
    // DATOS keeps addresses of the connection, the settings and the QR image, not copies, so these
    // must outlive any report that reads it.
    DATOS.CONN = &conn_;
    DATOS.FOL = job_.VFOL_;
    // The document kind, like the company below, is narrowed to 16 bits, so values must not exceed
    // 32767.
    DATOS.TIPO_DOC = qint16(job_.VTD_);
    DATOS.SERIE = job_.VSERIE_;
    DATOS.ID_CLI = job_.VCLI_;
    DATOS.ALM = warehouse_;
    DATOS.CAN_REC = "0";
    DATOS.CAN_CAM = "0";
    DATOS.VCIA = qint16(job_.VCIA_);
    DATOS.FECHA = TUTILS_DB::SERVER_DATETIME(conn_).toString("dd/MM/yyyy HH:mm:ss");
    DATOS.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(settings_, "PRINTER2", true);
    DATOS.PARAMS_S = &settings_;
    DATOS.ALIAS_CLI = alias_;
    DATOS.LEYENDA_PAGARE = leyendapagare;
    DATOS.USO_CFDI = "S";
    prepareQr(version40());
    DATOS.PATH_CODBAR = TMANAGER_LIST::FIND_IN_LIST(settings_, "PATH_APP", true) + "CBB.bmp";
    // Set last, so that a failure halfway leaves the data marked as unfilled and the next call
    // fills it again.
    dataFilled_ = true;
}

void CfdiProcessRun::prepareQr(bool version40)
{
    const QString text = TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(job_.VTD_, job_.VSERIE_, QString::number(job_.VFOL_), conn_);
    // Changes the run's settings, which the report receives through PARAMS_S.
    settings_.insert("FORMATO_FACTURA", version40 ? "3" : "0");
    // Kept in a member because BITMAP_QR only points to it; a local image would be gone when the
    // report draws it.
    qr_ = rpt::qrImage(text, 4, 3);
    DATOS.BITMAP_QR = &qr_;
}

bool CfdiProcessRun::fileStep()
{
    try {
        view_.setImageEnabled(2, true);
        fillData();
        // The report answers "OK" or a failure text, which is thrown so that the catch below shows
        // it like any other error.
        const QString done = reports_.CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI", 2, DATOS);
        if (done != "OK")
            throw AppError(done);

        const std::optional<TFCDI_BEAN> stored =
            TCFDI_DAO::GET_FAC_CFDI(job_.VTD_, job_.VSERIE_, QString::number(job_.VFOL_), 1, conn_);
        if (!stored)
            throw AppError("Error no se encontro el CFDI timbrado de la nota " + job_.VSERIE_ + "-"
                           + QString::number(job_.VFOL_));
        const QByteArray xml = stored->XML.toUtf8();
        // Parsed only as a check before writing. The file gets the stored bytes, not a
        // re-serialized document, since reformatting could alter what was stamped.
        pugi::xml_document document;
        if (!document.load_buffer(xml.constData(), size_t(xml.size())))
            throw AppError("Error: EL XML DEL CFDI GUARDADO NO ES VALIDO");
        fileout::write(cfdiFolder() + baseName() + ".xml", xml);
        view_.setButtonEnabled(2, true);
        view_.advanceStep();
        return true;
    } catch (const std::exception& e) {
        view_.addLine(view_.failureText(e), true);
        return false;
    }
}

void CfdiProcessRun::mailStep()
{
    view_.setImageEnabled(3, true);
    switch (sendFilesByMail(false)) {
    case MailOutcome::Sent:
        view_.addLine("Archivos enviados a: " + TOmail, false);
        break;
    case MailOutcome::NoAddress:
        view_.addLine("ARCHIVOS NO ENVIADOS: CLIENTE SIN CORREO", true);
        break;
    // Failed has already added its own line, and Dialog cannot occur because false is passed
    // above.
    case MailOutcome::Failed:
    case MailOutcome::Dialog:
        break;
    }
    // Advances whether or not the mail went out, unlike the other steps, which stay put on
    // failure.
    view_.advanceStep();
}

CfdiProcessRun::MailOutcome CfdiProcessRun::sendFilesByMail(bool showDialog)
{
    auto mail = std::make_shared<TMAIL>(conn_, "TMAIL");
    mail->To_mail = TOmail;
    mail->To_CC = TOmailcc;
    // A SubjectMail of "Factura" with series A and folio 120 gives "Factura A-120".
    mail->subject_ = (mail->SubjectMail.isEmpty() ? QString("ENVIO FACTURA ") : mail->SubjectMail) + " " + job_.VSERIE_
                     + "-" + QString::number(job_.VFOL_);
    mail->path_attach_file = cfdiFolder();
    // Must match the name fileStep writes, or the attachments are not found.
    mail->name_file = baseName();
    // Handled before the address check, so the dialog opens even for a customer without mail.
    if (showDialog) {
        view_.showMailDialog(mail);
        view_.showInfo("Proceso terminado ");
        return MailOutcome::Dialog;
    }
    if (TOmail.isEmpty())
        return MailOutcome::NoAddress;
    try {
        mail->SEND_MAIL(mail->path_attach_file, mail->subject_);
        return MailOutcome::Sent;
    } catch (const std::exception& e) {
        const QString text = "Error en el envio:" + view_.failureText(e);
        view_.showError(text);
        view_.addLine(text, true);
        return MailOutcome::Failed;
    }
}

// Lets exceptions out; printStep and printAgain catch them and show the text.
void CfdiProcessRun::print()
{
    // Needed when the file step was switched off, as nothing else in the chain fills the data.
    if (!dataFilled_)
        fillData();
    DATOS.VERSION = TMANAGER_LIST::FIND_IN_LIST(settings_, "VERSION_CFDI");
    // Replaces the PRINTER2 value that fillData put here, so the invoice goes to its own printer.
    DATOS.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(settings_, "PRINTER_FAC");
    DATOS.LEYENDA_PAGARE = leyendapagare;
    const bool ticket = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings_, "PRINT_FORMAT_TICKET");
    const bool preview = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings_, "PREVIEW_DOC");
    // PRINT_FORMAT_TICKET picks the ticket layout, and the mode is 0 for a preview or 1 to print.
    const QString done =
        reports_.CHOOSE_SIMPLE_REPORT(ticket ? "TFQR_CFDI_3_3_TICKETV2" : "TFQRFAC_CFDI", preview ? 0 : 1, DATOS);
    if (done != "OK")
        throw AppError(done);
}

void CfdiProcessRun::printStep()
{
    try {
        print();
        view_.advanceStep();
        view_.setButtonEnabled(3, true);
    } catch (const std::exception& e) {
        view_.addLine(view_.failureText(e), true);
    }
}

void CfdiProcessRun::printAgain()
{
    try {
        // fillData prepares the QR itself; data kept from before only needs the QR and
        // FORMATO_FACTURA renewed.
        if (!dataFilled_)
            fillData();
        else
            prepareQr(version40());
        print();
    } catch (const std::exception& e) {
        view_.addLine(view_.failureText(e), true);
    }
}
