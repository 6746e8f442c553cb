/*
 * Holds the central service's operations as one table and finds an entry by its name. Each entry
 * joins the name to its typed parameters and to the reply code that counts as success. operation()
 * searches the very list operations() returns, so a change to an entry reaches the users of both.
 */
#include "sync/records/TresolanContract.h"
#include "platform/base/AppError.h"

namespace tresolan {
namespace {

// Aliases that keep the parameter lists below short enough to compare line by line.
constexpr WireType S = WireType::Short;
constexpr WireType I = WireType::Int;
constexpr WireType T = WireType::Text;

}  // namespace

const QList<Operation>& operations()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. Spellings vary between entries (idAlmacen, idalmacen, id_almacen; passWord,
    // password), so a parameter list must not be copied from one operation to another. Only
    // enviarprecompra fills the second code: its accepts() holds for "0" and for "OK".
    static const QList<Operation> list{
        {"obtenerInventarios", {{"cia", S}, {"ciaPassW", T}, {"idPV", S}, {"idAlmacen", T}}, "OK"},
        {"atualizaProductos",
         {{"fechaactualizacion", T}, {"cia", S}, {"ciaPassW", T}, {"idalmacen", T}, {"idPV", S}, {"passWord", T}},
         "0"},
        {"getChangeDataStructure",
         {{"idPV", S},
          {"cia", S},
          {"ciaPassW", T},
          {"pVPassW", T},
          {"idAlmacen", T},
          {"data2Proc", T},
          {"idUser", S},
          {"foliosRefList", T}},
         "OK"},
        {"getCuartosOcupados", {{"cia", S}}, {}},
        {"actualizaExistencias",
         {{"data", T},
          {"fechaactualizacion", T},
          {"cia", S},
          {"ciaPassW", T},
          {"idalmacen", T},
          {"idPV", S},
          {"passWord", T}},
         "0"},
        {"obtenerTraspasoDestino",
         {{"fechaactualizacion", T},
          {"cia", S},
          {"ciaPassW", T},
          {"idalmacen", T},
          {"idPV", S},
          {"passWord", T},
          {"folioTxnLast", I}},
         "OK"},
        {"insertarventa",
         {{"data", T}, {"cia", S}, {"ciaPassW", T}, {"id_almacen", T}, {"pv", S}, {"password", T}},
         "0"},
        {"sendStatusProc",
         {{"idPV", S},
          {"cia", S},
          {"ciaPassW", T},
          {"pVPassW", T},
          {"idAlmacen", T},
          {"modulo", T},
          {"proceso", S},
          {"status", S},
          {"descripcion", T},
          {"idUser", S},
          {"foliosRefList", T}},
         "OK"},
        {"altaTraspaso", {{"data", T}, {"cia", S}, {"ciaPassW", T}, {"pvPassW", T}, {"id_almacen", T}, {"pv", S}}, "0"},
        {"enviarprecompra",
         {{"data", T}, {"fechamov", T}, {"cia", S}, {"ciaPassW", T}, {"idalmacen", T}, {"passWord", T}, {"idPV", S}},
         "0",
         "OK"},
        {"testWS", {{"param1", T}, {"param2", T}}, {}},
        {"verificaTraspaso",
         {{"fechaactualizacion", T},
          {"cia", S},
          {"ciaPassW", T},
          {"idalmacen", T},
          {"idPV", S},
          {"passWord", T},
          {"statusVerifi", S},
          {"idTraspaso", I},
          {"observaciones", T}},
         "0"},
        {"atualizaCompras",
         {{"fechaactualizacion", T},
          {"cia", S},
          {"ciaPassW", T},
          {"idalmacen", T},
          {"idPV", S},
          {"passWord", T},
          {"folioTxnLast", I}},
         "OK"},
    };
    return list;
}

const Operation& operation(const QString& name)
{
    // The comparison is exact, case included: "insertarVenta" does not find "insertarventa" and
    // ends in the exception. The reference returned points into the static list, not to a copy.
    for (const Operation& op : operations())
        if (op.name == name)
            return op;
    throw AppError("Error: OPERACION DESCONOCIDA DEL SERVICIO CENTRAL: " + name);
}

}  // namespace tresolan
