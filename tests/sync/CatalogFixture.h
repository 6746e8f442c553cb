#pragma once
#include "CentralFixture.h"
#include "core/rules/TDMod.h"
#include "sync/rules/TWEB_PROCCES.h"

// Catalog downloads from the central double: process row 1 configured with a last date, a run
// of the program whose settings name the SAT catalogs.
class CatalogFixture : public CentralFixture {
public:
    static inline const QString kFecha = "06/03/2024 08:00:00";
    static inline const QString kOldFecha = "01/03/2024 00:00:00";

    // A document of records, each record a list of (element, text) pairs; a text that starts
    // with "<" is written as it is (a key group).
    using Record = QList<QPair<QString, QString>>;
    static QString document(const QString& root, const QList<Record>& records)
    {
        QString xml = "<" + root + ">";
        for (const Record& record : records) {
            xml += "<r>";
            for (const auto& [name, text] : record)
                xml += "<" + name + ">" + (text.startsWith('<') ? text : text.toHtmlEscaped()) + "</" + name + ">";
            xml += "</r>";
        }
        return xml + "</" + root + ">";
    }
    static QString detail(const QString& cb, const QString& material, const QString& factor,
                          const QString& mostrador = "10.5", const QString& nombre = "PRODUCTO")
    {
        return document("PRODUCTOSDETALLE", {{{"cb", cb},
                                               {"cia", "7"},
                                               {"id_material", material},
                                               {"desc_prod", nombre},
                                               {"fac_conv", factor},
                                               {"id_unidad", "1"},
                                               {"p_v_most", mostrador},
                                               {"b_status", "1"}}});
    }

protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        execCommitted(path,
                      "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,FECHA_PARAM_LAST,STATUS_EXEC_SCRIPT,"
                      "DESCRIPCION_RES) VALUES (1,0,4,10,:F,10,'ANTES')",
                      {{"F", kOldFecha}});
        dmod = std::make_unique<TDMod>(home);
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("catalog"));
    }

    // Runs the download of a reply "0", the date, two unread elements and the documents.
    QStringList download(const QStringList& documents, const QString& fecha = kFecha)
    {
        central.reply("atualizaProductos", QStringList{"0", fecha, "x", "y"} + documents);
        return runDownload();
    }
    QStringList runDownload()
    {
        TWEB_PROCCES process;
        return process.LOAD_PROCESS_UPDATE_CAT_PRODUCTOS(*conn, 5, "pc", QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                         "ALM1", 3, "pp");
    }
    QVariant row1(const QString& column)
    {
        // The column names come from the tests themselves.
        return readCommitted(path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=1");
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }

    std::unique_ptr<TDMod> dmod;
};
