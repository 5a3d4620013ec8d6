// The sample application's screens, stored in the terminal as screen programs, with their fields.
#pragma once

#include <string>
#include <vector>

#include "FormField.h"

namespace vaz::host {

// Each screen is the screen program of the same number.
enum class DemoScreen { Login = 1, Menu, Order, Confirm, Customer, Result, Help };

struct DemoProgram {
    int number = 0;
    std::string content;           // display bytes and field descriptors, as stored
    std::vector<FormField> fields; // in descriptor order: the order of the reply's items
    std::vector<std::string> help; // the text ALT+H shows while the screen is up
};

// Built once; every program fits a program buffer and holds neither 0 nor 31.
const DemoProgram& ProgramOf(DemoScreen screen);

// Items of each screen's reply, by field.
namespace login {
inline constexpr size_t kUser = 0, kPassword = 1;
}
namespace menu {
inline constexpr size_t kOption = 0;
}
namespace order {
inline constexpr size_t kCustomer = 0, kProduct = 1, kQuantity = 2, kPrice = 3, kNote = 4;
}
namespace confirm {
inline constexpr size_t kAnswer = 0;
}
namespace customer {
inline constexpr size_t kName = 0, kTaxId = 1, kPostCode = 2, kState = 3, kCredit = 4;
}

// The row every screen leaves free for the host's messages.
inline constexpr int kMessageRow = 21;


} // namespace vaz::host
