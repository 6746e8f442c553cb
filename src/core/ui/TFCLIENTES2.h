#pragma once
#include "core/ui/Tfwingen2.h"
#include <QHash>
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;

// The customer catalog: the list ("GENERAL") and the fields of one customer ("DETALLE"),
// with the SAT codes picked from the SAT catalogs. Each saved or deleted customer is committed
// at once.
class TFCLIENTES2 : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCLIENTES2(QWidget* parent = nullptr);
    ~TFCLIENTES2() override;

    EditGridModel* model() const { return model_; }
    QLineEdit* edit(const QString& field) const { return edits_.value(field); }
    // Opens the SAT picker of a code field as Enter in it does.
    void pickFor(const QString& field);
    void buscarCliente();

    QTabWidget* PAGES;
    QTableView* DBG;
    QPushButton* BBUSCAR;
    QComboBox* CBAGENTE;
    QLabel* DESC_USO;
    QLabel* DESC_REGIMEN;
    QLabel* DESC_PAIS;
    DbNavigator* NAV;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showSatDescriptions();
    // The label describing a SAT code field beside it: CFDI use, tax regime, country of residence.
    QLabel* descriptionOf(const QString& field) const;
    // Describes the key typed in such a field of the row being edited.
    void describeTypedCode(const QString& field);
    QString satDescription(const QString& catalog, const QString& code);

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCON_DB> satConn_;
    EditGridModel* model_;
    FieldBinder* binder_;
    QHash<QString, QLineEdit*> edits_;
    bool onlyNew_ = false;
};
