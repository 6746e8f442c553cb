#include "einvoice_admin/rules/CfdiStampingAdmin.h"
#include "cfdi/data/TADENDADAO.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TADENDA_.h"
#include "cfdi/rules/TMAIL.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include <QFile>
#include <pugixml.hpp>

namespace CfdiStampingAdmin {

namespace {

constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

}  // namespace

TWHERE jobMap(const TMapString& row, int cia, const QString& almacen, bool validarUltima, bool omitirSello)
{
    TWHERE where{{"SERIE", row.value("SERIE").trimmed()},
                 {"FOLIO", row.value("FOLIO")},
                 {"CLAVE", row.value("CLIENTE")},
                 {"TIPO_DOC", row.value("TIPO_DOC")},
                 {"CIA", QString::number(cia)},
                 {"ID_CLAVE", almacen},
                 {"VAL_LAST_NOT", validarUltima ? "1" : "0"},
                 {"FOLIOFISCALORIG", row.value("FACTURA").trimmed()},
                 {"SERIEFOLIOFISCALORIG", row.value("FACTURA_SERIE").trimmed()}};
    if (omitirSello)
        where.insert("OMITIR_SELLOCFDI", "S");
    return where;
}

int colour(const TMapString& row)
{
    if (row.value("UUID").isEmpty())
        return rgb(248, 246, 240);
    if (row.value("STAT_NOT_REM_NUM") == "5" || row.value("STAT_CFDI_NUM") == "5")
        return rgb(128, 128, 128);
    if (row.value("STAT_CFDI_NUM") == "1")
        return rgb(247, 91, 53);
    const auto fecha = sysfmt::toDateTime(row.value("FECHA"));
    if (row.value("FORMA_PAGO") == "1" && row.value("TOTAL").toDouble() > row.value("PAGOSCFDI").toDouble() && fecha
        && *fecha > kCORTE_COLOR && row.value("STAT_CFDI_NUM") == "0")
        return rgb(255, 0, 0);
    return rgb(243, 247, 179);
}

bool pending(const TMapString& row) { return row.value("UUID").isEmpty() && row.value("STAT_NOT_REM_NUM") != "5"; }

int batch(const TListMapString& rows, int start, const std::function<bool(const TMapString&)>& stamp)
{
    int last = 0;
    int failures = 0;
    for (int i = start; i < rows.size() && failures < kFALLAS_SEGUIDAS; ++i) {
        if (!pending(rows[i]))
            continue;
        last = rows[i].value("FOLIO").toInt();
        failures = stamp(rows[i]) ? 0 : failures + 1;
    }
    return last;
}

QString refusedLine(const TMapString& row, const QStringList& messages)
{
    return row.value("SERIE").trimmed() + "-" + row.value("FOLIO").trimmed() + ": " + messages.join(' ');
}

Timbrado timbrar(TCON_DB& conn, const TMapString& params, const TMapString& row, const TWHERE& where,
                 TCFDIProgress& progress, bool delLog, const TCOMPLEMENTOS& complements, ICFDIPtr& builder)
{
    TTypeCFDI type = TTypeCFDI::m_CFDI_3_3;
    builder = tCFDIFactory::getVersionCFD(params, conn, type);
    const TRESULT_WS result = builder->GENERARYTIMBRARFAC(params, type, where, progress, delLog,
                                                          row.value("ALIAS_CLIENTE").trimmed(), &complements);
    Timbrado t;
    t.servicio = "SERVICIO:" + QString::number(result.GET_IDWS());
    t.correcto = result.CORRECTO;
    if (result.CORRECTO) {
        t.memo = result.RESULTADO;
        t.etiqueta = "TIMBRADO EXITOSAMENTE";
    } else {
        t.memo = result.LIST_ERRORS.value_or(QStringList{result.ERROR}).join("\n");
        t.etiqueta = "ERROR AL TIMBRAR, INTENTARLO MAS TARDE";
    }
    return t;
}

QString reportFor(int tipoDoc, bool ticket, const QString& serie)
{
    switch (tipoDoc) {
    case 1:
    case 4:
    case 6:
        return ticket ? "TFQR_CFDI_3_3_TICKETV2" : tipoDoc == 6 ? "TFQRFAC_CFDI_3_3_CP" : "TFQRFAC_CFDI";
    case 7:
        return serie.trimmed().size() == 2 ? "TFQRFAC_CFDI" : "TFQRNOTACREDITOCFDI";
    default:
        return "TFQRFAC_CFDI";
    }
}

QString printedUse(TCON_DB& conn, const TMapString& row)
{
    const QString uso = row.value("USOCFDI").trimmed();
    if (!uso.isEmpty())
        return uso;
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(row.value("TIPO_DOC").toInt(), row.value("SERIE").trimmed(),
                                                row.value("FOLIO"), TCFDI_DAO::BY_NOTE, conn);
    if (!stored)
        return {};
    pugi::xml_document cfdi;
    cfdi.load_string(stored->XML.toUtf8().constData());
    for (const pugi::xml_node& node : cfdi.document_element().children()) {
        const QString name = QString::fromUtf8(node.name());
        if (name == "Receptor" || name.endsWith(":Receptor"))
            return QString::fromUtf8(node.attribute("UsoCFDI").value());
    }
    return {};
}

QString formatoFactura(const QString& version, bool comercioExterior)
{
    if (version != "4.0")
        return "0";
    return comercioExterior ? "4" : "3";
}

QString baseName(const TMapString& row)
{
    return TFFunctions::get_name_file_cfdi(row.value("TIPO_DOC").toInt(), row.value("FOLIO").toInt(),
                                           row.value("SERIE").trimmed(), row.value("ALIAS_CLIENTE").trimmed());
}

std::shared_ptr<TMAIL> mailOf(TCON_DB& conn, const TMapString& params, const TMapString& row)
{
    auto mail = std::make_shared<TMAIL>(conn, "TMAIL");
    mail->To_mail = row.value("MAIL_FACTURAS").trimmed();
    mail->To_CC = row.value("MAIL_FACTURAS_CC").trimmed();
    mail->subject_ = (mail->SubjectMail.isEmpty() ? "ENVIO FACTURA " : mail->SubjectMail) + " "
                     + row.value("SERIE_CFDI").trimmed() + "-" + row.value("FOLIO_CFDI");
    mail->path_attach_file = TUTILS_DB::GET_PATH_SAVE_CFDI(params);
    mail->name_file = baseName(row);
    return mail;
}

void setFileTimes(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!when.isValid() || !file.open(QIODevice::ReadWrite))
        return;
    file.setFileTime(when, QFileDevice::FileAccessTime);
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

XmlGuardado saveXml(TCON_DB& conn, const TMapString& params, const TMapString& row, bool conAdenda)
{
    const int tipoDoc = row.value("TIPO_DOC").toInt();
    const QString serie = row.value("SERIE").trimmed();
    const QString folio = row.value("FOLIO");
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(tipoDoc, serie, folio, TCFDI_DAO::BY_NOTE, conn);
    if (!stored || stored->XML.isEmpty())
        throw AppError(kSIN_CFDI + folio);
    XmlGuardado out;
    out.path = TUTILS_DB::GET_PATH_SAVE_CFDI(params) + baseName(row) + ".xml";
    out.almacenado = stored->XML;
    out.escrito = stored->XML;
    if (conAdenda) {
        // The addenda screen keeps it under the note's kind, folio and series.
        TADENDABEAN keys;
        keys.TIPO_CFDI = qint16(tipoDoc);
        keys.FOLIO_CFDI = folio.toInt();
        keys.SERIE_CFDI = serie;
        if (const auto addenda = TADENDADAO::GET_ADENDA(keys, conn)) {
            if (const auto with = TADENDA_::withAddenda(stored->XML, addenda->ADENDA_XML))
                out.escrito = *with;
            else
                out.aviso = kSIN_ADENDA;
        }
        const QByteArray text = out.escrito.toUtf8();
        pugi::xml_document parsed;
        if (!parsed.load_buffer(text.constData(), size_t(text.size())))
            throw AppError(kXML_ILEGIBLE);
    }
    fileout::write(out.path, out.escrito.toUtf8());
    if (const auto fecha = sysfmt::toDateTime(row.value("FECHA")))
        setFileTimes(out.path, *fecha);
    return out;
}

}  // namespace CfdiStampingAdmin
