#include "sales/ui/TFNOTASCRED_SERV.h"

TFNOTASCRED_SERV::TFNOTASCRED_SERV(QWidget* parent) : TFVentaServicios("TFNOTASCRED_SERV", parent)
{
    setWindowTitle("NOTA DE CREDITO DE SERVICIOS");
    FormCreate();
}
