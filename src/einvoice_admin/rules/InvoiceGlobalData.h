#pragma once
#include "cfdi/records/TEXTRADATABEAN.h"
#include "einvoice_admin/records/GlobalInvoiceValues.h"
#include <QDate>

class TCON_DB;

enum type_mood { m_preventa = 0, m_factura = 1 };

// What the invoicing parameters dialog edits: in m_preventa the run's global-invoice values the
// next invoices take, in m_factura the CFDI extra data of one stored document.
class InvoiceGlobalData {
public:
    // run: the run's values (m_preventa reads and writes them).
    InvoiceGlobalData(GlobalInvoiceValues& run, TCON_DB& conn) : run_(run), conn_(conn) {}

    // The values to show: the run's, or the document's row (empty texts when it has none).
    TEXTRADATABEAN SET_DATA_INI(int vcia, int vtd, int vfolio, const QString& vserie, type_mood mode);
    // Stores the three values: into the run, or into the document's row (made when missing,
    // keeping its export code and version), committed. Values the SAT refuses for the date of the
    // document (today in the first mode) raise why, naming the field; three empty ones clear.
    void save(const QString& periodicidad, const QString& meses, const QString& anio);

private:
    QDate documentDate() const;

    GlobalInvoiceValues& run_;
    TCON_DB& conn_;
    TEXTRADATABEAN bean_;
    type_mood mode_ = m_preventa;
};
