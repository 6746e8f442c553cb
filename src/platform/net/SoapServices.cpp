/*
 * Holds the constant bindings for the SOAP services and picks the one that serves a configuration
 * row. The bindings are plain data and differ in row numbers, SOAP version, namespace, action
 * style and list style. forRow walks them and hands out a pointer to the constant itself, so the
 * caller neither owns nor frees it.
 */
#include "platform/net/SoapServices.h"

namespace net::services {

const SoapBinding wsTimbradoSoap{"wsTimbradoSoap",
                                 {2},
                                 SoapVersion::Soap12,
                                 "http://tempuri.org/wsTimbrado/",
                                 SoapAction::NamespaceOperation,
                                 true,
                                 SoapList::AnyTypeInResult,
                                 {}};

// Rows 3, 97 and 98 share this one binding, so forRow returns the same pointer for all three.
const SoapBinding timbradoSoap{"TimbradoSoap",
                               {3, 97, 98},
                               SoapVersion::Soap11,
                               "http://tempuri.org/",
                               SoapAction::NamespaceOperation,
                               true,
                               SoapList::AnyTypeInResult,
                               {}};

const SoapBinding timbradoSoap3_2{"TimbradoSoap3_2",
                                  {4},
                                  SoapVersion::Soap11,
                                  "http://tempuri.org/3_2/",
                                  SoapAction::NamespaceOperation,
                                  true,
                                  SoapList::AnyTypeInResult,
                                  {}};

// As the SAT publishes it.
const SoapBinding consultaCfdiService{"IConsultaCFDIService",
                                      {6},
                                      SoapVersion::Soap11,
                                      "http://tempuri.org/",
                                      SoapAction::NamespaceInterfaceOperation,
                                      true,
                                      SoapList::AnyTypeInResult,
                                      "http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio"};

// Unlike the bindings above, it names no namespace here and sends an empty action.
const SoapBinding tresolanWs{"TresolanWS",      {1000}, SoapVersion::Soap11,        {},
                             SoapAction::Empty, false,  SoapList::ReturnInResponse, {}};

const SoapBinding* forRow(int row)
{
    // The first match wins, so a row number should appear in one binding only. A new binding is
    // not found until it is added to this list.
    for (const SoapBinding* binding :
         {&wsTimbradoSoap, &timbradoSoap, &timbradoSoap3_2, &consultaCfdiService, &tresolanWs})
        if (binding->rows.contains(row))
            return binding;
    // Row 5, for instance, is in no binding and gives null, so callers must test the result.
    return nullptr;
}

}  // namespace net::services
