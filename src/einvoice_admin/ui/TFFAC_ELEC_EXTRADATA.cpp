#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFAC_ELEC_EXTRADATA::TFFAC_ELEC_EXTRADATA(QWidget* parent) : QDialog(parent)
{
    setObjectName("TFFAC_ELEC_EXTRADATA");
    setWindowTitle("PARAMETROS FACTURACIÓN");
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel("VENTA PUBLICO EN GENERAL");
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    const auto field = [&](const QString& name, const QString& caption) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
            if (t != t.toUpper())
                edit->setText(t.toUpper());
        });
        form->addRow(caption, edit);
        return edit;
    };
    EdPeriodicidad = field("EdPeriodicidad", "PERIODICIDAD");
    ED_DESC_c_Periodicidad = new QLabel;
    form->addRow(QString(), ED_DESC_c_Periodicidad);
    edMeses = field("edMeses", "MESES");
    ED_DESC_c_Meses = new QLabel;
    form->addRow(QString(), ED_DESC_c_Meses);
    edYear = field("edYear", "AÑO");
    layout->addLayout(form);
    SBSAVEDATA = new QPushButton("GUARDAR");
    SBSAVEDATA->setObjectName("SBSAVEDATA");
    layout->addWidget(SBSAVEDATA);
    connect(SBSAVEDATA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBSAVEDATAClick(); }); });

    TDMod& dm = TDMod::current();
    CONN = dm.newConnection();
    data_ = std::make_unique<InvoiceGlobalData>(dm.FAC_GLOBAL, *CONN);
    SET_DATA_INI(dm.CIA, 0, 0, QString(), m_preventa);
}

TFFAC_ELEC_EXTRADATA::~TFFAC_ELEC_EXTRADATA()
{
    data_.reset();
    TCON_DB::COMMIT(CONN.get(), true);
}

void TFFAC_ELEC_EXTRADATA::SET_DATA_INI(int vcia, int vtd, int vfolio, const QString& vserie, type_mood mode)
{
    const TEXTRADATABEAN bean = data_->SET_DATA_INI(vcia, vtd, vfolio, vserie, mode);
    EdPeriodicidad->setText(bean.periodicidad);
    edMeses->setText(bean.meses);
    edYear->setText(bean.anio);
}

void TFFAC_ELEC_EXTRADATA::SBSAVEDATAClick()
{
    data_->save(EdPeriodicidad->text().trimmed(), edMeses->text().trimmed(), edYear->text().trimmed());
    ui::info("DATOS GUARDADOS ", this);
    accept();
}
