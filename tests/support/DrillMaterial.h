#pragma once

// The material the drills save over and over: like material 10 (group "CABOS", stocked in warehouse
// 1) but with no requisition, order or movement of its own, so no purchase is pending and the save
// asks nothing. Its identification is "COMPRA DIRETA" (1: saved approved) unless another is given
// ("COMPRA APROVADA", 2: saved awaiting approval). Lead time is switched off: the delivery date is
// typed.

#include <functional>
#include <string>

inline constexpr int kMaterialDrill = 40;

inline void criaMaterialDrill(const std::function<void(const std::string&)>& exec, int identificacao = 1) {
    exec(
        "INSERT INTO DUDEV_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO, "
        "CODIGO_UNIDADE_MEDIDA,"
        " CODIGO_IDENTIFICACAO, CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, TIPO_MATERIAL, DATA_VISTO)"
        " VALUES (40, 'FIO DE TESTE', 1, 1, 'M', " +
        std::to_string(identificacao) + ", 1, 0, 'P', DATE '2020-01-10')");
    exec(
        "INSERT INTO DUDEV_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO,"
        " UNIDADE_DEFAULT) VALUES (40, 'M', 1, 1)");
    exec("INSERT INTO DUDEV_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (40, 1, 1)");
    exec("UPDATE DUDEV.CONFIG_DUDEV SET UTILIZA_LEAD_TIME = 0");
}
