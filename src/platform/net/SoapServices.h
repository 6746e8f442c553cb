#pragma once
#include "platform/net/SoapBinding.h"

// The services the system calls over SOAP, as each one speaks on the wire.
namespace net::services {

extern const SoapBinding wsTimbradoSoap;
extern const SoapBinding timbradoSoap;
extern const SoapBinding timbradoSoap3_2;
extern const SoapBinding consultaCfdiService;
extern const SoapBinding tresolanWs;

// The binding of a configuration row, or none for rows not reached over SOAP.
const SoapBinding* forRow(int row);

}  // namespace net::services
