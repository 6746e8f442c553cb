#pragma once
#include "core/ui/Tfwingen2.h"
#include <QHash>
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QLabel;
class QLineEdit;
class TCON_DB;

// The company's fiscal data: name, SAT regime, address with its SAT location codes, contact
// data, the logo and the quotation watermark (bitmap or JPEG). Codes are looked up with Enter:
// an empty one opens the SAT picker (under the state shown for a municipality, the postal code
// for a neighbourhood); a typed one shows its description, or clears it when unknown.
class TFEMPRESA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFEMPRESA(QWidget* parent = nullptr);
    ~TFEMPRESA() override;

    EditGridModel* company() const { return rows_; }
    DbNavigator* navigator() const { return NAV; }
    QLineEdit* edit(const QString& field) const { return edits_.value(field); }
    // Enter in a code box.
    void lookup(const QString& field);
    // "BUSCAR ..." with a file chosen: shows it (nothing is stored yet).
    void chooseLogo(const QString& file);
    void chooseWatermark(const QString& file);
    // "GUARDAR": the last file chosen becomes the picture's column, posted.
    void saveLogo() { savePicture("LOGO_CIA", logoFile_); }
    void saveWatermark() { savePicture("CBB", watermarkFile_); }
    QLabel* logo() const { return LOGO; }
    QLabel* watermark() const { return MARCA; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* addEdit(const QString& field);
    void lookupLocation(const QString& key, const QString& catalog, const QString& code, const QString& desc,
                        const QString& filterField);
    void savePicture(const QString& column, const QString& file);
    void showPictures();

    std::unique_ptr<TCON_DB> CONDB_C;
    std::unique_ptr<TCON_DB> VCON_SAT;
    EditGridModel* rows_;
    FieldBinder* binder_;
    DbNavigator* NAV;
    QHash<QString, QLineEdit*> edits_;
    QLabel* LOGO;
    QLabel* MARCA;
    QString logoFile_, watermarkFile_;
};
