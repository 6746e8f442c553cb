#pragma once
#include <QString>
#include <optional>

// The SAT's reply to a status query (Consulta). A field is set only when its element came in
// the reply.
struct Acuse2 {
    std::optional<QString> CodigoEstatus;
    std::optional<QString> EsCancelable;
    std::optional<QString> Estado;
    std::optional<QString> EstatusCancelacion;
    std::optional<QString> ValidacionEFOS;
};
