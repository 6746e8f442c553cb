#pragma once
#include "SaleTicketFixture.h"
#include "platform/report/ReportOutput.h"
#include "support/TestTools.h"
#include <QRegularExpression>

// The sale-ticket company with the company values the customer layouts read, and helpers to
// write documents of any kind, series and folio.
class CustomerLayoutFixture : public SaleTicketFixture {
protected:
    void SetUp() override
    {
        SaleTicketFixture::SetUp();
        settings.insert({{"CALLE_CIA", "HIDALGO"},
                         {"NUMERO_CIA", "12"},
                         {"COL_CIA", "CENTRO"},
                         {"CIUDAD_CIA", "MONTERREY"},
                         {"CP_CIA", "64000"},
                         {"CN", "CAJA1"}});
    }

    // One row of a table from column values.
    void insert(const QString& table, const QVariantMap& row)
    {
        QStringList names, params;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << it.key();
            params << ":" + it.key();
        }
        execSql(*conn, "INSERT INTO " + table + " (" + names.join(',') + ") VALUES (" + params.join(',') + ")", row);
    }

    // A document of company 1 in ALM1 for customer 2, dated SALE_TIME; extra columns override.
    void document(int kind, const QString& serie, int folio, double total, const QVariantMap& extra = {})
    {
        QVariantMap row{{"CIA", 1},         {"TIPO_DOC", kind},   {"SERIE", serie},       {"FOLIO", folio},
                        {"TOTAL", total},   {"FECHA", SALE_TIME}, {"CLIENTE", 2},         {"STATUS", 0},
                        {"FOLIO_SAL", 880}, {"FAC_ALM", "ALM1"},  {"USUARIO", "CAJERO1"}, {"FORMA_PAGO", 0},
                        {"TIPO_FAC", 0},    {"ORIGEN", "N"}};
        row.insert(extra);
        insert("VENTA", row);
    }

    // A line sold at a unit price with taxes; extra columns override.
    void docLine(int kind, const QString& serie, int folio, int ctrl, const QString& product, const QString& name,
                 double qty, double price, const QVariantMap& extra = {})
    {
        QVariantMap row{{"CIA", 1},        {"TIPO_DOC", kind},    {"SERIE", serie},         {"FOLIO", folio},
                        {"CTRL", ctrl},    {"PRODUCTO", product}, {"NOMBRE", name},         {"CANTIDAD", qty},
                        {"PRECIO", price}, {"TOTALMIVA", price},  {"DESC_UNIDAD", "PIEZA"}, {"FAC_ALM", "ALM1"},
                        {"FACTOR_CONV", 1}};
        row.insert(extra);
        insert("FAC_DET", row);
    }

    // The text of the report exported as PDF, as pdftotext lays it out.
    QString pdfOf(rpt::Report& report)
    {
        const QString path = dir.path() + "/" + report.name + ".pdf";
        rpt::exportPdf(report, path);
        return pdfPages(path).join('\n');
    }

    static bool hasLine(const QString& text, const QString& pattern)
    {
        return QRegularExpression(pattern).match(text).hasMatch();
    }
};
