/*
 * Drives a dialog that captures the period, months and year of a global invoice, working on
 * database copies prepared before each test. The dialog takes no arguments, so the TDMod built by
 * the fixture has to exist first and carry the connection and catalog settings. Saving writes to
 * dmod->FAC_GLOBAL at first, and to a FAC_ELEC_EXTRADATA row once SET_DATA_INI has named a
 * document. The tests follow both routes, then the lookup of codes and the refusal to open.
 */
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QDate>
#include <gtest/gtest.h>

namespace {

class InvoiceParametersDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = TestDb::freshCopy("extradata_dialog");
        dmod = std::make_unique<TDMod>(TestDb::runDir() + "/");
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("extradata_dialog"));
    }
    // A substring match on the style sheet, so it holds whatever other styling the field carries.
    static bool red(const QLineEdit* edit) { return edit->styleSheet().contains("red"); }

    QString database;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Declared after messages because members are built in declaration order, and this one needs
    // the list to exist already.
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(InvoiceParametersDialog, FirstModeSavesTheRunsGlobalValuesAndFitsTheScreen)
{
    // Values the SAT takes for a document of today.
    const QString year = QString::number(QDate::currentDate().year());
    // Differs from the global year so that the last check can tell whether saving a document
    // overwrote the global value.
    const QString lastYear = QString::number(QDate::currentDate().year() - 1);
    {
        // The inner scope destroys this dialog before the checks, so the values found later must
        // have been kept outside its widgets.
        TFFAC_ELEC_EXTRADATA dialog;
        EXPECT_EQ(dialog.windowTitle(), "PARAMETROS FACTURACIÓN");
        dialog.show();
        EXPECT_LE(dialog.width(), 1024);
        EXPECT_LE(dialog.height(), 768);
        EXPECT_TRUE(dialog.edYear->text().isEmpty());
        dialog.EdPeriodicidad->setText("04");
        dialog.edMeses->setText("05");
        dialog.edYear->setText(year);
        dialog.SBSAVEDATA->click();
    }
    EXPECT_EQ(messages, QStringList({"DATOS GUARDADOS "}));
    EXPECT_EQ(dmod->FAC_GLOBAL.periodicidad, "04");
    EXPECT_EQ(dmod->FAC_GLOBAL.meses, "05");
    EXPECT_EQ(dmod->FAC_GLOBAL.anio, year);

    // A second dialog starts from the saved values and describes them without any key press: 04
    // gives "Mensual" and 05 gives "Mayo".
    TFFAC_ELEC_EXTRADATA again;
    EXPECT_EQ(again.edYear->text(), year);
    EXPECT_EQ(again.ED_DESC_c_Periodicidad->text(), "Mensual");
    EXPECT_EQ(again.ED_DESC_c_Meses->text(), "Mayo");

    // Second mode on a document without a row.
    again.SET_DATA_INI(1, 1, 77, "A", m_factura);
    // The year prefilled from the global values must not carry over to a document that has nothing
    // stored.
    EXPECT_TRUE(again.edYear->text().isEmpty());
    again.EdPeriodicidad->setText("05");
    again.edMeses->setText("13");
    again.edYear->setText(lastYear);
    again.SBSAVEDATA->click();
    // In SQL, joining with NULL yields NULL, so COALESCE keeps the unset EXPORTACION from blanking
    // the whole result; it leaves the trailing bar.
    EXPECT_EQ(readCommitted(database, "SELECT PERIODICIDAD||'|'||MESES||'|'||ANIO||'|'||COALESCE(EXPORTACION,'') "
                                      "FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=1 AND FOLIO=77")
                  .toString(),
              "05|13|" + lastYear + "|");
    EXPECT_EQ(dmod->FAC_GLOBAL.anio, year);
}

// A code is described from the SAT catalogs on Enter (red "VALOR NO ENCONTRADO" for an unknown
// one); Enter in an empty field opens the catalog's picker, whose pick fills code and description.
TEST_F(InvoiceParametersDialog, CodesAreDescribedFromTheSatCatalogsOrPicked)
{
    TFFAC_ELEC_EXTRADATA dialog;
    dialog.show();
    EXPECT_EQ(dialog.ED_DESC_c_Periodicidad->text(), "VALOR NO ENCONTRADO");
    EXPECT_TRUE(red(dialog.ED_DESC_c_Periodicidad));

    // The cases share one dialog and run in order. Code 05 appears for both fields, "Bimestral" in
    // one and "Mayo" in the other, which shows that the field decides the catalog.
    const struct {
        QLineEdit* edit;
        QLineEdit* description;
        QString code, expected;
        bool red;
    } cases[] = {
            {dialog.EdPeriodicidad, dialog.ED_DESC_c_Periodicidad, "05", "Bimestral", false},
            {dialog.EdPeriodicidad, dialog.ED_DESC_c_Periodicidad, "99", "VALOR NO ENCONTRADO", true},
            {dialog.edMeses, dialog.ED_DESC_c_Meses, "13", "Enero-Febrero", false},
            {dialog.edMeses, dialog.ED_DESC_c_Meses, "05", "Mayo", false},
    };
    for (const auto& c : cases) {
        c.edit->setText(c.code);
        QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(c.description->text(), c.expected) << c.code.toStdString();
        EXPECT_EQ(red(c.description), c.red) << c.code.toStdString();
    }

    QString catalog;
    // Registered before the key press, because a modal picker holds up the caller until it closes.
    onNextModal<TFPARAM_SAT>([&catalog](TFPARAM_SAT* picker) {
        catalog = picker->CB_CATALOGOSAT->currentText();
        picker->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
        picker->find_Data();
        const QAbstractItemModel* rows = picker->DBG->model();
        for (int r = 0; r < rows->rowCount(); ++r)
            if (rows->index(r, 0).data().toString() == "12")
                picker->DBG->setCurrentIndex(rows->index(r, 0));
        picker->SBAceptar->click();
    });
    dialog.edMeses->clear();
    QTest::keyClick(dialog.edMeses, Qt::Key_Return);
    EXPECT_EQ(catalog, "MESES");
    EXPECT_EQ(dialog.edMeses->text(), "12");
    EXPECT_EQ(dialog.ED_DESC_c_Meses->text(), "Diciembre");
    EXPECT_FALSE(red(dialog.ED_DESC_c_Meses));
    // An unknown code is reported only in the description field, so even the 99 case leaves the
    // message list empty.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(InvoiceParametersDialog, WithoutTheSatDatabaseSettingItDoesNotOpen)
{
    dmod->PARAMS.remove("DB_SAT");
    try {
        TFFAC_ELEC_EXTRADATA dialog;
        // Reached only if the constructor returns, since the refusal is expected as an AppError
        // thrown from it.
        ADD_FAILURE() << "opened";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:DB_SAT");
    }
}
