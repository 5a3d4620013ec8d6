// The sample application's customer chooser: a table sent for the terminal's grid window, and its answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vaz::host {

struct DemoCustomer {
    std::string code;  // six digits
    std::string name;  // code page 1252
    std::string city;  // code page 1252
    std::string state;
    std::string limit; // "12.500,00"
};

const std::vector<DemoCustomer>& DemoCustomers();

// ESC 'G', the column list (the code is the column sent back), the captions, one row per
// customer and the CR.
std::string CustomerGrid();

// The customer the terminal's reply names: the code column padded with blanks. Nothing when the
// user closed the window on no customer (the reply is blank) or the reply names none.
std::optional<DemoCustomer> ChosenCustomer(std::string_view reply);

// The lines the sample application shows after the choice (the screen shows ASCII only, so
// accented letters lose their accents).
std::vector<std::string> ChoiceLines(std::string_view reply);

} // namespace vaz::host
