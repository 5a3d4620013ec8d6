// The customer table the sample application asks the terminal to choose from.
#include "DemoGrid.h"

namespace vaz::host {

const std::vector<DemoCustomer>& DemoCustomers() {
    static const std::vector<DemoCustomer> customers = {
        {"000101", "Padaria P\xe3o Quente", "S\xe3o Paulo", "SP", "12.500,00"},
        {"000102", "Mercearia Boa Vista", "Campinas", "SP", "8.000,00"},
        {"000103", "A\xe7ougue Central", "Belo Horizonte", "MG", "15.750,00"},
        {"000104", "Farm\xe1" "cia Sa\xfa" "de", "Curitiba", "PR", "22.000,00"},
        {"000105", "Lanchonete do Jo\xe3o", "Rio de Janeiro", "RJ", "3.200,00"},
        {"000106", "Supermercado Ideal", "S\xe3o Paulo", "SP", "95.000,00"},
        {"000107", "Distribuidora Sul", "Porto Alegre", "RS", "48.300,00"},
        {"000108", "Emp\xf3rio Mineiro", "Belo Horizonte", "MG", "6.900,00"},
        {"000109", "Casa do Caf\xe9", "Santos", "SP", "4.450,00"},
        {"000110", "Hortifruti Verde", "Curitiba", "PR", "11.000,00"},
        {"000111", "Adega Bom Vinho", "Caxias do Sul", "RS", "27.600,00"},
        {"000112", "Quitanda da Maria", "Rio de Janeiro", "RJ", "1.800,00"},
    };
    return customers;
}

std::string CustomerGrid() {
    std::string bytes = "\x1bG01";
    bytes += "D06L28L16C03D10\t";
    bytes += "C\xf3" "digo|Nome|Cidade|UF|Limite|";
    for (const DemoCustomer& c : DemoCustomers())
        bytes += c.code + "|" + c.name + "|" + c.city + "|" + c.state + "|" + c.limit + "|";
    bytes += "\r";
    return bytes;
}

std::optional<DemoCustomer> ChosenCustomer(std::string_view reply) {
    const size_t end = reply.find_last_not_of(' ');
    const std::string_view code = end == std::string_view::npos ? std::string_view() : reply.substr(0, end + 1);
    for (const DemoCustomer& c : DemoCustomers())
        if (c.code == code) return c;
    return std::nullopt;
}

namespace {

std::string WithoutAccents(const std::string& text) {
    static const std::string from = "\xe1\xe0\xe2\xe3\xe9\xea\xed\xf3\xf4\xf5\xfa\xe7\xc1\xc3\xc9\xcd\xd3\xda\xc7";
    static const std::string to = "aaaaeeiooouc" "AAEIOUC";
    std::string out;
    for (const char c : text) {
        const size_t i = from.find(c);
        out += i == std::string::npos ? c : to[i];
    }
    return out;
}

} // namespace

std::vector<std::string> ChoiceLines(std::string_view reply) {
    const std::optional<DemoCustomer> c = ChosenCustomer(reply);
    if (!c) return {"Nenhum cliente escolhido."};
    return {"Cliente escolhido na grade:", "", "Codigo ...: " + c->code, "Nome .....: " + WithoutAccents(c->name),
            "Cidade ...: " + WithoutAccents(c->city) + " - " + c->state, "Limite ...: " + c->limit};
}

} // namespace vaz::host
