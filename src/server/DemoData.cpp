/*
 * Fills an SQLite database with a made-up but repeatable company: fixed master data, purchase
 * orders, requisitions and stock movements. The options become a Plan, the Plan gives a World of
 * materials and orders, and the generators turn that World into rows handed one at a time to a
 * callback. fillDemoData binds these rows to insert statements, while the forEach functions pass
 * the same rows to another receiver. The rows depend on the seed and on the order of the random
 * draws, so adding, removing or moving a draw changes what follows it in that stream.
 */
#include "server/DemoData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "server/Errors.h"
#include "server/SchemaSql.h"
#include "server/Users.h"

namespace server {

using schema_detail::exec;
using schema_detail::Savepoint;
using schema_detail::Stmt;

namespace {

// ------------------------------------------------------------------------------------------------
// Random numbers. Our own generator (splitmix64) rather than the standard distributions, whose
// output differs between standard libraries: the same seed must give the same rows everywhere.

std::uint64_t mix(std::uint64_t z) {
    // Unsigned 64-bit arithmetic wraps around by definition, so the result does not depend on the
    // platform. Each step can be undone, hence two different inputs never give the same output.
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A small generator whose whole state is one 64-bit number. Two instances built from the same seed
// and stream give the same sequence, so the order of calls is part of the demo data's definition.
class Rng {
  public:
    // Each kind of row draws from its own stream, so changing how many movements are generated
    // does not change the requisitions, and so on.
    Rng(std::uint64_t seed, std::uint64_t stream) : state_(mix(seed ^ mix(stream))) {}
    std::uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15ull); }
    // Gives 0 to n - 1. For n of zero or less it returns 0 without drawing, so the stream does not
    // move on in that case.
    std::int64_t below(std::int64_t n) {
        return n > 0 ? static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)) : 0;
    }
    // Both ends are included: between(1, 3) is 1 + below(3), so 1, 2 or 3. With hi below lo it
    // gives lo.
    std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
    // chance(30) is true for the draws 0 to 29 out of 0 to 99. It takes one draw whatever the
    // percentage, even for 0 or 100.
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        // The vector must not be empty: below(0) answers 0, and there would be no element 0 to
        // refer to.
        return v[static_cast<std::size_t>(below(static_cast<std::int64_t>(v.size())))];
    }

  private:
    std::uint64_t state_;
};

// The number is mixed into the seed, so giving a kind of row another value changes the rows
// generated for it.
enum Stream : std::uint64_t {
    kMaterials = 1,
    kOrders = 2,
    kRequisitions = 3,
    kMovements = 4,
    kAttachments = 5
};

// ------------------------------------------------------------------------------------------------
// Calendar arithmetic on "local seconds" (seconds since 1970-01-01 00:00:00 of the server's own
// clock, no zone): the stored form has no zone either, so none is needed.

constexpr std::int64_t kDay = 86400;

// Counts days from 1970-01-01 in the Gregorian calendar. Years are grouped in eras of 400, which
// have 146097 days each. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year
// 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February are counted as the end of the previous year, which puts the leap day
    // last and lets one formula serve all months.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down by 399 first to land in the
    // right era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // March is month 0 here. (153 * month + 2) / 5 gives the days before it: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01, where era 0 starts, to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};

// The inverse of daysFromCivil. Day 0 becomes 719468: era 4, day of era 135080, year of era 369,
// day of year 306, month index 10 and day 1, which is January 1st of 1969 + 1.
constexpr Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The leap days passed so far are taken out before dividing by 365; the last term matters on
    // the final day of the 400 years alone, which would otherwise start a year too many.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// The base of the default last day (kDemoBaseDate); the demo's fixed events are written against it
// and move with the base the options ask for.
constexpr std::int64_t kFixedBase = daysFromCivil(2026, 12, 1) * kDay;
constexpr std::int64_t kRequisitionSpan = 365 * kDay;
// Movements begin 183 days earlier than requisitions, so stock has some history before the first
// request.
constexpr std::int64_t kMovementSpan = 548 * kDay;

// Rounds down where C++ division rounds toward zero. One second before 1970, floorDiv(-1, 86400)
// is -1, the day before, and not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
std::int64_t dayStart(std::int64_t t) { return floorDiv(t, kDay) * kDay; }
std::int64_t yearOf(std::int64_t t) { return civilFromDays(floorDiv(t, kDay)).year; }

void put2(char* p, unsigned v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// Writes the stored form "YYYY-MM-DD HH:MM:SS" and a NUL (20 bytes).
void formatDate(std::int64_t t, char* out) {
    const std::int64_t days = floorDiv(t, kDay);
    // floorDiv rounds down, so the rest is never negative and runs from 0 to 86399, also for times
    // before 1970.
    const auto secs = static_cast<unsigned>(t - days * kDay);
    const Civil c = civilFromDays(days);
    // The year is written as two pairs of digits and so must lie between 0 and 9999.
    const auto y = static_cast<unsigned>(c.year);
    put2(out, y / 100);
    put2(out + 2, y % 100);
    out[4] = '-';
    put2(out + 5, c.month);
    out[7] = '-';
    put2(out + 8, c.day);
    out[10] = ' ';
    put2(out + 11, secs / 3600);
    out[13] = ':';
    put2(out + 14, secs / 60 % 60);
    out[16] = ':';
    put2(out + 17, secs % 60);
    out[19] = '\0';
}

// Copies 19 characters and leaves out the NUL. The fixed width means that such texts sort in time
// order.
std::string dateText(std::int64_t t) {
    char buffer[20];
    formatDate(t, buffer);
    return std::string(buffer, 19);
}

std::int64_t at(std::int64_t y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
    return daysFromCivil(y, m, d) * kDay + hour * 3600 + minute * 60;
}

double cents(double v) { return std::round(v * 100.0) / 100.0; }

// ------------------------------------------------------------------------------------------------
// Fixed master data.

struct Company {
    int code;
    const char* name;
};
constexpr Company kCompanies[] = {
    {1, "DUDEV INDÚSTRIA E COMÉRCIO S.A."},
    {2, "DUDEV DISTRIBUIDORA LTDA"},
    {3, "DUDEV INDÚSTRIA - FILIAL SUL"},
};
// The head company gets the logo and is the parent in the single FILIAL row, with the branch as
// its child.
constexpr int kHeadCompany = 1, kBranchCompany = 3;

// A 16x16 PNG (a white "D" on navy with an orange stripe): the logo printed on company 1's reports.
constexpr std::array<unsigned char, 101> kLogoPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68, 0x36, 0x00,
    0x00, 0x00, 0x2c, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x50, 0x48, 0x20, 0x0d, 0xd1, 0x57,
    0xc3, 0x7f, 0x0c, 0x40, 0x94, 0x06, 0x34, 0x11, 0x92, 0x35, 0xa0, 0xeb, 0x19, 0xd5, 0x40, 0x5e, 0xb0,
    0x92, 0x10, 0x71, 0x44, 0xa1, 0x0f, 0x0d, 0xa4, 0x21, 0x92, 0x35, 0x00, 0x00, 0x44, 0xeb, 0x06, 0x92,
    0xb5, 0x8d, 0x1d, 0x29, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct CostObject {
    int code;
    const char* name;
    int active;
};
constexpr CostObject kCostObjects[] = {
    {1, "ADMINISTRAÇÃO", 1}, {2, "PRODUÇÃO", 1},  {3, "MANUTENÇÃO", 1},
    {4, "LOGÍSTICA", 1},     {5, "COMERCIAL", 1}, {6, "PROJETO ENCERRADO", 0},
};

struct Commitment {
    int code;
    const char* name;
    int active;
    int financial;
    int group;
};
constexpr Commitment kCommitments[] = {
    {3101, "MATERIAL DE ESCRITÓRIO", 1, 1, 1},
    {3102, "MATERIAL DE MANUTENÇÃO", 1, 1, 1},
    {3103, "MATERIAL DE LIMPEZA", 1, 1, 1},
    {3104, "FERRAMENTAS E UTENSÍLIOS", 1, 1, 2},
    {3105, "EQUIPAMENTOS DE PROTEÇÃO INDIVIDUAL", 1, 1, 1},
    {3106, "SERVIÇOS E OBRAS", 1, 1, 2},
    {1101, "ESTOQUE DE MATERIAIS", 1, 1, 1},
    {31, "DESPESAS OPERACIONAIS", 1, 1, 1},
    {3190, "MATERIAL DIVERSO (DESATIVADO)", 0, 1, 1},
    {3191, "PROVISÃO ORÇAMENTÁRIA", 1, 0, 1},
};
// generateRequisitions gives this to the requisitions of tipo 1 in place of the material group's
// own commitment.
constexpr int kStockCommitment = 1101;

// Parents come before their children, so the rows can be inserted in this order with keys on.
struct Account {
    // key identifies the row and conta is the account number, which repeats between companies:
    // conta 3101 is key 3 in company 1 and key 103 in company 2. parent holds a key, not a conta.
    int key;
    int conta;
    int company;
    int costCentre;
    int parent;  // 0: none
    const char* name;
};
constexpr Account kAccounts[] = {
    {1, 3, 1, 0, 0, "DESPESAS"},
    {2, 31, 1, 0, 1, "DESPESAS OPERACIONAIS"},
    {3, 3101, 1, 1, 2, "MATERIAL DE ESCRITÓRIO"},
    {4, 3102, 1, 1, 2, "MATERIAL DE MANUTENÇÃO"},
    {5, 3103, 1, 1, 2, "MATERIAL DE LIMPEZA"},
    {6, 3104, 1, 0, 2, "FERRAMENTAS E UTENSÍLIOS"},
    {7, 3105, 1, 1, 2, "EQUIPAMENTOS DE PROTEÇÃO INDIVIDUAL"},
    {8, 3106, 1, 0, 2, "SERVIÇOS E OBRAS"},
    {9, 3190, 1, 0, 2, "MATERIAL DIVERSO"},
    {10, 3191, 1, 0, 2, "PROVISÃO ORÇAMENTÁRIA"},
    {11, 1, 1, 0, 0, "ATIVO"},
    {12, 11, 1, 0, 11, "ESTOQUES"},
    {13, 1101, 1, 0, 12, "ESTOQUE DE MATERIAIS"},
    {101, 3, 2, 0, 0, "DESPESAS"},
    {102, 31, 2, 0, 101, "DESPESAS OPERACIONAIS"},
    {103, 3101, 2, 1, 102, "MATERIAL DE ESCRITÓRIO"},
    {104, 3102, 2, 1, 102, "MATERIAL DE MANUTENÇÃO"},
    {105, 3104, 2, 0, 102, "FERRAMENTAS E UTENSÍLIOS"},
    {111, 1, 2, 0, 0, "ATIVO"},
    {112, 11, 2, 0, 111, "ESTOQUES"},
    {113, 1101, 2, 0, 112, "ESTOQUE DE MATERIAIS"},
};
constexpr int kStockAccountCompany1 = 13, kStockAccountCompany2 = 113;

// Apportionment: account 3 has one cost object, 4 several, 5 none although it demands one.
constexpr std::pair<int, int> kAccountCostObjects[] = {
    {3, 1}, {4, 2}, {4, 3}, {4, 4}, {7, 2}, {7, 3}, {103, 5}, {104, 2}, {104, 5},
};

struct Family {
    int code;
    const char* name;
};
constexpr Family kFamilies[] = {
    {1, "MATERIAL DE ESCRITÓRIO"}, {2, "MATERIAL ELÉTRICO"},        {3, "MATERIAL HIDRÁULICO E DE OBRAS"},
    {4, "FERRAMENTAS E FIXAÇÃO"},  {5, "EQUIPAMENTOS DE PROTEÇÃO"}, {6, "LIMPEZA E CONSERVAÇÃO"},
};

// Group numbers start again in each family, so family and group identify a row together. The
// commitment must exist in kCommitments, since it is stored with the group and copied to
// requisitions of tipo 2.
struct Group {
    int family;
    int group;
    const char* name;
    int active;
    int commitment;
    int openToAllAccounts;
};
constexpr Group kGroups[] = {
    {1, 1, "PAPELARIA", 1, 3101, 0},
    {1, 2, "IMPRESSOS E CATÁLOGOS", 1, 3101, 0},
    {2, 1, "ILUMINAÇÃO E PROTEÇÃO ELÉTRICA", 1, 3102, 0},
    {2, 2, "CABOS E FIOS", 1, 3102, 0},
    {3, 1, "TUBOS E CONEXÕES", 1, 3102, 0},
    {3, 2, "OBRAS CIVIS", 1, 3106, 0},
    {4, 1, "FERRAMENTAS ELÉTRICAS", 1, 3104, 0},
    {4, 2, "FIXAÇÃO", 1, 3104, 0},
    {4, 3, "FERRAMENTAS DESCONTINUADAS", 0, 3104, 0},
    {5, 1, "PROTEÇÃO INDIVIDUAL", 1, 3105, 0},
    {6, 1, "PRODUTOS DE LIMPEZA", 1, 3103, 1},
};

struct GroupCommitment {
    int family, group, commitment, costObject;  // costObject 0: none
};
constexpr GroupCommitment kGroupCommitments[] = {
    {1, 1, 3101, 1}, {2, 1, 3102, 3}, {2, 1, 3104, 0}, {3, 2, 3102, 3}, {5, 1, 3105, 2},
};

struct Identification {
    int code;
    const char* name;
    int purchase;
    int confirm;
};
constexpr Identification kIdentifications[] = {
    {1, "COMPRA DIRETA", 1, 0},
    {2, "COMPRA COM APROVAÇÃO", 1, 1},
    {3, "SEM COMPRA", 0, 0},
};

struct Unit {
    const char* code;
    const char* name;
};
// The units named in kSpecials and kBaseItems and the extra unit CX have to be listed here, since
// materials and conversions refer to them by code.
constexpr Unit kUnits[] = {
    {"UN", "UNIDADE"}, {"KG", "QUILOGRAMA"}, {"L", "LITRO"}, {"M", "METRO"}, {"M2", "METRO QUADRADO"},
    {"CX", "CAIXA"},   {"PCT", "PACOTE"},    {"RL", "ROLO"}, {"PAR", "PAR"}, {"PC", "PEÇA"},
};

struct Warehouse {
    int code;
    int company;
    const char* name;
    int costObject;  // 0: none
    int active;
};
// Each company has an active warehouse, which gives every company a place for its requisitions.
// The fifth is inactive, gets no shelves and is never chosen for a requisition or a movement.
constexpr Warehouse kWarehouses[] = {
    {1, 1, "ALMOXARIFADO CENTRAL", 2, 1},          {2, 1, "ALMOXARIFADO DA MANUTENÇÃO", 3, 1},
    {3, 2, "ALMOXARIFADO DA DISTRIBUIDORA", 5, 1}, {4, 3, "ALMOXARIFADO DA FILIAL SUL", 4, 1},
    {5, 1, "ALMOXARIFADO DESATIVADO", 0, 0},
};
// The code is used as a position, so kWarehouses must keep the codes 1, 2, 3 and so on without a
// gap; the code is not checked.
const Warehouse& warehouse(int code) { return kWarehouses[static_cast<std::size_t>(code - 1)]; }

struct Employee {
    int code;
    const char* name;
    const char* username;  // nullptr: none
    int costObject;        // 0: none
    int mayChangeCommitment;
};
constexpr Employee kEmployees[] = {
    {1, "ADMINISTRADOR DO SISTEMA", "DUDEV", 1, 1}, {2, "MARIA APARECIDA SOUZA", "COMPRAS", 5, 1},
    {3, "JOÃO CARLOS PEREIRA", "ALMOX", 3, 0},      {4, "ANA PAULA FERREIRA", "CONSULTA", 0, 0},
    {5, "JOSÉ ROBERTO LIMA", nullptr, 2, 0},        {6, "FRANCISCO DAS CHAGAS", nullptr, 3, 0},
    {7, "ANTÔNIA MARIA SILVA", nullptr, 4, 0},      {8, "PEDRO HENRIQUE COSTA", nullptr, 2, 0},
    {9, "LUCIANA GONÇALVES", nullptr, 5, 0},        {10, "MARCOS VINÍCIUS ROCHA", nullptr, 1, 0},
    {11, "FERNANDA OLIVEIRA", nullptr, 2, 0},       {12, "RAIMUNDO NONATO ALVES", nullptr, 3, 0},
};
// Relies on kEmployees being numbered from 1 in order, as warehouse does with its table;
// generateRequisitions draws codes up to the size of the table.
const Employee& employee(std::int64_t code) { return kEmployees[static_cast<std::size_t>(code - 1)]; }

constexpr std::pair<int, int> kEmployeeCostObjects[] = {
    {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 1}, {2, 2}, {3, 2}, {3, 4}, {5, 3}, {6, 2},
};

// The times are written against kFixedBase; insertMasterData adds the Plan's shift, and tests
// preClosed and closed for 0 before doing so, because a shifted 0 would look like a real date.
struct ServiceOrder {
    int code;
    const char* description;
    std::int64_t opened;
    std::int64_t preClosed;  // 0: none
    std::int64_t closed;     // 0: none
};
const std::array<ServiceOrder, 6>& serviceOrders() {
    static const std::array<ServiceOrder, 6> orders = {{
        {1, "MANUTENÇÃO PREVENTIVA DA PRENSA 01", at(2026, 10, 5, 8), 0, 0},
        {2, "TROCA DA ILUMINAÇÃO DO GALPÃO B", at(2026, 11, 3, 9, 30), 0, 0},
        {3, "REPARO NO TELHADO DO ALMOXARIFADO", at(2026, 11, 20, 14), 0, 0},
        {4, "REVISÃO DO COMPRESSOR DE AR", at(2026, 9, 1, 7, 45), at(2026, 10, 15, 17), 0},
        {5, "PINTURA DA FACHADA", at(2026, 3, 2, 8), at(2026, 5, 10, 16), at(2026, 5, 20, 10)},
        {6, "REFORMA DO REFEITÓRIO", at(2025, 11, 10, 8), 0, at(2026, 2, 1, 12)},
    }};
    return orders;
}
// Requisitions draw their service order from 1 to this number, so the orders without any closing
// date have to stay at the front of the list.
constexpr int kOpenServiceOrders = 3;  // codes 1..3

struct DemoUser {
    const char* name;
    bool noInsert, noUpdate, noDelete;
    std::vector<std::int64_t> companies;
};
// The names match the usernames of employees 1 to 4 in kEmployees, which ties a login to a person.
// The three flags withhold inserting, updating and deleting: CONSULTA has all of them set, ALMOX
// the last.
const std::vector<DemoUser>& demoUsers() {
    static const std::vector<DemoUser> users = {
        {"DUDEV", false, false, false, {1, 2, 3}},
        {"COMPRAS", false, false, false, {1, 2}},
        {"CONSULTA", true, true, true, {1, 2, 3}},
        {"ALMOX", false, false, true, {1}},
    };
    return users;
}

struct ErrorMessage {
    const char* pattern;
    const char* message;
};
constexpr ErrorMessage kErrorMessages[] = {
    {"%UNIQUE constraint failed%",
     "Registro já cadastrado: já existe um registro com esta chave. Verifique as informações."},
    {"%ORA-00001%",
     "Registro já cadastrado: já existe um registro com esta chave. Verifique as informações."},
    {"%FOREIGN KEY constraint failed%",
     "Operação não permitida: o registro faz referência a um cadastro inexistente ou possui registros "
     "dependentes."},
    {"%ORA-02291%", "Operação não permitida: o registro faz referência a um cadastro inexistente."},
    {"%ORA-02292%", "Operação não permitida: o registro possui registros dependentes."},
    {"%NOT NULL constraint failed%", "Campo obrigatório não preenchido. Verifique as informações."},
    {"%ORA-01400%", "Campo obrigatório não preenchido. Verifique as informações."},
    {"%CHECK constraint failed%",
     "Valor inválido: o conteúdo de um campo está fora do permitido (tamanho, formato de data ou código)."},
    {"%ORA-02290%",
     "Valor inválido: o conteúdo de um campo está fora do permitido (tamanho, formato de data ou código)."},
    {"%no such function%", "Rotina do banco de dados não encontrada. Entre em contato com o suporte."},
    {"%ORA-00904%", "Rotina ou coluna do banco de dados não encontrada. Entre em contato com o suporte."},
    {"%database is locked%",
     "O banco de dados está ocupado por outra operação. Aguarde alguns instantes e tente novamente."},
    {"%ORA-00054%",
     "O registro está bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."},
    {"%ORA-02289%", "Sequência do banco de dados não encontrada. Entre em contato com o suporte."},
};

constexpr std::array<const char*, 8> kBrands = {"3M",     "TRAMONTINA", "PHILIPS", "TIGRE", "FABER-CASTELL",
                                                "VONDER", "SIEMENS",    "YPÊ"};
constexpr std::array<const char*, 6> kRemarks = {
    "Repor o estoque mínimo do almoxarifado.",
    "Urgente: necessário para a parada de manutenção.",
    "Comprar conforme orçamento anexo.",
    "Entregar no almoxarifado central, doca 2.",
    "Material para o projeto de adequação da NR-12.",
    "Preferência por fornecedor homologado.",
};
constexpr const char* kInternalUse = "Conferir a especificação técnica com a engenharia antes da compra.";

// ------------------------------------------------------------------------------------------------
// Materials: a fixed set of special cases the rules tell apart, then generic ones scaled with the
// number of requisitions.

struct StockRow {
    int warehouse;
    bool active;
    std::optional<int> address;
    std::optional<int> minimum, maximum;
};

struct MaterialInfo {
    std::int64_t code = 0;
    std::string name;
    int family = 1, group = 1;
    std::string unit = "UN";
    bool hasDefaultUnit = true;
    std::optional<std::string> extraUnit;  // a further unit with its factor
    int extraFactor = 1;
    int identification = 1;
    std::optional<int> standardWarehouse = 1;
    int directApplication = 0;
    std::string type = "M";
    // A material not released is stored without DATA_VISTO.
    bool released = true;
    std::optional<int> leadTime;
    int minimum = 10, maximum = 40;
    double price = 10;
    std::vector<StockRow> stock;
    // The entries are listed oldest first; a material counts as blocked now when the later one is
    // 'B'.
    std::vector<std::pair<std::int64_t, char>> blockHistory;  // (when, 'B' or 'D')
};

// A short form of MaterialInfo for the hand-written cases; buildMaterials expands each row and
// computes the minimum, maximum and price from its position.
struct Special {
    const char* name;
    int family, group;
    const char* unit;
    int identification;
    int direct;
    const char* type;
    bool released;
    int leadTime;  // 0: none
    bool hasStandardWarehouse;
    bool hasDefaultUnit;
    int history;  // 0 none, 1 blocked now, 2 blocked then released
    bool stockInactive;
};
// The material codes 1..14, in this order.
constexpr Special kSpecials[] = {
    {"PAPEL SULFITE A4 75G", 1, 1, "PCT", 1, 0, "M", true, 0, true, true, 0, false},
    {"LÂMPADA FLUORESCENTE TUBULAR 40W", 2, 1, "UN", 1, 0, "M", true, 0, true, true, 1, false},
    {"DISJUNTOR MONOPOLAR 20A", 2, 1, "UN", 1, 0, "M", true, 0, true, true, 2, false},
    {"CONEXÃO PVC JOELHO 90 25MM", 3, 1, "UN", 1, 0, "M", false, 0, true, true, 0, false},
    {"CATÁLOGO DE FORNECEDOR", 1, 2, "UN", 3, 0, "M", true, 0, true, true, 0, false},
    {"FURADEIRA DE IMPACTO 650W", 4, 1, "UN", 2, 0, "M", true, 0, true, true, 0, false},
    {"CIMENTO PORTLAND CP II 50KG", 3, 2, "UN", 1, 1, "M", true, 0, true, true, 0, false},
    {"SERVIÇO DE CALIBRAÇÃO DE MANÔMETRO", 3, 2, "UN", 1, 1, "S", true, 0, true, true, 0, false},
    {"CABO FLEXÍVEL 2,5MM", 2, 2, "M", 1, 0, "M", true, 0, true, false, 0, false},
    {"LUVA DE VAQUETA", 5, 1, "PAR", 1, 0, "M", true, 15, true, true, 0, false},
    {"CHAVE DE FENDA CHANFRADA", 4, 3, "UN", 1, 0, "M", true, 0, true, true, 0, false},
    {"DETERGENTE NEUTRO 5L", 6, 1, "UN", 1, 0, "M", true, 0, true, true, 0, false},
    {"PARAFUSO SEXTAVADO M8", 4, 2, "CX", 1, 0, "M", true, 0, false, true, 0, false},
    {"BOTA DE SEGURANÇA Nº 42", 5, 1, "PAR", 1, 0, "M", true, 0, true, true, 0, true},
};

struct BaseItem {
    const char* name;
    const char* unit;
};
// Row 0 belongs to family 1, row 1 to family 2 and so on. buildMaterials draws one of six items, a
// number written out there, so the rows have to stay six long.
constexpr std::array<BaseItem, 6> kBaseItems[] = {
    {{{"CANETA ESFEROGRÁFICA", "UN"},
      {"LÁPIS PRETO Nº 2", "UN"},
      {"PASTA SUSPENSA", "UN"},
      {"GRAMPEADOR DE MESA", "UN"},
      {"ENVELOPE PARDO A4", "PCT"},
      {"BLOCO DE ANOTAÇÕES", "UN"}}},
    {{{"CABO PP 3X1,5MM", "M"},
      {"TOMADA 2P+T 10A", "UN"},
      {"FITA ISOLANTE 20M", "RL"},
      {"RELÉ TÉRMICO", "UN"},
      {"LÂMPADA LED 9W", "UN"},
      {"CONTATOR TRIPOLAR", "UN"}}},
    {{{"TUBO PVC SOLDÁVEL 25MM", "M"},
      {"REGISTRO DE GAVETA 3/4", "UN"},
      {"VEDA ROSCA 18MM", "RL"},
      {"ARGAMASSA AC-II", "KG"},
      {"PISO CERÂMICO 45X45", "M2"},
      {"VÁLVULA DE RETENÇÃO", "UN"}}},
    {{{"BROCA AÇO RÁPIDO 8MM", "UN"},
      {"ALICATE UNIVERSAL 8POL", "UN"},
      {"CHAVE COMBINADA 13MM", "UN"},
      {"ARRUELA LISA M10", "CX"},
      {"PORCA SEXTAVADA M10", "CX"},
      {"SERRA COPO 40MM", "PC"}}},
    {{{"ÓCULOS DE PROTEÇÃO", "UN"},
      {"PROTETOR AURICULAR", "PAR"},
      {"CAPACETE DE SEGURANÇA", "UN"},
      {"MÁSCARA PFF2", "UN"},
      {"LUVA NITRÍLICA", "PAR"},
      {"AVENTAL DE RASPA", "UN"}}},
    {{{"ÁLCOOL 70% 1L", "L"},
      {"SABÃO EM PÓ", "KG"},
      {"PANO DE CHÃO", "UN"},
      {"SACO DE LIXO 100L", "PCT"},
      {"DESINFETANTE", "L"},
      {"PAPEL TOALHA", "PCT"}}},
};

// The groups generic materials are spread over (every active group).
constexpr std::pair<int, int> kGenericGroups[] = {
    {1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 1}, {6, 1},
};

struct Plan {
    std::uint64_t seed = 1;
    std::int64_t base = kFixedBase;  // the start of the day after the last day
    std::int64_t shift = 0;          // base - kFixedBase: how far the fixed events move
    std::int64_t requisitions = 0;
    std::int64_t movements = 0;
    std::int64_t genericMaterials = 0;
    std::int64_t orders = 0;
};

// Throws DatabaseError for negative counts or a last day that is no real date, before anything is
// generated. With 100000 requisitions and movements at -1 it plans 1000000 movements, 200 generic
// materials and 2500 orders.
Plan makePlan(const DemoOptions& options) {
    if (options.requisitions < 0) throw DatabaseError("the number of demo requisitions cannot be negative");
    if (options.movements < -1) throw DatabaseError("the number of demo stock movements cannot be negative");
    Plan p;
    p.seed = options.seed;
    const std::string& day = options.lastDay;
    // Reads n digits and answers -1 at the first character that is none, which the checks on year,
    // month and day below then reject.
    const auto digits = [&day](std::size_t from, std::size_t n) {
        unsigned v = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (day[i] < '0' || day[i] > '9') return -1;
            v = v * 10 + static_cast<unsigned>(day[i] - '0');
        }
        return static_cast<int>(v);
    };
    const bool shaped = day.size() == 10 && day[4] == '-' && day[7] == '-';
    const int y = shaped ? digits(0, 4) : -1, mo = shaped ? digits(5, 2) : -1, d = shaped ? digits(8, 2) : -1;
    // Converting to days and back catches days the month lacks: 2026-02-30 comes back as March
    // 2nd, and month 3 is not 2.
    if (y < 1900 || mo < 1 || mo > 12 || d < 1 ||
        civilFromDays(daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))).month !=
            static_cast<unsigned>(mo))
        throw DatabaseError("the demo's last day must be a date YYYY-MM-DD, not '" + day + "'");
    // The base is the midnight after the last day and lies outside the data: 2026-11-30 gives
    // 2026-12-01 00:00:00, which equals kFixedBase and makes the shift 0.
    p.base = (daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + 1) * kDay;
    p.shift = p.base - kFixedBase;
    p.requisitions = options.requisitions;
    // -1 asks for ten movements per requisition; 0 is a real value and gives none.
    p.movements = options.movements == -1 ? options.requisitions * 10 : options.movements;
    // About 500 requisitions per material once the data grows, so each material has a history.
    p.genericMaterials = std::clamp<std::int64_t>(options.requisitions / 500, 46, 4000);
    // At least twelve orders exist even without requisitions, so buildOrders reaches its open and
    // closed examples and a purchased requisition finds an order.
    p.orders = std::max<std::int64_t>(12, options.requisitions / 40);
    return p;
}

std::vector<MaterialInfo> buildMaterials(const Plan& plan) {
    std::vector<MaterialInfo> out;
    Rng r(plan.seed, kMaterials);
    // Chooses the warehouses that stock a generic material. Warehouse 1 and the standard one are
    // certain; the others are drawn. It reads standardWarehouse, so that must be set before the
    // call.
    auto stockFor = [&r](MaterialInfo& m, bool allActive) {
        for (const auto& w : kWarehouses) {
            // The draw is skipped when an earlier condition already holds, so this expression also
            // decides how many random numbers are used up.
            const bool present = w.code == 1 || (m.standardWarehouse && *m.standardWarehouse == w.code) ||
                                 r.chance(w.code == 2   ? 50
                                          : w.code == 3 ? 70
                                          : w.code == 4 ? 80
                                                        : 20);
            if (!present) continue;
            StockRow s;
            s.warehouse = w.code;
            s.active = allActive || w.code == 1 || r.chance(95);
            // An inactive warehouse has no shelves to refer to, so its rows stay without an
            // address.
            if (w.active && r.chance(60)) s.address = w.code * 10 + static_cast<int>(r.between(1, 3));
            // Minimum and maximum are set together or not at all; with 12 as minimum the maximum
            // is 36.
            if (r.chance(50)) {
                s.minimum = static_cast<int>(r.between(5, 40));
                s.maximum = *s.minimum * 3;
            }
            m.stock.push_back(s);
        }
    };

    // Code follows position, so the first row is material 1, which generateRequisitions uses for
    // its six showcase rows.
    for (std::size_t i = 0; i < std::size(kSpecials); ++i) {
        const Special& sp = kSpecials[i];
        MaterialInfo m;
        m.code = static_cast<std::int64_t>(i) + 1;
        m.name = sp.name;
        m.family = sp.family;
        m.group = sp.group;
        m.unit = sp.unit;
        m.hasDefaultUnit = sp.hasDefaultUnit;
        m.identification = sp.identification;
        m.directApplication = sp.direct;
        m.type = sp.type;
        m.released = sp.released;
        if (sp.leadTime) m.leadTime = sp.leadTime;
        if (!sp.hasStandardWarehouse) m.standardWarehouse.reset();
        m.minimum = 10 + static_cast<int>(i);
        m.maximum = m.minimum * 4;
        m.price = cents(5.0 + static_cast<double>(i) * 7.35);
        // 'D' followed by 'B' leaves the material blocked; the other case below is the reverse.
        // The shift keeps both dates at the same distance from the base.
        if (sp.history == 1)
            m.blockHistory = {{at(2025, 3, 10, 9) + plan.shift, 'D'},
                              {at(2026, 6, 15, 10) + plan.shift, 'B'}};
        if (sp.history == 2)
            m.blockHistory = {{at(2025, 8, 1, 9) + plan.shift, 'B'}, {at(2026, 2, 20, 11) + plan.shift, 'D'}};
        // Special materials are stocked in the first four warehouses without a draw, so their
        // rules can be tried in each company; the inactive warehouse is passed over.
        for (const auto& w : kWarehouses) {
            if (w.code == 5) continue;
            StockRow s;
            s.warehouse = w.code;
            s.active = !sp.stockInactive;
            s.address = w.code * 10 + 1;
            m.stock.push_back(s);
        }
        out.push_back(std::move(m));
    }

    for (std::int64_t g = 0; g < plan.genericMaterials; ++g) {
        MaterialInfo m;
        // Generic codes continue after the special ones: 14 specials make the first generic
        // material 15.
        m.code = static_cast<std::int64_t>(std::size(kSpecials)) + g + 1;
        const auto& fg = kGenericGroups[static_cast<std::size_t>(r.below(std::size(kGenericGroups)))];
        m.family = fg.first;
        m.group = fg.second;
        const BaseItem& item =
            kBaseItems[static_cast<std::size_t>(m.family - 1)][static_cast<std::size_t>(r.below(6))];
        char suffix[24];
        // The code in five digits sets apart materials made from the same item: PASTA SUSPENSA as
        // material 15 becomes "PASTA SUSPENSA - MOD. 00015".
        std::snprintf(suffix, sizeof suffix, "%05lld", static_cast<long long>(m.code));
        m.name = std::string(item.name) + " - MOD. " + suffix;
        m.unit = item.unit;
        if (m.unit == "UN" && r.chance(20)) {
            m.extraUnit = "CX";
            m.extraFactor = 10;
        }
        m.identification = r.chance(70) ? 1 : 2;
        const auto wh = r.below(100);
        m.standardWarehouse = wh < 80 ? 1 : wh < 95 ? 3 : 4;
        m.directApplication = r.chance(8) ? 1 : 0;
        m.type = r.chance(4) ? "S" : "M";
        m.released = !r.chance(2);
        if (r.chance(40)) m.leadTime = static_cast<int>(r.between(5, 30));
        m.minimum = static_cast<int>(r.between(10, 60));
        m.maximum = m.minimum * 4;
        // Between 0.50 and 500.49: the draw gives 0 to 49999 cents.
        m.price = cents(0.5 + static_cast<double>(r.below(50000)) / 100.0);
        // 3 in 100 are blocked now and 5 in 100 were blocked and released again. The first entry
        // lies 200 to 400 days back and the second 10 to 190, so their order is certain.
        const auto history = r.below(100);
        if (history < 3) {
            m.blockHistory = {{plan.base - r.between(200, 400) * kDay, 'D'},
                              {plan.base - r.between(10, 190) * kDay, 'B'}};
        } else if (history < 8) {
            m.blockHistory = {{plan.base - r.between(200, 400) * kDay, 'B'},
                              {plan.base - r.between(10, 190) * kDay, 'D'}};
        }
        stockFor(m, false);
        out.push_back(std::move(m));
    }
    return out;
}

struct OrderItem {
    std::int64_t material;
    std::int64_t quantity;
    std::int64_t received;
    double price;
};
struct Order {
    std::int64_t year;
    std::int64_t number;
    int company;
    std::int64_t date;
    char situation;
    std::vector<OrderItem> items;
};

// Spreads the orders over the year before the base and draws their items from the materials
// already built. Order numbers run on across the year change from 1 to plan.orders, which lets
// generateRequisitions form numbers no order has by going above that.
std::vector<Order> buildOrders(const Plan& plan, const std::vector<MaterialInfo>& materials) {
    std::vector<Order> out;
    out.reserve(static_cast<std::size_t>(plan.orders));
    Rng r(plan.seed, kOrders);
    const std::int64_t start = plan.base - kRequisitionSpan;
    for (std::int64_t k = 0; k < plan.orders; ++k) {
        Order o;
        // The two to five days added to the slot can carry the latest orders past the base, so the
        // time is cut to the last second before it.
        o.date = std::min(plan.base - 1,
                          start + (k * kRequisitionSpan) / plan.orders + 2 * kDay + r.below(3 * kDay));
        o.year = yearOf(o.date);
        o.number = k + 1;
        o.company = static_cast<int>(k % 3) + 1;
        // The first two orders make sure an open and a closed one always exist.
        o.situation = k == 0 ? 'A' : k == 1 ? 'F' : (r.chance(30) ? 'A' : 'F');
        const auto count = r.between(1, 3);
        for (std::int64_t n = 0; n < count; ++n) {
            const MaterialInfo& m = r.pick(materials);
            // A material drawn twice is dropped, so an order holds one row per material. It may
            // end with fewer items than count but keeps at least the first.
            if (std::any_of(o.items.begin(), o.items.end(),
                            [&](const OrderItem& it) { return it.material == m.code; }))
                continue;
            OrderItem it;
            it.material = m.code;
            it.quantity = r.between(2, 40) * 5;
            // A closed order has received everything. An open one gets at most quantity - 1, so at
            // least one unit is left pending.
            it.received = o.situation == 'F' ? it.quantity : r.below(it.quantity);
            it.price = cents(m.price * static_cast<double>(r.between(90, 110)) / 100.0);
            o.items.push_back(it);
        }
        out.push_back(std::move(o));
    }
    return out;
}

struct World {
    Plan plan;
    std::vector<MaterialInfo> materials;
    std::vector<Order> orders;
};

// The order matters: the plan gives the sizes and the base, and orders pick from finished
// materials. The same options lead to the same World, so separate calls agree on codes and
// numbers.
World buildWorld(const DemoOptions& options) {
    World w;
    w.plan = makePlan(options);
    w.materials = buildMaterials(w.plan);
    w.orders = buildOrders(w.plan, w.materials);
    return w;
}

int groupCommitment(int family, int group) {
    for (const auto& g : kGroups)
        if (g.family == family && g.group == group) return g.commitment;
    return 0;
}

// The six situations of the requisition list.
enum Situation { kAwaiting, kApproved, kNotApproved, kInPurchase, kPurchased, kWrittenOff };

// Uses one draw: 15 in 100 awaiting, 25 approved, 10 not approved, 15 in purchase, 25 purchased
// and 10 written off.
Situation drawSituation(Rng& r) {
    const auto v = r.below(100);
    if (v < 15) return kAwaiting;
    if (v < 40) return kApproved;
    if (v < 50) return kNotApproved;
    if (v < 65) return kInPurchase;
    if (v < 90) return kPurchased;
    return kWrittenOff;
}

// Creates requisitions in time order and passes each to sink. Showcase rows use fixed choices for
// material, company, warehouse, employee and situation; the other rows draw them. The remaining
// fields are then derived from these or drawn, in an order that also fixes the sequence of random
// numbers.
void generateRequisitions(const World& world, const std::function<void(const DemoRequisition&)>& sink) {
    const Plan& plan = world.plan;
    const auto& materials = world.materials;
    const std::int64_t n = plan.requisitions;
    // Leaves before the divisions by n below.
    if (n == 0) return;
    Rng r(plan.seed, kRequisitions);
    const std::int64_t start = world.plan.base - kRequisitionSpan;
    // Each row has its own slot of the year and a random second within it. With 1000 rows a slot
    // is 31536 seconds; the offset stays below that, so a time never passes the next row's slot.
    const std::int64_t step = std::max<std::int64_t>(1, kRequisitionSpan / n);
    const auto specials = static_cast<std::int64_t>(std::size(kSpecials));
    // makePlan plans at least 46 generic materials, so this is above zero and the index drawn from
    // it exists.
    const auto generics = static_cast<std::int64_t>(materials.size()) - specials;

    for (std::int64_t i = 0; i < n; ++i) {
        DemoRequisition q;
        // Numbers follow the dates: the sequence hands them out in time order.
        const std::int64_t t = start + (i * kRequisitionSpan) / n + r.below(step);
        q.data = dateText(t);
        q.anoSolicitacao = yearOf(t);
        q.numeroSolicitacao = i + 1;

        // The first six rows show one requisition of each situation, whatever the scale.
        const bool showcase = i < 6;
        const MaterialInfo& m = showcase ? materials[0]
                                : r.chance(8)
                                    ? materials[static_cast<std::size_t>(r.below(specials))]
                                    : materials[static_cast<std::size_t>(specials + r.below(generics))];
        q.codigoMaterial = m.code;

        int company = 1;
        if (!showcase) {
            const auto c = r.below(10);
            company = c < 5 ? 1 : c < 8 ? 2 : 3;
        }
        // Warehouses that are active, belong to the company and have a stock row for the material;
        // whether that row is itself active is not asked.
        std::vector<int> candidates;
        for (const auto& s : m.stock) {
            const Warehouse& w = warehouse(s.warehouse);
            if (w.active && w.company == company) candidates.push_back(w.code);
        }
        // A generic material may have no stock row in company 2 or 3. Warehouse 1 stocks every
        // material, so the request moves to company 1, and pick gets a list that is not empty.
        if (candidates.empty()) {
            company = 1;
            candidates.push_back(1);
        }
        q.codigoEmpresa = company;
        const int wh = showcase ? 1 : r.pick(candidates);
        q.codigoAlmoxarifado = wh;

        // tipo 2 follows from direct application of goods that are not a service, plus 8 in 100 of
        // the rest. Material 7 therefore gets 2 and a showcase row 1.
        q.tipo = (m.directApplication == 1 && m.type != "S") || (!showcase && r.chance(8)) ? 2 : 1;
        q.forma = 1;
        q.codigoFuncionario = showcase ? 1 : r.between(1, static_cast<std::int64_t>(std::size(kEmployees)));
        // tipo 1 is charged to the warehouse and the stock commitment, tipo 2 to the employee and
        // the commitment of the material's group. A cost object of 0 in the tables means none, so
        // the field is left unset in that case.
        if (q.tipo == 1) {
            if (warehouse(wh).costObject) q.codigoObjetoCustoOrcamento = warehouse(wh).costObject;
            q.codigoEmpenho = kStockCommitment;
        } else {
            if (employee(*q.codigoFuncionario).costObject)
                q.codigoObjetoCustoOrcamento = employee(*q.codigoFuncionario).costObject;
            q.codigoEmpenho = groupCommitment(m.family, m.group);
            if (r.chance(50)) q.sequencialOrdemServico = r.between(1, kOpenServiceOrders);
        }
        q.codigoObjetoCusto = q.codigoObjetoCustoOrcamento;
        q.codigoUnidadeMedida = m.unit;
        q.quantidade = static_cast<double>(r.between(1, 40));
        if ((m.unit == "KG" || m.unit == "L" || m.unit == "M") && r.chance(25)) q.quantidade += 0.5;
        // Counted from midnight of the request day, so the expected date has no time. Material 10
        // uses its lead time of 15 days; without one, 7 to 30 days are drawn.
        q.previsaoEntrega = dateText(dayStart(t) + (m.leadTime ? *m.leadTime : r.between(7, 30)) * kDay);
        if (r.chance(30)) q.marca = kBrands[static_cast<std::size_t>(r.below(kBrands.size()))];
        if (r.chance(25)) q.observacao = kRemarks[static_cast<std::size_t>(r.below(kRemarks.size()))];
        if (r.chance(8)) q.usoInterno = kInternalUse;
        q.prioridade = r.chance(10) ? 1 : 0;

        // Showcase rows turn their position into a situation, so 0 is awaiting and 5 written off;
        // the enum order must match that.
        const Situation situation = showcase ? static_cast<Situation>(i) : drawSituation(r);
        const char* approver = r.chance(70) ? "COMPRAS" : "DUDEV";
        const std::string approvedOn = dateText(dayStart(t) + r.between(0, 2) * kDay);
        switch (situation) {
            case kAwaiting:
                q.aprovado = "P";
                break;
            case kApproved:
                q.aprovado = "S";
                q.dataAprovacao = approvedOn;
                q.autorizante = approver;
                if (r.chance(20)) {  // "no process" is stored both ways
                    q.anoProcesso = 0;
                    q.numeroProcesso = 0;
                }
                break;
            case kNotApproved:
                q.aprovado = "N";
                q.autorizante = approver;
                break;
            case kInPurchase:
                // A process number above every order number: taken into purchasing, no order yet.
                q.aprovado = "S";
                q.dataAprovacao = approvedOn;
                q.autorizante = approver;
                q.anoProcesso = q.anoSolicitacao;
                // Orders are numbered 1 to plan.orders. With 12 orders, the row i = 3 gets 12 + 1
                // + 3 = 16, which no order has.
                q.numeroProcesso = plan.orders + 1 + i;
                break;
            case kPurchased: {
                // Takes an order at about the same point of the year as the request. With 1000
                // rows and 25 orders, i = 400 gives index 10 or 11; min holds the last rows at the
                // last order.
                const std::int64_t k = std::min(plan.orders - 1, (i * plan.orders) / n + r.below(2));
                const Order& o = world.orders[static_cast<std::size_t>(k)];
                q.aprovado = "S";
                q.dataAprovacao = approvedOn;
                q.autorizante = approver;
                q.anoProcesso = o.year;
                q.numeroProcesso = o.number;
                q.idItemCompra = i + 1;
                break;
            }
            case kWrittenOff:
                q.aprovado = "S";
                q.dataAprovacao = approvedOn;
                q.autorizante = approver;
                q.dataBaixa =
                    dateText(std::min(world.plan.base - 1, t + r.between(20, 80) * kDay + r.below(kDay)));
                q.usuarioBaixa = "COMPRAS";
                break;
        }
        // Twenty neighbouring rows share a number, so those drawn among them form one lot: i = 45
        // gives 1 + 2 = 3.
        if (r.chance(5)) q.idSolicitacaoLote = 1 + i / 20;
        if (r.chance(2)) q.codigoAntigo = 700000 + i;
        if (r.chance(2)) {
            q.usuarioRedirecionamento = "COMPRAS";
            q.dataRedirecionamento = dateText(std::min(world.plan.base - 1, t + kDay));
        }
        // The requisition is a local of this pass, so sink has to use or copy it before it
        // returns.
        sink(q);
    }
}

// Generates the movements series by series, one for each material in an active warehouse. The ids
// run on through all series, so they follow this grouping and not the time.
void generateMovements(const World& world, const std::function<void(const DemoMovement&)>& sink) {
    const Plan& plan = world.plan;
    const std::int64_t n = plan.movements;
    if (n == 0) return;
    struct Pair {
        std::int64_t material;
        int warehouse;
        double price;
    };
    // Warehouse 1 is active and stocks every material, so this list is not empty and can be
    // divided by.
    std::vector<Pair> pairs;
    for (const auto& m : world.materials)
        for (const auto& s : m.stock)
            if (warehouse(s.warehouse).active) pairs.push_back({m.code, s.warehouse, m.price});

    // Each material and warehouse gets its own time-ordered series, so the rows arrive already
    // grouped the way the stock routines read them (the index build and later reads stay local),
    // and a running balance keeps every series' stock from going below zero.
    Rng r(plan.seed, kMovements);
    const std::int64_t start = world.plan.base - kMovementSpan;
    const auto pairCount = static_cast<std::int64_t>(pairs.size());
    DemoMovement mv;
    std::int64_t id = 0;
    for (std::int64_t p = 0; p < pairCount; ++p) {
        const Pair& pair = pairs[static_cast<std::size_t>(p)];
        // Shares n without loss, the parts differing by at most one: 10 movements over 3 pairs
        // give 3, 3 and 4.
        const std::int64_t count = (p + 1) * n / pairCount - p * n / pairCount;
        // A pair can get no movement when there are fewer movements than pairs; the test avoids a
        // division by zero.
        const std::int64_t step = count > 0 ? std::max<std::int64_t>(1, kMovementSpan / count) : 1;
        std::int64_t balance = 0;
        for (std::int64_t k = 0; k < count; ++k) {
            // One object is reused for all rows and its fields are overwritten in each pass, so a
            // receiver that keeps movements must copy them.
            mv.idMovimento = ++id;
            mv.codigoMaterial = pair.material;
            mv.codigoAlmoxarifado = pair.warehouse;
            formatDate(start + (k * kMovementSpan) / count + r.below(step), mv.data);
            const std::int64_t out = r.between(1, 40);
            // An issue needs enough stock, so the first movement of a series is an entry, as the
            // balance starts at 0. With a balance of 15, a drawn 20 turns into an entry of 20 to
            // 80.
            const bool issue = r.chance(70) && out <= balance;
            mv.tipo = issue ? 'S' : 'E';
            mv.quantidade = issue ? out : r.between(20, 80);
            balance += issue ? -mv.quantidade : mv.quantidade;
            mv.valorUnitario = cents(pair.price * static_cast<double>(r.between(90, 110)) / 100.0);
            sink(mv);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Column lists and binding.

constexpr std::array<std::string_view, 34> kRequisitionColumns = {
    "ANO_SOLICITACAO",
    "NUMERO_SOLICITACAO",
    "CODIGO_OBJETO_CUSTO",
    "CODIGO_MATERIAL",
    "ANO_PROCESSO",
    "NUMERO_PROCESSO",
    "DATA",
    "QUANTIDADE",
    "PREVISAO_ENTREGA",
    "APROVADO",
    "AUTORIZANTE",
    "MARCA",
    "CODIGO_USUARIO",
    "TIPO",
    "FORMA",
    "CODIGO_OBJETO_CUSTO_ORCAMENTO",
    "CODIGO_EMPENHO",
    "OBSERVACAO",
    "CODIGO_FUNCIONARIO",
    "USO_INTERNO",
    "CODIGO_UNIDADE_MEDIDA",
    "CODIGO_EMPRESA",
    "DATA_APROVACAO",
    "PRIORIDADE",
    "CODIGO_ALMOXARIFADO",
    "SEQUENCIAL_ORDEM_SERVICO",
    "DATA_BAIXA",
    "USUARIO_BAIXA",
    "ID_ITEM_COMPRA",
    "ID_SOLICITACAO_LOTE",
    "CODIGO_ANTIGO",
    "BK_USUARIO",
    "USUARIO_REDIRECIONAMENTO",
    "DATA_REDIRECIONAMENTO",
};

constexpr std::array<std::string_view, 7> kMovementColumns = {
    "ID_MOVIMENTO", "CODIGO_MATERIAL", "CODIGO_ALMOXARIFADO", "DATA", "TIPO", "QUANTIDADE", "VALOR_UNITARIO",
};

// Numbers the parameters from 1 in column order: a table T with A and B gives INSERT INTO T (A, B)
// VALUES (?1, ?2). The bind functions depend on that order.
std::string insertSql(std::string_view table, std::span<const std::string_view> columns) {
    std::string sql = "INSERT INTO " + std::string(table) + " (";
    std::string values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            sql += ", ";
            values += ", ";
        }
        sql += columns[i];
        values += "?" + std::to_string(i + 1);
    }
    return sql + ") VALUES (" + values + ")";
}

// Raw binding without error checks per call: the parameter numbers are fixed and in range, and
// sqlite3_step reports any real problem.
struct Binder {
    sqlite3_stmt* s;
    // Raised before each use, because SQLite counts parameters from 1.
    int i = 0;
    void operator()(std::int64_t v) { sqlite3_bind_int64(s, ++i, v); }
    void operator()(double v) { sqlite3_bind_double(s, ++i, v); }
    // SQLITE_STATIC makes SQLite read the caller's characters without a copy, so the string must
    // live unchanged until the row has been stepped.
    void operator()(const std::string& v) {
        sqlite3_bind_text(s, ++i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    template <class T>
    void operator()(const std::optional<T>& v) {
        // An empty value still takes its parameter number, which keeps later fields on their
        // columns, and NULL replaces what the previous row left, since sqlite3_reset keeps
        // bindings.
        if (v)
            (*this)(*v);
        else
            sqlite3_bind_null(s, ++i);
    }
};

}  // namespace

std::span<const std::string_view> demoRequisitionColumns() { return kRequisitionColumns; }
std::string demoRequisitionInsertSql() { return insertSql(kDemoRequisitionTable, kRequisitionColumns); }

// The calls follow kRequisitionColumns one by one, 34 in all; a column added, removed or moved
// there needs the same change here, as nothing compares the two.
void bindDemoRequisition(sqlite3_stmt* stmt, const DemoRequisition& q) {
    Binder b{stmt};
    b(q.anoSolicitacao);
    b(q.numeroSolicitacao);
    b(q.codigoObjetoCusto);
    b(q.codigoMaterial);
    b(q.anoProcesso);
    b(q.numeroProcesso);
    b(q.data);
    b(q.quantidade);
    b(q.previsaoEntrega);
    b(q.aprovado);
    b(q.autorizante);
    b(q.marca);
    b(q.codigoUsuario);
    b(q.tipo);
    b(q.forma);
    b(q.codigoObjetoCustoOrcamento);
    b(q.codigoEmpenho);
    b(q.observacao);
    b(q.codigoFuncionario);
    b(q.usoInterno);
    b(q.codigoUnidadeMedida);
    b(q.codigoEmpresa);
    b(q.dataAprovacao);
    b(q.prioridade);
    b(q.codigoAlmoxarifado);
    b(q.sequencialOrdemServico);
    b(q.dataBaixa);
    b(q.usuarioBaixa);
    b(q.idItemCompra);
    b(q.idSolicitacaoLote);
    b(q.codigoAntigo);
    b(q.bkUsuario);
    b(q.usuarioRedirecionamento);
    b(q.dataRedirecionamento);
}

std::span<const std::string_view> demoMovementColumns() { return kMovementColumns; }
std::string demoMovementInsertSql() { return insertSql(kDemoMovementTable, kMovementColumns); }

// The parameter numbers are the positions in kMovementColumns. The text parameters point into m,
// which has to stay in place until the statement is stepped.
void bindDemoMovement(sqlite3_stmt* stmt, const DemoMovement& m) {
    sqlite3_bind_int64(stmt, 1, m.idMovimento);
    sqlite3_bind_int64(stmt, 2, m.codigoMaterial);
    sqlite3_bind_int64(stmt, 3, m.codigoAlmoxarifado);
    sqlite3_bind_text(stmt, 4, m.data, 19, SQLITE_STATIC);
    // tipo is a single char without a NUL, so its length of 1 is given.
    sqlite3_bind_text(stmt, 5, &m.tipo, 1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 6, m.quantidade);
    sqlite3_bind_double(stmt, 7, m.valorUnitario);
}

void forEachDemoRequisition(const DemoOptions& options,
                            const std::function<void(const DemoRequisition&)>& sink) {
    // The World is built completely before the first row, so bad options throw before sink is
    // called.
    generateRequisitions(buildWorld(options), sink);
}

void forEachDemoMovement(const DemoOptions& options, const std::function<void(const DemoMovement&)>& sink) {
    generateMovements(buildWorld(options), sink);
}

// ------------------------------------------------------------------------------------------------

namespace {

class Progress {
  public:
    explicit Progress(const DemoOptions& options) : callback_(options.progress) {}
    void operator()(const std::string& stage, double fraction) const {
        if (callback_) callback_(stage, fraction);
    }
    // Reports about a hundred times over a loop of total steps.
    void every(const std::string& stage, std::int64_t done, std::int64_t total) const {
        if (!callback_ || total <= 0) return;
        // With 1000 steps the stride is 10 and reports come at 10, 20 and so on up to 1000. Below
        // 200 steps the stride is 1 and each step reports.
        const std::int64_t stride = std::max<std::int64_t>(1, total / 100);
        if (done % stride == 0) callback_(stage, static_cast<double>(done) / static_cast<double>(total));
    }

  private:
    // A reference, so the DemoOptions given to the constructor must outlive this object.
    const std::function<void(const std::string&, double)>& callback_;
};

// The tables above write 0 for no reference; stored as 0 it would point at a row that does not
// exist, so it becomes NULL.
std::optional<std::int64_t> nonZero(int v) { return v ? std::optional<std::int64_t>(v) : std::nullopt; }

// Writes the fixed tables and the materials. The blocks run from referenced tables to the ones
// that refer to them, so companies and cost objects come before accounts and warehouses, and
// groups, units and shelves before materials and stock. Statements used in a loop are reset after
// each run so the next row can use them.
void insertMasterData(sqlite3* db, const World& world) {
    {
        Stmt s(db,
               "INSERT INTO DUDEV_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?, ?, ?)");
        for (const auto& c : kCompanies) {
            if (c.code == kHeadCompany)
                s.run(c.code, c.name, std::span<const unsigned char>(kLogoPng));
            else
                s.run(c.code, c.name, std::nullopt);
            s.reset();
        }
        Stmt f(db, "INSERT INTO DUDEV_FIS__FILIAL (CODIGO_EMPRESA, CODIGO_EMPRESA_FILIAL) VALUES (?, ?)");
        f.run(kHeadCompany, kBranchCompany);
    }
    {
        Stmt s(
            db,
            "INSERT INTO DUDEV_GER__OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (?, ?, ?)");
        for (const auto& o : kCostObjects) {
            s.run(o.code, o.name, o.active);
            s.reset();
        }
        Stmt g(db, "INSERT INTO DUDEV_GER__GRUPO_EMPENHO (CODIGO_GRUPO_EMPENHO, DESCRICAO) VALUES (?, ?)");
        g.run(1, "CONSUMO");
        g.reset();
        g.run(2, "INVESTIMENTO");
        Stmt e(db,
               "INSERT INTO DUDEV_GER__EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO, "
               "CODIGO_GRUPO_EMPENHO) VALUES (?, ?, ?, ?, ?)");
        for (const auto& c : kCommitments) {
            e.run(c.code, c.name, c.active, c.financial, c.group);
            e.reset();
        }
    }
    {
        Stmt s(db,
               "INSERT INTO DUDEV_FIS__CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CONTA, CODIGO_EMPRESA, "
               "POSSUI_CENTRO_CUSTO, CODIGO_CONTA_CONTABIL_PAI, DESCRICAO) VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& a : kAccounts) {
            s.run(a.key, a.conta, a.company, a.costCentre, nonZero(a.parent), a.name);
            s.reset();
        }
        Stmt o(
            db,
            "INSERT INTO DUDEV_FIS__CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) "
            "VALUES (?, ?)");
        for (const auto& [account, object] : kAccountCostObjects) {
            o.run(account, object);
            o.reset();
        }
    }
    {
        Stmt s(db, "INSERT INTO DUDEV_MAT__FAMILIA (CODIGO_FAMILIA, NOME) VALUES (?, ?)");
        for (const auto& f : kFamilies) {
            s.run(f.code, f.name);
            s.reset();
        }
        Stmt g(db,
               "INSERT INTO DUDEV_MAT__GRUPO (CODIGO_FAMILIA, CODIGO_GRUPO, NOME, ATIVO, CODIGO_EMPENHO, "
               "CONTA_CONTABIL, PERMITE_TODAS_CONTAS_CONSUMO) VALUES (?, ?, ?, ?, ?, ?, ?)");
        Stmt a(db,
               "INSERT INTO DUDEV_MAT__GRUPO_CONTA_CONTABIL (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPRESA, "
               "CONTA_ESTOQUE) VALUES (?, ?, ?, ?)");
        for (const auto& gr : kGroups) {
            // The group row itself holds the stock account of company 1; the rows written next
            // give the account for companies 1 and 2. Company 3 has none.
            g.run(gr.family, gr.group, gr.name, gr.active, gr.commitment, kStockAccountCompany1,
                  gr.openToAllAccounts);
            g.reset();
            a.run(gr.family, gr.group, 1, kStockAccountCompany1);
            a.reset();
            a.run(gr.family, gr.group, 2, kStockAccountCompany2);
            a.reset();
        }
        Stmt e(db,
               "INSERT INTO DUDEV_MAT__GRUPO_OBJETO_EMPENHO (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_EMPENHO, "
               "CODIGO_OBJETO_CUSTO) VALUES (?, ?, ?, ?)");
        for (const auto& gc : kGroupCommitments) {
            e.run(gc.family, gc.group, gc.commitment, nonZero(gc.costObject));
            e.reset();
        }
        // The owner and the buyers may request every group, the warehouse clerk all but office
        // material, the read-only user none.
        Stmt u(
            db,
            "INSERT INTO DUDEV_MAT__GRUPO_USUARIO (CODIGO_FAMILIA, CODIGO_GRUPO, USUARIO, SOLICITA_COMPRA) "
            "VALUES (?, ?, ?, ?)");
        for (const auto& gr : kGroups) {
            for (const char* user : {"DUDEV", "COMPRAS", "ALMOX", "CONSULTA"}) {
                const std::string_view name(user);
                const int may = name == "CONSULTA" ? 0 : (name == "ALMOX" && gr.family == 1) ? 0 : 1;
                u.run(gr.family, gr.group, name, may);
                u.reset();
            }
        }
    }
    {
        Stmt s(db,
               "INSERT INTO DUDEV_MAT__IDENTIFICACAO (CODIGO_IDENTIFICACAO, DESCRICAO, COMPRA, CONFIRMA) "
               "VALUES (?, ?, ?, ?)");
        for (const auto& i : kIdentifications) {
            s.run(i.code, i.name, i.purchase, i.confirm);
            s.reset();
        }
        Stmt u(db, "INSERT INTO DUDEV_MAT__UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES (?, ?)");
        for (const auto& unit : kUnits) {
            u.run(unit.code, unit.name);
            u.reset();
        }
        Stmt w(db,
               "INSERT INTO DUDEV_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO, CODIGO_EMPRESA, NOME, "
               "CODIGO_OBJETO_CUSTO, "
               "ATIVO) VALUES (?, ?, ?, ?, ?)");
        Stmt a(db,
               "INSERT INTO DUDEV_MAT__ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO, CODIGO_ALMOXARIFADO, "
               "DESCRICAO) VALUES (?, ?, ?)");
        for (const auto& wh : kWarehouses) {
            w.run(wh.code, wh.company, wh.name, nonZero(wh.costObject), wh.active);
            w.reset();
            if (!wh.active) continue;
            for (int k = 1; k <= 3; ++k) {
                const std::string where = "CORREDOR " + std::string(1, static_cast<char>('A' + k - 1)) +
                                          " - PRATELEIRA " + std::to_string(k);
                // The same id rule as in buildMaterials, so shelf 2 of warehouse 3 is 32. Both
                // places must change together.
                a.run(wh.code * 10 + k, wh.code, where);
                a.reset();
            }
        }
    }
    {
        Stmt m(db,
               "INSERT INTO DUDEV_MAT__MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO, "
               "CODIGO_UNIDADE_MEDIDA, CODIGO_IDENTIFICACAO, CODIGO_ALMOXARIFADO, APLICACAO_DIRETA, "
               "TIPO_MATERIAL, "
               "DATA_VISTO, LEAD_TIME, ESTOQUE_MINIMO, ESTOQUE_MAXIMO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?, ?)");
        Stmt c(db,
               "INSERT INTO DUDEV_MAT__CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, "
               "FATOR_CONVERSAO, UNIDADE_DEFAULT) VALUES (?, ?, ?, ?)");
        Stmt h(db,
               "INSERT INTO DUDEV_MAT__HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO) VALUES (?, "
               "?, ?)");
        Stmt e(
            db,
            "INSERT INTO DUDEV_MAT__ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ID_ENDERECO_ALMOXARIFADO, "
            "ATIVO, ESTOQUE_MINIMO, ESTOQUE_MAXIMO) VALUES (?, ?, ?, ?, ?, ?)");
        // Thirty days before the first possible movement; each material is then set back by its
        // code modulo 300 days, so material 315 was seen 15 days before that. The date of a
        // released material thus lies before its movements.
        const std::int64_t releasedBase = world.plan.base - kMovementSpan - 30 * kDay;
        for (const auto& mat : world.materials) {
            std::optional<std::string> seen;
            if (mat.released) seen = dateText(releasedBase - (mat.code % 300) * kDay);
            std::optional<std::int64_t> lead;
            if (mat.leadTime) lead = *mat.leadTime;
            std::optional<std::int64_t> standard;
            if (mat.standardWarehouse) standard = *mat.standardWarehouse;
            m.run(mat.code, mat.name, mat.family, mat.group, mat.unit, mat.identification, standard,
                  mat.directApplication, mat.type, seen, lead, mat.minimum, mat.maximum);
            m.reset();
            // A material without a default unit still has its unit listed, only not as default.
            c.run(mat.code, mat.unit, 1, mat.hasDefaultUnit ? 1 : 0);
            c.reset();
            if (mat.extraUnit) {
                c.run(mat.code, *mat.extraUnit, mat.extraFactor, 0);
                c.reset();
            }
            for (const auto& [when, type] : mat.blockHistory) {
                const std::string date = dateText(when);
                // run gets a C string here, so the single letter is given its own NUL.
                const char t[2] = {type, '\0'};
                h.run(mat.code, date, t);
                h.reset();
            }
            for (const auto& s : mat.stock) {
                std::optional<std::int64_t> address, minimum, maximum;
                if (s.address) address = *s.address;
                if (s.minimum) minimum = *s.minimum;
                if (s.maximum) maximum = *s.maximum;
                e.run(mat.code, s.warehouse, address, s.active ? 1 : 0, minimum, maximum);
                e.reset();
            }
        }
    }
    {
        Stmt s(db,
               "INSERT INTO DUDEV_RH__FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODIGO_OBJETO_CUSTO, "
               "ALTERAR_EMPENHO_SOLICIT_COMPRA) VALUES (?, ?, ?, ?, ?)");
        for (const auto& emp : kEmployees) {
            std::optional<std::string> username;
            // A string must not be made from nullptr, so an employee without a login keeps the
            // empty optional and is stored with NULL.
            if (emp.username) username = emp.username;
            s.run(emp.code, emp.name, username, nonZero(emp.costObject), emp.mayChangeCommitment);
            s.reset();
        }
        Stmt o(db,
               "INSERT INTO DUDEV_GER__OBJETO_CUSTO_FUNCIONARIO (CODIGO_FUNCIONARIO, CODIGO_OBJETO_CUSTO) "
               "VALUES (?, ?)");
        for (const auto& [emp, object] : kEmployeeCostObjects) {
            o.run(emp, object);
            o.reset();
        }
        Stmt so(db,
                "INSERT INTO DUDEV_MAN__ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, DESCRICAO_ORDEM_SERVICO, "
                "DATA_ABERTURA, DATA_PRE_ENCERRAMENTO, DATA_ENCERRAMENTO) VALUES (?, ?, ?, ?, ?)");
        for (const auto& os : serviceOrders()) {
            std::optional<std::string> pre, closed;
            const std::int64_t shift = world.plan.shift;
            if (os.preClosed) pre = dateText(os.preClosed + shift);
            if (os.closed) closed = dateText(os.closed + shift);
            so.run(os.code, os.description, dateText(os.opened + shift), pre, closed);
            so.reset();
        }
    }
    for (const auto& u : demoUsers())
        saveUser(db, UserSpec{u.name, std::nullopt, u.noInsert, u.noUpdate, u.noDelete, u.companies});
    {
        Stmt s(db, "INSERT INTO DUDEV__MENSAGEM_ERRO (PADRAO, MENSAGEM) VALUES (?, ?)");
        for (const auto& e : kErrorMessages) {
            s.run(e.pattern, e.message);
            s.reset();
        }
    }
    // The demo shows every situation, written-off ones included, and lead-time proposals.
    exec(db, "UPDATE DUDEV__CONFIG_DUDEV SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1, UTILIZA_LEAD_TIME = 1");
}

void insertOrders(sqlite3* db, const World& world) {
    Stmt o(
        db,
        "INSERT INTO DUDEV_MAT__ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA, "
        "SITUACAO) VALUES (?, ?, ?, ?, ?)");
    Stmt i(
        db,
        "INSERT INTO DUDEV_MAT__ITEM_ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
        "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO) VALUES (?, ?, ?, ?, ?, ?)");
    for (const auto& order : world.orders) {
        const std::string date = dateText(order.date);
        const char situation[2] = {order.situation, '\0'};
        o.run(order.year, order.number, order.company, date, situation);
        o.reset();
        for (const auto& item : order.items) {
            i.run(order.year, order.number, item.material, item.quantity, item.received, item.price);
            i.reset();
        }
    }
}

// Attachments go with the first requisition of each situation and every fiftieth one after.
bool hasAttachment(std::int64_t numero) { return numero <= 6 || numero % 50 == 0; }

}  // namespace

// Loads everything in one savepoint, in the order the references need: master data, orders,
// requisitions with attachments, movements. The indexes and statistics come last, when the rows
// are in place.
void fillDemoData(sqlite3* db, const DemoOptions& options) {
    const Progress progress(options);
    // Built before the savepoint, so options that makePlan rejects throw while the database is
    // still untouched.
    const World world = buildWorld(options);
    Savepoint sp(db, "demo_data");

    // Bulk tables are loaded without their secondary indexes, which are built once at the end.
    std::vector<const schema_detail::IndexDef*> bulk;
    // The pointers kept here refer to the entries of secondaryIndexes, whose SQL is needed again
    // at the end, after the rows are in.
    for (const auto& index : schema_detail::secondaryIndexes()) {
        if (index.table == kDemoRequisitionTable || index.table == kDemoMovementTable ||
            index.table == "DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS") {
            bulk.push_back(&index);
            exec(db, "DROP INDEX IF EXISTS " + std::string(index.name));
        }
    }

    progress("master data", 0.0);
    insertMasterData(db, world);
    progress("purchase orders", 0.0);
    insertOrders(db, world);

    progress("requisitions", 0.0);
    {
        Stmt insert(db, demoRequisitionInsertSql());
        Stmt attach(db,
                    "INSERT INTO DUDEV_MAT__SOLICITACAO_COMPRA_ANEXOS (ID_SOLICITACAO_COMPRA_ANEXOS, "
                    "ANO_SOLICITACAO, "
                    "NUMERO_SOLICITACAO, NOME_ARQUIVO, OBSERVACAO, ANEXO, ENVIAR_FORNECEDOR, USUARIO, DATA) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        std::int64_t attachmentId = 0;
        std::int64_t done = 0;
        const std::int64_t total = world.plan.requisitions;
        generateRequisitions(world, [&](const DemoRequisition& q) {
            // The bound text points into q, which ends with this pass of the generator, so the
            // step has to follow here.
            bindDemoRequisition(insert.get(), q);
            insert.step();
            if (hasAttachment(q.numeroSolicitacao)) {
                const std::string name = "orcamento_" + std::to_string(q.anoSolicitacao) + "_" +
                                         std::to_string(q.numeroSolicitacao) + ".txt";
                const std::string text = "Orçamento de fornecedor\nSolicitação de compra " +
                                         std::to_string(q.anoSolicitacao) + "/" +
                                         std::to_string(q.numeroSolicitacao) + "\nMaterial " +
                                         std::to_string(q.codigoMaterial) + "\n";
                // Keeps the date of the requisition and sets the time to midnight: 2026-03-04
                // 15:20:11 becomes 2026-03-04 00:00:00.
                const std::string day = q.data.substr(0, 10) + " 00:00:00";
                // A view of text, not a copy, so text has to stay alive until the run is done.
                const std::span<const unsigned char> bytes(
                    reinterpret_cast<const unsigned char*>(text.data()), text.size());
                attach.run(++attachmentId, q.anoSolicitacao, q.numeroSolicitacao, name,
                           "Orçamento do fornecedor", bytes, 1, "COMPRAS", day);
                attach.reset();
                // A second attachment, a picture, goes to the first requisition and every
                // hundredth one: number 50 gets the text alone, number 100 gets both.
                if (q.numeroSolicitacao % 100 == 0 || q.numeroSolicitacao == 1) {
                    attach.run(++attachmentId, q.anoSolicitacao, q.numeroSolicitacao, "foto_material.png",
                               std::nullopt, std::span<const unsigned char>(kLogoPng), 0, "DUDEV", day);
                    attach.reset();
                }
            }
            progress.every("requisitions", ++done, total);
        });
    }

    progress("stock movements", 0.0);
    {
        Stmt insert(db, demoMovementInsertSql());
        std::int64_t done = 0;
        const std::int64_t total = world.plan.movements;
        generateMovements(world, [&](const DemoMovement& m) {
            bindDemoMovement(insert.get(), m);
            insert.step();
            progress.every("stock movements", ++done, total);
        });
    }

    // Rebuilds exactly the indexes dropped above, from their stored SQL. The fraction is taken
    // before each one, so it starts at 0 and does not reach 1 here.
    for (std::size_t k = 0; k < bulk.size(); ++k) {
        progress("indexes", static_cast<double>(k) / static_cast<double>(bulk.size()));
        exec(db, std::string(bulk[k]->sql));
    }
    // Statistics from a sample of each index keep the planner's choices good at any scale,
    // without reading the big tables whole.
    progress("statistics", 0.0);
    exec(db, "PRAGMA analysis_limit = 1000; ANALYZE");
    // Comes after the last statement; an exception thrown by an earlier step leaves the function
    // before this call.
    sp.release();
    progress("done", 1.0);
}

}  // namespace server
