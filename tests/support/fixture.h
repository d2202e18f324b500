#pragma once

#include <string>

// A small requisition database whose every row can be reasoned about by hand. Tests that need a
// realistic but tiny database build it once and copy it for each case that writes.
//
// Companies: 1 "ALFA INDUSTRIA LTDA" (with a logo, bytes 42 4D 2A 00 FF), 2 "ALFA FILIAL NORTE"
// (a branch of 1), 3 "BETA COMERCIO SA".
// Users: DUDEV (no company), COMPRADOR (company 1), GERENTE (companies 1, 2, 3), CONSULTA (company 2,
// may not insert, update or delete). Role DUDEV_USER identified by the password given to the builder.
// Configuration: write-off off, group accounts off, unified chart on, lead time on, request date
// locked (0), data replication on, online posting off.
//
// Warehouses: 1 "ALMOX CENTRAL" (company 1, cost object 500), 2 "ALMOX FILIAL" (company 2, cost
// object 501), 3 "ALMOX DESATIVADO" (company 1, inactive). Storage address 1 in warehouse 1.
// Families 1 "ELETRICOS", 2 "ESCRITORIO"; groups (1,1) "CABOS" active, commitment 3001, account
// 9001; (1,2) "LAMPADAS" inactive; (2,1) "PAPEL" active, commitment 3002, account 9002, open to
// every account. COMPRADOR may request from all three groups, GERENTE from (1,1), CONSULTA is
// listed for (2,1) without the right to request.
// Identifications: 1 buy without confirmation, 2 buy with confirmation, 3 no purchase.
// Materials:
//   10 "CABO FLEXIVEL 2,5MM"  (1,1) unit M,  ident 1, warehouse 1, lead time 15, limits 5..50
//   11 "Cabo rígido 4mm"      (1,1) unit M,  ident 2, warehouse 1, direct application NULL
//   12 "LAMPADA LED"          (1,2) unit UN, ident 1, warehouse 1 (inactive group)
//   20 "PAPEL A4"             (2,1) unit CX, ident 1, warehouse 2, direct application
//   21 "TONER"                (2,1) unit UN, ident 3, warehouse 2, direct application, type 'S'
//   30 "FITA ISOLANTE"        (1,1) unit UN, ident 1, warehouse 1, blocked (latest history 'B')
//   31 "ABRACADEIRA"          (1,1) unit UN, not released, no default unit, no standard warehouse
// Stock rows: 10 in warehouses 1 (address 1, max 60), 2 (inactive) and 3; 11 in 1 (limits 2..20);
// 12, 30 in 1; 20, 21 in 2.
// Movements of material 10 in warehouse 1: in 100 on 2019-12-01; out 1 on 2019-12-31 23:00, 2 on
// 2020-01-01 00:00, 2.5 on 2020-03-31 23:00, 5 on 2020-04-01 00:00; relative to today: out 7 on the
// last day of the month before the previous one, 4 on the 15th of the previous month, 6 on the last
// day of the previous month at midnight, 3 on the first day of this month at midnight; in 1000 on
// 2099-01-01. Out 10 of material 10 in warehouse 2 on 2020-02-15. In 20 of material 11 on 2020-01-05.
// Purchase orders: 2020/1 company 1 closed (10: 50, 20 received, 2.5); 2020/2 company 1 open
// 2020-03-15 (10: 40, 15 received, 2.75; 11: 10, 8); 2020/3 company 2 open 2020-03-20 (10: 30,
// 9.99); 2020/4 company 1 open 2020-05-01 (10: 5, 3.1).
// Employees: 100 "ANA SILVA" username 'comprador' (cost object 500, may change the commitment),
// 101 "BRUNO SOUZA" username 'CONSULTA', 102 "CARLA SILVEIRA" without username (cost object 502).
// Cost objects 500 "MANUTENCAO ELETRICA", 501 "ADMINISTRACAO FILIAL", 502 "PROJETO ANTIGO"
// (inactive), 503 "OFICINA"; employee 100 is also listed for 500 (again), 502 and 503.
// Commitments 3001 "MATERIAL ELETRICO", 3002 "MATERIAL DE ESCRITORIO", 3003 "DESPESAS GERAIS",
// 3004 "CONSUMO INATIVO" (inactive), 3005 "PROVISAO" (not financial), 3006 "SERVICOS BETA".
// Accounts (key, number, company, needs cost object, parent): 9001 3001 1 yes 9003; 9002 3002 1 yes
// 9003; 9003 3003 1 no; 9004 3004 1 no 9003; 9005 3005 1 no; 9006 3006 3 no. Apportionment: 9001 ->
// 500; 9002 -> 500, 501, 502. Group (1,1) allows commitments 3001 (cost object 500) and 3002; its stock
// account for company 1 is 9002.
// Service orders: 1 open (2020-02-01), 2 pre-closed, 3 closed, 4 open (2020-04-01).
// Requisitions (year 2020, number = id), see the table in fixture.cpp; attachments 1 and 2 belong
// to requisition 1, attachment 3 to requisition 2. Three recorded accounting inconsistencies, six
// session-table rows and two readable error messages complete the file.
namespace fixture {

// Creates the database file (which must not exist) with its rows. rolePassword protects the role.
void buildSmallDatabase(const std::string& file, const std::string& rolePassword);

// Copies a database file that no session holds open, with its sequence companion file.
void copyDatabase(const std::string& from, const std::string& to);

}  // namespace fixture
