#pragma once
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"
#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;
class TCON_DB;

// The modal picker of a value of any SAT catalog. The pick goes to the data module's
// SEL_ID_SAT, SEL_DESC_SAT and SEL_DESC2_SAT; an empty SEL_ID_SAT means nothing was picked.
class TFPARAM_SAT : public QDialog {
    Q_OBJECT
public:
    enum SearchKind { Clave = 0, Descripcion = 1, Todo = 2 };

    // Opens the SAT database of the setting "DB_SAT" with the main database's parameter lines.
    explicit TFPARAM_SAT(QWidget* parent = nullptr);
    ~TFPARAM_SAT() override;

    // A picked catalog value: its key, description and second description.
    struct Choice {
        QString id, desc, desc2;
    };
    // Shows the picker modally on one catalog (under a parent key when given, offering only the
    // keys given when there are any); the value picked, if any, also left in the data module's
    // selection values.
    static std::optional<Choice> pick(QWidget* parent, const QString& catalog, const QString& filter = {},
                                      const QStringList& keys = {});

    // Searches only in that catalog (the box is disabled); an unknown name is reported.
    void SELEC_TIPO_CATALOGO(const QString& IDCATSAT);
    // The parent key every search adds.
    void SELEC_FILTRO1_CATALOGO(const QString& FILTRO1) { FILTRO = FILTRO1; }
    // The only keys the searches list (every key when empty).
    void onlyKeys(const QStringList& keys) { keys_ = keys; }

    void find_Data();
    void SELEC_DATA();
    void done(int result) override;

    QComboBox* CB_CATALOGOSAT;
    QLineEdit* EDCAD;
    QButtonGroup* RGIPOBUSQ;
    QTableView* DBG;
    QPushButton* SBAceptar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fillGrid();
    void chooseAndClose();

    std::unique_ptr<TCON_DB> CON_SAT;
    QString DB_SAT;
    TLIST_DATOS_CVE LIST_D_CATSAT;
    QString FILTRO;
    QStringList keys_;
    db::Query IBQDET;
    QStandardItemModel* rows_;
};
