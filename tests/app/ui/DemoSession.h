#pragma once
#include "Registrations.h"
#include "core/base/DbSchema.h"
#include "core/base/TCON_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFlogin.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

// Stands in for the screen preview and the printer: each printout is written as a PDF whose
// text the test reads.
class PdfOutlet : public rpt::PrintOutlet {
public:
    explicit PdfOutlet(QString folder) : folder_(std::move(folder)) {}
    void preview(rpt::Report& report) override { keep(report, "preview"); }
    void print(rpt::Report& report) override { keep(report, "print"); }

    struct Printout {
        QString how;    // "preview" or "print"
        QString name;   // the report's name
        QString text;   // every page's text
        QString title;  // what its preview window and print job are named
    };
    QList<Printout> printouts;

private:
    void keep(rpt::Report& report, const QString& how)
    {
        const QString path = folder_ + QString("/printout%1.pdf").arg(printouts.size());
        rpt::exportPdf(report, path);
        printouts << Printout{how, report.name, pdfPages(path).join('\n'), rpt::render(report).title};
    }
    QString folder_;
};

// The demo company as scripts/run makes it, in a folder of its own, with the program's
// screens, printouts and services, and its administrator logged in on the main window at
// 1024×768. The messages the screens show are collected. A test may change the demo's files
// (prepare, given the home folder) before the program starts on them.
class DemoSession {
public:
    explicit DemoSession(const std::function<void(const QString& home)>& prepare = {})
    {
        try {
            start(prepare);
        } catch (const AppError& e) {
            stop();
            // The fixture fails saying why in full: the engine's own words and where they arose.
            QString text = e.trail() + e.message();
            if (!e.detail().isEmpty())
                text += "\n" + e.detail();
            throw std::runtime_error(text.toStdString());
        } catch (...) {
            stop();
            throw;
        }
    }
    ~DemoSession() { stop(); }

    QString database() const { return home + "DEMO.FDB"; }
    double number(const QString& sql, const QVariantMap& params = {}) const
    {
        return readCommitted(database(), sql, params).toDouble();
    }
    // The printout record of the document of series "Z" and folio 9001 that a test stored for
    // customer cliente in ALM1, read through conn with the given settings.
    static TDATA_GEN recordOfZ9001(TCON_DB& conn, TMapString& settings, int cliente)
    {
        TDATA_GEN datos;
        datos.VCIA = 1;
        datos.SERIE = "Z";
        datos.FOL = 9001;
        datos.ALM = "ALM1";
        datos.ID_CLI = cliente;
        datos.CONN = &conn;
        datos.PARAMS_S = &settings;
        return datos;
    }

    QTemporaryDir dir;
    QString home;
    QStringList messages;
    CapturedUi captured{messages};
    PdfOutlet outlet{dir.path()};
    std::unique_ptr<TDMod> dmod;
    std::unique_ptr<TFMAIN> main;

private:
    void stop()
    {
        main.reset();
        dmod.reset();
        rpt::installWidgetPrinting();
    }
    // Starts the program on a copy of the demo in the folder of its own.
    void start(const std::function<void(const QString& home)>& prepare)
    {
        if (!dir.isValid())
            throw std::runtime_error("no se creó la carpeta de la demostración: " + dir.errorString().toStdString());
        home = dir.path() + "/";
        // The demo's databases are made once per run and copied; conf.ini is written anew. Like
        // every test's database, a copy leaves its pages to the system to write: with forced
        // writes a disk busy with others' syncs made each commit wait for it.
        static QTemporaryDir made;
        static const bool once = (DbSchema::createDemo(made.path() + "/"), true);
        Q_UNUSED(once);
        for (const char* file : {"DEMO.FDB", "SAT.FDB"}) {
            QFile source(made.path() + "/" + file);
            if (!source.copy(home + file))
                throw std::runtime_error(
                    QString("no se copió %1 de la demostración: %2").arg(file, source.errorString()).toStdString());
            db::Database::setForcedWrites(home + file, "SYSDBA", "masterkey", false);
        }
        DbSchema::createDemo(home);
        if (prepare)
            prepare(home);
        registerScreens();
        registerReportForms();
        installWindowedServices();
        rpt::setPrintOutlet(&outlet);
        dmod = std::make_unique<TDMod>(home);
        dmod->DataModuleCreate();
        main = std::make_unique<TFMAIN>(*dmod);
        main->resize(1024, 768);
        main->show();
        QTimer::singleShot(0, [] {
            auto* login = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
            if (!login)
                return;
            login->Edlogin->setText("ADMIN");
            login->Edpas->setText("admin");
            login->BBaceptar->click();
            if (login->isVisible())
                login->close();
        });
        main->FormCreate();
    }
};
