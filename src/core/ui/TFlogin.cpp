/*
 * Runs the login dialog: it opens the run's connection, lists the companies, checks the typed or
 * scanned user and moves the user's and company's data into the shared data module. The
 * constructor builds the widgets and then calls FormCreate, which opens CONN and loads the
 * companies. The Aceptar button and a scanned card both end in logear, which looks up the user
 * and, when one is found, hands over to applyLogin. applyLogin fills PARAMS and the session
 * fields, commits and lets go of CONN, and accepts the dialog. A connection failure at start, a
 * cancel, a close without login or a fourth attempt ends the program.
 */
#include "core/ui/TFlogin.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCiaDao.h"
#include "core/data/tusuario.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TPREVENTABUSS.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A column that is missing or null gives an empty string.
QString text(const TMapVariant& row, const char* column) { return row.value(column).toString().trimmed(); }

// A number as its shortest decimal text ("16", "16.5").
QString numberText(double value)
{
    // Six decimals at first, then trailing zeros and a bare point are cut: 16.5 goes from
    // "16.500000" to "16.5", and 100 from "100.000000" to "100". Testing for the point stops the
    // loop there, so the zeros of the whole part stay.
    QString s = QString::number(value, 'f', 6);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    return s;
}

}  // namespace

TFlogin::TFlogin(TDMod& dmod, TFMAIN* mainWindow, QWidget* parent) : QDialog(parent), dmod_(dmod), main_(mainWindow)
{
    setObjectName("TFlogin");
    setWindowTitle("LOGIN");
    // With only the title hint, the frame offers no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CBcia = new QComboBox(this);
    CBcia->setObjectName("CBcia");
    Edlogin = new QLineEdit(this);
    Edlogin->setObjectName("Edlogin");
    Edlogin->setMaxLength(120);
    Edpas = new QLineEdit(this);
    Edpas->setObjectName("Edpas");
    Edpas->setMaxLength(120);
    Edpas->setEchoMode(QLineEdit::Password);
    EDANIO = new QLineEdit(this);
    EDANIO->setObjectName("EDANIO");
    EDANIO->setMaxLength(10);
    LANIO = new QLabel("AÑO", this);
    Imagelogo = new QLabel(this);
    Imagelogo->setObjectName("Imagelogo");
    Imagelogo->setFixedSize(160, 90);
    Imagelogo->setScaledContents(true);
    LVERSION = new QLabel(this);
    BBaceptar = new QPushButton("Aceptar", this);
    BBaceptar->setObjectName("BBaceptar");
    BBcancelar = new QPushButton("Cancelar", this);
    BBcancelar->setObjectName("BBcancelar");

    auto* form = new QFormLayout;
    form->addRow("COMPAÑIA", CBcia);
    form->addRow("USUARIO", Edlogin);
    form->addRow("PASSWORD", Edpas);
    form->addRow(LANIO, EDANIO);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBaceptar);
    buttons->addWidget(BBcancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Imagelogo, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addWidget(LVERSION);
    layout->addLayout(buttons);

    // Enter is handled per field in eventFilter, so each input has to be watched.
    for (QWidget* w : {static_cast<QWidget*>(CBcia), static_cast<QWidget*>(Edlogin), static_cast<QWidget*>(Edpas),
                       static_cast<QWidget*>(EDANIO)})
        w->installEventFilter(this);
    connect(CBcia, &QComboBox::currentIndexChanged, this, [this] { CBciaChange(); });
    // logear throws on a bad year or a failed connection; the guard catches that here, at the edge
    // of the event loop.
    connect(BBaceptar, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBaceptarClick(); }); });
    connect(BBcancelar, &QPushButton::clicked, this, [this] { BBcancelarClick(); });
    // Must stay last: it fills and hides widgets that have to exist by now.
    FormCreate();
}

TFlogin::~TFlogin() = default;

// Prepares the dialog for a fresh login. Everything runs in one try block, because without a
// connection and a company list no login is possible: any exception shows the message and ends the
// program with code 1.
void TFlogin::FormCreate()
{
    try {
        const int yearSetting = TMANAGER_LIST::FIND_IN_LIST_TO_INT(dmod_.PARAMS, "BD_X_YAER");
        const bool perYear = yearSetting > 0;
        LANIO->setVisible(perYear);
        EDANIO->setVisible(perYear);
        // Shows the year the run already works with, or the one from the setting while none is
        // chosen yet.
        if (perYear)
            EDANIO->setText(QString::number(dmod_.YEAR > 0 ? dmod_.YEAR : yearSetting));
        // A year can be typed only while the run has none; logear uses the same condition to
        // decide whether to read the field.
        EDANIO->setEnabled(dmod_.YEAR == 0);
        LVERSION->setText(TFFunctions::VersionExe(QCoreApplication::applicationFilePath()));
        attempts_ = 0;
        CONN = dmod_.newConnection();
        companies_ = TCiaDao::GET_ALL_CIAS(*CONN);
        // Adding the first item would select it and fire CBciaChange before the list is complete.
        // The signals stay blocked and the handler is called once by hand below.
        const QSignalBlocker block(CBcia);
        for (const TMapVariant& row : companies_)
            CBcia->addItem(text(row, "NOM_SYS"));
        CBcia->setCurrentIndex(0);
        CBciaChange();
        loginDone_ = false;
        if (main_)
            main_->setIdleTimerActive(false);
        // This process counts as one, so two or more means another copy is already running.
        if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*CONN, "VALIDATEMULTIWINDOWS", "ALL_MODULS")
            && TFFunctions::isprocessrunningCount(QFileInfo(QCoreApplication::applicationFilePath()).fileName()) >= 2) {
            ui::error("Error: Multiview", this);
            program::end(1);
        }
        BBcancelar->setEnabled(!dmod_.BLOQUEO_PV);
    } catch (const std::exception&) {
        ui::error("Error al conectarse a la BD, existen problemas con la comunicaion o con el servidor", this);
        program::end(1);
    }
}

// The row of the chosen company, or an empty row when no companies were read, so callers get blank
// values instead of an index out of range. The reference points into companies_ and holds only
// while that list is unchanged.
const TMapVariant& TFlogin::company() const
{
    static const TMapVariant none;
    return companyIndex_ < companies_.size() ? companies_[companyIndex_] : none;
}

void TFlogin::CBciaChange()
{
    // The list holds the companies in the order read, each shown by its system name, which
    // need not begin its name: the chosen item is the company.
    companyIndex_ = CBcia->currentIndex();
    // An empty combo reports -1; the index falls back to 0, and company() copes with the empty
    // list. The blocker keeps the correction from calling this method again.
    if (companyIndex_ < 0 || companyIndex_ >= companies_.size()) {
        companyIndex_ = 0;
        const QSignalBlocker block(CBcia);
        CBcia->setCurrentIndex(0);
    }
    QImage logo;
    // Empty or unreadable bytes leave a null image, which clears the logo of the company chosen
    // before.
    logo.loadFromData(company().value("LOGO_CIA").toByteArray());
    Imagelogo->setPixmap(QPixmap::fromImage(logo));
}

bool TFlogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Both Enter keys count, the main one and the one on the numeric pad.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    ui::guarded(this, [&] {
        if (watched == CBcia)
            Edlogin->setFocus();
        else if (watched == Edlogin || watched == EDANIO) {
            // A card reader may type its text into this field and finish with Enter, so the text
            // is tried as a card first. Focus moves on only when it is not one. Enter in the year
            // field tests the user field too.
            if (!launchAcces(Edlogin->text()))
                Edpas->setFocus();
        } else if (watched == Edpas) {
            if (!launchAcces(Edpas->text()))
                BBaceptar->setFocus();
        }
    });
    // Enter is swallowed even when nothing was done, so the dialog's default button does not act
    // on the same key press.
    return true;
}

// Returns true when the text is a card, whether or not the login succeeds, so the caller leaves
// the focus alone. A card that yields no user clears both fields for another scan.
bool TFlogin::launchAcces(const QString& cardText)
{
    if (!TFFunctions::validatePrefixFromQR(cardText))
        return false;
    QString loginU, passU;
    TFFunctions::getSplitCadfromQR(cardText, loginU, passU);
    if (!loginU.isEmpty()) {
        logear(loginU, passU);
    } else {
        Edlogin->clear();
        Edpas->clear();
        Edlogin->setFocus();
    }
    return true;
}

bool TFlogin::validar()
{
    if (Edlogin->text().isEmpty() || Edpas->text().isEmpty()) {
        ui::error("Error: Esta vacio el campo login O PASSWORD ", this);
        return false;
    }
    return true;
}

void TFlogin::BBaceptarClick()
{
    if (validar())
        logear(Edlogin->text(), Edpas->text());
}

void TFlogin::BBcancelarClick()
{
    dmod_.LOGUEADO = false;
    program::end(0);
    reject();  // reached only where ending the program is intercepted
}

void TFlogin::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    if (main_)
        main_->setIdleTimerActive(true);
    if (!loginDone_)
        program::end(0);
}

// Checks one user and password pair against the chosen company. Errors in the year or its
// connection are thrown before the attempt is counted; a wrong user only shows a message and
// leaves the dialog open.
void TFlogin::logear(const QString& loginU, const QString& passU)
{
    dmod_.LOGUEADO = false;
    // A typed year is tried on a connection of its own; the run moves to that year's database
    // only once the user is found there, so a mistyped year leaves the run as it was.
    const bool chooseYear = TMANAGER_LIST::FIND_IN_LIST_TO_INT(dmod_.PARAMS, "BD_X_YAER") > 0 && dmod_.YEAR == 0;
    int year = 0;
    std::unique_ptr<TCON_DB> yearConn;
    if (chooseYear) {
        // The conversion gives no value for text that is not a whole number, which stops the login
        // here.
        const auto typed = sysfmt::toInt(EDANIO->text().trimmed());
        if (!typed)
            throw AppError("'" + EDANIO->text() + "' no es un valor entero válido");
        year = *typed;
        try {
            yearConn = std::make_unique<TCON_DB>(TDMod::yearDatabaseName(dmod_.BASE_DATABASE(), year),
                                                 dmod_.DBZUVA.params.value(0), dmod_.DBZUVA.params.value(1));
        } catch (const AppError& e) {
            throw ui::retold(e, "Error CONEXION:");
        }
    }
    // The lookup receives the password in its ciphered form, so it must be ciphered with the same
    // key as the stored ones. Blanks around the typed password are dropped.
    const QString cipherPass = TENCRYP_DECRYPT::Cifrar(passU.trimmed(), CLAVE_CIFRADO);
    // Counted before the lookup, so a lookup that throws still uses up an attempt.
    ++attempts_;
    const int cia = company().value("CIA").toInt();
    const TMapVariant user = tusuario::FIND_LOGIN(yearConn ? *yearConn : *CONN, cia, loginU, cipherPass);
    // Tested before the result is looked at: attempts 1 to 3 can log in, while the fourth ends the
    // program even if the user was found.
    if (attempts_ == 4) {
        program::end(0);
        reject();  // reached only where ending the program is intercepted
        return;
    }
    if (user.isEmpty()) {
        ui::info("El usuario o contraseña estan incorrectos, verificar tambien la COMPAÑIA", this);
        return;
    }
    if (yearConn) {
        TCON_DB::COMMIT(yearConn.get(), true);
        // YEAR is set only after the new connection is returned; if opening it throws, the run has
        // no year yet and the field can be used again.
        CONN = dmod_.INI_CONNECTION(dmod_.BASE_DATABASE(), year, dmod_.DB_PASSWORD);
        dmod_.YEAR = year;
    }
    applyLogin(company(), user);
}

// Copies the login into the data module. The order matters: whatever reads the database comes
// before CONN is released, and LOGUEADO turns true only when all the rest is done.
void TFlogin::applyLogin(const TMapVariant& cia, const TMapVariant& user)
{
    TMapString& P = dmod_.PARAMS;
    // From here on, closing the window no longer ends the program.
    loginDone_ = true;
    dmod_.CIA = cia.value("CIA").toInt();
    dmod_.NOM_SYS = text(cia, "NOM_SYS");
    const auto set = [&P](const QString& key, const QString& value) { TMANAGER_LIST::SET_VALUE_STRING(P, key, value); };
    // Pairs of PARAMS key and company column; for example, column RFC is stored under RFC_CIA.
    // VERSION_CFDI feeds two keys. A column with no value stores an empty text.
    const std::pair<const char*, const char*> fromCompany[] = {{"NOM_SYS", "NOM_SYS"},
                                                               {"NOMBRE", "NOMBRE"},
                                                               {"RFC_CIA", "RFC"},
                                                               {"CALLE_CIA", "CALLE"},
                                                               {"COL_CIA", "COLONIA"},
                                                               {"CIUDAD_CIA", "MUNICIPIO"},
                                                               {"CP_CIA", "CODPOS"},
                                                               {"NUMERO_CIA", "NO_EXTERIOR"},
                                                               {"NO_INTERIOR", "NO_INTERIOR"},
                                                               {"REGIMEN_FISCAL", "REGIMEN_FISCAL"},
                                                               {"VERSION_CFDI", "VERSION_CFDI"},
                                                               {"TIPO_VENTA_PRECIOS", "TIPO_VENTA_PRECIOS"},
                                                               {"MAIL_CIA", "MAIL1"},
                                                               {"TEL_CIA", "TELEFONOS"},
                                                               {"IDCOLONIA", "IDCOLONIA"},
                                                               {"IDMUNICIPIO", "IDMUNICIPIO"},
                                                               {"IDLOCALIDAD", "IDLOCALIDAD"},
                                                               {"IDESTADO", "IDESTADO"},
                                                               {"VERSION", "VERSION_CFDI"}};
    for (const auto& [key, column] : fromCompany)
        set(key, text(cia, column));
    const QDateTime cfdiStart = cia.value("FECHA_INICIO_CFDI").toDateTime();
    set("FECHA_INICIO_CFDI", cfdiStart.isValid() ? sysfmt::fromDateTime(cfdiStart) : QString());
    set("DB_SAT", TUTILS_DB::GET_STR_CONN_TO_DBSAT(dmod_.BASE_DATABASE(), text(cia, "DB_SAT")));
    set("IDREGIMEN_FISCAL", cia.value("ID_REG_FISCAL_SAT").toString());

    // This reference is valid only until CONN is reset below.
    TCON_DB& conn = *CONN;
    for (const TMapString& row : TPARAMS_DAO::GET_PARAMS_OF_ALL_LIKE(conn, "COMISION_COBRO_TP_", "TFVENTASGRAL"))
        set(row.value("ID_PARAM"), row.value("VALOR"));
    set("FECHA_IN", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    TCiaDao ciaDao(conn);
    const TListMapVariant extra = ciaDao.GET_PROD_DATOS_CIA(dmod_.CIA);
    if (!extra.isEmpty()) {
        set("DOM_FISCAL", extra.first().value("DATOS_DIR").toString());
        set("CIA_WEB", extra.first().value("CIA_WEB").toString());
        set("CIA_PASS", extra.first().value("PASS_WEB").toString());
    }
    // Only a flag that is on is written, as "S"; for one that is off, PARAMS is left as it was.
    for (const char* flag : {"EJEC_INV_PEPS_EN_VENTAS", "ALLOW_ADD_PORC_COBRO_BY_TP"})
        if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, flag, "TFVENTASGRAL"))
            set(flag, "S");

    const QString login = text(user, "LOGIN");
    dmod_.LOGIN = login;
    dmod_.INACTIVE_TIME =
        TPARAMS_DAO::GET_PARAM_TO_INT_MAYOR_A_MENOR_JERARQUIA(conn, "INACTIVE_TIME_", "ALL_MODULS", login);
    set("INACTIVE_TIME", QString::number(dmod_.INACTIVE_TIME));
    dmod_.BLOCK_VIEW =
        TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "BLOCK_VIEW_VD_", "ALL_MODULS", login);
    const QString cn = TMANAGER_LIST::FIND_IN_LIST(P, "CN", true);
    if (TPARAMS_DAO::EXIST_PARAM(conn, cn, "PRINTER2"))
        set("PRINTER2", TPARAMS_DAO::GET_PARAM_TO_STRING(conn, cn, "PRINTER2"));
    // Zero means no value is set: ID_PV_WS is then not written, but the zero still goes to the
    // main window's panels.
    const int pvws = TPARAMS_DAO::GET_PARAM_TO_INT(conn, cn, "PV_WSVR");
    if (pvws != 0)
        set("ID_PV_WS", QString::number(pvws));
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(conn, cn, "PV_WSVR_PROC_DIARIO_CAT", dmod_.SCHEDULE_CAT);
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(conn, cn, "PV_WSVR_PROC_DIARIO_INV", dmod_.SCHEDULE_INV);
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(conn, cn, "PV_WSVR_PROC_DIARIO_VEN", dmod_.SCHEDULE_VEN);
    TPARAMS_DAO::GET_PARAM_TO_LISTSTR(conn, cn, "PV_WSVR_PROC_DIARIO_COM", dmod_.SCHEDULE_COM);
    // Runs on the same connection ahead of the commit, so what it writes is committed with the
    // rest.
    TPREVENTABUSS::changeUserPreventa(dmod_.FOLIO_SAL_PREVENTA, login, conn);
    TCON_DB::COMMIT(CONN.get(), true);
    CONN.reset();

    // An empty REPORT leaves the value already in PARAMS in place.
    if (!text(cia, "REPORT").isEmpty())
        set("REPORT", text(cia, "REPORT"));
    const int tipo = user.value("TIPO").toInt();
    set("LOGIN", login);
    set("TIPO_USUARIO", tipo == 1 ? "ADM" : "GEN");
    set("COMISION", numberText(user.value("COMISION").toDouble()));
    set("USER", login);
    set("NOMBRE_USER", text(user, "NOMBRE"));
    set("APELLIDOS_USER", text(user, "APELLIDOS"));
    set("ID_ALMACEN", dmod_.ALMACEN.GET_ALM());
    set("IVA", numberText(roundHalfAwayFromZero(cia.value("IVA").toDouble(), 2)));
    set("IDUSER", QString::number(user.value("ID_USER").toInt()));
    dmod_.ID_USER = user.value("ID_USER").toInt();
    // With an empty first name the join starts with a blank, as in " LOPEZ"; the loop cuts it to
    // "LOPEZ".
    dmod_.NOMBRE_USUARIO = (user.value("NOMBRE").toString() + " " + user.value("APELLIDOS").toString());
    while (dmod_.NOMBRE_USUARIO.startsWith(' '))
        dmod_.NOMBRE_USUARIO.remove(0, 1);
    dmod_.TIPO_USUARIO = tipo;
    dmod_.TIPO_ACTUAL = tipo;
    dmod_.PCFC = cia.value("PCFC").toString();

    if (main_) {
        main_->showLoginPanels(pvws);
        // Administrator mode is switched off first, so nothing carries over from an earlier user;
        // type 1 gets it back, and the other types load their own permissions.
        main_->admin(false);
        if (dmod_.TIPO_USUARIO == 1)
            main_->admin(true);
        else
            main_->cargar_permisos();
    }
    dmod_.LOGUEADO = true;
    accept();
}
