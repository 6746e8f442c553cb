#pragma once
#include "cfdi/rules/ICFDI.h"
#include "core/records/TDATA_GEN.h"
#include <QImage>
#include <exception>
#include <memory>
#include <optional>

class TCON_DB;
class TMAIL;

// The document a run works on and the switches of module "FAC_ELEC_PROC" as the caller
// read them (none: the run does nothing).
struct CfdiProcessJob {
    int VCIA_ = 0;
    int VTD_ = 0;
    int VFOL_ = 0;
    int VCLI_ = 0;
    int VFOL_SAL_ = 0;
    QString VSERIE_;
    std::optional<TMapString> PROC_CFDI;
};

// What the monitor's window shows of a run.
class CfdiProcessView {
public:
    virtual ~CfdiProcessView() = default;
    virtual void clearLines() = 0;
    virtual void addLine(const QString& text, bool red) = 0;
    virtual void replaceLines(const QStringList& lines) = 0;
    virtual void setStepMaximum(int maximum) = 0;
    virtual void advanceStep() = 0;
    // Buttons 1 (mail), 2 (CFDI folder), 3 (print again) and the step pictures 1 to 3.
    virtual void setButtonEnabled(int button, bool enabled) = 0;
    virtual void setImageEnabled(int image, bool enabled) = 0;
    // The words the window shows for a step's failure; what they leave out goes to its error log.
    virtual QString failureText(const std::exception& failure) = 0;
    virtual void showError(const QString& text) = 0;
    virtual void showInfo(const QString& text) = 0;
    // The mail dialog over the prepared mail, modal.
    virtual void showMailDialog(const std::shared_ptr<TMAIL>& mail) = 0;
    // The bar the builder moves while it builds and stamps.
    virtual TCFDIProgress& builderProgress() = 0;
};

// The report registry as the run uses it: previews (0), prints (1) or exports as PDF into the
// CFDI folder (2) the form by class name; raises when the form cannot be made.
class CfdiReports {
public:
    virtual ~CfdiReports() = default;
    virtual QString CHOOSE_SIMPLE_REPORT(const QString& NAME_REPORT, qint16 PRINT_, TDATA_GEN& DATOS) = 0;
};

// The steps after a CFDI document is saved: build and stamp it, save its PDF and XML in the
// CFDI folder, mail both to the customer and print it, each switched per user in module
// "FAC_ELEC_PROC". Every step works on the caller's connection and commits nothing of its own;
// each runs only when the one it depends on did not fail.
class CfdiProcessRun {
public:
    CfdiProcessRun(TCON_DB& conn, TMapString& settings, const QString& login, const QString& warehouse,
                   CfdiReports& reports, CfdiProcessView& view, const TCOMPLEMENTOS* complements = nullptr);
    ~CfdiProcessRun();

    void SET_PROC_cFDI(const CfdiProcessJob& job);
    void INI_VAR();

    // Mails the document's files: through the dialog, or at once to the customer's address.
    enum class MailOutcome { Sent, Failed, NoAddress, Dialog };
    MailOutcome sendFilesByMail(bool showDialog);
    void printAgain();
    QString cfdiFolder() const;

    // What the stamping step of the last run answered instead of stamping: the provider's refusal
    // or the build's error; empty when it stamped or did not run.
    const QStringList& stampRefusal() const { return stampRefusal_; }

    bool leyendapagare = false;
    // True once a stamping step of the last run came back correct; shared by all monitors.
    static inline bool TIMBRADO_OK = false;

private:
    bool switchOn(const QString& key) const;
    QString baseName() const;
    void fillData();
    void prepareQr(bool version40);
    bool version40() const;
    bool stampStep();
    bool fileStep();
    void mailStep();
    void printStep();
    void print();

    TCON_DB& conn_;
    TMapString& settings_;
    QString login_;
    QString warehouse_;
    CfdiReports& reports_;
    CfdiProcessView& view_;
    CfdiProcessJob job_;
    QStringList stampRefusal_;
    TDATA_GEN DATOS;
    bool dataFilled_ = false;
    QImage qr_;
    QString TOmail;
    QString TOmailcc;
    QString alias_;
    const TCOMPLEMENTOS* complements_;  // the run's, handed to every build; may be null
};
