#pragma once
#include "core/base/RowTypes.h"
#include "core/data/TMONEDADAO.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/records/TVENTA_.h"
#include <QString>
#include <functional>
#include <memory>

class TCON_DB;
namespace cfdibuild {
struct Job;
}

// What the CFDI 3.3 and 4.0 builders hold while they build the document of a note.
class CfdiNoteBuilder {
public:
    explicit CfdiNoteBuilder(TCON_DB& conn) : CON_DB(&conn) {}

    TCON_DB* CON_DB = nullptr;
    // The document being built, or the logged one being re-sent; replaced by each build.
    std::unique_ptr<TXMLDocument> fDocumentoXML;
    // The payment complement, built apart before it is copied under Complemento.
    std::unique_ptr<TXMLDocument> fPAGOSXML;
    bool Desglosar_Ieps = false;         // IEPS shown as a tax of its own
    QString Origen_fac;                  // "T": an invoice of tickets
    bool MOSTRAR_DESCUENTOS = false;     // discounts shown per concept
    std::unique_ptr<TMONEDADAO> MONEDA;  // the sale's currency while a build runs
    bool tracesBuilds = true;            // each document built but a trial's is written as PRUEBA.XML

protected:
    // The note the job names, its company, currency and settings taken for the build; raises
    // as cfdibuild::loadNote.
    TVENTA_ openNote(const cfdibuild::Job& job, const TMapString& PARAMS_SYSTEM);

    // Ends a build: the document is traced as built (tracesBuilds) and the currency let go; returns the document,
    // or raises what the SAT would refuse of it (a document without concepts first, then
    // cfdirefusal::refuseUnstampable, then the figures cfdirefusal::refuseUnbalanced refuses)
    // unless a stamp was already given (stampGiven).
    TXMLDocument& closeBuild(const TMapString& PARAMS_SYSTEM);

    // Runs build, a build of the note; stamped tells that a provider has already stamped it and
    // it is built again only for the sale's corrections: then nothing is refused, neither the
    // document nor its Carta Porte, as the stamp is stored whatever the document holds.
    void buildNote(bool stamped, const std::function<void()>& build);
    bool stampGiven = false;  // true while such a build runs

    // The relation type the layout gives, kept until the related UUIDs come: CfdiRelacionados is
    // written only with at least one, as the SAT's schemas want one CfdiRelacionado in it.
    QString tipoRelacion;

    int FCIA = 0;      // company of the job
    int FNUM_DEC = 2;  // decimals of the sale's currency
};
